#pragma once
// The user interface: canvases of rectangles drawn over the 3D scene (images, texts, controls, scroll
// lists), the event system that turns the pointer into control events, and the automation driver's view
// of it. A button in scene code:
//
//   GameObject& canvas = device.CreateGameObject("Canvas");
//   canvas.AddComponent<engine::Canvas>();                      // 720 x 1280 reference, scaled to the screen
//   GameObject& play = device.CreateGameObject("Play", &canvas.transform());
//   play.AddComponent<engine::RectTransform>().Place({0.5f, 0}, {0, 200}, {400, 110});  // bottom centre
//   play.AddComponent<engine::Image>(buttonSprite);
//   play.AddComponent<engine::Button>().onClick.AddListener([this] { OnPlayClicked(); });
//   GameObject& label = device.CreateGameObject("Label", &play.transform());
//   label.AddComponent<engine::RectTransform>().Stretch();
//   label.AddComponent<engine::Text>("Play", 40, engine::TextAnchor::kMiddleCenter);
//
// The device needs an engine::EventSystem subsystem for controls to react to the pointer.

#include "platform/ui/automation.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/pointer_events.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_mask_2d.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/selectable.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"
#include "platform/ui/ui_event.h"

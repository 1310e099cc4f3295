#pragma once
// Drawing: cameras, meshes with materials, sprites, textures, particle effects, animators, and the
// renderer that paints a device's frame into a window or offscreen (PNG screenshots). A player disc:
//
//   GameObject& disc = device.CreateGameObject("Disc");
//   disc.transform().SetLocalScale({0.9f, 0.18f, 0.9f});  // diameter and thickness of the unit cylinder
//   auto& mesh = disc.AddComponent<engine::MeshRenderer>(engine::MeshKind::kCylinder);
//   mesh.materials = {engine::Material::Create("rim"),                                    // side
//                     engine::Material::Create("design", engine::Material::Shader::kLit,  // top cap
//                                              engine::Color::White(), strikerTexture)};
//
// The device needs an engine::Renderer subsystem for anything to be drawn.

#include "platform/render/animatable.h"
#include "platform/render/animation_clip.h"
#include "platform/render/animator.h"
#include "platform/render/animator_controller.h"
#include "platform/render/camera.h"
#include "platform/render/color.h"
#include "platform/render/disc_picture.h"
#include "platform/render/drawable.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/painter.h"
#include "platform/render/particle_system.h"
#include "platform/render/ray.h"
#include "platform/render/rect.h"
#include "platform/render/renderer.h"
#include "platform/render/screen_overlay.h"
#include "platform/render/sprite.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/texture.h"
#include "platform/render/transform_matrix.h"

#pragma once
// The striker store as scene data: the full-screen panel with the balances and one entry per striker
// design (its picture, name and button with price, currency icon and state), the alert for a balance
// below the price and the buy-confirm dialog; plus the object "StoreManager" carrying the store with its
// catalogue and every reference set. The menu's screen builds it with the rest of the menu.

#include <string>
#include <string_view>
#include <vector>

#include "menu/menu_manager.h"
#include "menu/store_manager.h"
#include "platform/engine.h"
#include "scenes/ui_builder.h"

namespace scenes {

// Paths of the store's objects, for the automation driver and tests.
namespace store_panel {

inline constexpr std::string_view kManager = "StoreManager";
inline constexpr std::string_view kPanel = "Menu/Store Panel";
inline constexpr std::string_view kClose = "Menu/Store Panel/Card/Close";
inline constexpr std::string_view kCoins = "Menu/Store Panel/Card/Balances/Coins/Amount";
inline constexpr std::string_view kGems = "Menu/Store Panel/Card/Balances/Gems/Amount";
// The entries, one child per design, named "Striker <index>" (RowPath).
inline constexpr std::string_view kStrikers = "Menu/Store Panel/Card/Strikers";
inline constexpr std::string_view kNotEnoughPanel = "Menu/Store Not Enough Panel";
inline constexpr std::string_view kNotEnoughTitle = "Menu/Store Not Enough Panel/Card/Header/Title";
inline constexpr std::string_view kNotEnoughMessage = "Menu/Store Not Enough Panel/Card/Message";
inline constexpr std::string_view kNotEnoughOk = "Menu/Store Not Enough Panel/Card/OK";
inline constexpr std::string_view kBuyPanel = "Menu/Store Buy Panel";
inline constexpr std::string_view kBuyMessage = "Menu/Store Buy Panel/Card/Message";
inline constexpr std::string_view kBuyConfirm = "Menu/Store Buy Panel/Card/Buy";
inline constexpr std::string_view kBuyCancel = "Menu/Store Buy Panel/Card/Cancel";

// Every fixed path above, for the test that resolves each one; the entries' paths come from RowPath.
inline constexpr std::string_view kPaths[] = {
    kManager,        kPanel,          kClose,
    kCoins,          kGems,           kStrikers,
    kNotEnoughPanel, kNotEnoughTitle, kNotEnoughMessage,
    kNotEnoughOk,    kBuyPanel,       kBuyMessage,
    kBuyConfirm,     kBuyCancel,
};

// The entry of striker `index` and its parts: "" for the entry, "Button" (tap to buy or use),
// "Button/Price", "Button/Currency", "Selector" (shown on the entry in use), "Design", "Name".
std::string RowPath(int index, std::string_view part = "");

}  // namespace store_panel

// The catalogue in striker index order, the order of every striker picture list of the game: price and
// currency of each design.
std::vector<menu::StoreManager::Striker> StoreCatalogue();

// Builds the store under the menu's canvas `root` (hidden until the shop is opened) and its controller.
void BuildStorePanel(UiBuilder& b, engine::GameObject& root, menu::MenuManager& menu);

}  // namespace scenes

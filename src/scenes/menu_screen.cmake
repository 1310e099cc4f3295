# The main menu's screen as scene data: every panel and control of the menu, bound to the menu controller.
# Included by src/scenes/CMakeLists.txt; the menu scene's builder calls scenes::BuildMenuScreen.
add_library(brevanta_menu_screen
  ${CMAKE_CURRENT_LIST_DIR}/menu_screen.cpp
  ${CMAKE_CURRENT_LIST_DIR}/store_panel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/leaderboard_panel.cpp
)
target_include_directories(brevanta_menu_screen PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(brevanta_menu_screen PUBLIC brevanta_ui_builder brevanta_menu brevanta_core
                                                  brevanta_art brevanta_ui brevanta_render)
brevanta_warnings(brevanta_menu_screen)

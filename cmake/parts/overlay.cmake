# The overlay (port/src/overlay) draws with Dear ImGui on the renderer's back ends, and its widget
# reader (zarnoth_ui_a11y, speech.cmake) speaks what the player focuses.
find_package(imgui 1.92 CONFIG REQUIRED HINTS ${ZARNOTH_DEPS_HINT})
target_link_libraries(zarnoth_gs PUBLIC zarnoth_ui_a11y imgui::imgui)

# Dear ImGui as built by tools/deps/imgui.sh: a static library with the core, the C++ string
# helpers, and the SDL3, SDL GPU and OpenGL3 back ends, compiled with the item hooks on
# (IMGUI_ENABLE_TEST_ENGINE, which changes ImGui's internal layout, so users get it too).
# imgui::imgui carries SDL 3's headers only: link SDL3::SDL3 (or SDL3::SDL3-static) yourself.
include(CMakeFindDependencyMacro)
get_filename_component(_imgui_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
find_dependency(SDL3 CONFIG HINTS "${_imgui_prefix}")
if(NOT TARGET imgui::imgui)
  add_library(imgui::imgui STATIC IMPORTED)
  set_target_properties(imgui::imgui PROPERTIES
    IMPORTED_LOCATION "${_imgui_prefix}/lib/libimgui.a"
    IMPORTED_LINK_INTERFACE_LANGUAGES CXX
    INTERFACE_INCLUDE_DIRECTORIES "${_imgui_prefix}/include/imgui"
    INTERFACE_COMPILE_DEFINITIONS IMGUI_ENABLE_TEST_ENGINE
    INTERFACE_LINK_LIBRARIES "SDL3::Headers;${CMAKE_DL_LIBS}")
endif()
unset(_imgui_prefix)

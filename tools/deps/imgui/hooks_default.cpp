// ImGui is built with IMGUI_ENABLE_TEST_ENGINE so a program can watch the items it lays out. These
// weak do-nothing hooks let programs that don't watch (the launcher, tools) link; a program that
// watches defines the same functions in one of its own object files, and those win.
#include "imgui.h"
#include "imgui_internal.h"

__attribute__((weak)) void ImGuiTestEngineHook_ItemAdd(ImGuiContext*, ImGuiID, const ImRect&,
                                                       const ImGuiLastItemData*) {}
__attribute__((weak)) void ImGuiTestEngineHook_ItemInfo(ImGuiContext*, ImGuiID, const char*, ImGuiItemStatusFlags) {}
__attribute__((weak)) void ImGuiTestEngineHook_Log(ImGuiContext*, const char*, ...) {}
__attribute__((weak)) const char* ImGuiTestEngine_FindItemDebugLabel(ImGuiContext*, ImGuiID) { return nullptr; }
// Called by our patch of ImDrawList::AddText for every text drawn (text_end may be null).
__attribute__((weak)) void ImGuiA11yHook_Text(const char*, const char*) {}

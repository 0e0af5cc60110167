// The setup window: one SDL window drawn with the UI library through the SDL GPU API or OpenGL,
// its frame loop, the widgets the pages share, and screenshots for scripted runs. Setup_Window
// (launcher/setup.h) is Open, Frame until it answers false, Close; tests step the frames.
#pragma once
#include <string>

#include "launcher/setup.h"

struct SDL_Window;

// Creates the window and applies the command line and the start-up variables. 0, or 1 after the
// reason was printed (no window).
int SetupWindow_Open(const std::string &root, bool release, const SetupCommand &command);
// One frame; false once the loop ends (quit asked, the game started, or a scripted run's end).
bool SetupWindow_Frame();
// Ends a running install and releases the window.
void SetupWindow_Close();
SDL_Window *SetupWindow_Sdl();
// Whether drawing goes through OpenGL.
bool SetupWindow_UsesGl();

namespace setup {
// Shared widgets of the pages (launcher/setup_pages.cpp draws with them).
void heading(const char *title, const char *text);
void bottom_row(int n);
bool big_button(const char *label, bool primary, bool enabled);
bool language_choice(const char *id, const char *label, const char *description, bool selected, float width);
// The pages (launcher/setup_pages.cpp).
void page_pick();
void page_progress();
void page_done();
void page_error();
// Opens the platform's file dialog for one disc image; `allFiles` names the second filter.
void open_file_dialog(const char *allFiles);
}  // namespace setup

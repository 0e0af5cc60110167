// The game window and the video settings behind PortVideo (port/gs/video.h), private to the
// renderer: the back ends' start-up makes the window, their frame ends poll its events.
#pragma once
#include "port/gs/video.h"

struct SDL_Window;

// Makes the game window (for OpenGL when `opengl` is set); null on failure. Starts SDL video.
SDL_Window *GsDraw_WindowCreate(int opengl);
SDL_Window *GsDraw_Window();
void GsDraw_WindowDestroy();
// The wanted aspect becomes the current one; a windowed window keeps its height.
void GsDraw_WindowShape();
void GsDraw_FullscreenSet(int on);
// Inverts full screen, saves "fullscreen" and writes the settings file.
void GsDraw_FullscreenToggle();
// Once a window exists and the game data is not the expected data: the title says so, once.
void GsGpu_TitlePoll();
// Every pending window event, as both back ends' frame ends handle them: a close request or
// Escape without the overlay posts a quit request (port/core/quit.h); F9 smooth motion; F11 full screen.
void GsDraw_PollEvents();

// Start-up of the video values (fx-off, glow, glare, sharp blur, 2-D smoothing, HUD layout,
// texture packs, performance mode and sound levels) from switches and settings.
void GsDraw_VideoLoad();
// The internal scale a request turns into: 0.5 or less gives 0.5, below 1 0.75, above 8 8,
// else the whole part; not finite or not above 0 gives 2.
float GsDraw_ScaleNormalise(float scale);
// The window's height in pixels (0 without a window).
int GsDraw_WindowHeight();

// Tests: forgets the window state and the cached video values (the window is not destroyed).
void GsDraw_WindowResetForTest();

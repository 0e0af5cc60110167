// The overlay's services the renderer calls: start-up on the window, events, the settings window's
// toggle and the quit question, drawing over the picture, and whether the settings window is open.
#pragma once

struct SDL_Window;
struct SDL_GLContextState;
struct SDL_GPUDevice;
struct SDL_GPUCommandBuffer;
struct SDL_GPUTexture;
union SDL_Event;

// Starts the overlay on the device or context; 1 on success, 0 when it cannot.
int Ui_Init(SDL_Window *window, SDL_GPUDevice *device, SDL_GLContextState *gl, const char *renderer);
// Offers one window event; non-zero when the overlay took it (0 before the overlay is ready).
int Ui_Event(const SDL_Event *event);
// Opens or closes the settings window.
void Ui_Toggle();
// 0 when the overlay is not ready (the caller then asks the game to quit); else opens the
// close-the-game question and returns 1.
int Ui_QuitAsk();
// Notice of the boot language choice.
void Ui_LanguageChosen(const char *locale);
// OpenGL: builds this frame's overlay and draws it into the current framebuffer.
void Ui_DrawGL();
// SDL GPU: builds this frame's overlay and draws it over the window image in a render pass of its
// own, recorded into the frame's command buffer (nothing before the overlay is ready).
void Ui_Draw(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *target);
// SDL GPU: draws the overlay last built again into another texture of the window's format and
// size (window captures).
void Ui_DrawAgain(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *target);
// 1 while the settings window is open.
int Port_OverlayOpen();
// The menu screen last entered through the menu page markers (52: the online menu screen).
int Port_UpdateMenuScreen();

// Tests that stand in for the whole overlay on a real device: while set, the three entries below
// call these instead (null: the overlay itself).
struct UiTestBackEnd {
    int (*init)(SDL_Window *window, SDL_GPUDevice *device, SDL_GLContextState *gl, const char *renderer);
    void (*draw)(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *target);
    void (*drawAgain)(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *target);
};
void Ui_SetBackEndForTest(const UiTestBackEnd *backEnd);

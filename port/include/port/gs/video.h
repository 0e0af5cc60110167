// The renderer's video, sound-level and font settings as one record, which the in-game settings
// window reads and writes; the window, frame skip, performance mode and HUD layout queries.
// Changes take effect at once where they can; the internal scale at the next frame end.
#pragma once

struct PortVideo {
    float scale;        // internal resolution multiple: 0.5, 0.75 or 1 to 8
    int performance;    // performance mode on
    int windowPercent;  // window height as a share of the display: 50, 75, 100; else the default
    int aspectMilli;    // picture aspect x 1000
    int fullscreen;
    int fxOff;                          // fx-off bits (low byte)
    int glow;                           // percent
    int glare;                          // percent
    int sharpBlur;                      // 0/1
    int music, effects, voices, stage;  // sound levels in percent
    int display;                        // display number counted from 1; 0 the primary one
    int texPack;                        // texture packs on
    int texPackCount;                   // installed packs (not saved)
    int vsync;
    int frameSkip;
    int hudLayout;  // 0, 1 or 2
    int menuFont, battleFont, textFont;
    int smooth2d;  // snapped 2-D sampling
};

void GsGpu_GetSettings(PortVideo *v);
void GsGpu_SetSettings(const PortVideo *v);

// Frame skip on ("QOR_FRAME_SKIP" or setting "frame_skip", default 1); the setter saves the
// setting without writing the file.
int GsDraw_FrameSkip();
void GsDraw_FrameSkipSet(int on);
int GsDraw_PerformanceMode();
int Port_HudLayout();

// Shows the last picture again (the game waits for the network); at most every 33 ms.
void Gs_HoldFrame();

// Where the last picture was placed in the window, in window pixels (top margin in y); the
// overlay places its markers over the picture by it.
extern int gUiPresentX, gUiPresentY, gUiPresentW, gUiPresentH;

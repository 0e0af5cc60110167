// The game window and the video settings: window creation and shape, full screen, the title,
// window events, and the PortVideo record the settings window reads and writes.
#include "gs_window.h"

#include <SDL3/SDL.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "gs/draw/gs_draw.h"
#include "gs_start.h"
#include "port/a11y/a11y_game.h"
#include "port/audio/audio.h"
#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/settings.h"
#include "port/menutext/menu_text.h"
#include "port/gs/gs_gl.h"
#include "port/gs/input.h"
#include "port/overlay/overlay.h"
#include "port/pacing/aspect.h"

// Creates and shapes the SDL window, turns its events into quit requests, overlay input and
// hotkeys, and moves video settings between the settings store, the renderer's global values and a
// PortVideo record. Window state and the cached video values live in two file-wide structs that
// the functions below share. GsDraw_VideoLoad has to fill the values before GsGpu_GetSettings can
// report them. A settings change takes the record from GsGpu_GetSettings, edits it and hands it to
// GsGpu_SetSettings, which compares it with the current state, applies the differences and saves
// the result.
int gUiPresentX, gUiPresentY, gUiPresentW, gUiPresentH;

namespace {
// Process lifetime: the window (made once by a back end's start-up).
struct WindowState {
    // Null means no window; the functions that touch the window test for it first.
    SDL_Window *window;
    int fullscreen;
    // Width divided by height; refreshed from Port_AspectMilli at creation and by
    // GsDraw_WindowShape.
    float aspect = 4.0f / 3.0f;
    // Counts from 1 in the order SDL lists the displays; 0 asks for no particular one.
    int display;
    bool titled;
    int interpBefore = 1;  // smooth-motion value F9 brings back
};
WindowState sWin;

// Process lifetime: video values read at start-up, changed by the settings window.
struct Video {
    bool loaded;
    int performance;
    int texPack = 1;
    int hudLayout;
    int menuFont, battleFont, textFont;
    // Filled on the first call of GsDraw_FrameSkip, not by GsDraw_VideoLoad.
    int frameSkip = -1;  // -1 until read
};
Video sVideo;

bool RenderTest() { return Port_EnvOn(Sw::RenderTest); }

// The environment switch wins over the saved setting, which wins over the default. Text that does
// not start with a number counts as 0 through atoi, not as the default.
int EnvOr(Sw sw, const char *key, int def) {
    const char *v = Port_GetEnv(sw);
    return v ? atoi(v) : Port_Setting(key, def);
}

// Takes the smaller of two heights, so that neither side exceeds its percentage of the usable
// area. With 50 percent of 1080 x 1800 and an aspect of 1.5, the height allows 900 but the width
// only 360, giving a 540 x 360 window. The floor of 240 is applied last and can exceed the
// percentage on a small area.
int WindowHeightFor(int percent, const SDL_Rect &usable, float aspect) {
    float byHeight = percent * usable.h / 100.0f, byWidth = percent * usable.w / (100.0f * aspect);
    int h = static_cast<int>(byHeight < byWidth ? byHeight : byWidth);
    return h < 240 ? 240 : h;
}

// A number of 0, or one outside the list, falls back to the primary display. The id is copied out
// before the list is freed, because SDL hands ownership of the list to the caller.
SDL_DisplayID DisplayFor(int number) {
    int count = 0;
    SDL_DisplayID *ids = SDL_GetDisplays(&count);
    SDL_DisplayID id = number > 0 && number <= count && ids ? ids[number - 1] : SDL_GetPrimaryDisplay();
    SDL_free(ids);
    return id;
}

// The base picture is 512 x 448, so a scale of 2 logs 1024 x 896.
void LogScale() {
    fprintf(stderr, "qor: internal resolution %.2fx (%d x %d)\n", gsScale, static_cast<int>(512 * gsScale),
            static_cast<int>(448 * gsScale));
}

void SaveInt(const char *key, int v) { Port_SettingSave(key, v); }
}  // namespace

float GsDraw_ScaleNormalise(float scale) {
    // This test comes first because NaN fails every comparison below and would reach the floor
    // call. Infinity therefore gives 2 and not 8.
    if (!std::isfinite(scale) || scale <= 0) return 2.0f;
    if (scale <= 0.5f) return 0.5f;
    if (scale < 1) return 0.75f;
    if (scale > 8) return 8.0f;
    // Scales from 1 to 8 lose their fraction: 2.9 becomes 2.
    return std::floor(scale);
}

SDL_Window *GsDraw_WindowCreate(int opengl) {
    float aspect = Port_AspectMilli() / 1000.0f;
    sWin.aspect = aspect;
    // The default height is twice the 448 base lines; adding 0.5 rounds the width to the nearest
    // pixel, so an aspect of 1.333 gives 1194 x 896.
    int h = 896, w = static_cast<int>(aspect * 896 + 0.5f);
    // A close request asks before quitting: SDL must not turn it into a quit event of its own.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) {
        fprintf(stderr, "qor: SDL_Init: %s\n", SDL_GetError());
        return nullptr;
    }
    const char *size = Port_GetEnv(Sw::Window);
    int sw = 0, sh = 0;
    // Both numbers must parse and be positive, as in "1280x720"; otherwise the switch is ignored
    // as a whole and the normal sizing applies.
    bool sized = size && sscanf(size, "%dx%d", &sw, &sh) == 2 && sw > 0 && sh > 0;
    if (sized) w = sw, h = sh;
    int count = 0;
    SDL_DisplayID *ids = SDL_GetDisplays(&count);
    // The numbers logged here start at 1 and match those the display setting takes.
    for (int i = 0; i < count && ids; i++) {
        const SDL_DisplayMode *mode = SDL_GetCurrentDisplayMode(ids[i]);
        const char *name = SDL_GetDisplayName(ids[i]);
        fprintf(stderr, "qor: display %d: %s, %d x %d\n", i + 1, name ? name : "?", mode ? mode->w : 0,
                mode ? mode->h : 0);
    }
    SDL_free(ids);
    sWin.display = EnvOr(Sw::Display, "display", 0);
    sWin.fullscreen = EnvOr(Sw::Fullscreen, "fullscreen", 0) ? 1 : 0;
    bool test = RenderTest();
    // Render tests run windowed whatever the settings say, and the window is created hidden
    // further down.
    if (test) sWin.fullscreen = 0;
    int percent = Port_Setting("window_percent", 0);
    SDL_Rect usable;
    // The saved percentage counts only when nothing stronger fixes the size: full screen, an
    // explicit size and render tests all skip it. Any value other than 50, 75 or 100, or a failed
    // bounds query, keeps the default size.
    if (!sWin.fullscreen && !sized && !test && (percent == 50 || percent == 75 || percent == 100) &&
        SDL_GetDisplayUsableBounds(DisplayFor(sWin.display), &usable)) {
        h = WindowHeightFor(percent, usable, aspect);
        w = static_cast<int>(h * aspect + 0.5f);
    }
    SDL_PropertiesID props = SDL_CreateProperties();
    SDL_SetStringProperty(props, SDL_PROP_WINDOW_CREATE_TITLE_STRING, "Zarnoth");
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, w);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, h);
    SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_RESIZABLE_BOOLEAN, true);
    if (test) SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_HIDDEN_BOOLEAN, true);
    if (opengl) SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_OPENGL_BOOLEAN, true);
    // A number out of range is only reported; no position is set, so the window still opens where
    // SDL places it.
    if (sWin.display > count || sWin.display < 0) {
        fprintf(stderr, "qor: QOR_DISPLAY=%d: there are %d displays\n", sWin.display, count);
    } else if (sWin.display > 0) {
        SDL_DisplayID id = DisplayFor(sWin.display);
        // Centring on the chosen display in both axes is what puts the window there.
        SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_X_NUMBER, SDL_WINDOWPOS_CENTERED_DISPLAY(id));
        SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_Y_NUMBER, SDL_WINDOWPOS_CENTERED_DISPLAY(id));
    }
    SDL_SetBooleanProperty(props, SDL_PROP_WINDOW_CREATE_FULLSCREEN_BOOLEAN, sWin.fullscreen != 0);
    sWin.window = SDL_CreateWindowWithProperties(props);
    // The property group belongs to this function and is released before the result is tested, so
    // the failure path frees it too.
    SDL_DestroyProperties(props);
    if (!sWin.window) return nullptr;
    // A size asked for (QOR_WINDOW) stays: with another aspect the picture is framed inside it.
    if (!sWin.fullscreen && !sized) SDL_SetWindowSize(sWin.window, static_cast<int>(h * aspect + 0.5f), h);
    LogScale();
    return sWin.window;
}

SDL_Window *GsDraw_Window() { return sWin.window; }

// Clearing the pointer makes a second call harmless and lets the other functions see that no
// window is left.
void GsDraw_WindowDestroy() {
    if (sWin.window) SDL_DestroyWindow(sWin.window);
    sWin.window = nullptr;
}

// Measured in pixels, which on a high-density display can differ from the window units that
// GsDraw_WindowShape works in.
int GsDraw_WindowHeight() {
    int w = 0, h = 0;
    if (sWin.window) SDL_GetWindowSizeInPixels(sWin.window, &w, &h);
    return h;
}

void GsDraw_WindowShape() {
    // Stored even without a window or in full screen, because GsGpu_SetSettings later sizes the
    // window from this value.
    sWin.aspect = Port_AspectMilli() / 1000.0f;
    if (!sWin.window || sWin.fullscreen) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(sWin.window, &w, &h);
    // The height stays and the width follows: 720 high at an aspect of 1.5 becomes 1080 wide.
    SDL_SetWindowSize(sWin.window, static_cast<int>(h * sWin.aspect + 0.5f), h);
}

// Does not save anything; the toggle and GsGpu_SetSettings do that themselves. Render tests and a
// missing window leave the stored state as it was.
void GsDraw_FullscreenSet(int on) {
    if (RenderTest() || !sWin.window) return;
    sWin.fullscreen = on ? 1 : 0;
    SDL_SetWindowFullscreen(sWin.window, sWin.fullscreen != 0);
}

void GsDraw_FullscreenToggle() {
    GsDraw_FullscreenSet(!sWin.fullscreen);
    SaveInt("fullscreen", sWin.fullscreen);
    Port_SettingsWrite();
}

void GsGpu_TitlePoll() {
    // The flag lets this be polled repeatedly while the title is set only once.
    if (sWin.titled || !sWin.window || Port_DataState() != 2) return;
    SDL_SetWindowTitle(sWin.window, "Zarnoth [modified game data]");
    sWin.titled = true;
}

void GsDraw_PollEvents() {
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        // Mended: a close request used to end the process here, on the render thread, while the
        // game thread might be writing a save; the game thread now ends it between frames. Closing
        // the window asks first, as Escape does (the game's own quit dialog, or the overlay's
        // prompt); without the overlay it quits at once.
        if (ev.type == SDL_EVENT_QUIT) {
            Port_QuitRequest();
            continue;
        }
        if (ev.type == SDL_EVENT_WINDOW_CLOSE_REQUESTED) {
            if (!Ui_QuitAsk()) Port_QuitRequest();
            continue;
        }
        // The order matters: accessibility sees each event that is not a quit or close request,
        // even those the overlay then consumes. The overlay hotkey comes next, then the overlay
        // itself, and only key presses it leaves alone reach the switch below.
        PortA11y_Event(&ev);
        if (PortInput_Hotkey(ev)) {
            Ui_Toggle();
            continue;
        }
        // Skipping repeats keeps a held F11 or F9 from toggling over and over.
        if (Ui_Event(&ev) || ev.type != SDL_EVENT_KEY_DOWN || ev.key.repeat) continue;
        switch (ev.key.key) {
        case SDLK_ESCAPE:
            if (!Ui_QuitAsk()) Port_QuitRequest();
            break;
        case SDLK_F9: {
            // Remembers the running mode so the next press restores it: 2 goes to 0 and then back
            // to 2. If smooth motion was off from the start, the first press gives 1.
            if (gsInterp > 0) {
                sWin.interpBefore = gsInterp;
                gsInterp = 0;
            } else {
                gsInterp = sWin.interpBefore > 0 ? sWin.interpBefore : 1;
            }
            SaveInt("interp", gsInterp);
            Port_SettingsWrite();
            static const char *const kNames[] = {"off", "60", "120", "240"};
            // The bound keeps the index inside the four names; higher modes print as "unlimited".
            fprintf(stderr, "qor: smooth motion %s\n", gsInterp <= 3 ? kNames[gsInterp] : "unlimited");
            break;
        }
        case SDLK_F11: GsDraw_FullscreenToggle(); break;
        default: break;
        }
    }
}

// ---- video values ----

void GsDraw_VideoLoad() {
    Video &v = sVideo;
    v.performance = Port_Setting("performance_mode", 0) ? 1 : 0;
    gsFxOff = EnvOr(Sw::FxOff, "fx_off", 0) & 0xFF;
    gsGlowPercent = EnvOr(Sw::Glow, "glow", 60);
    const char *glare = Port_GetEnv(Sw::Glare);
    // Without a switch or a saved value, glare follows glow, so glow has to be read first: a glow
    // of 40 then gives a glare of 40.
    gsGlarePercent = glare ? atoi(glare) : Port_Setting("glare", gsGlowPercent);
    gsSharpBlur = EnvOr(Sw::SharpBlur, "sharp_blur", 1) ? 1 : 0;
    v.menuFont = Port_Setting("menu_font_id", 0);
    v.battleFont = Port_Setting("battle_font_id", 0);
    v.textFont = Port_Setting("text_font_id", 0);
    v.texPack = Port_Setting("texture_pack", 1) ? 1 : 0;
    gsSmooth2d = EnvOr(Sw::Smooth2d, "smooth_2d", 1) ? 1 : 0;
    // The sound levels belong to the audio engine; reading them here reports bad saved values
    // at start-up.
    Port_AudioLevels();
    v.hudLayout = EnvOr(Sw::Hud, "hud_layout", 0);
    // Only layouts 0 to 2 are accepted; anything else falls back to 0.
    if (v.hudLayout < 0 || v.hudLayout > 2) v.hudLayout = 0;
    v.loaded = true;
}

int GsDraw_FrameSkip() {
    if (sVideo.frameSkip < 0) sVideo.frameSkip = EnvOr(Sw::FrameSkip, "frame_skip", 1) ? 1 : 0;
    return sVideo.frameSkip;
}

// Updates the cached value and the setting but leaves Port_SettingsWrite to the caller.
void GsDraw_FrameSkipSet(int on) {
    sVideo.frameSkip = on ? 1 : 0;
    SaveInt("frame_skip", sVideo.frameSkip);
}

int GsDraw_PerformanceMode() { return sVideo.performance; }
int Port_HudLayout() { return sVideo.hudLayout; }

void GsGpu_GetSettings(PortVideo *v) {
    // The wanted scale can be one still waiting for a frame end, so the settings window shows the
    // latest choice and not the scale being drawn.
    v->scale = GsGpu_ScaleWanted();
    v->performance = sVideo.performance;
    v->windowPercent = Port_Setting("window_percent", 0);
    v->aspectMilli = Port_AspectMilli();
    v->fullscreen = sWin.fullscreen;
    v->fxOff = gsFxOff;
    v->glow = gsGlowPercent;
    v->glare = gsGlarePercent;
    v->sharpBlur = gsSharpBlur;
    const PortAudioLevels &levels = Port_AudioLevels();
    v->music = levels.music;
    v->effects = levels.effects;
    v->voices = levels.voices;
    v->stage = levels.stage;
    v->display = sWin.display;
    v->texPack = sVideo.texPack;
    v->texPackCount = 0;
    // Taken from the saved setting, as the window percentage is, since this file keeps no copy of
    // either.
    v->vsync = Port_Setting("vsync", 0);
    v->frameSkip = GsDraw_FrameSkip();
    v->hudLayout = sVideo.hudLayout;
    v->menuFont = sVideo.menuFont;
    v->battleFont = sVideo.battleFont;
    v->textFont = sVideo.textFont;
    v->smooth2d = gsSmooth2d;
}

// The caller must pass a complete record, because each field is applied or compared. Fields with
// side effects, such as resizing or loading a font, act only when they differ from the current
// state; the rest are simply stored.
void GsGpu_SetSettings(const PortVideo *in) {
    PortVideo cur;
    GsGpu_GetSettings(&cur);
    PortVideo v = *in;
    // Only a switch of performance mode enters here, and the values it sets replace those the
    // caller passed for scale, effects, glow, glare and blur.
    if ((v.performance != 0) != (cur.performance != 0)) {
        if (v.performance) {
            // The quality values are kept under their own keys so leaving the mode can restore
            // them. The scale is stored as a whole percentage: 0.75 is saved as 75.
            SaveInt("quality_scale_percent", static_cast<int>(cur.scale * 100 + 0.5f));
            SaveInt("quality_fx_off", cur.fxOff);
            SaveInt("quality_glow", cur.glow);
            SaveInt("quality_glare", cur.glare);
            SaveInt("quality_sharp_blur", cur.sharpBlur);
            v.fxOff = cur.fxOff | 0x78;  // glare and glow, distance and movement blur, weather
            v.glow = 30;
            v.glare = 0;
            v.sharpBlur = 0;
            // Never raises the scale: 3 drops to 1, while 0.5 stays 0.5.
            v.scale = cur.scale < 1 ? cur.scale : 1;
        } else {
            v.scale = Port_Setting("quality_scale_percent", 200) / 100.0f;
            v.fxOff = Port_Setting("quality_fx_off", 0);
            v.glow = Port_Setting("quality_glow", 60);
            v.glare = Port_Setting("quality_glare", 60);
            v.sharpBlur = Port_Setting("quality_sharp_blur", 1);
        }
        sVideo.performance = v.performance ? 1 : 0;
    }
    if (v.scale != cur.scale) GsGpu_ScaleRequest(GsDraw_ScaleNormalise(v.scale));
    if (v.aspectMilli != cur.aspectMilli) {
        // The new aspect must be set before the reshape, which reads it back through
        // Port_AspectMilli.
        Port_SetAspectMilli(v.aspectMilli);
        GsDraw_WindowShape();
    }
    // Runs before the window percentage below, which tests the full-screen state; leaving full
    // screen and choosing a new percentage can thus take effect in one call.
    if ((v.fullscreen != 0) != (cur.fullscreen != 0)) GsDraw_FullscreenSet(v.fullscreen);
    gsFxOff = v.fxOff & 0xFF;
    gsGlowPercent = v.glow;
    gsGlarePercent = v.glare;
    gsSharpBlur = v.sharpBlur ? 1 : 0;
    if (v.music != cur.music || v.effects != cur.effects || v.voices != cur.voices || v.stage != cur.stage)
        Port_AudioLevelsSet({v.music, v.effects, v.voices, v.stage});
    if (v.hudLayout != cur.hudLayout) sVideo.hudLayout = v.hudLayout >= 0 && v.hudLayout <= 2 ? v.hudLayout : 0;
    if ((v.frameSkip != 0) != (cur.frameSkip != 0)) GsDraw_FrameSkipSet(v.frameSkip);
    if (v.vsync != cur.vsync) {
        GsGl_Vsync(v.vsync);
        GsGpu_Vsync(v.vsync);
        SaveInt("vsync", v.vsync);
    }
    if (v.windowPercent != cur.windowPercent && sWin.window && !sWin.fullscreen && !RenderTest()) {
        SDL_Rect usable;
        // Uses the display the window is on now, which need not be the one in the settings. If the
        // bounds cannot be read, 0 is saved in place of the percentage.
        if ((v.windowPercent == 50 || v.windowPercent == 75 || v.windowPercent == 100) &&
            SDL_GetDisplayUsableBounds(SDL_GetDisplayForWindow(sWin.window), &usable)) {
            int h = WindowHeightFor(v.windowPercent, usable, sWin.aspect);
            SDL_SetWindowSize(sWin.window, static_cast<int>(h * sWin.aspect + 0.5f), h);
            SaveInt("window_percent", v.windowPercent);
        } else {
            SaveInt("window_percent", 0);
        }
    } else if (v.windowPercent != cur.windowPercent &&
               !(v.windowPercent == 50 || v.windowPercent == 75 || v.windowPercent == 100)) {
        SaveInt("window_percent", 0);
    }
    // Only remembered and saved here; the window is not moved, and GsDraw_WindowCreate reads the
    // setting when it next makes one.
    sWin.display = v.display;
    sVideo.texPack = v.texPack ? 1 : 0;
    sVideo.menuFont = v.menuFont;
    sVideo.battleFont = v.battleFont;
    sVideo.textFont = v.textFont;
    // A font chosen in the settings is used from the next texture on.
    if (v.menuFont != cur.menuFont) MenuText_SetFontId(v.menuFont);
    if (v.battleFont != cur.battleFont) MenuText_SetBattleFontId(v.battleFont);
    if (v.textFont != cur.textFont) MenuText_SetSharedFontId(v.textFont);
    gsSmooth2d = v.smooth2d ? 1 : 0;
    SaveInt("battle_font_id", sVideo.battleFont);
    SaveInt("text_font_id", sVideo.textFont);
    SaveInt("menu_font_id", sVideo.menuFont);
    SaveInt("smooth_2d", gsSmooth2d);
    SaveInt("texture_pack", sVideo.texPack);
    // Read back after the request above, so the normalised scale is saved and not the raw number
    // from the record.
    float scale = GsGpu_ScaleWanted();
    SaveInt("scale_percent", static_cast<int>(100 * scale + 0.5f));
    // The whole-number key rounds up, so 0.75 is saved as 1 here while scale_percent keeps the
    // exact 75.
    SaveInt("scale", static_cast<int>(std::ceil(scale)));
    SaveInt("performance_mode", sVideo.performance);
    SaveInt("aspect_milli", Port_AspectMilli());
    SaveInt("fullscreen", sWin.fullscreen);
    SaveInt("fx_off", gsFxOff);
    SaveInt("glow", gsGlowPercent);
    SaveInt("glare", gsGlarePercent);
    SaveInt("sharp_blur", gsSharpBlur);
    // Fetched again after the change, so the levels saved are those the audio engine reports.
    const PortAudioLevels &levels = Port_AudioLevels();
    SaveInt("music", levels.music);
    SaveInt("effects", levels.effects);
    SaveInt("voices", levels.voices);
    SaveInt("hud_layout", sVideo.hudLayout);
    SaveInt("stage_sounds", levels.stage);
    SaveInt("display", sWin.display);
    // One write at the end covers all the values saved above, including those saved by
    // GsDraw_FrameSkipSet.
    Port_SettingsWrite();
}

// Assigning fresh structs brings back the member defaults, so frame skip returns to -1 and is read
// again on its next use.
void GsDraw_WindowResetForTest() {
    sWin = WindowState{};
    sVideo = Video{};
}

// Renderer start-up: the internal scale, the draw lists, the back-end choice and the video
// values; and the scale changes that take effect at a frame end.
#include "gs_start.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gs/backend/gs_glsl.h"
#include "gs/draw/gs_draw.h"
#include "gs/texture/gs_texpack.h"
#include "gs_window.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/settings.h"
#include "port/menutext/menu_text.h"
#include "port/overlay/overlay.h"

namespace {
// Process lifetime: the back ends to choose from and the scale requests.
struct StartState {
    bool testBackends;
    const GsBackend *vulkan, *gl;
    float pending;       // requested scale for the next frame end, 0 none
    float held = -1.0f;  // the user's scale while the online menu screen forces a higher one
};
StartState sStart;

const GsBackend *Vulkan() { return sStart.testBackends ? sStart.vulkan : GsVk_Backend(); }
const GsBackend *OpenGl() { return sStart.testBackends ? sStart.gl : GsGl_Backend(); }

// Starts one back end; on failure the scale goes back to what it was before the attempt.
bool TryInit(const GsBackend *b) {
    float before = gsScale;
    if (b && b->init && b->init()) {
        GsDraw_SetBackend(b);
        return true;
    }
    gsScale = before;
    return false;
}

bool Named(const char *v, const char *a, const char *b) { return strcmp(v, a) == 0 || strcmp(v, b) == 0; }

constexpr int kOnlineMenuScreen = 52;
}  // namespace

float GsGpu_ScaleFromSettings() {
    const char *v = Port_GetEnv(Sw::Scale);
    float s = v ? strtof(v, nullptr) : Port_Setting("scale_percent", Port_Setting("scale", 2) * 100) / 100.0f;
    return GsDraw_ScaleNormalise(s);
}

int GsGpu_Init() {
    gsScale = GsGpu_ScaleFromSettings();
    sStart.pending = 0;
    if (!GsDraw_Alloc()) {
        fputs("qor: no memory for the draw lists; the software renderer draws\n", stderr);
        return 0;
    }
    const char *api = Port_GetEnv(Sw::GpuApi);
    if (api && strcmp(api, "auto") != 0) {
        const GsBackend *b = nullptr;
        if (Named(api, "vk", "vulkan")) b = Vulkan();
        else if (Named(api, "gl", "opengl")) b = OpenGl();
        else {
            fprintf(stderr, "qor: unknown QOR_GPU_API=%s (try vulkan, gl, dx11, dx12 or auto)\n", api);
            return 0;
        }
        // Asked for by name: a program that does not build ends the process.
        GsGl_ProgramsFatal(1);
        if (!TryInit(b)) return 0;
    } else {
        // Mended: OpenGL as a fallback no longer ends the process when its programs do not
        // build; the start-up fails and the software path draws.
        GsGl_ProgramsFatal(0);
        bool ok = false;
        if (Port_Setting("gpu_api", 0) == 1) {
            ok = TryInit(OpenGl());
            if (!ok) fprintf(stderr, "qor: %s unavailable; trying Vulkan\n", OpenGl() ? OpenGl()->name : "opengl");
        }
        if (!ok) ok = TryInit(Vulkan());
        if (!ok) {
            fputs("qor: Vulkan unavailable; trying OpenGL\n", stderr);
            ok = TryInit(OpenGl());
        }
        if (!ok) {
            fputs("qor: no graphics back end started; the software renderer draws the frames\n", stderr);
            return 0;
        }
    }
    gsWhite = GsDraw_Backend()->whiteTex ? GsDraw_Backend()->whiteTex() : 0;
    GsDraw_VideoLoad();
    // The text module starts with the renderer: the translations are in place before the menus
    // draw their first text through them.
    MenuText_Start();
    // The saved font choices; a menu or battle id whose catalogue is still on its way stays wanted.
    MenuText_SetFontId(Port_Setting("menu_font_id", 0));
    MenuText_SetBattleFontId(Port_Setting("battle_font_id", 0));
    MenuText_SetSharedFontId(Port_Setting("text_font_id", 0));
    TexPack_Init();
    return 1;
}

int GsGpu_BackendIsVk() {
    const GsBackend *b = GsDraw_Backend();
    return b && b == Vulkan() ? 1 : 0;
}

int GsGpu_BackendIsGl() {
    const GsBackend *b = GsDraw_Backend();
    return b && b == OpenGl() ? 1 : 0;
}

int GsGpu_ScaleApply() {
    bool online = gPortMenuMode && Port_UpdateMenuScreen() == kOnlineMenuScreen;
    float minimum = GsDraw_WindowHeight() > 896 ? 3.0f : 2.0f;
    if (online && sStart.held < 0) sStart.held = sStart.pending != 0 ? sStart.pending : gsScale;
    float target;
    if (sStart.held >= 0) {
        if (sStart.pending > 0) sStart.held = sStart.pending;
        if (online) {
            target = sStart.held > minimum ? sStart.held : minimum;
        } else {
            target = sStart.held;
            sStart.held = -1;
        }
    } else {
        target = sStart.pending;
    }
    sStart.pending = 0;
    if (target == 0 || target == gsScale) return 0;
    gsScale = target;
    GsInterp_Forget();
    const GsBackend *b = GsDraw_Backend();
    if (b && b->scaleChanged) b->scaleChanged();
    gsTargetCount = 0;
    fprintf(stderr, "qor: internal resolution %.2fx (%d x %d)\n", gsScale, static_cast<int>(512 * gsScale),
            static_cast<int>(448 * gsScale));
    return 1;
}

void GsGpu_ScaleRequest(float scale) {
    sStart.pending = scale;
    if (sStart.held >= 0) sStart.held = scale;
}

float GsGpu_ScaleWanted() {
    if (sStart.held >= 0) return sStart.held;
    return sStart.pending != 0 ? sStart.pending : gsScale;
}

void GsGpu_SetBackendsForTest(const GsBackend *vulkan, const GsBackend *gl) {
    sStart.testBackends = vulkan || gl;
    sStart.vulkan = vulkan;
    sStart.gl = gl;
}

void GsGpu_StartResetForTest() {
    sStart.pending = 0;
    sStart.held = -1;
    GsDraw_SetBackend(nullptr);
}

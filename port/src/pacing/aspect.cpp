// Display aspect: the aspect switches and setting, the timed override, and the wide-screen and
// menu-text factors the renderer and menus scale by.
#include "port/pacing/aspect.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/settings.h"
#include "port/gs/gs_entry.h"

namespace {
// Aspects are width * 1000 / height in whole numbers, so 4:3 is 1333 and 4:1 is 4000, the two ends
// of the allowed range.
constexpr int kAspectMin = 1333, kAspectMax = 4000;
constexpr int kAspectWide = 1340;  // above this the picture counts as wide


// Settings read on first use, then cached (-1: not read yet).
std::atomic<int> sAspectMilli{-1};
int sMenus43 = -1, sMenusWide = -1;
// The timed aspect override: -1 not parsed, 0 none, 1 on.
std::atomic<int> sAspectAtState{-1};
u32 sAspectAtFrame;
int sAspectAtMilli;

int ClampAspect(long long milli) {
    return static_cast<int>(milli < kAspectMin ? kAspectMin : (milli > kAspectMax ? kAspectMax : milli));
}

int ParseDecimal(const char *text) { return static_cast<int>(strtol(text, nullptr, 10)); }

// The first match wins: a wide switch that reads as 0, a valid w:h aspect, any other wide switch,
// the window shape, then the saved setting. An aspect of 16:9 gives 1777, while the wide switch
// gives 1778.
int ComputeAspect() {
    int milli = Port_Setting("aspect_milli", kAspectMin);
    const char *wide = Port_GetEnv(Sw::Wide);
    const char *aspect = Port_GetEnv(Sw::Aspect);
    const char *window = Port_GetEnv(Sw::Window);
    int w = 0, h = 0;
    if (wide && atoi(wide) == 0) return kAspectMin;
    if (aspect && sscanf(aspect, "%d:%d", &w, &h) == 2 && w > 0 && h > 0)
        return ClampAspect(static_cast<long long>(w) * 1000 / h);
    if (wide) return 1778;
    // The window counts only when wider than 3:2. 1280x720 passes (2160 < 2560) and gives 1777;
    // 640x480 does not (1440 < 1280 is false), so the setting stays.
    if (window && sscanf(window, "%dx%d", &w, &h) == 2 && h > 0 &&
        static_cast<long long>(h) * 3 < static_cast<long long>(w) * 2)
        milli = static_cast<int>(static_cast<long long>(w) * 1000 / h);
    return ClampAspect(milli);
}

void ParseAspectAt() {
    int frame = 0, w = 0, h = 0;
    const char *at = Port_GetEnv(Sw::AspectAt);
    if (at && sscanf(at, "%d:%d:%d", &frame, &w, &h) == 3 && frame >= 0 && w > 0 && h > 0) {
        sAspectAtFrame = static_cast<u32>(frame);
        sAspectAtMilli = ClampAspect(static_cast<long long>(w) * 1000 / h);
        // Stored after the frame and aspect: a thread that loads 1 with acquire order then also
        // sees both plain values.
        sAspectAtState = 1;
    } else {
        sAspectAtState = 0;
    }
}

int MenusWideSwitch() {
    if (sMenusWide < 0) {
        const char *env = Port_GetEnv(Sw::MenuWide);
        // An empty variable counts as unset and falls back to the setting.
        sMenusWide = (env && env[0]) ? ParseDecimal(env) : Port_Setting("menus_wide", 1);
    }
    return sMenusWide;
}
}  // namespace

int Port_AspectMilli() {
    int milli = sAspectMilli.load(std::memory_order_relaxed);
    if (milli < 0) {
        milli = ComputeAspect();
        sAspectMilli.store(milli, std::memory_order_relaxed);
    }
    if (sAspectAtState.load(std::memory_order_acquire) < 0) ParseAspectAt();
    // The override is checked on every call and has no end frame. From its frame on it hides the
    // cached aspect, including later Port_SetAspectMilli changes.
    if (sAspectAtState.load(std::memory_order_relaxed) == 1 && gGsFrame >= sAspectAtFrame) return sAspectAtMilli;
    return milli;
}

// Clamping also keeps a negative argument from being stored as the "not read yet" mark.
void Port_SetAspectMilli(int milli) { sAspectMilli.store(ClampAspect(milli), std::memory_order_relaxed); }

int Port_IsWide() { return Port_AspectMilli() > kAspectWide; }

f32 Port_WideFactor() {
    int milli = Port_AspectMilli();
    if (milli <= kAspectWide || gPortMenuMode) return F32(0x3F800000);
    // 1778 gives 1778 * 3 / 4000 = 1.3335, the width relative to 4:3.
    return f32::fromInt(milli) * F32(0x40400000) / F32(0x457A0000);  // * 3.0 / 4000.0
}

int Port_Menus43() {
    if (sMenus43 < 0) sMenus43 = Port_Setting("menus_43", 0) ? 1 : 0;
    return sMenus43;
}
void Port_Menus43Set(int on) { sMenus43 = on ? 1 : 0; }

int Port_MenusWide() { return MenusWideSwitch() && !Port_Menus43(); }
void Port_MenusWideSet(int on) { sMenusWide = on; }

f32 Port_MenuTextNarrow() {
    int milli = Port_AspectMilli();
    if (!Port_MenusWide() || milli <= kAspectWide) return F32(0x3F800000);
    // At 1778 this is about 0.75, which undoes the widening of the text.
    return F32(0x44A6AAA7) / f32::fromInt(milli);  // 1333.3328857421875, the game's 4000/3
}

int Port_PageAspectMilli() {
    // The 4:3 menu choice wins even over the timed override, but only in menu mode.
    if (gPortMenuMode && Port_Menus43()) return kAspectMin;
    return Port_AspectMilli();
}

void Port_AspectResetForTest() {
    sAspectMilli = -1;
    sMenus43 = sMenusWide = -1;
    // The override's frame and aspect can stay, as they are read only in state 1, which
    // ParseAspectAt sets after refilling them.
    sAspectAtState = -1;
}

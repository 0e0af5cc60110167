// Placeholders of the online hub until it is built: the quit confirmation dialog is never open;
// no replay-clip preview changes; room discovery through the backend refuses
// every search and knows no counts and no directory.
#include <bit>

#include "online/online_private.h"
#include "port/core/pending.h"
#include "port/hub/quit_dialog.h"
#include "port/hub/screen_kit.h"
#include "port/online/profile_card.h"
#include "port/online/replay_clip.h"
#include "port/online/room_discovery.h"
#include "port/pacing/aspect.h"

PENDING void PortQuit_Draw(s32) {}
PENDING int Port_QuelmPreviewPixels(int, u32 *, u32 *, u32 *) { return 0; }

// No drawing kit yet: nothing is drawn; the page keeps the 4:3 fit of the display aspect, so the
// left edge is where a wider screen puts it.
PENDING void Ps_PageSet() {}
PENDING f32 Ps_Left() {
    const int milli = Port_AspectMilli();
    if (milli <= 1333) return kZero;
    return F32(std::bit_cast<u32>(-256.0f * (static_cast<float>(milli) / (4000.0f / 3.0f) - 1.0f)));
}
PENDING void Ps_SetShift(s32) {}
PENDING void Ps_Align(s32) {}
PENDING u32 Ps_Rgba(s32 r, s32 g, s32 b, s32 a) {
    return static_cast<u32>(r & 255) | static_cast<u32>(g & 255) << 8 | static_cast<u32>(b & 255) << 16 |
           static_cast<u32>(a & 255) << 24;
}
PENDING u32 Ps_Tint(u32 c) { return (c & 0xFF000000u) | ((c >> 1) & 0x007F7F7Fu); }
PENDING u32 Ps_Mix(u32 a, u32 b, f32 t) {
    const float k = std::bit_cast<float>(t.bits);
    u32 out = 0;
    for (int s = 0; s < 32; s += 8) {
        const float x = static_cast<float>((a >> s) & 255), y = static_cast<float>((b >> s) & 255);
        const int v = static_cast<int>(x + (y - x) * k + 0.5f);
        out |= static_cast<u32>(v < 0 ? 0 : v > 255 ? 255 : v) << s;
    }
    return out;
}
PENDING void Ps_Sprite(s32, f32, f32, f32, f32, f32, f32, f32, f32, u32, s32) {}
PENDING void Ps_SpriteScreen(s32, f32, f32, f32, f32, f32, f32, f32, f32, u32, s32) {}
PENDING void Ps_Panel(s32, f32, f32, f32, f32, s32) {}
PENDING void Ps_Rect(f32, f32, f32, f32, u32, u32) {}
PENDING void Ps_ScreenQuad(f32, f32, f32, f32, f32, f32, f32, f32, u32, u32, u32, u32) {}
PENDING void Ps_Quad(f32, f32, f32, f32, f32, f32, f32, f32, u32, u32, u32, u32) {}
PENDING void Ps_Disc(f32, f32, f32, u32, u32) {}
PENDING void Ps_Text(f32, f32, const char *, f32, f32, s32) {}
PENDING void Ps_PromptsClear() {}
PENDING void Ps_Prompt(s32, const char *) {}
PENDING void Ps_PromptsDraw() {}
PENDING void Ps_PromptsDrawAt(f32) {}
// No kit text, icons or list cursors yet; battles return to the ordinary menus.
PENDING void Ps_TextExOuter(f32, f32, const char *, f32, f32, u32, u32, u32, u32, f32) {}
PENDING void Ps_Button(s32, f32, f32, f32) {}
PENDING s32 Ps_Move(s32 *, s32) { return 0; }
PENDING s32 PortTag_DedicatedMenu() { return 0; }

// No in-frame quit dialog yet: it never shows, so the overlay draws its own prompt.
PENDING void PortQuit_Request() {}
PENDING void PortQuit_Dismiss() {}
PENDING int PortQuit_Active() { return 0; }
PENDING int PortQuit_Failed() { return 1; }
PENDING int PortQuit_Waiting() { return 0; }
PENDING int PortQuit_Key(int) { return 1; }

// No profile pictures yet: none is read, saved or drafted.
PENDING int Port_ProfileMediaRead(const char *, ProfileMedia *) { return 0; }
PENDING void Port_ProfileMediaSave(const char *, const char *) {}
PENDING int Port_ProfileDraftFile(const char *, const char *) { return KRV_PROFILE_IMPORT_INVALID; }
PENDING int Port_ProfileDraftRoster(int) { return 0; }
PENDING int Port_ProfileDraftPreview(u8 *, int *, int *, int *, int *, int *, float, float, float) { return 0; }
PENDING int Port_ProfileDraftUpload(float, float, float) { return 0; }
PENDING void Port_ProfileDraftReset() {}


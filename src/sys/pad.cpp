// Pads, button repeat and the missing-controller notice.
#include "sys/pad.h"

#include <cstring>

#include "battle/flow/battle.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "menu/core/progress.h"
#include "menu/font/font.h"
#include "port/console/console_pad.h"
#include "port/fpu/mathf.h"
#include "sys/common.h"
#include "sys/heap.h"

// Turns raw controller packets into held, pressed and repeating button bits and scaled sticks, and
// decides when to show the missing-controller notice. Pad_Update steps each port through
// connection, profile reading and packet reading, then sends its vibration. PadWatch_Update reads
// the status that leaves in gPad, waits for it to settle and picks a message, which
// PadWatch_DrawMessage draws. A status of 255 marks a pad as absent throughout.
Pad gPad[2];
// Null outside PadWatch_Init and PadWatch_Term; the watch functions that use it test for that
// first.
GamePtr<PadWatch> gPadWatch;

namespace {
constexpr f32 kStickCentre = F32(0x42FF0000);  // 127.5
constexpr f32 kStickDead = F32(0x42480000);    // 50
// What is left of 127.5 after the dead zone of 50, so a full tilt divides out to exactly 1.
constexpr f32 kStickRange = F32(0x429B0000);   // 77.5
constexpr f32 kMotorMax = F32(0x42FE0000);     // 127
constexpr u8 kDigitalProfile[4] = {0xF9, 0xFF, 0x00, 0x00};
constexpr int kSettleFrames = 6;

// Game bit and the console bit it copies.
struct GameMapping {
    PadGameBit game;
    PadBit from;
};
constexpr GameMapping kGameMap[] = {
#define PAD_GAME_MAP(bit, name, from) {kGame##name, from},
    PAD_GAME_LIST(PAD_GAME_MAP)
#undef PAD_GAME_MAP
};

f32 Abs(f32 v) { return v < kZero ? -v : v; }

// Moves the value towards the centre by dead and stops at zero, so output grows smoothly from the
// zone's edge. With dead 50, raw 255 gives 77.5, raw 0 gives -77.5, and raw 100 gives 0.
f32 DeadZone(int raw, f32 dead) {
    f32 v = f32::fromInt(raw) - kStickCentre;
    if (v <= kZero) {
        v = v + dead;
        if (v > kZero) v = kZero;
    } else {
        v = v - dead;
        if (v < kZero) v = kZero;
    }
    return v;
}

void Normalise(f32 *xy) {
    f32 len2 = xy[0] * xy[0] + xy[1] * xy[1];
    // Only vectors longer than 1 are shortened, so a corner of (1, 1) becomes about (0.71, 0.71)
    // while a slight tilt keeps its strength.
    if (len2 > kOne) {
        f32 inv = kOne / Port_sqrtf(len2);
        xy[0] = xy[0] * inv;
        xy[1] = xy[1] * inv;
    }
}

// Direction bits of one stick: the larger axis wins, the vertical one on a tie.
u32 StickBits(const f32 *xy, PadBit left, PadBit right, PadBit down, PadBit up) {
    if (Abs(xy[0]) > Abs(xy[1])) {
        // With the other axis centred, the stick must pass 38.75 beyond its dead zone, so right
        // begins at raw 217.
        if (xy[0] > kHalf) return right;
        if (xy[0] < -kHalf) return left;
        return 0;
    }
    if (xy[1] > kHalf) return down;
    if (xy[1] < -kHalf) return up;
    return 0;
}

void ReadPacket(Pad *pad) {
    pad->dataSize = scePad2Read(pad->socket, pad->data);
    pad->right[0] = DeadZone(pad->data[2], kStickDead) / kStickRange;
    pad->right[1] = DeadZone(pad->data[3], kStickDead) / kStickRange;
    pad->left[0] = DeadZone(pad->data[4], kStickDead) / kStickRange;
    pad->left[1] = DeadZone(pad->data[5], kStickDead) / kStickRange;
    Normalise(pad->left);
    Normalise(pad->right);
    // The controller sends a 0 bit for a button that is down. The mask also drops the upper bits
    // that the inversion sets.
    u32 held = ~(pad->data[0] | static_cast<u32>(pad->data[1]) << 8) & kPadButtons;
    held |= StickBits(pad->left, kPadLsLeft, kPadLsRight, kPadLsDown, kPadLsUp);
    held |= StickBits(pad->right, kPadRsLeft, kPadRsRight, kPadRsDown, kPadRsUp);
    pad->held = held;
    // Must come before prev is overwritten, or no button would ever count as newly pressed.
    pad->pressed = held & ~pad->prev;
    pad->prev = held;
    pad->repeat =
        Pad_CalcRepeat(held, pad->pressed, &pad->repeatTimer, &pad->repeatLast, pad->repeatDelay, pad->repeatInterval);
    // A digital-only pad is treated as absent: the reset sets status 255 and clears its input. It
    // has to run before the game buttons are derived, so that they come out empty too.
    if (Pad_IsDigitalOnly(pad)) Pad_Reset(pad);
    Pad_UpdateGameButtons(pad);
}

int Settled(const PadWatch *w, int port) { return w->stable[port] & 1; }
}  // namespace

void Pad_Init() {
    sceDbcInit();
    scePad2Init(0);
    // Clears before the sockets and repeat settings are stored, since they live in the same
    // records.
    memset(gPad, 0, sizeof(gPad));
    for (int port = 0; port < 2; port++) {
        gPad[port].socket = scePad2CreateSocket(nullptr, gPad[port].work);
        gPad[port].repeatDelay = 20;
        gPad[port].repeatInterval = 1;
    }
}

void Pad_Update() {
    for (Pad &pad : gPad) {
        pad.state = scePad2GetState(pad.socket);
        if (pad.state == 1) {
            pad.status = 0;
            switch (pad.phase) {
            // Phase 0 falls through, so the button profile is read successfully twice, in phases 0
            // and 1, before packets are used. Input therefore starts on the third connected update
            // at the earliest. A failed read repeats the same phase.
            case 0: sceVibGetProfile(pad.socket, pad.vibProfile); [[fallthrough]];
            case 1:
                pad.profileSize = scePad2GetButtonProfile(pad.socket, pad.profile);
                if (pad.profileSize >= 0) pad.phase++;
                break;
            case 2: ReadPacket(&pad); break;
            default: break;
            }
        } else {
            // Going back to phase 0 makes the profiles be read again on reconnection, when a
            // different controller may be plugged in.
            pad.phase = 0;
            Pad_Reset(&pad);
        }
        // Runs for absent pads too, which also clears any vibration requested for them.
        Pad_SendActuator(&pad);
    }
}

u32 Pad_GamePressed(int pad) { return pad == 0 || pad == 1 ? gPad[pad].gamePressed : 0; }

void Pad_UpdateGameButtons(Pad *pad) {
    u32 mask = 0;
    // Works on the finished held bits, so stick directions can drive game buttons as well as real
    // buttons can.
    for (const auto &m : kGameMap)
        if (pad->held & m.from) mask |= m.game;
    pad->gamePressed = mask & ~pad->gameHeld;
    pad->gameHeld = mask;
    pad->gameRepeat = Pad_CalcRepeat(mask, pad->gamePressed, &pad->gameRepeatTimer, &pad->gameRepeatLast,
                                     pad->repeatDelay, pad->repeatInterval);
    pad->gameLeft[0] = pad->left[0];
    pad->gameLeft[1] = pad->left[1];
    pad->gameRight[0] = pad->right[0];
    pad->gameRight[1] = pad->right[1];
    // Keeps the last status below 4; the 255 of an absent pad does not replace it.
    if (pad->status < 4) pad->lastStatus = pad->status;
}

// Any change in the held set, even letting go of one of two buttons, restarts the delay. With
// delay 20 and interval 1, a button pressed on frame 0 reports then, and again on frames 21, 23,
// 25 and so on, because the frame that finds the timer at zero comes after the countdown.
u32 Pad_CalcRepeat(u32 held, u32 pressed, s32 *timer, u32 *last, s32 delay, s32 interval) {
    if (held != 0 && held == *last) {
        u32 result;
        if (*timer <= 0) {
            *timer = interval;
            result = held;
        } else {
            --*timer;
            result = 0;
        }
        return pressed ? pressed : result;
    }
    *last = held;
    *timer = delay;
    return pressed;
}

// Countdowns already running keep their old length; the new values apply when a timer is next
// loaded.
void Pad_SetRepeat(int delay, int interval) {
    for (Pad &pad : gPad) {
        pad.repeatDelay = delay;
        pad.repeatInterval = interval;
    }
}

int Pad_TestMask(u32 bits, u32 mask) { return (bits & mask) != 0; }
int Pad_IsHeld(const Pad *pad, u32 mask) { return Pad_TestMask(pad->held, mask); }
int Pad_IsPressed(const Pad *pad, u32 mask) { return Pad_TestMask(pad->pressed, mask); }
int Pad_IsRepeat(const Pad *pad, u32 mask) { return Pad_TestMask(pad->repeat, mask); }

void Pad_GetSticks(const Pad *pad, f32 *left, f32 *right) {
    left[0] = pad->left[0];
    left[1] = pad->left[1];
    right[0] = pad->right[0];
    right[1] = pad->right[1];
}

int Pad_GetStatus(const Pad *pad) { return pad->status; }
int Pad_GetLastStatus(const Pad *pad) { return pad->lastStatus; }
int Pad_IsDigitalOnly(const Pad *pad) { return memcmp(pad->profile, kDigitalProfile, 4) == 0; }

f32 Pad_StickToFloat(int raw, int deadzone) {
    f32 dead = f32::fromInt(deadzone);
    // Dividing by the range left outside the dead zone keeps full tilt at 1 for other dead zones.
    // This handles one axis, so a diagonal is not shortened as in ReadPacket.
    return DeadZone(raw, dead) / (kStickCentre - dead);
}

// Clears the input state but keeps the socket, phase, profiles, repeat settings and lastStatus.
void Pad_Reset(Pad *pad) {
    pad->status = 255;
    pad->gameHeld = pad->gamePressed = pad->gameRepeat = 0;
    pad->gameRepeatTimer = 0;
    pad->gameRepeatLast = 0;
    memset(pad->data, 0, sizeof(pad->data));
    // Zero bytes would read as all buttons down and both sticks pushed to a corner, so the first
    // six get the neutral packet.
    memcpy(pad->data, kPadNeutral, 6);
    pad->left[0] = pad->left[1] = pad->right[0] = pad->right[1] = kZero;
    pad->unk140 = pad->unk144 = 0;
    // With prev cleared, a button still down when the pad returns counts as a new press.
    pad->held = pad->prev = pad->pressed = pad->repeat = 0;
    pad->repeatTimer = 0;
    pad->repeatLast = 0;
}

void Pad_AddVibration(Pad *pad, int small, f32 power) {
    // Requests made between two sends add up, limited to full power.
    pad->vibPower = pad->vibPower + power;
    if (pad->vibPower > kOne) pad->vibPower = kOne;
    if (small) pad->vibSmall = 1;
}

void Pad_SendActuator(Pad *pad) {
    int level = (pad->vibPower * kMotorMax).toInt();
    if (level < 0) level = 0;
    if (level > 127) level = 127;
    // Bit 0 drives the small motor and the level sits above it: full power with the small motor
    // gives 127 * 2 + 1 = 255.
    pad->vibData = static_cast<u16>(level * 2 + pad->vibSmall);
    u8 data[2] = {static_cast<u8>(pad->vibData), static_cast<u8>(pad->vibData >> 8)};
    sceVibSetActParam(pad->socket, 1, pad->vibProfile, 2, data);
    // Cleared after each send, so vibration lasts only while callers keep asking for it.
    pad->vibPower = kZero;
    pad->vibSmall = 0;
}

void Pad_GetVibProfile(Pad *pad) { sceVibGetProfile(pad->socket, pad->vibProfile); }
void Pad_Stub0() {}
void Pad_Stub1() {}
void Pad_Stub2() {}
void Pad_Stub3() {}

// Missing-controller watch ----------------------------------------------------------------------

void PadWatch_Init() {
    GAddr a = Heap_Alloc(sizeof(PadWatch), 16, 0, kHeapAny);
    gPadWatch = GamePtr<PadWatch>{a};
    PadWatch *w = gPadWatch.get();
    memset(w, 0, sizeof(*w));
    // Both ports start as connected, so a pad that is still starting up does not count as missing
    // until its absence has settled.
    w->stable[0] = w->stable[1] = 1;
    w->raw[0] = w->raw[1] = 1;
}

void PadWatch_Term() {
    Heap_Free(gPadWatch.addr);
    // Clearing the pointer turns the later watch calls into no-ops instead of uses of freed
    // memory.
    gPadWatch = GamePtr<PadWatch>{};
}

int PadWatch_SetEnabled(int enable) {
    if (PadWatch *w = gPadWatch.get()) w->disabled = !enable;
    return 0;
}

// The versus family's select screens (progress modes).
constexpr s32 kFighterSelectMode = 39, kTeamSelectMode = 40;

int PadWatch_TwoNeeded() {
    // While a battle runs it alone decides, and the select-screen test below is not reached.
    if (Battle_IsRunning()) return !BtlGame_IsReplay() && Battle_IsSplitScreen();
    // The versus screens of two players want both controllers before a battle starts too.
    const ViewProgress *p = gProgress.get();
    return p && (p->mode == kFighterSelectMode || p->mode == kTeamSelectMode) && p->unk620 == 1;
}

void PadWatch_Update() {
    PadWatch *w = gPadWatch.get();
    if (!w) return;
    w->message = -1;
    for (int p = 0; p < 2; p++) {
        s32 connected = gPad[p].status != 255;
        if (w->raw[p] == connected) {
            // A changed state must hold for 6 further updates and is accepted on the one after
            // them; any flicker in between restarts the count.
            if (w->settle[p] < kSettleFrames) {
                w->settle[p]++;
            } else {
                w->watched[p] = 1;
                w->stable[p] = w->raw[p];
            }
        } else {
            w->watched[p] = 1;
            w->settle[p] = 0;
            w->raw[p] = connected;
        }
    }
    // With neither port watched yet, message keeps the -1 set at the top and nothing is shown.
    if (w->disabled || (!w->watched[0] && !w->watched[1])) return;
    int s0 = Settled(w, 0), s1 = Settled(w, 1);
    if (PadWatch_TwoNeeded()) {
        // Message 0 asks for the first pad, 1 for the second and 2 for both; -1 means none.
        if (s0 && s1) w->message = -1;
        else if (s0) w->message = 1;
        else if (s1) w->message = 0;
        else w->message = 2;
    } else {
        // One player needs only the first port, so an absent second pad is ignored.
        w->message = s0 ? -1 : 0;
    }
}

void PadWatch_Draw() { PadWatch_DrawMessage(); }

// A dark layer over the whole picture and the message from the boot file, centred.
void PadWatch_DrawMessage() {
    const PadWatch *w = gPadWatch.get();
    if (!w || w->disabled || w->message < 0 || (!w->watched[0] && !w->watched[1])) return;
    if (Battle_GetWork() && Battle_GetMode() == 7) return;
    Gfx_AddDefaultEnv();
    GsQword *p = Dma_BeginDirect();
    p[0].d[0] = Gif_Tag(1, 1, 0, 1);
    p[0].d[1] = kGifAd;
    p[1].d[0] = 0x44;
    p[1].d[1] = kGsAlpha_1;
    p[2].d[0] = Gif_Tag(1, 1, 1, 4);
    p[2].d[1] = kGsPrim | kGsRgbaq << 4 | kGsXyz2 << 8 | kGsXyz2 << 12;
    p[3].d[0] = 0x46;
    p[3].d[1] = 0x60000000ull | 0x3F80000000000000ull;
    // Corners are fixed point with 4 fraction bits: 1776 to 2320 across and 1808 to 2288 down.
    // That is 544x480 around 2048, 16 pixels beyond the 512x448 picture on each side.
    p[4].d[0] = 0x6F00 | 0x7100ull << 16 | 0xFFFFFFull << 32;
    p[4].d[1] = 0x9100 | 0x8F00ull << 16 | 0xFFFFFFull << 32;
    Dma_EndDirect(p + 5);
    GAddr boot = gCommonRes ? gCommonRes->boot : 0;
    u32 extent = boot ? Heap_BytesFrom(boot) : 0;
    u32 slot = 4 * (9 + static_cast<u32>(w->message));
    // The offset table starts at word 9, so message 2 uses bytes 44 to 47 and needs 48 in the
    // block. With no boot file extent is 0 and only the dark layer appears.
    if (extent < slot + 4) return;
    u32 ofs = Port_Ptr<u32>(boot)[9 + w->message] & ~3u;
    if (ofs >= extent) return;  // a damaged boot file: no text rather than a read outside it
    const u16 *text = Port_Ptr<u16>(boot + ofs);
    // Saves the current font style, so the settings below do not leak into other text.
    Font_PushStyle();
    Font_SetAlign(1);
    Font_SetShadowMode(1);
    Font_SetClip(0, 0, 512, 448);
    Font_SetColorRGBA(255, 255, 255, 128);
    Font_SetShadowColorRGBA(0, 0, 0, 128);
    Font_PrintAt(256, 224 - Font_GetHeight(text) / 2, text);
    Font_PopStyle();
    Font_FlushAll();
}

// Reads the current status without the settling delay, so it can differ from the watch's view for
// a few frames.
int PadWatch_IsConnected(int port) { return gPad[port & 1].status != 255; }

int PadWatch_GetMissing(int *port) {
    const PadWatch *w = gPadWatch.get();
    if (!w || (!w->watched[0] && !w->watched[1]) || w->message < 0) return 0;
    if (port) {
        // Port 0 is reported first when both are missing. The caller's variable is left untouched
        // when the result is 0.
        if (!Settled(w, 0)) *port = 0;
        else if (PadWatch_TwoNeeded() && !Settled(w, 1)) *port = 1;
    }
    return 1;
}

int PadWatch_IsPortMissing(int port) {
    const PadWatch *w = gPadWatch.get();
    if (!w) return 0;
    port &= 1;
    // Needs a message to be up, so a missing second pad alone gives 0 in one-player play.
    return w->watched[port] && w->message >= 0 && !Settled(w, port);
}

void Pad_ResetForTest() {
    memset(gPad, 0, sizeof(gPad));
    // Only forgets the watch; its heap block is not freed here.
    gPadWatch = GamePtr<PadWatch>{};
}

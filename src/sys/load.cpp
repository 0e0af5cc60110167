// The loading screen and its two loops. Neighbours (pads, progress record, files, sprite
// drawing, jobs, file queue) are reached through one table so tests can watch and drive them.
#include <cstdio>
#include <cstring>
#include "gfx/dma.h"
#include "gfx/fade.h"
#include "gfx/gfx.h"
#include "gfx/mdl_reloc.h"
#include "gfx/tex.h"
#include "maths/mathf.h"
#include "maths/rand.h"
#include "menu/core/progress.h"
#include "port/core/log.h"
#include "port/overlay/gs_marker.h"
#include "port/pacing/aspect.h"
#include "sys/file.h"
#include "sys/job.h"
#include "sys/load.h"
#include "sys/pad.h"
#include "sys/snd.h"

// Runs one of three small press-the-button screens while jobs or file requests are worked off.
// Load_InitScreen clears this shared record, picks a type, loads its pictures and has
// Load_BuildSprites lay out the sprite list, so it must run before the rest. In each pass
// Load_UpdateScreen moves the counters on, Load_DrawScreen patches list entries and draws them,
// and Load_ReadInput leaves presses for the next update. Load_RunBlocking steps jobs until none is
// left and the fade is over; Load_RunFileQueue steps file requests until they report the end.
LoadScreen gLoadScreen;

namespace {
// The type is added to this number, so types 0 to 2 load files 961 to 963.
constexpr int kFirstFile = 961;
constexpr int kTargets = 30;
constexpr int kMarkerBegin = 23, kMarkerEnd = 19;

GAddr Unpack(GAddr src, GAddr dst, u32 dstSize) {
    u32 raw = 0;
    return Sprite_Unpack(src, dst, dstSize, &raw);
}
// The pack comes from the disc or a mod folder: a texture file whose entries or blocks leave its
// buffer is not relocated.
int Relocate(GAddr res, u32 size) {
    if (!TexFile_Fits(res, size)) {
        Port_Log(LogArea::Sys, LogLevel::Error, LogStream::Err,
                 "qor: loading screen: the pictures at %08x leave their %u-byte buffer; none are shown\n", res, size);
        return 0;
    }
    GAddr out;
    Res_RelocateOffsets(&out, res, Port_Ptr<TexFile>(res));
    return 1;
}
int DrawList(GAddr res, int x, int y, const LoadSprite *list) {
    return Sprite_DrawList(Port_Ptr<const TexFile>(res), x, y, list);
}
GAddr LoadFile(int id, GAddr buf, int bufSize) { return File_LoadSync(id, buf, bufSize); }

// Filled by position: the order here must match the order of the fields in LoadNeighbours.
const LoadNeighbours kReal = {
    PadWatch_SetEnabled, Pad_Update, Pad_GamePressed, Progress_SetFlags, Progress_GetLoadScreenType,
    Progress_SetLoadScreenType, Progress_GetLoadBuffer, Progress_SetLoadPack, LoadFile, Unpack, Relocate,
    DrawList, Job_Run, File_UpdateRequests,
};
const LoadNeighbours *sN = &kReal;

LoadScreen &L() { return gLoadScreen; }
// Null when no sprite buffer was given. Load_DrawScreen tests for that once, so the drawing
// functions below use the pointer unchecked.
LoadSprite *Sprites() { return L().sprites ? Port_Ptr<LoadSprite>(L().sprites) : nullptr; }

void Put(LoadSprite *l, int i, s32 flags, s32 x0, s32 y0, s32 x1, s32 y1, s32 u0, s32 v0, s32 u1, s32 v1, s32 tex,
         s32 r = 128, s32 g = 128, s32 b = 128) {
    l[i] = LoadSprite{flags, x0, y0, x1, y1, u0, v0, u1, v1, tex, r, g, b, 128};
}

void Draw(int x, int y, int entry) { sN->drawList(L().res, x, y, Sprites() + entry); }

// Targets move apart on wide pages.
int WideX(int x) {
    // Widens the spread around x = 16, which stays put. At an aspect of 1778 inner is 684992 /
    // 4000 = 171, so x = 412 becomes 412 + (396 * 171 + 198) / 396 = 583. The 198 is half the
    // divisor and rounds to the nearest pixel.
    int aspect = Port_PageAspectMilli();
    if (aspect <= 1340) return x;
    u32 inner = static_cast<u32>(aspect * 1536 - 2046016) / 4000u;
    return x + ((x - 16) * static_cast<int>(inner) + 198) / 396;
}

void DrawCounter() {
    LoadScreen &s = L();
    LoadSprite *l = Sprites();
    Draw(0, 0, 0);
    l[2].u0 = s.frame * 64;
    l[2].u1 = s.frame * 64 + 64;
    Draw(0, 0, 2);
    // The units are one partial pile and each ten is a full pile. A count of 37 draws entries 5 to
    // 11, then three whole piles at x offsets 30, 55 and 80.
    int shown = s.count % 10;
    for (int k = 0; k < 10; k++) l[5 + k].flags = k < shown ? kSpriteDrawn : 0;
    Draw(0, 0, 5);
    // The full piles reuse the same entries, so those hidden for the units must be switched on
    // again first.
    for (int k = 0; k < 10; k++) l[5 + k].flags = kSpriteDrawn;
    for (int i = 0; i < s.count / 10; i++) Draw(30 + 25 * i, 60, 5);
}

void DrawPresses() {
    LoadScreen &s = L();
    LoadSprite *l = Sprites();
    Draw(0, 0, 0);
    l[2].tex = s.frame;
    Draw(0, 0, 2);
    LoadPulse &p = s.pulse;
    // The size adds up the sine: it grows while the angle is between 0 and pi and shrinks again
    // after the wrap to -pi.
    p.size = p.size + Mathf_Sin(p.angle) * p.amp;
    p.angle = p.angle + p.speed;
    if (p.angle >= kMathfPi) p.angle = p.angle - kMathfTwoPi;
    int grow = p.size.toInt();
    // Measured from the saved rectangle, not from the current corners, so the growth of earlier
    // frames is not added twice.
    l[4].x0 = p.rect[0] - grow;
    l[4].y0 = p.rect[1] - grow;
    l[4].x1 = p.rect[2] + grow;
    l[4].y1 = p.rect[3] + grow;
    Draw(0, 0, 4);
    // The digit entries still hold what Load_BuildSprites gave them, cell 10 of the digit picture,
    // since this type's count never returns to 0.
    if (s.count == 0) {
        Draw(0, 0, 6);
        return;
    }
    // The value 10 marks a leading place to hide. A count of 42 gives 10, 4, 2, and the list is
    // then drawn 7 pixels further left to make up for the missing digit.
    int digits[3] = {s.count / 100 % 10, s.count / 10 % 10, s.count % 10};
    if (s.count < 100) digits[0] = 10;
    if (s.count < 10) digits[1] = 10;
    for (int k = 0; k < 3; k++) {
        LoadSprite &e = l[6 + k];
        int d = digits[k];
        e.flags = d == 10 ? 0 : kSpriteDrawn;
        // Cells are 16 by 28, eight to a row, so digit 9 starts at u = 16, v = 28.
        e.u0 = (d % 8) * 16;
        e.v0 = (d / 8) * 28;
        e.u1 = e.u0 + 16;
        e.v1 = e.v0 + 28;
    }
    Draw(s.count < 10 ? -14 : s.count < 100 ? -7 : 0, 0, 6);
}

void DrawTargets() {
    LoadScreen &s = L();
    LoadSprite *l = Sprites();
    Draw(0, 0, 0);
    const LoadTarget &cur = s.items[s.target];
    // Targets down to this height are drawn before the current one and lower ones after it, so
    // that lower pictures overlap higher ones. Targets already hit are left out of both passes.
    int near = cur.y + 32;
    for (int i = 0; i < kTargets; i++)
        if (i != s.target && !(s.items[i].flags & 1) && s.items[i].y <= near)
            Draw(WideX(s.items[i].x), s.items[i].y, 4);
    if (!(s.flags & kLoadHit)) {
        l[6].u0 = s.frame * 64;
        l[6].u1 = s.frame * 64 + 64;
        l[6].tex = 0;
    } else {
        Draw(WideX(cur.x), cur.y, 2);
        l[6].u0 = 0;
        l[6].u1 = 64;
        l[6].tex = 1;
    }
    // Entry 6 is 128 high, so starting 64 above the target puts its lower edge level with that of
    // the 64-high target.
    Draw(WideX(cur.x), cur.y - 64, 6);
    for (int i = 0; i < kTargets; i++)
        if (i != s.target && !(s.items[i].flags & 1) && s.items[i].y > near)
            Draw(WideX(s.items[i].x), s.items[i].y, 4);
}

void Frame() {
    Load_UpdateScreen();
    Load_DrawScreen();
    Gfx_EndFrame(2);
    Dma_Flush();
}
}  // namespace

void Load_SetNeighboursForTest(const LoadNeighbours *n) { sN = n ? n : &kReal; }

void Load_BuildSprites() {
    LoadScreen &s = L();
    s.sprites = sN->loadBuffer(2);
    LoadSprite *l = Sprites();
    if (!l) return;  // no buffer: nothing to draw
    memset(l, 0, sizeof(LoadSprite) * kLoadSprites);
    // Entries that no Put call fills keep this mark, which separates the groups that Draw starts
    // at entries 0, 2, 4, 5 or 6.
    for (int i = 0; i < kLoadSprites; i++) l[i].flags = kSpriteEnd;
    switch (s.type) {
    case 0:
        Put(l, 0, 5, 0, 0, 512, 448, 0, 0, 0, 0, 0, 34, 73, 104);
        Put(l, 2, 1, 45, 265, 109, 393, 0, 0, 64, 128, 1);
        Put(l, 3, 1, 19, 318, 147, 425, 0, 21, 128, 128, 0);
        Put(l, 5, 1, 113, 325, 136, 342, 0, 0, 23, 17, 0);
        // Nine pieces rise in steps of 6 from y = 319 to y = 271; with entry 5 they make the pile
        // of ten that DrawCounter uses.
        for (int k = 0; k < 9; k++) Put(l, 6 + k, 1, 113, 319 - 6 * k, 136, 328 - 6 * k, 32, 0, 55, 9, 0);
        break;
    case 1:
        Put(l, 0, 5, 0, 0, 512, 448, 0, 0, 0, 0, 0, 70, 16, 18);
        Put(l, 2, 1, 26, 297, 154, 425, 0, 0, 128, 128, 0);
        Put(l, 4, 1, 121, 321, 188, 384, 0, 64, 67, 127, 2);
        for (int k = 0; k < 3; k++) Put(l, 6 + k, 1, 139 + 12 * k, 337, 153 + 12 * k, 365, 32, 28, 48, 56, 2);
        memset(&s.pulse, 0, sizeof s.pulse);
        s.pulse.rect[0] = l[4].x0;
        s.pulse.rect[1] = l[4].y0;
        s.pulse.rect[2] = l[4].x1;
        s.pulse.rect[3] = l[4].y1;
        s.pulse.amp = kHalf;
        s.pulse.speed = F32(0x3E4CCCCC);
        break;
    default:
        Put(l, 0, 5, 0, 0, 512, 448, 0, 0, 0, 0, 0, 31, 82, 24);
        Put(l, 2, 1, 0, 0, 64, 64, 64, 64, 128, 128, 1);
        Put(l, 4, 1, 0, 0, 64, 64, 64, 0, 128, 64, 1);
        Put(l, 6, 1, 0, 0, 64, 128, 0, 0, 64, 128, 0);
        // Also reached in mid-run, when Load_UpdateScreen has seen every target hit, so the hit
        // marks must be cleared here.
        for (LoadTarget &t : s.items) {
            t.flags = 0;
            t.x = Rand_IntRange(16, 412);
            t.y = Rand_IntRange(48, 352);
        }
        s.target = static_cast<s32>(Rand_Range(kTargets));
        break;
    }
}

void Load_InitScreen() {
    LoadScreen &s = L();
    memset(&s, 0, sizeof s);
    int type;
    do {
        type = static_cast<int>(Rand_Range(3));
    } while (type + 1 == sN->lastType());
    sN->setLastType(type + 1);
    s.type = static_cast<u16>(type);
    GAddr res = sN->loadBuffer(1);
    if (res) {
        // A pictures file that is refused (larger than its buffer, or unpacking past the other)
        // leaves the screen without pictures; its counters still run. The pack buffer is kept.
        GAddr pack = sN->loadFile(kFirstFile + type, sN->loadBuffer(0), kLoadPackBytes);
        if (pack) sN->setLoadPack(pack);
        if (pack && sN->unpack(pack, res, kLoadResBytes) && sN->relocate(res, kLoadResBytes)) s.res = res;
    }
    static const u16 kPeriod[3] = {12, 0, 12}, kCycles[3] = {3, 1, 5};
    static const s16 kPresses[3] = {1, 2, 5};
    s.period = kPeriod[type];
    s.presses = kPresses[type];
    s.cycles = kCycles[type];
    Load_BuildSprites();
}

void Load_UpdateScreen() {
    LoadScreen &s = L();
    switch (s.type) {
    case 0:
        // A flip comes from the timer or at once from a press. Without presses it comes about
        // every 13 updates; two flips make a cycle and three cycles a point, so a point takes
        // about 78 updates.
        if (s.timer > s.period || s.presses == 0) {
            s.presses = 1;
            s.frame ^= 1;
            s.timer = 0;
            if (s.frame == 0 && --s.cycles == 0) {
                if (s.count < 100) s.count++;
                s.cycles = 3;
            }
        }
        break;
    case 1:
        if (s.presses == 0) {
            s.frame ^= 1;
            // Only presses move this type on. Frame 1 asks for three presses and frame 0 for two,
            // so each point costs five.
            s.presses = static_cast<s16>(s.frame + 2);
            if (s.frame == 0 && --s.cycles == 0) {
                if (s.count < 999) s.count++;
                s.cycles = 1;
            }
        }
        break;
    default:
        if (s.timer > s.period || (s.flags & kLoadPressed)) {
            s.timer = 0;
            s.frame ^= 1;
            if (s.flags & kLoadHit) {
                // With all targets hit, the search below would never end, so the field is
                // scattered anew instead.
                if (s.count >= kTargets) {
                    s.count = 0;
                    Load_BuildSprites();
                } else {
                    do {
                        s.target = static_cast<s32>(Rand_Range(kTargets));
                    } while (s.items[s.target].flags & 1);
                }
                s.flags &= ~kLoadHit;
            }
        }
        // A hit lands only in frame 1; if the presses run out in frame 0, it waits for the next
        // flip.
        if (s.presses == 0 && s.frame == 1) {
            s.items[s.target].flags |= 1;
            s.presses = 5;
            s.flags |= kLoadHit;
            s.count++;
        }
        break;
    }
    s.timer++;
}

void Load_DrawScreen() {
    Port_GsMarker(kMarkerBegin);
    if (Sprites()) {
        switch (L().type) {
        case 0: DrawCounter(); break;
        case 1: DrawPresses(); break;
        default: DrawTargets(); break;
        }
    }
    Port_GsMarker(kMarkerEnd);
}

s32 Load_ReadInput() {
    LoadScreen &s = L();
    // The flag lasts from one read to the next update, whereas the presses counter carries over
    // until an update refills it.
    s.flags &= ~kLoadPressed;
    for (int pad = 0; pad < 2; pad++)
        if (sN->padPressed(pad) & kGameCross) {
            s.flags |= kLoadPressed;
            // Both pads count, so two presses can be taken in one frame. The counter must not pass
            // below 0, because the updates test for exactly 0.
            if (s.presses > 0) s.presses--;
        }
    return s.flags;
}

void Load_RunBlocking() {
    sN->padWatch(0);
    Dma_ResetBuffers();
    Load_InitScreen();
    Fade_ResetAll();
    Fade_Start(0, 1, kOne);
    sN->progressFlags(kProgressLoadScreenUp, 1);
    // Starting at 1 makes a first pass without jobs count as a change, so the fade that the exit
    // waits for is started even then.
    int prev = 1;
    for (;;) {
        Snd_Update();
        Gfx_BeginFrame();
        sN->padUpdate();
        int ran = sN->jobRun();
        if (ran != prev) Fade_Start(0, 0, kOne);
        prev = ran;
        if (ran) {
            Frame();
        } else {
            // Read before the frame is drawn, so one more frame is shown after the fade reports
            // its end.
            int done = Fade_IsDone(0);
            Frame();
            if (done) break;
        }
        Load_ReadInput();
    }
    Dma_ResetBuffers();
    sN->progressFlags(kProgressLoadScreenUp, 0);
    sN->padWatch(1);
}

// Unlike Load_RunBlocking this runs no jobs, fades or sound updates. The queue is asked after
// drawing, so at least one frame appears even if there is nothing to load.
void Load_RunFileQueue() {
    sN->padWatch(0);
    Dma_ResetBuffers();
    Load_InitScreen();
    for (;;) {
        Gfx_BeginFrame();
        sN->padUpdate();
        Load_UpdateScreen();
        Load_DrawScreen();
        Gfx_EndFrame(2);
        Dma_Flush();
        File_Stub264D90();
        L().frames++;
        if (sN->fileUpdate() == 1) break;
        Load_ReadInput();
    }
    Dma_ResetBuffers();
    sN->padWatch(1);
}

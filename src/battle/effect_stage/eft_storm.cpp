// Storm (see battle/effect_stage/eft_storm.h): the bolts' places and lives, the rain box around
// the camera, the bolt and flash sprites and the rain streaks.
#include "battle/effect_stage/eft_storm.h"

#include <cstring>

#include "../effect/eft_gfx_put.h"
#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_steam.h"
#include "battle/flow/btl_pool.h"
#include "gfx/ot.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Keeps lightning and rain going in one pool record that holds a fixed set of bolts and a fixed
// set of drops. The update takes each bolt through a short wait and its life and then places it
// anew, while the drops fall; a paused battle holds both. The draw projects the bolts as upright
// screen rectangles that fade with their remaining life, using the steam's sprite packet. It then
// pulls the drops into a box ahead of the camera and draws each as a line. Drop positions
// therefore change in the draw as well as in the update.
f32 gEftStormGlowY = kZero;

const BtlTaskCls gEftStormClass = BtlTaskCls_Make(EftStorm_Update, EftStorm_Init, EftStorm_Term, EftStorm_PostUpdate,
                                                  EftStorm_Reset, EftStorm_Draw);

namespace {
constexpr u32 kDistMask = 0x3FF;
// With the 10-bit mask the distance runs from 4489 to 5512.
constexpr s32 kDistBase = 4489;
constexpr u32 kSideMask = 0x1FF;
// Gives a side part of -255 to 256; the depth part below runs from -31 to 224, so bolts fall
// mostly toward positive z.
constexpr s32 kSideMid = 255;
constexpr u32 kDepthMask = 0xFF;
constexpr s32 kDepthMid = 31;
constexpr f32 kBoltUp = F32(0xC42F0000);  // -700: the bolt's foot sits 700 up
// The base bit is joined to four random bits, which gives lives of 16 to 31 updates.
constexpr u32 kLifeMask = 0xF, kLifeBase = 0x10;
constexpr u32 kBoltImages = 3, kFlashFirst = 3;
constexpr u32 kFlashOnlyBelow = 511;
constexpr f32 kTooClose = F32(0x48EF4200);  // 490,000: 700 units squared
constexpr f32 kScale = F32(0x43160000);     // 150
constexpr f32 kGrey = F32(0x43000000);      // 128
constexpr s32 kAlphaFull = 128;
constexpr u32 kScatterMask = 0x3FF;
constexpr s32 kScatterMid = 511;
constexpr f32 kFall = F32(0x419CCCCC);  // 19.6 a frame
constexpr f32 kBox = F32(0x42C80000);   // 100: half the rain box
constexpr f32 kBoxSide = F32(0x43480000);  // 200
constexpr f32 kNearSpread = F32(0x3E800000);  // a new drop within 128 of the centre
constexpr f32 kAhead = F32(0x43160000);  // 150: the box's centre ahead of the camera
constexpr f32 kStreak = F32(0x41A00000);  // 20
constexpr int kHalfDrops = kEftStormDrops / 2;
constexpr s32 kGuardMin = 1, kGuardMax = 0xFFFF;
// Four quadwords: one for the header and the three counted in kLineQwc.
constexpr int kLineBytes = 64;
constexpr u32 kLineQwc = 3;
constexpr u64 kGifLine = 0x4400000000008001ull, kRegsLine = 0x4410;
constexpr u64 kPrimLine = 0x41;  // line, blended
constexpr u32 kRainRgba = 96u | 96u << 8 | 96u << 16 | 32u << 24;
constexpr u32 kMaxDepth = 0xFFFFFF;
constexpr int kSpriteLayer = 1;

// Battle lifetime: the record (current pool slot), 0 while none.
GAddr sStorm;

EftStorm *S() { return sStorm ? Port_Ptr<EftStorm>(sStorm) : nullptr; }
const EftStageNeighbours *N() { return EftStage_Neighbours(); }

// May be called again without harm, since sStorm is cleared after the free. EftStorm_Init relies
// on this when it gives up and EftStorm_Term follows.
void Free() {
    if (EftStorm *s = S()) BtlPool_Free(s->slot, sStorm);
    sStorm = 0;
}

bool OffGuard(const IVec4 &p) {
    return p.z <= 0 || p.x < kGuardMin || p.x > kGuardMax || p.y < kGuardMin || p.y > kGuardMax;
}

// Whole numbers from -511 to 512; Near shrinks them to a quarter.
f32 Scatter() { return f32::fromInt(static_cast<s32>(Port_Rand() & kScatterMask) - kScatterMid); }
f32 Near(f32 c) { return c + Scatter() * kNearSpread; }

Mtx44 CamToWorld(const View *view) {
    Mtx44 m;
    Mtx_InverseRT(&m, &view->world2view2);
    return m;
}
}  // namespace

EftStorm *EftStorm_Get() { return S(); }

void EftStorm_Init(BtlTask *task, u32) {
    // There is one storm at a time, so an earlier record is given back before its address is
    // overwritten.
    Free();
    const int slot = BtlPool_GetCurrent();
    const GAddr a = BtlPool_Alloc(slot, sizeof(EftStorm));
    if (!a) return;
    EftStorm *s = Port_Ptr<EftStorm>(a);
    std::memset(static_cast<void *>(s), 0, sizeof(EftStorm));
    s->slot = slot;
    // Set before the bolts and the rain are prepared, since both find the record through S.
    sStorm = a;
    u32 size;
    if (const GAddr tex = EftStage_PackEntry(kEftEntryStorm, &size))
        EftTexSet_LoadSized(s->tex.tex, &s->tex.count, 32, tex, size);
    // Mended: bolts draw images 0 to 5; a set with fewer would draw past its bound textures.
    if (s->tex.count < kEftStormTexNeeded) {
        Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                 "qor: stage effects: no storm: its texture file holds %d images of the %d it draws\n", s->tex.count,
                 kEftStormTexNeeded);
        Free();
        BtlTask_SetDead(task);
        return;
    }
    // The zeroed lives matter here: a bolt not yet placed has life 0 and is left out of the
    // distance test for those before it.
    for (EftStormBolt &b : s->bolt) EftStorm_SpawnBolt(&b);
    EftStorm_InitRain();
}

void EftStorm_Term(BtlTask *) { Free(); }
void EftStorm_PostUpdate(BtlTask *) {}

// Places the bolts again and leaves the rain alone. Bolts still waiting for their turn count as
// showing with their old places, so a new one near them can be cancelled.
void EftStorm_Reset(BtlTask *, u32) {
    if (EftStorm *s = S())
        for (EftStormBolt &b : s->bolt) EftStorm_SpawnBolt(&b);
}

void EftStorm_InitRain() {
    EftStorm *s = S();
    if (!s) return;
    for (EftStormDrop &d : s->drop) {
        // The drops start around the world's origin, not the camera. EftStorm_WrapRain brings them
        // in over the following draws.
        d.pos.x = Scatter();
        d.pos.y = Scatter();
        d.pos.z = Scatter();
        d.pos.w = kOne;
        d.vel = Vec4{kZero, kFall, kZero, kZero};
    }
}

void EftStorm_SpawnBolt(EftStormBolt *b) {
    EftStorm *s = S();
    if (!s || !b) return;
    // Kept beyond the distance because it also decides the bolt's kind further down.
    const u32 a = Port_Rand() & kDistMask;
    const f32 dist = f32::fromInt(static_cast<s32>(a) + kDistBase);
    Vec4 pos;
    pos.x = f32::fromInt(static_cast<s32>(Port_Rand() & kSideMask) - kSideMid);
    pos.y = kZero;
    const s32 e = static_cast<s32>(Port_Rand() & kDepthMask) - kDepthMid;
    pos.z = f32::fromInt(e);
    pos.w = kOne;
    // A side and depth of 0 together would leave no direction to normalize.
    if (pos.x == kZero && e == 0) pos.x = kOne;
    Vec3_Normalize(&pos, &pos);
    // The offset is from the world's origin: side 0, depth 100 and a draw of 0 give (0, 0, 4489)
    // before the height is set.
    Vec4_Scale(&pos, &pos, dist);
    b->pos = pos;
    b->life = b->lifeMax = static_cast<s32>(((Port_Rand() >> 1) & kLifeMask) | kLifeBase);
    b->texA = static_cast<s32>(Port_Rand() % kBoltImages);
    // Two separate draws of one bit each pick flash image 3, 4 or 5, with 4 twice as likely as
    // either neighbour.
    const u32 r6 = Port_Rand(), r7 = Port_Rand();
    b->pos.y = kBoltUp;
    b->texB = static_cast<s32>((r7 & 1) + (r6 & 1) + kFlashFirst);
    // The value is dropped, but the draw still advances the random sequence, so removing it would
    // shift the results that follow.
    Port_Rand();
    // The bolt stays hidden until the next update has counted this down.
    b->wait = 1;
    // Kind 1 shows the flash without the bolt image. Distances 4489 to 4999 get it outright; from
    // 5000 up it is an even chance.
    b->kind = a < kFlashOnlyBelow ? 1 : static_cast<s32>(Port_Rand() & 1);
    // A bolt too near a showing one is cancelled: it never shows and is placed again two updates on.
    for (const EftStormBolt &o : s->bolt) {
        if (&o == b || !o.life) continue;
        if (Vec3_DistSq(&o.pos, &b->pos) < kTooClose) {
            b->life = 0;
            break;
        }
    }
}

void EftStorm_MoveRain() {
    EftStorm *s = S();
    if (!s) return;
    for (EftStormDrop &d : s->drop) Vec4_Add(&d.pos, &d.pos, &d.vel);
}

void EftStorm_Update(BtlTask *) {
    EftStorm *s = S();
    if (!s) return;
    // Done ahead of the pause test, because a paused storm is still drawn and needs its textures.
    EftTexSet_Keep32(&s->tex, 1, 0);
    if (N()->paused()) return;
    for (EftStormBolt &b : s->bolt) {
        // One step is taken per update. A bolt of life 16 waits one update, loses its life over
        // the next 16 and is placed again on the one after.
        if (b.wait) b.wait--;
        else if (b.life) b.life--;
        else EftStorm_SpawnBolt(&b);
    }
    EftStorm_MoveRain();
}

// The storm draws whatever the stage layer's draw switch says.
void EftStorm_Draw(BtlTask *) {
    EftStorm *s = S();
    if (!s) return;
    EftStorm_DrawBolts(s->bolt);
    EftStorm_DrawRain();
}

void EftStorm_DrawBolts(EftStormBolt *bolts) {
    EftStorm *s = S();
    const View *view = EftGfx_Neighbours()->view();
    if (!s || !bolts || !view) return;
    // Two pairs of opposite corners, the first for the bolt and the second for the flash. Scaled
    // by 150, the bolt's reach from (-600, -225) to (600, 1200) around its position, and the
    // flash's lower edge comes from gEftStormGlowY.
    Vec4 off[4] = {{F32(0xC0800000), F32(0xBFC00000), kZero, kZero},
                   {F32(0x40800000), F32(0x41000000), kZero, kZero},
                   {F32(0xC1000000), F32(0xC0400000), kZero, kZero},
                   {F32(0x41000000), gEftStormGlowY, kZero, kZero}};
    for (Vec4 &o : off) Vec4_Scale(&o, &o, kScale);
    const u32 grey = (EftStage_GetTintScale() * kGrey).toUint() & 0xFF;
    const Mtx44 m = CamToWorld(view);
    // With w at 0 the camera's translation drops out, so the offsets are turned to face the viewer
    // but not moved.
    for (Vec4 &o : off) {
        Vec4 r;
        Mtx_MulVec4(&r, &m, &o);
        o = r;
    }
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    const f32 st[4][2] = {{kZero, kZero}, {kOne, kZero}, {kZero, kOne}, {kOne, kOne}};
    for (int i = 0; i < kEftStormBolts; i++) {
        EftStormBolt &b = bolts[i];
        if (!b.life || b.wait) continue;
        b.pos.w = kOne;
        IVec4 c[4];
        bool ok = true;
        for (int k = 0; k < 4 && ok; k++) {
            Vec4 p;
            Vec4_Add(&p, &b.pos, &off[k]);
            c[k] = IVec4{};
            Vu0Cur_ProjectPoint(&c[k], &p);
            // Both corner pairs must be in range, even for a bolt that shows its flash alone.
            ok = !OffGuard(c[k]);
        }
        // The test of lifeMax guards the division below.
        if (!ok || b.lifeMax <= 0) continue;
        // Fades from 128 at full life toward 0: 8 updates left of 16 give 64.
        const u32 alpha = static_cast<u32>(b.life * kAlphaFull / b.lifeMax) & 0xFF;
        const u32 rgba = grey | grey << 8 | grey << 16 | alpha << 24;
        const s32 texA = b.texA, texB = b.texB;
        if (b.kind == 0 && texA >= 0 && texA < s->tex.count) {
            // The two projected corners are opened into an upright rectangle, with the first
            // corner's depth used throughout.
            const IVec4 q[4] = {{c[0].x, c[0].y, c[0].z, 0},
                                {c[1].x, c[0].y, c[0].z, 0},
                                {c[0].x, c[1].y, c[0].z, 0},
                                {c[1].x, c[1].y, c[0].z, 0}};
            EftStage_PutSprite(q, s->tex.tex[texA].tex0, rgba, st, kSpriteLayer);
        }
        if (texB >= 0 && texB < s->tex.count) {
            const IVec4 q[4] = {{c[2].x, c[2].y, c[2].z, 0},
                                {c[3].x, c[2].y, c[2].z, 0},
                                {c[2].x, c[3].y, c[2].z, 0},
                                {c[3].x, c[3].y, c[2].z, 0}};
            EftStage_PutSprite(q, s->tex.tex[texB].tex0, rgba, st, kSpriteLayer);
        }
    }
    Vu0Cur_Pop();
}

void EftStorm_DrawRain() {
    EftStorm *s = S();
    const View *view = EftGfx_Neighbours()->view();
    if (!s || !view) return;
    // Each view remembers its own last camera. A shared one would turn the distance between two
    // split-screen cameras into false movement.
    const int v = N()->secondView() ? 1 : 0;
    const Mtx44 m = CamToWorld(view);
    const Vec4 ahead{kZero, kZero, kAhead, kOne};
    Vec4 centre;
    Mtx_MulVec4(&centre, &m, &ahead);
    const Vec4 cam = m.row[3];
    Vec4 back, streak;
    // The way the camera has come is added to a downward 100, so streaks slant against its motion.
    // A still camera gives (0, 20, 0), while one that moved 100 along x gives about (-14, 14, 0).
    Vec4_Sub(&back, &s->prevCam[v], &cam);
    const Vec4 down{kZero, F32(0x42C80000), kZero, kZero};
    Vec4_Add(&streak, &down, &back);
    Vec3_Normalize(&streak, &streak);
    Vec4_Scale(&streak, &streak, kStreak);
    // Overwritten only after the difference has been taken.
    s->prevCam[v] = cam;
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    EftStormDrop *drops = s->drop;
    int n = kEftStormDrops;
    // Each view gets its own half of the drops. If both used the same ones, each wrap would pull
    // them to its own camera and away from the other's.
    if (N()->splitScreen()) {
        drops = v == 0 ? s->drop + kHalfDrops : s->drop;
        n = kHalfDrops;
    }
    EftStorm_WrapRain(&centre, drops, n);
    EftStorm_DrawRainLines(drops, n, &streak);
    Vu0Cur_Pop();
}

// Keeps the drops within 100 of the centre by moving them one full side of 200: with the centre at
// 0, an x of 130 becomes -70. A drop farther out needs several calls to arrive.
void EftStorm_WrapRain(const Vec4 *c, EftStormDrop *drops, int count) {
    const f32 lo = -kBox, back = -kBoxSide;
    for (int i = 0; i < count; i++) {
        Vec4 &p = drops[i].pos;
        if (c->x + kBox < p.x) p.x = p.x + back;
        if (p.x < c->x + lo) p.x = p.x + kBoxSide;
        // A drop leaving through the bottom returns at the top with a new x and z, so the same
        // columns do not repeat. The new place can lie up to 128 out; z is checked again just
        // below, x on the next call.
        if (c->y + kBox < p.y) {
            p.x = Near(c->x);
            p.y = p.y + back;
            p.z = Near(c->z);
        }
        if (p.y < c->y + lo) {
            p.x = Near(c->x);
            p.y = p.y + kBoxSide;
            p.z = Near(c->z);
        }
        if (c->z + kBox < p.z) p.z = p.z + back;
        if (p.z < c->z + lo) p.z = p.z + kBoxSide;
    }
}

void EftStorm_DrawRainLines(const EftStormDrop *drops, int count, const Vec4 *streak) {
    for (int i = 0; i < count; i++) {
        Vec4 pts[2];
        pts[0] = drops[i].pos;
        Vec4_Add(&pts[1], &drops[i].pos, streak);
        IVec4 s[2] = {};
        // A line needs both ends in range. The test comes before the packet is taken, so skipped
        // drops use no packet memory.
        if (!Vu0Cur_ProjectPoints(s, pts, 2) || OffGuard(s[0]) || OffGuard(s[1])) continue;
        void *pkt = EftPut_Take(kLineBytes);
        // Leaves the loop altogether: once packets run out, the remaining drops are not tried.
        if (!pkt || Ot_IsDiscard(pkt)) return;
        u8 *p = static_cast<u8 *>(pkt);
        auto put = [p](int off, u64 v) { std::memcpy(p + off, &v, 8); };
        EftPut_Header(p, kLineQwc);
        put(16, kGifLine);
        put(24, kRegsLine);
        put(32, kPrimLine);
        put(40, kRainRgba | static_cast<u64>(kOne.bits) << 32);
        put(48, EftPut_Xyzf(s[0].x, s[0].y, static_cast<u32>(s[0].z) & kMaxDepth));
        put(56, EftPut_Xyzf(s[1].x, s[1].y, static_cast<u32>(s[1].z) & kMaxDepth));
        // Rain goes into slot 0 of layer 0 whatever its depth, unlike the sprites, which are
        // sorted by theirs.
        EftPut_Link(pkt, 0, 0);
    }
}

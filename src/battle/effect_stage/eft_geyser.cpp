// Geysers (see battle/effect_stage/eft_geyser.h): the manager over the stage's records, the
// eruption cycle, the smoke and steam at the foot, and the three-segment column strip.
#include "battle/effect_stage/eft_geyser.h"

#include <cstring>

#include "../effect/eft_gfx_put.h"
#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_stage/eft_smoke.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/effect_stage/eft_steam.h"
#include "battle/flow/btl_pool.h"
#include "gfx/ot.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Runs a stage's geysers: a manager task reads the stage records, starts a child task for each one
// in range and owns the texture set the children share. A child waits a random delay, then loops
// through eruption, fade and pause on a working copy of its parameters, reloaded from a saved copy
// at each restart. It also starts a smoke and a steam source at its foot and stops them when it
// ends; the smoke manager must be up first, or the geyser gets no smoke. The manager's update
// places the texture, and each child's draw reads the result to build a camera-facing strip.
const BtlTaskCls gEftGeyserMgrClass =
    BtlTaskCls_Make(EftGeyser_MgrUpdate, EftGeyser_MgrInit, EftGeyser_MgrTerm, nullptr, nullptr, nullptr);
const BtlTaskCls gEftGeyserClass = BtlTaskCls_Make(EftGeyser_Update, EftGeyser_Init, EftGeyser_Term, nullptr,
                                                   EftGeyser_ResetStub, EftGeyser_Draw);

namespace {
constexpr f32 kSink = F32(0x40000000);      // 2: the foot's fall a frame while fading out
constexpr u32 kDelayRange = 180;
constexpr f32 kRndDiv = F32(0x4EFFFFFF);    // 2,147,483,520
constexpr f32 kWidthDiv = F32(0x41200000);  // 10
constexpr f32 kHeightDiv = F32(0x43160000);  // 150
constexpr f32 kSmokeAlpha = F32(0x42800000);  // 64
constexpr f32 kSmokeJitter = F32(0x40A00000);  // 5
constexpr f32 kSmokeJitterMid = F32(0xC0200000);  // -2.5
constexpr f32 kSmokeDamp = F32(0x3F7C28F5);
constexpr f32 kSmokeLife = F32(0x42B40000);  // 90
constexpr s32 kSmokeLifeRange = 30;
constexpr s32 kSmokeRateBase = 2;
constexpr f32 kSteamSpeed = F32(0x41000000);  // 8
constexpr f32 kSteamAccel = F32(0x3EA740D9);  // 0.32666662
constexpr f32 kSteamSize = F32(0x40999999);   // 4.7999997
constexpr f32 kSteamLife = F32(0x41C80000);   // 25
constexpr f32 kSteamPosRange = F32(0x41700000);  // 15
constexpr f32 kSteamSpeedRange = F32(0x40000000);  // 2
constexpr s32 kSteamLifeRange = 5;
constexpr f32 kSegmentShare = F32(0x3E800000);  // each segment a quarter of the height
constexpr f32 kTopSegment = F32(0x40400000);  // 3 segments up
constexpr f32 kSegmentTex = F32(0x3EAAAAAA);  // 0.33333331: a segment's share of the texture
constexpr int kSegments = 3;
constexpr u32 kStateQwc = 3, kStripQwc = 8;
// A 16-byte header plus the quadwords: 16 + 3 * 16 = 64 and 16 + 8 * 16 = 144. Byte and quadword
// counts must change together.
constexpr int kStateBytes = 64, kStripBytes = 144;
constexpr u64 kGifAd2 = 0x1000000000008002ull, kRegsAd = 0xE;
constexpr u64 kRegClamp1 = 0x08, kRegClamp2 = 0x09;
constexpr u64 kGifStrip = 0xE400000000008001ull, kRegsStrip = 0x42142142142160ull;
constexpr u64 kPrimStrip = 92;  // triangle strip, Gouraud, textured, blended
constexpr s32 kFarSum = 0x400000;
constexpr int kLastSlot = 4095;
constexpr u32 kMaxDepth = 0xFFFFFF;

// Battle lifetime: the manager record (current pool slot), 0 while none.
GAddr sMgr;
// Task-init arguments must be game addresses.
EftGeyserParam sParam;

EftGeyserMgr *M() { return sMgr ? Port_Ptr<EftGeyserMgr>(sMgr) : nullptr; }
EftGeyser *Work(BtlTask *t) { return Port_Ptr<EftGeyser>(t->work); }
const EftStageNeighbours *N() { return EftStage_Neighbours(); }
BtlTask *Task(GAddr a) { return a ? Port_Ptr<BtlTask>(a) : nullptr; }

f32 Byte(u8 v) { return f32::fromInt(v); }
f32 Abs(f32 v) { return F32(v.bits & 0x7FFFFFFFu); }
f32 Rnd() { return f32::fromUint(Port_Rand()) / kRndDiv; }

constexpr f32 kPosLimit = F32(0x47C35000);    // 100,000: beyond any arena
constexpr f32 kWidthLimit = F32(0x447A0000);  // 1,000
constexpr f32 kHeightLimit = F32(0x461C4000);  // 10,000

bool Within(f32 v, f32 lo, f32 hi) { return v >= lo && v <= hi; }  // false for NaN

// A record whose column, smoke or steam would leave what the writers can place is left out, with
// one line (its width makes the smoke's size: found by the fuzz target as a signed overflow in
// the flat sprite writer).
bool RecordOk(const EftGeyserRec *r) {
    // A record is refused whole, not clamped. The width limit of 1,000 makes a smoke size of 200,
    // a sprite side of 25,600 after EftSmoke_Draw's factor of 128. A scroll within -1 to 1 lets
    // EftGeyser_Update wrap the texture offset in a single step.
    const bool ok = Within(r->x, -kPosLimit, kPosLimit) && Within(r->y, -kPosLimit, kPosLimit) &&
                    Within(r->z, -kPosLimit, kPosLimit) && Within(r->width, kZero, kWidthLimit) &&
                    Within(r->height, kZero, kHeightLimit) && Within(r->scroll, kMinusOne, kOne);
    if (!ok)
        Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                 "qor: stage effects: a geyser is left out: position, width, height or scroll out of range\n");
    return ok;
}

// Mended: a fade of 0 frames would divide by zero; it reads as 1.
s32 Fade(s32 fade) { return fade > 0 ? fade : 1; }

void Put(u8 *p, int off, u64 v) { std::memcpy(p + off, &v, 8); }
// Red is the lowest byte and alpha the fourth, which leaves the upper 32 bits clear for the Q that
// EftGeyser_DrawColumn ORs in.
u64 Rgba(const Vec4 &c) {
    return (c.x.toUint() & 0xFF) | static_cast<u64>(c.y.toUint() & 0xFF) << 8 |
           static_cast<u64>(c.z.toUint() & 0xFF) << 16 | static_cast<u64>(c.w.toUint() & 0xFF) << 24;
}
}  // namespace

// ---- the manager ----

EftGeyserMgr *EftGeyser_GetMgr() { return M(); }

void EftGeyser_MgrInit(BtlTask *task, u32) {
    const int n = N()->fxResA();
    const int slot = BtlPool_GetCurrent();
    const GAddr a = BtlPool_Alloc(slot, sizeof(EftGeyserMgr));
    if (!a) return;
    EftGeyserMgr *m = Port_Ptr<EftGeyserMgr>(a);
    std::memset(static_cast<void *>(m), 0, sizeof(EftGeyserMgr));
    m->slot = slot;
    // Set before any child is added, because EftGeyser_Init looks the manager up to find the
    // texture set.
    sMgr = a;
    // One place more than the records leaves room for a geyser from EftGeyser_Create.
    BtlTaskList *list = BtlTask_CreateChildList(task, (n > 0 ? n : 0) + 1, sizeof(EftGeyser));
    m->list = list ? Port_Addr(list) : 0;
    u32 size;
    if (const GAddr tex = EftStage_PackEntry(kEftEntryFxTex, &size))
        EftTexSet_LoadSized(m->tex.tex, &m->tex.count, 32, tex, size);
    const GAddr recs = N()->fxResA2();
    if (!list || !recs) return;
    for (int i = 0; i < n; i++) {
        const EftGeyserRec *r = Port_Ptr<EftGeyserRec>(recs + static_cast<u32>(i) * sizeof(EftGeyserRec));
        if (!RecordOk(r)) continue;
        // EftGeyser_Init copies the whole parameter into its task, so this one static can be
        // refilled for the next record.
        sParam = EftGeyserParam{};
        sParam.color = Vec4{Byte(r->r), Byte(r->g), Byte(r->b), Byte(r->a)};
        sParam.curColor = sParam.color;
        sParam.width = r->width;
        sParam.height = r->height;
        sParam.scroll = r->scroll;
        sParam.hold = r->hold;
        sParam.fade = r->fade;
        sParam.wait = r->wait;
        sParam.unk48 = sParam.unk4C = kOne;
        sParam.sink = kSink;
        sParam.pos = Vec4{r->x, r->y, r->z, kOne};
        sParam.base = sParam.pos;
        // With y pointing down, this is below the foot. It is not seen: alpha is 0 through the
        // delay, and the rise state sets base.y to pos.y before the column shows.
        sParam.base.y = sParam.base.y + r->height;
        BtlTaskList_AddTail(list, &gEftGeyserClass, Port_Addr(&sParam));
    }
}

void EftGeyser_MgrTerm(BtlTask *) {
    if (EftGeyserMgr *m = M()) BtlPool_Free(m->slot, sMgr);
    sMgr = 0;
}

void EftGeyser_MgrUpdate(BtlTask *) {
    EftGeyserMgr *m = M();
    // With no geyser listed the texture is not placed. Otherwise each update places it again and
    // leaves the new tex0 in the shared set, where the draws read it.
    if (!m || !m->list || !Port_Ptr<BtlTaskList>(m->list)->head) return;
    if (m->tex.count > kEftGeyserTexEntry) {
        EftAeTex *t = &m->tex.tex[kEftGeyserTexEntry];
        t->tex0 = EftVram_AddTex(t, 1, 0);
    }
}

// ---- a geyser ----

void EftGeyser_Restart(BtlTask *, EftGeyser *w) {
    // hold and wait run down in cur, so this copy refills them for the next cycle. The same
    // alphaStep serves the rise and the fall: an alpha of 128 over a fade of 32 frames gives 4 a
    // frame.
    w->cur = w->init;
    w->cur.curColor = w->cur.color;
    w->cur.curColor.w = kZero;
    w->alphaStep = w->init.color.w / f32::fromInt(Fade(w->cur.fade));
}

void EftGeyser_Init(BtlTask *task, u32 arg) {
    EftGeyser *w = Work(task);
    std::memset(static_cast<void *>(w), 0, sizeof(EftGeyser));
    if (arg) w->init = w->cur = *Port_Ptr<EftGeyserParam>(arg);
    if (EftGeyserMgr *m = M()) w->tex = Port_Addr(&m->tex);
    w->delay = static_cast<s32>(Port_Rand() % kDelayRange);
    // Zeroes the alpha, so that the column stays invisible through the delay of 0 to 179 frames
    // drawn above.
    EftGeyser_Restart(task, w);
    EftGeyser_StartSmoke(task);
    EftGeyser_StartSteam(task);
    w->state = kEftGeyserDelay;
}

// Takes the colours from the stage's first smoke record and derives size, speed and life from the
// geyser's own width and height. Without a record emitterA stays 0 and the geyser has no smoke.
void EftGeyser_StartSmoke(BtlTask *task) {
    EftGeyser *w = Work(task);
    const GAddr rec = N()->fxResB2();
    if (!rec) return;
    const EftSmokeSrc *s = Port_Ptr<EftSmokeSrc>(rec);
    EftSmokeArg a{};
    a.pos = w->cur.pos;
    a.pos.w = kOne;
    a.ambient = Vec4{Byte(s->ambient[0]), Byte(s->ambient[1]), Byte(s->ambient[2]), Byte(s->ambient[3])};
    a.diffuse = Vec4{Byte(s->diffuse[0]), Byte(s->diffuse[1]), Byte(s->diffuse[2]), Byte(s->diffuse[3])};
    const f32 tenth = w->cur.width / kWidthDiv;
    a.size = tenth + w->cur.width / kWidthDiv;
    a.alpha = kSmokeAlpha;
    // A height of 300 gives 2, and the lowest jitter of -2.5 would make that -0.5; the absolute
    // value turns it into 0.5, so puffs still rise.
    a.speed = Abs(w->cur.height / kHeightDiv + (Rnd() * kSmokeJitter + kSmokeJitterMid));
    a.damp = kSmokeDamp;
    a.lifeBase = (w->cur.height / kHeightDiv + kSmokeLife).toInt();
    a.lifeRange = kSmokeLifeRange;
    a.rate = static_cast<s32>(Port_Rand() % 2) + kSmokeRateBase;
    if (!w->emitterA) {
        BtlTask *t = EftSmoke_Create(&a);
        w->emitterA = t ? Port_Addr(t) : 0;
    }
}

void EftGeyser_StartSteam(BtlTask *task) {
    EftGeyser *w = Work(task);
    const GAddr rec = N()->fxResC2();
    if (!rec) return;
    const EftStageMarker *c = Port_Ptr<EftStageMarker>(rec);
    EftSteamArg a{};
    a.pos = w->cur.pos;
    a.pos.w = kOne;
    a.dir = Vec4{kZero, kZero, kZero, kOne};
    a.color = Vec4{Byte(c->color[0]), Byte(c->color[1]), Byte(c->color[2]), Byte(c->color[3])};
    a.speed = w->cur.height / kHeightDiv + kSteamSpeed;
    a.accel = kSteamAccel;
    a.size = (w->cur.width / kWidthDiv) * kSteamSize;
    a.life = (w->cur.height / kHeightDiv + kSteamLife).toInt();
    a.posRange = kSteamPosRange;
    a.dirRange = kHalf;
    a.speedRange = kSteamSpeedRange;
    a.sizeRange = kHalf;
    a.lifeRange = kSteamLifeRange;
    if (w->emitterB) return;
    BtlTask *t = EftSteam_Create(&a);
    w->emitterB = t ? Port_Addr(t) : 0;
    // Steam stays paused through the first delay; the restart state releases it and the end of the
    // hold pauses it again. The smoke has no such switch and goes on between eruptions.
    EftSteam_SetPaused(t, 1);
}

void EftGeyser_Update(BtlTask *task) {
    if (N()->timeStopped()) return;
    EftGeyser *w = Work(task);
    EftGeyserParam &c = w->cur;
    switch (w->state) {
    case kEftGeyserDelay:
        // A delay of 5 ends on the fifth update; 0 and 1 both end on the first.
        if (w->delay-- < 2) w->state = kEftGeyserRestart;
        break;
    // Restart and rise share one update. The positions are handed over again each cycle, so a
    // change made through EftGeyser_GetSmokePos lasts only until the next eruption.
    case kEftGeyserRestart:
        EftGeyser_Restart(task, w);
        EftSteam_SetPaused(Task(w->emitterB), 0);
        EftSteam_SetPos(Task(w->emitterB), &c.pos);
        EftSmoke_SetPos(Task(w->emitterA), &c.pos);
        [[fallthrough]];
    case kEftGeyserRise:
        c.base.y = c.pos.y;
        w->state = kEftGeyserErupt;
        break;
    case kEftGeyserErupt:
        // The fade-in is part of the hold: with alpha 128, fade 32 and hold 100, alpha climbs by 4
        // for 32 updates and stays full for the other 68. If hold is shorter than fade, the fall
        // starts from the alpha reached so far.
        c.curColor.w = w->alphaStep + c.curColor.w;
        if (c.curColor.w > c.color.w) c.curColor.w = c.color.w;
        if (--c.hold <= 0) {
            EftSteam_SetPaused(Task(w->emitterB), 1);
            c.hold = 0;
            w->state = kEftGeyserFade;
        }
        break;
    case kEftGeyserFade:
        c.curColor.w = c.curColor.w - w->alphaStep;
        // Adding to y lowers the foot: 32 updates of fading at a sink of 2 take it down by 64.
        c.base.y = c.sink + c.base.y;
        if (c.curColor.w <= kZero) {
            c.curColor.w = kZero;
            w->state = kEftGeyserPause;
        }
        break;
    case kEftGeyserPause:
        if (--c.wait <= 0) {
            c.wait = 0;
            w->state = kEftGeyserRestart;
        }
        break;
    default:
        break;
    }
    // Runs in every state, and a restart does not reset it. An offset of 0.1 less a scroll of 0.25
    // is -0.15, which wraps to 0.85. One correction is enough only while scroll stays within -1 to
    // 1.
    w->texV = w->texV - c.scroll;
    if (w->texV > kOne) w->texV = w->texV + kMinusOne;
    if (w->texV < kZero) w->texV = w->texV + kOne;
}

void EftGeyser_Term(BtlTask *task) {
    EftGeyser *w = Work(task);
    // The stage layer ends its managers in table order: smoke and steam go before the geysers, and
    // their tasks' slots with them.
    if (w->emitterB) EftSteam_Stop(Task(w->emitterB));
    // EftSmokeMgr_Get is null once the smoke manager has ended, and the address in emitterA must
    // not be followed then. When a single geyser ends during battle, its smoke source is only told
    // to stop and lets its last puffs run out.
    if (w->emitterA && EftSmokeMgr_Get()) EftSmoke_Stop(Task(w->emitterA));
    w->emitterA = w->emitterB = 0;
}

void EftGeyser_ResetStub(BtlTask *, u32) {}

void EftGeyser_Draw(BtlTask *task) {
    const View *view = EftGfx_Neighbours()->view();
    if (!N()->stageReady() || !EftStage_IsDrawOn() || !view) return;
    Vu0Cur_Push();
    // EftGeyser_DrawColumn projects through the current matrix, so it has to be called between
    // this load and the pop.
    Vu0Cur_LoadMtx(&view->world2screen);
    EftGeyser_DrawColumn(task);
    Vu0Cur_Pop();
}

void EftGeyser_DrawColumn(BtlTask *task) {
    EftGeyser *w = Work(task);
    const View *view = EftGfx_Neighbours()->view();
    const EftAeTexSet32 *set = w->tex ? Port_Ptr<EftAeTexSet32>(w->tex) : nullptr;
    // A set without the column image draws nothing.
    if (!view || !set || set->count <= kEftGeyserTexEntry) return;
    const u64 tex0 = set->tex[kEftGeyserTexEntry].tex0;
    const EftGeyserParam &c = w->cur;
    // Three segments of a quarter each make the column three quarters of height: 400 gives steps
    // of 100 and a top 300 above the foot.
    const f32 wd = c.width, h = c.height * kSegmentShare, k = EftStage_GetTintScale();
    const Vec4 eye = view->pos;
    const Vec4 &f = c.base;
    const Vec4 spine[kSegments + 1] = {{f.x, f.y + h * -kZero, f.z, kOne},
                                       {f.x, f.y - h, f.z, kOne},
                                       {f.x, f.y - (h + h), f.z, kOne},
                                       {f.x, f.y + h * -kTopSegment, f.z, kOne}};
    Vec4 col{c.curColor.x * k, c.curColor.y * k, c.curColor.z * k, c.curColor.w};
    Vec4 lower[2] = {};
    f32 t0 = kZero, t1 = kSegmentTex;
    for (int s = 0; s < kSegments; s++, t0 = t0 + kSegmentTex, t1 = t1 + kSegmentTex) {
        const Vec4 &p0 = spine[s], &p1 = spine[s + 1];
        Vec4 along, toEye, n;
        Vec3_Sub(&along, &p1, &p0);
        Vec3_Sub(&toEye, &p0, &eye);
        // The cross product is at right angles to both the column and the line from the eye, so
        // widening along it turns the strip's flat side to the camera.
        Vec3_Cross(&n, &along, &toEye);
        Vec3_Normalize(&n, &n);
        Vec4 plus, minus;
        // Only the first segment works out its lower edge; later ones reuse the upper edge before
        // them, so the joins have no gap. wd goes to both sides, making the strip twice width
        // across.
        if (s == 0) {
            Vec3_ScaleAdd(&lower[0], &n, &p0, wd);
            Vec3_ScaleAdd(&lower[1], &n, &p0, -wd);
        }
        Vec3_ScaleAdd(&plus, &n, &p1, wd);
        Vec3_ScaleAdd(&minus, &n, &p1, -wd);
        const Vec4 v[4] = {lower[0], lower[1], plus, minus};
        lower[0] = plus, lower[1] = minus;
        Vec4 vc[4] = {col, col, col, col};
        // The topmost edge is fully transparent, so the column fades out instead of ending in a
        // hard line.
        if (s == kSegments - 1) vc[2].w = vc[3].w = kZero;
        const Vec4 uv[4] = {{kZero, w->texV + t0, kOne, kOne},
                            {kOne, w->texV + t0, kOne, kOne},
                            {kZero, w->texV + t1, kOne, kOne},
                            {kOne, w->texV + t1, kOne, kOne}};
        IVec4 sc[4] = {};
        Vec4 stq[4] = {};
        // lower has already moved on, so skipping this segment leaves the next one's edge right.
        if (!Vu0Cur_ProjectPointsStq(sc, stq, v, uv, 4)) continue;
        if (vc[0].w <= kZero && vc[1].w <= kZero && vc[2].w <= kZero) continue;
        u8 *p = static_cast<u8 *>(EftPut_Take(kStateBytes + kStripBytes));
        if (!p || Ot_IsDiscard(p)) return;
        EftPut_Header(p, kStateQwc);
        Put(p, 16, kGifAd2);
        Put(p, 24, kRegsAd);
        // A clamp value of 0 means repeat. It is needed because v is texV plus up to 1 and so runs
        // past the end of the image.
        Put(p, 32, 0), Put(p, 40, kRegClamp1);
        Put(p, 48, 0), Put(p, 56, kRegClamp2);
        u8 *q = p + kStateBytes;
        EftPut_Header(q, kStripQwc);
        // The tag is followed by PRIM, TEX0 and three values for each of four vertices: 14 values
        // of 8 bytes, 112 bytes, which with the 16-byte tag fill the 8 quadwords.
        Put(q, 16, kGifStrip);
        Put(q, 24, kRegsStrip);
        Put(q, 32, kPrimStrip);
        Put(q, 40, tex0);
        u32 sum = 0;
        for (int i = 0; i < 4; i++) {
            Put(q, 48 + 24 * i, Rgba(vc[i]) | static_cast<u64>(stq[i].z.bits) << 32);
            Put(q, 56 + 24 * i, EftPut_St(stq[i].x, stq[i].y));
            Put(q, 64 + 24 * i, EftPut_Xyzf(sc[i].x, sc[i].y, static_cast<u32>(sc[i].z) & kMaxDepth));
            sum += static_cast<u32>(sc[i].z);
        }
        const s32 z = static_cast<s32>(sum);
        // The slot is the mean depth divided by 256: four depths of 131,072 sum to 524,288, and
        // the shift gives 512. Sums from 0x400000 (4096 << 10) up take the last slot, and a sum
        // that turns negative takes slot 0.
        const int slot = z < 0 ? 0 : z < kFarSum ? z >> 10 : kLastSlot;
        // The state packet leads the chain so that repeat is set before the strip is drawn.
        reinterpret_cast<OtPrim *>(p)->next = Port_Addr(q);
        Ot_AddChain(reinterpret_cast<OtPrim *>(p), reinterpret_cast<OtPrim *>(q), Ot_Entry(slot, 0));
    }
}

// ---- access ----

BtlTask *EftGeyser_Create(const EftGeyserParam *param) {
    // The parameter skips RecordOk, so the caller must keep to the same ranges and fill in sink as
    // well. Restart derives curColor from color, and the rise state sets base.y.
    EftGeyserMgr *m = M();
    if (!m || !m->list || !param) return nullptr;
    sParam = *param;
    return BtlTaskList_AddTail(Port_Ptr<BtlTaskList>(m->list), &gEftGeyserClass, Port_Addr(&sParam));
}

EftGeyser *EftGeyser_GetWork(BtlTask *t) {
    if (!t || !t->cls || !t->work || (t->bits & kBtlTaskDead)) return nullptr;
    // The update function identifies the class, so a task of another kind gives null instead of
    // being read as a geyser.
    if (Port_Ptr<const BtlTaskCls>(t->cls)->update != gEftGeyserClass.update) return nullptr;
    return Work(t);
}

void EftGeyser_Kill(BtlTask *task) {
    if (EftGeyser_GetWork(task)) BtlTask_SetDead(task);
}

Vec4 *EftGeyser_GetSmokePos(BtlTask *task) {
    EftGeyser *w = EftGeyser_GetWork(task);
    return w ? EftSmoke_GetPos(Task(w->emitterA)) : nullptr;
}

EftSteamWork *EftGeyser_GetSteamWork(BtlTask *task) {
    EftGeyser *w = EftGeyser_GetWork(task);
    return w ? EftSteam_GetWork(Task(w->emitterB)) : nullptr;
}

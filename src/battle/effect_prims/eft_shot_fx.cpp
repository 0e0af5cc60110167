// Shot lines (see battle/effect_prims/eft_shot_fx.h): the manager task, the two requests and their
// five-frame schedule, the line pool and its active list, body lines and columns from the start-up
// tables, and the camera-facing draw.
#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect/eft_math.h"
#include "battle/effect/eft_vram.h"
#include "battle/effect_prims/eft_prims.h"
#include "battle/effect_prims/eft_shot_fx.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "eft_strip.h"
#include "gfx/ot.h"
#include "maths/mathf.h"
#include "port/core/memory.h"
#include "port/core/pending.h"
#include "port/core/platform_random.h"
#include "port/fpu/vu_seq.h"
#include "vu0/insn.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Surrounds a fighter with short-lived, camera-facing line quads when it vanishes or appears.
// EftShotFx_Start files a request in a free slot, and the update walks the slots on a small frame
// schedule, spawning body lines and columns into a fixed pool. Active lines form a doubly linked
// list, which the update steps and prunes and the draw turns into textured quads. All of it hangs
// off the one manager record behind sMgr, so Init must succeed before a request is taken or a line
// is made. Requests are handled before lines in the update, so a new line gets its first step in
// the frame that made it.
const BtlTaskCls gEftShotFxClass =
    BtlTaskCls_Make(EftShotFx_Update, EftShotFxMgr_Init, EftShotFx_Term, EftShotFx_PostUpdate, nullptr, EftShotFx_Draw);

// Start-up data: rows of body nodes (a segment's points every `step`, or one point) and the
// column's rows down the body's axis.
EftShotFxSeg gEftShotFxSegs[kEftShotFxSegRows] = {
    {3, 5, F32(0x41000000), F32(0x40000000), F32(0x3F800000), 2},    // trunk to head, every 8
    {5, -1, F32(0x41000000), F32(0x3FC00000), F32(0x3F000000), 3},   // head
    {6, 8, F32(0x41200000), F32(0x3F800000), F32(0x3F000000), 1},    // one arm
    {9, 11, F32(0x41200000), F32(0x3F800000), F32(0x3F000000), 1},   // the other
    {12, 14, F32(0x41400000), F32(0x3FC00000), F32(0x3F000000), 1},  // one leg
    {15, 17, F32(0x41400000), F32(0x3FC00000), F32(0x3F000000), 1},  // the other
    {kEftShotFxSegEnd, -1, kZero, kZero, kZero, 0},
};
// Start and end are fractions of the column's length, 0 at the top and 1 at the bottom. A negative
// end marks a single ring at start instead of a span, so its step of 0 is never used for spacing.
EftShotFxColRow gEftShotFxRows[kEftShotFxColRows] = {
    {kZero, F32(0x3F000000), F32(0x41000000), F32(0x40400000), F32(0x3F800000), 2},  // top half
    {F32(0x3F000000), kOne, F32(0x41000000), F32(0x40400000), F32(0x3F800000), 2},   // bottom half
    {F32(0x3E800000), F32(0xBF800000), kZero, F32(0x40800000), F32(0x40000000), 3},  // upper ring
    {F32(0x3F400000), F32(0xBF800000), kZero, F32(0x40800000), F32(0x40000000), 3},  // lower ring
    {kZero, F32(0xBF800000), kZero, F32(0x40000000), F32(0x3F000000), 2},            // crown
    {kOne, F32(0xBF800000), kZero, F32(0x40000000), F32(0x3F000000), 2},             // feet
};

namespace {
constexpr f32 kRandDiv = F32(0x4EFFFFFF);       // 2147483520
// Multiplied by the fighter's height to give the unit that scales line length, radius and growth:
// a height of 180 gives a unit of about 9. Line width is not scaled by it.
constexpr f32 kUnitOfHeight = F32(0x3D4CCCCC);  // 0.049999997: line sizes in twentieths of the body
constexpr f32 kTowardUnits = F32(0x40A00000);   // 5: lines pulled toward the camera
constexpr f32 kGrowUnits = F32(0x40E00000);     // 7: a column line's growth a frame
constexpr f32 kBodyRadius = F32(0x3FC00000);    // 1.5
constexpr f32 kColumnRadius = F32(0x3F999999);  // 1.1999999
constexpr f32 kLineWidth = F32(0x3E999999);     // 0.29999998
constexpr f32 kBodyLife = F32(0x3DCCCCCC);      // 0.099999994 s
constexpr f32 kVanishLife = F32(0x3DF5C28F);    // 0.12 s
constexpr f32 kAppearLong = F32(0x41200000);    // 10: an appearing line starts long
constexpr f32 kVanishDamp = F32(0xC1200000);    // -10: growth loses a tenth a frame
constexpr f32 kAppearDamp = F32(0xC1000000);    // -8: an eighth
constexpr int kAlphaTop = 96;
constexpr u32 kAlphaJitter = 16;
constexpr int kCentreNode = 3;
constexpr int kReqDoneFrame = 4;
constexpr int kReqMarkFrame = 1;
constexpr int kLayers = 4;
constexpr int kTexEntries = 4;
// Body lines begin hidden and are released by their delay; the two column kinds below start shown,
// so their delay of 0 is never looked at.
constexpr s32 kBodyFlags = kShotLineWaiting | kShotLineFadeOut;
constexpr s32 kVanishFlags = kShotLineShown | kShotLineFadeOut | kShotLineGrow;
constexpr s32 kAppearFlags = kShotLineShown | kShotLineFadeIn | kShotLineShrink;

// Inclusive bounds in fixed point. Margin 0 spans 28673 to 36863 in x, about 512 pixels, and 29185
// to 36351 in y, about 448. Margin 1 moves the x edges out by 1024, or 64 pixels, and the y edges
// by 896, or 56.
struct Window {
    int x0, x1, y0, y1;
};
// On-screen windows by margin, in GS units (16 a pixel).
constexpr Window kWindows[4] = {{28673, 36863, 29185, 36351},
                                {27649, 37887, 28289, 37247},
                                {26625, 38911, 27393, 38143},
                                {24577, 40959, 25601, 39935}};
// Used for a margin outside 0..3. It accepts nearly the whole coordinate plane and leaves out only
// the extremes, where a projected corner may have been clamped.
constexpr Window kWholePlane = {1, 65519, 1, 65519};

// Battle lifetime: the manager record, 0 while no manager exists.
GAddr sMgr;

// Resolves the stored game address on each call, so callers see nullptr as soon as Term has
// cleared sMgr. Pointers taken from it must not be kept across Term.
EftShotFxMgr *M() { return sMgr ? Port_Ptr<EftShotFxMgr>(sMgr) : nullptr; }
EftShotFxLine *L(GAddr a) { return Port_Ptr<EftShotFxLine>(a); }
EftShotFxReq *Req(EftShotFxMgr *m, int i) { return Port_Ptr<EftShotFxReq>(m->req) + i; }

int TimeStopped() { return (Battle_WorkFlags() & kBwPaused) ? 1 : 0; }
GAddr CommonEntry(int i) { return BtlScene_GetCommonEntry(i); }
constexpr EftShotFxNeighbours kReal = {TimeStopped, BtlCharApi_GetNodePos, BtlCharApi_GetHeight, CommonEntry};
// Outside queries go through this table so that a test can swap them. It must never be null, since
// the callers use it unchecked.
const EftShotFxNeighbours *sN = &kReal;

// The divisor lies just below 2^31, so a 31-bit random value lands between 0 and about 1.
f32 PortR() { return f32::fromUint(Port_Rand()) / kRandDiv; }
f32 Unit(int objId) { return sN->height(objId) * kUnitOfHeight; }
// Reads the manager without a check: its caller RowLines is reached only from spawners that have
// already returned when there is none.
bool PoolFull() { return M()->count >= kEftShotFxLines; }

// The zero fill matters: a request or line with flags 0 is a free slot, and a head and tail of 0
// are an empty list. Returns 0 when the pool has no room, and the caller must test for it.
GAddr Take(u32 bytes) {
    const GAddr a = BtlPool_Alloc(BtlPool_GetCurrent(), static_cast<s32>(bytes));
    if (a) memset(Port_Ptr<u8>(a), 0, bytes);
    return a;
}
// Clearing the stored address makes a second call harmless and lets Term run over a manager that
// was only partly built.
void Give(GAddr *a) {
    if (*a) BtlPool_Free(BtlPool_GetCurrent(), *a);
    *a = 0;
}

// The points of a segment from `start` to `end` (or `start` alone) at `step`.
struct Points {
    // The point with index j lies at start + step * j, for j from 0 to n - 1. With n of 1 the step
    // stays zero.
    Vec4 start, step;
    int n;
};
// Divides the distance by the point count, not by the count less one, so the end itself gets no
// point. A length of 16 at step 8 gives 3 points, at 0, 5.33 and 10.67. Consecutive segments
// therefore don't double up where one ends and the next begins.
Points Segment(const Vec4 &start, const Vec4 *end, f32 step) {
    Points p{start, {}, 1};
    Vec4_SetZero(&p.step);
    if (!end) return p;
    p.n = EftShotFx_PointCount(Vec3_Dist(&start, end), step);
    if (p.n > 1) {
        Vec4_Sub(&p.step, end, &start);
        Vec4_Scale(&p.step, &p.step, kOne / f32::fromInt(p.n));
    }
    return p;
}

// Body lines keep their length and fade out. Vanish lines grow while fading out, and Appear lines
// start long and shrink while fading in.
enum class LineKind { Body, Vanish, Appear };

// The lines of every point of one row; false once the pool is full (the rest would be dropped).
bool RowLines(const Points &pts, f32 lenBase, f32 radiusBase, s32 perPoint, f32 u, f32 toward, f32 growth, f32 life,
              s32 delay, LineKind kind) {
    // A row without lines makes nothing; its points are not walked.
    if (perPoint <= 0) return true;
    // Each point gets its own ring of perPoint lines. The random draws are separate statements in
    // a fixed order, angle first and then length, radius and alpha for each line, so moving one
    // changes the sequence of values the others receive.
    for (int j = 0; j < pts.n; j++) {
        const f32 angleStep = kMathfTwoPi / f32::fromInt(perPoint);
        // One random start angle is shared by the ring, which keeps its lines evenly spaced: with
        // two lines they sit half a turn apart, whatever the start.
        const f32 a0 = PortR() * kMathfTwoPi;
        Vec4 p;
        Vec3_ScaleAdd(&p, &pts.step, &pts.start, f32::fromInt(j));
        for (s32 k = 0; k < perPoint; k++) {
            // Tested before the line's random draws, so a full pool uses up no more random
            // numbers. The false result makes the caller abandon its remaining rows too.
            if (PoolFull()) return false;
            // F is half the usual line length, which is why the calls below pass F + F. With a
            // lenBase of 2 and a unit of 9, F runs from 18 to 27 and the line from 36 to 54.
            const f32 F = (lenBase + PortR()) * u;
            const f32 R = u * (radiusBase + PortR() * kHalf);
            const f32 angle = EftMath_WrapAngle(a0 + f32::fromInt(k) * angleStep);
            Vec4 off;
            // The offset lies in a flat x, y circle here and is not yet in world space.
            // EftShotFx_BuildQuad turns it by the camera's rotation, so the ring faces the viewer
            // from any direction.
            Vec4_Set(&off, Mathf_SinFast(angle), Mathf_CosFast(angle), kZero, kOne);
            Vec4_Scale(&off, &off, R * (kind == LineKind::Body ? kBodyRadius : kColumnRadius));
            // Subtracts 0 to 15 from the top value, which gives an alpha from 81 to 96.
            const f32 alpha = f32::fromInt(kAlphaTop - static_cast<int>(Port_Rand() % kAlphaJitter));
            switch (kind) {
            case LineKind::Body:
                EftShotFx_Add(&p, &off, toward, F + F, kZero, kZero, kLineWidth, alpha, life, 0, 0, kBodyFlags, delay);
                break;
            case LineKind::Vanish:
                EftShotFx_Add(&p, &off, toward, F + F, growth, kVanishDamp, kLineWidth, alpha, life, 0, 0, kVanishFlags,
                              0);
                break;
            case LineKind::Appear:
                // Starts at ten times F, five times the length a vanishing line has at the start,
                // because growth is then subtracted step by step.
                EftShotFx_Add(&p, &off, toward, F * kAppearLong, growth, kAppearDamp, kLineWidth, alpha, life, 0, 0,
                              kAppearFlags, 0);
                break;
            }
        }
    }
    return true;
}

// Builds an upright axis centred on one body node and spawns the rows of the column table along
// it. The lines' kind decides whether they grow or shrink; the geometry is the same for both.
void Column(int objId, f32 life, LineKind kind) {
    if (!M()) return;
    // H is the column's whole length, half the fighter's height. With a height of 180 it is 90,
    // reaching 45 above and 45 below the centre node.
    const f32 H = sN->height(objId) * kHalf, u = Unit(objId);
    Vec4 c;
    sN->nodePos(objId, kCentreNode, &c);
    Vec4 up, half, top, bottom, axis;
    // Up is negative y in this world, so adding half of it to the centre gives the top.
    Vec4_Set(&up, kZero, kMinusOne, kZero, kZero);
    Vec3_Scale(&half, &up, H * kHalf);
    Vec3_Add(&top, &c, &half);
    Vec3_Sub(&bottom, &c, &half);
    Vec3_Sub(&axis, &bottom, &top);
    Vec3_Normalize(&axis, &axis);
    const f32 toward = u * kTowardUnits, growth = u * kGrowUnits;
    for (const EftShotFxColRow &row : gEftShotFxRows) {
        Vec4 start, end;
        // Measured from the top downwards: with H at 90, a start of 0.25 lies 22.5 below the top.
        Vec3_ScaleAdd(&start, &axis, &top, H * row.start);
        const bool span = row.end >= kZero;
        if (span) Vec3_ScaleAdd(&end, &axis, &top, H * row.end);
        const Points pts = Segment(start, span ? &end : nullptr, row.step);
        if (!RowLines(pts, row.lenBase, row.radiusBase, row.perPoint, u, toward, growth, life, 0, kind)) return;
    }
}
}  // namespace

// Passing nullptr puts the real functions back, so sN stays usable after a test.
void EftShotFx_SetNeighboursForTest(const EftShotFxNeighbours *n) { sN = n ? n : &kReal; }
EftShotFxMgr *EftShotFx_GetMgr() { return M(); }

// ---- requests ------------------------------------------------------------------------------------------

int EftShotFx_Start(int objId, int kind) {
    Pending_Note(__func__, 2, objId, kind);
    if (!M()) return 0;
    EftShotFxReq *r = EftShotFx_FindFree();
    if (!r) return 0;
    switch (kind) {
    // A vanish counts in frameA and an appear in frameB, so each resets its own counter to 0. The
    // old flags merged in are 0, because FindFree hands out only slots without flags.
    case kShotFxVanish: *r = {objId, 0, r->frameB, r->flags | kShotReqVanish | kShotReqVanishBody}; break;
    case kShotFxAppear: *r = {objId, r->frameA, 0, r->flags | kShotReqAppear | kShotReqAppearCol}; break;
    case kShotFxVanishLayered:
        *r = {objId, 0, r->frameB, r->flags | kShotReqVanish | kShotReqVanishBody | kShotReqLayered};
        break;
    case kShotFxAppearLayered:
        *r = {objId, r->frameA, 0, r->flags | kShotReqAppear | kShotReqAppearCol | kShotReqLayered};
        break;
    case kShotFxClear:
        r->objId = objId;
        r->flags = 0;
        break;
    default: break;
    }
    return 1;
}

// The slot is not reserved by this call. It counts as taken once the caller has stored non-zero
// flags.
EftShotFxReq *EftShotFx_FindFree() {
    EftShotFxMgr *m = M();
    if (!m) return nullptr;
    for (int i = 0; i < kEftShotFxReqs; i++)
        if (!Req(m, i)->flags) return Req(m, i);
    return nullptr;
}

// A vanish makes body lines on frames 0 and 1, its column on frame 1, and gives up the slot on
// frame 4. An appear makes its column on frame 0, sets the body flag on frame 1 and makes body
// lines on frames 2, 3 and 4. While time is stopped the counters stand still, so the schedule
// resumes where it was.
void EftShotFx_UpdateReqs() {
    EftShotFxMgr *m = M();
    if (!m || sN->timeStopped()) return;
    for (int i = 0; i < kEftShotFxReqs; i++) {
        EftShotFxReq *r = Req(m, i);
        if (!r->flags) continue;
        // Runs before the counters are looked at. A body flag set below therefore takes effect on
        // the following frame, and body lines are still made on the frame that ends an appear.
        if (r->flags & (kShotReqVanishBody | kShotReqAppearBody)) {
            if (!(r->flags & kShotReqLayered)) {
                EftShotFx_SpawnBodyLines(r->objId, kBodyLife, 0);
            } else if (!(r->flags & kShotReqLayersDone)) {
                // A layered request makes all its body lines at once with delays 0 to 3 and lets
                // the lines do the waiting. The done flag stops the set from being made again on
                // later frames.
                for (s32 d = 0; d < kLayers; d++) EftShotFx_SpawnBodyLines(r->objId, kBodyLife, d);
                r->flags |= kShotReqLayersDone;
            }
        }
        if (r->flags & kShotReqVanish) {
            const s32 c = r->frameA;
            if (c == kReqDoneFrame) r->flags = 0;
            else if (c == kReqMarkFrame) r->flags |= kShotReqVanishCol;
            if (r->flags & kShotReqVanishCol) {
                // Layered requests make no column, but the flags below are cleared all the same so
                // that the body lines stop on schedule.
                if (!(r->flags & kShotReqLayered)) EftShotFx_SpawnVanishColumn(r->objId, kVanishLife);
                r->flags &= ~(kShotReqVanishCol | kShotReqVanishBody);
            }
            r->frameA = c + 1;
        }
        if (r->flags & kShotReqAppear) {
            const s32 c = r->frameB;
            if (c == kReqDoneFrame) r->flags = 0;
            else if (c == kReqMarkFrame) r->flags |= kShotReqAppearBody;
            if (r->flags & kShotReqAppearCol) {
                if (!(r->flags & kShotReqLayered)) EftShotFx_SpawnAppearColumn(r->objId, kBodyLife);
                r->flags &= ~(kShotReqAppearCol | kShotReqAppearBody);
            }
            r->frameB = c + 1;
        }
    }
}

// ---- manager ---------------------------------------------------------------------------------------------

void EftShotFxMgr_Init(BtlTask *, u32) {
    if (!sMgr) sMgr = Take(sizeof(EftShotFxMgr));
    EftShotFxMgr *m = M();
    if (!m) return;
    if (!m->req) m->req = Take(sizeof(EftShotFxReq) * kEftShotFxReqs);
    if (!m->lines) m->lines = Take(sizeof(EftShotFxLine) * kEftShotFxLines);
    if (!m->tex) m->tex = Take(sizeof(EftAeTexSet4));
    // A part that could not be had leaves the family without a manager.
    if (!m->req || !m->lines || !m->tex) {
        EftShotFx_Term(nullptr);
        return;
    }
    if (const GAddr pack = sN->commonEntry(kEftShotFxTexEntry)) EftTexSet_Load4(Port_Ptr<EftAeTexSet4>(m->tex), pack);
}

// The manager's own block goes last because the other three addresses are stored inside it. The
// active list needs no walk, as its lines live in the block being freed.
void EftShotFx_Term(BtlTask *) {
    EftShotFxMgr *m = M();
    if (!m) return;
    Give(&m->tex);
    Give(&m->req);
    Give(&m->lines);
    Give(&sMgr);
}

void EftShotFx_Update(BtlTask *) {
    EftShotFx_UpdateReqs();
    if (!sN->timeStopped()) EftShotFx_UpdateLines();
}

void EftShotFx_UpdateLines() {
    EftShotFxMgr *m = M();
    if (!m) return;
    for (GAddr a = m->head; a;) {
        EftShotFxLine *l = L(a);
        // Saved before the step, because unlinking a finished line clears its own links.
        const GAddr next = l->next;
        if (EftShotFx_Step(l)) {
            // Zero flags return the slot to EftShotFx_Alloc. The neighbours or the head and tail
            // must be joined around it in the same pass; removing the last line leaves both head
            // and tail at 0.
            l->flags = 0;
            if (l->prev) L(l->prev)->next = l->next;
            else m->head = l->next;
            if (l->next) L(l->next)->prev = l->prev;
            else m->tail = l->prev;
            l->prev = l->next = 0;
            m->count--;
        }
        a = next;
    }
}

void EftShotFx_PostUpdate(BtlTask *) {
    EftShotFxMgr *m = M();
    // The texture set is kept for the frame only while lines are linked, including those still
    // waiting for their delay.
    if (m && m->count) EftTexSet_Keep4(Port_Ptr<EftAeTexSet4>(m->tex), 1, 0);
}

// ---- lines -------------------------------------------------------------------------------------------------

EftShotFxLine *EftShotFx_Alloc() {
    EftShotFxMgr *m = M();
    if (!m) return nullptr;
    EftShotFxLine *pool = Port_Ptr<EftShotFxLine>(m->lines);
    for (int i = 0; i < kEftShotFxLines; i++)
        if (!pool[i].flags) {
            memset(&pool[i], 0, sizeof(pool[i]));
            return &pool[i];
        }
    return nullptr;
}

// Copies the values into a pool slot and appends it at the tail, so lines are drawn in the order
// they were made. A full pool drops the line silently. The life comes in seconds and is stored in
// update steps, and must be above zero when a fade flag is set, as the alpha step divides by it.
void EftShotFx_Add(const Vec4 *pos, const Vec4 *off, f32 toward, f32 len, f32 growth, f32 accelDiv, f32 width,
                   f32 alpha, f32 life, u8 tex, u8 blend, s32 flags, s32 delay) {
    EftShotFxMgr *m = M();
    // A line without flags would read as free while linked: the next add would take it twice.
    if (!m || !flags) return;
    EftShotFxLine *l = EftShotFx_Alloc();
    if (!l) return;
    const GAddr a = Port_Addr(l);
    l->prev = m->tail;
    if (m->tail) L(m->tail)->next = a;
    else m->head = a;
    m->tail = a;
    l->pos = *pos;
    l->off = *off;
    l->toward = toward;
    l->len = len;
    l->growth = growth;
    l->width = width;
    l->tex = tex;
    l->blend = blend;
    l->flags = flags;
    l->delay = delay;
    // Stored as a reciprocal, so a divisor of -10 gives -0.1 and growth loses a tenth each step.
    // Zero stands for constant growth and avoids the division.
    l->accel = accelDiv == kZero ? kZero : kOne / accelDiv;
    l->life = life * kEftStepsPerSec;
    // Fade-in wins if both flags are given. The step spreads alpha evenly over the life: an alpha
    // of 96 over 6 steps changes by 16 a step.
    if (flags & kShotLineFadeIn) {
        l->alphaEnd = alpha;
        l->alpha = kZero;
        l->alphaStep = alpha / l->life;
    } else if (flags & kShotLineFadeOut) {
        l->alphaEnd = kZero;
        l->alpha = alpha;
        l->alphaStep = alpha / l->life;
    }
    m->count++;
}

// Advances one line by one update and returns 1 when its life is used up, after which the caller
// must unlink it. A line whose wait ends here also takes its first shown step in the same call.
int EftShotFx_Step(EftShotFxLine *l) {
    if (l->flags & kShotLineWaiting) {
        l->delay--;
        // The count drops before the test, so delays 0 and 1 both show on the first step, 2 on the
        // second and 3 on the third.
        if (l->delay <= 0) l->flags = (l->flags & ~(kShotLineWaiting | kShotLineShown)) | kShotLineShown;
    }
    if (l->flags & kShotLineShown) {
        l->life = l->life - kOne;
        // The rest of the step still runs, but the line is unlinked in the same update, so this
        // last state is never drawn.
        if (l->life <= kZero) l->flags |= kShotLineDone;
        if (l->flags & (kShotLineGrow | kShotLineShrink)) {
            l->len = (l->flags & kShotLineGrow) ? l->growth + l->len : l->len - l->growth;
            // Applied after the length has used the old growth. With an accel of -0.1, a growth of
            // 7 adds 7, then 6.3, then 5.67.
            l->growth = l->growth + l->growth * l->accel;
        }
        if (l->flags & kShotLineFadeIn) {
            l->alpha = l->alphaStep + l->alpha;
            // Clamps to the target and drops the flag, so rounding in the step cannot carry alpha
            // past it and it holds steady afterwards.
            if (l->alpha >= l->alphaEnd) {
                l->alpha = l->alphaEnd;
                l->flags &= ~kShotLineFadeIn;
            }
        } else if (l->flags & kShotLineFadeOut) {
            l->alpha = l->alpha - l->alphaStep;
            if (l->alpha <= l->alphaEnd) {
                l->alpha = l->alphaEnd;
                l->flags &= ~(kShotLineFadeIn | kShotLineFadeOut);
            }
        }
    }
    return (l->flags & kShotLineDone) ? 1 : 0;
}

int EftShotFx_PointCount(f32 dist, f32 step) {
    // Mended: a step of 0 (or less) made 2^31 points of one spot; one point is what it means.
    if (!(step > kZero) || !(dist > step)) return 1;
    // Adds one to the number of whole steps: a distance of 16 at step 8 gives 3. A distance equal
    // to the step has already returned 1 above.
    const int n = (dist / step + kOne).toInt();
    return n < 1 ? 1 : n;
}

// Walks the segment table up to its end marker, placing lines at the nodes' positions at this
// moment; the lines don't follow the body afterwards. Spawning again on later frames is what makes
// them track a moving fighter.
void EftShotFx_SpawnBodyLines(int objId, f32 life, s32 delay) {
    if (!M()) return;
    const f32 u = Unit(objId), toward = u * kTowardUnits;
    for (int i = 0; i < kEftShotFxSegRows; i++) {
        const EftShotFxSeg &row = gEftShotFxSegs[i];
        if (row.node == kEftShotFxSegEnd) return;
        Vec4 start, end;
        sN->nodePos(objId, row.node, &start);
        // A negative end node means a single point, so end is neither filled nor read for that
        // row.
        if (row.endNode >= 0) sN->nodePos(objId, row.endNode, &end);
        const Points pts = Segment(start, row.endNode >= 0 ? &end : nullptr, row.step);
        if (!RowLines(pts, row.lenBase, row.radiusBase, row.perPoint, u, toward, kZero, life, delay, LineKind::Body))
            return;
    }
}

void EftShotFx_SpawnVanishColumn(int objId, f32 life) { Column(objId, life, LineKind::Vanish); }
void EftShotFx_SpawnAppearColumn(int objId, f32 life) { Column(objId, life, LineKind::Appear); }

// ---- drawing -------------------------------------------------------------------------------------------------

int EftShotFx_IsOnScreen(const IVec4 *v, int margin) {
    const Window &w = margin >= 0 && margin < 4 ? kWindows[margin] : kWholePlane;
    return v->z > 0 && v->x >= w.x0 && v->x <= w.x1 && v->y >= w.y0 && v->y <= w.y1 ? 1 : 0;
}

namespace {
// The quad's maths runs lanes x, y, z through one four-lane rule where the vector routines step
// lane by lane: each kept lane is exactly the scalar rule, so the corners keep their bits. The w
// lanes the routines would carry are never read (the corners' w is set to 1), so none is made.
inline const u32 *Words(const Vec4 &v) { return &v.lane[0].bits; }
inline u32 *Words(Vec4 &v) { return &v.lane[0].bits; }
inline vf32 Zero0() { return vf32(gRefVu0.vf[vf0].f[0]); }
inline vf32 One0() { return vf32(gRefVu0.vf[vf0].f[3]); }
inline vf32 One3() { return vf32(gRefVu0.vf[vf3].f[0]); }
Vec4 Splat(vf32 s) { return Vec4{f32(s), f32(s), f32(s), f32(s)}; }

// Vec3_Normalize's length of v, step by step.
vf32 Length(const Vec4 &v) {
    Vec4 t;
    RefVu0_Mul4Bits(kMaskXYZ, Words(v), Words(v), Words(t));
    // The order of the additions is part of the result: x and y are summed first, then z.
    // Regrouping them could change the last bits of the length.
    const vf32 d = (vf32(t.x) + vf32(t.y)) + One3() * vf32(t.z);
    return Zero0() + sqrt(d);
}

// Vec3_Normalize's x, y, z for n (1 or 2) vectors: q = vf0.w / length and the lane products go
// through one perspective step in host registers when it takes them, else step by step.
void Units(const Vec4 *v, Vec4 *out, int n) {
    alignas(16) u32 p[8], r[8];
    for (int i = 0; i < n; i++) {
        memcpy(p + 4 * i, Words(v[i]), sizeof(Vec4));
        p[4 * i + 3] = Length(v[i]).bits;
    }
    if (Port_FastVuPerspective(One0().bits, p, nullptr, 0, n, r, nullptr)) {
        for (int i = 0; i < n; i++) memcpy(Words(out[i]), r + 4 * i, sizeof(Vec4));
        return;
    }
    for (int i = 0; i < n; i++) {
        const Vec4 q = Splat(One0() / vf32::fromBits(p[4 * i + 3]));
        RefVu0_Mul4Bits(kMaskXYZ, Words(v[i]), Words(q), Words(out[i]));
    }
}

// Vec3_Cross(up, v)'s x, y, z: (up.y v.z - v.y up.z, up.z v.x - v.z up.x, up.x v.y - v.x up.y).
Vec4 UpCross(const Vec4 &up, const Vec4 &v) {
    const Vec4 upYzx{up.y, up.z, up.x, kZero}, upZxy{up.z, up.x, up.y, kZero};
    const Vec4 vZxy{v.z, v.x, v.y, kZero}, vYzx{v.y, v.z, v.x, kZero};
    Vec4 a, b, r;
    RefVu0_Mul4Bits(kMaskXYZ, Words(upYzx), Words(vZxy), Words(a));
    RefVu0_Mul4Bits(kMaskXYZ, Words(vYzx), Words(upZxy), Words(b));
    RefVu0_Sub4Bits(kMaskXYZ, Words(a), Words(b), Words(r));
    return r;
}

// Vec3_ScaleAdd's x, y, z: dir * s + base * vf0.w.
Vec4 ScaleAdd(const Vec4 &dir, const Vec4 &base, f32 s) {
    // The base is multiplied by one rather than added directly, so that it passes through the same
    // lane rule as in the routine being matched.
    const Vec4 scale = Splat(vf32(s)), unit = Splat(One0());
    Vec4 a, b, r;
    RefVu0_Mul4Bits(kMaskXYZ, Words(dir), Words(scale), Words(a));
    RefVu0_Mul4Bits(kMaskXYZ, Words(base), Words(unit), Words(b));
    RefVu0_Add4Bits(kMaskXYZ, Words(a), Words(b), Words(r));
    return r;
}
}  // namespace

// Moves the line's position toward the eye, adds the turned ring offset, and sets two ends half a
// length above and below. Each end is then widened sideways, across its own view direction. The
// corners come out as the upper pair and then the lower pair, the order DrawQuad's texture
// coordinates expect.
void EftShotFx_BuildQuad(const EftShotFxMgr *m, const EftShotFxLine *l, const Vec4 *eye, Vec4 c[4]) {
    Vec4 up, to, turned;
    Vec4_Set(&up, kZero, kMinusOne, kZero, kZero);
    Vec3_Sub(&to, eye, &l->pos);
    Units(&to, &to, 1);
    // The shift runs along the unit vector to the eye, so toward is a world distance: with a unit
    // of 9 the line sits 45 closer to the camera than its body point.
    Vec4 m0 = ScaleAdd(to, l->pos, l->toward);
    Mtx_MulVec4(&turned, &m->camRot, &l->off);
    Vec3_Add(&m0, &m0, &turned);
    Vec4 half, ends[2];
    Vec3_Scale(&half, &up, l->len * kHalf);
    Vec3_Add(&ends[0], &m0, &half);
    Vec3_Sub(&ends[1], &m0, &half);
    // Both ends' look and side vectors go through the normalisation together.
    Vec4 look[2], side[2];
    for (int e = 0; e < 2; e++) Vec3_Sub(&look[e], eye, &ends[e]);
    Units(look, look, 2);
    // With up at (0, -1, 0) the cross product is (-look.z, 0, look.x), so the width runs level. A
    // look of (0, 0, 1) gives a side of (-1, 0, 0).
    for (int e = 0; e < 2; e++) side[e] = UpCross(up, look[e]);
    Units(side, side, 2);
    const f32 halfWidth = l->width * kHalf;
    for (int e = 0; e < 2; e++) {
        Vec3_Scale(&side[e], &side[e], halfWidth);
        Vec3_Add(&c[2 * e], &ends[e], &side[e]);
        Vec3_Sub(&c[2 * e + 1], &ends[e], &side[e]);
        c[2 * e].w = c[2 * e + 1].w = kOne;
    }
}

namespace {
// Projects with the matrix that EftShotFx_Draw has loaded, so it must be called between that load
// and the pop. One corner outside the plane drops the whole quad; nothing is clipped.
void DrawQuad(const Vec4 c[4], const Vec4 *color, u64 tex0, u8 blend) {
    Vec4 uv[4];
    Vec4_Set(&uv[0], kZero, kZero, kOne, kOne);
    Vec4_Set(&uv[1], kOne, kZero, kOne, kOne);
    Vec4_Set(&uv[2], kZero, kOne, kOne, kOne);
    Vec4_Set(&uv[3], kOne, kOne, kOne, kOne);
    IVec4 sp[4];
    Vec4 stq[4];
    Vu0Cur_ProjectPointsStq(sp, stq, c, uv, 4);
    for (const IVec4 &v : sp)
        if (!EftShotFx_IsOnScreen(&v, -1)) return;
    if (!gOtCur) return;
    // Always drawing context 1: slots 2 and 3 go to entries 0 and 1.
    EftStrip_Put(sp, stq, color, blend >= 2 ? blend - 2 : blend, 0, tex0, EftStrip_Bucket(sp));
}
}  // namespace

void EftShotFx_Draw(BtlTask *) {
    EftShotFxMgr *m = M();
    View *view = EftGfx_Neighbours()->view();
    if (!m || !view || !m->head) return;
    // The inverse of the view matrix carries the eye's world position in its translation and the
    // camera's axes in its rotation.
    Mtx_InverseRT(&m->camRot, &view->world2view2);
    Vec4 eye;
    Mtx_GetTrans(&eye, &m->camRot);
    eye.w = kOne;
    // Cleared after the eye has been read out. Left in, the translation would be added to the ring
    // offsets when BuildQuad turns them.
    m->camRot.m[3][0] = m->camRot.m[3][1] = m->camRot.m[3][2] = kZero;
    const auto *set = Port_Ptr<EftAeTexSet4>(m->tex);
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    for (GAddr a = m->head; a; a = L(a)->next) {
        const EftShotFxLine *l = L(a);
        // Waiting lines are linked and counted but stay hidden, and the texture index is bounded
        // before it selects from the set.
        if (!(l->flags & kShotLineShown) || l->tex >= kTexEntries) continue;
        Vec4 c[4], color;
        EftShotFx_BuildQuad(m, l, &eye, c);
        // Colour is zero for all lines, so the fade shows through alpha alone.
        Vec4_Set(&color, kZero, kZero, kZero, l->alpha);
        DrawQuad(c, &color, set->tex[l->tex].tex0, l->blend);
    }
    Vu0Cur_Pop();
}

// Speed lines (see battle/effect_chara/eft_spdline.h): the record and its two pools, the
// spawners, the frame step and the drawing of trails and streaks.
#include "battle/effect_chara/eft_spdline.h"

#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_scene.h"
#include "maths/mathf.h"
#include "port/fpu/mathf.h"
#include "port/core/log.h"
#include "port/core/pending.h"
#include "port/core/platform_random.h"
#include "sys/heap.h"
#include "vu0/clip.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Draws short-lived streaked quads around fighters and keeps them in two fixed pools, trails and
// streaks, inside one record shared through sW. The spawners work out positions from a fighter's
// nodes and direction and hand them to EftSpdLine_AddTrail and EftSpdLine_AddStreak, which take a
// pool entry and append it to that pool's linked list. The update walks both lists to move, age
// and release entries, and the draw walks them again to build camera-facing quads. Init must have
// made the record and bound a texture before the spawners do anything. Calls to the rest of the
// battle go through the table sN, so a test can replace them.
const BtlTaskCls gEftSpdLineClass = BtlTaskCls_Make(EftSpdLine_Update, EftSpdLine_Init, EftSpdLine_Term,
                                                    EftSpdLine_Stub, nullptr, EftSpdLine_Draw);

namespace {
// The largest single below 2 to the 31st, 2147483520, so a draw of half that gives 0.5.
constexpr f32 kRandDiv = F32(0x4EFFFFFF);
constexpr f32 kNodeScale = F32(0x3D4CCCCC);     // 0.05: h is the height x 0.05
constexpr f32 kTrailBack = F32(0x40A00000);     // 5
constexpr f32 kTrailBackBase = F32(0x3FC00000); // 1.5
constexpr f32 kLimbStep = F32(0x40C00000);      // 6: one extra trail per 6 units of limb
constexpr f32 kWidthRange = F32(0x3DCCCCCC);    // 0.1
constexpr f32 kWidthBase = F32(0x3D4CCCCC);     // 0.05
constexpr f32 kTrailAlpha = F32(0x42800000);    // 64
constexpr f32 kTrailLife = F32(0x40000000);     // 2 frames
constexpr f32 kStreakAlpha = F32(0x43200000);   // 160
constexpr f32 kSize = F32(0x3ECCCCCC);          // 0.4
constexpr f32 kMinSize = F32(0x3F4CCCCC);       // 0.8
constexpr f32 kRadialRange = F32(0x3FE66666);   // 1.8
constexpr f32 kRadialBase = F32(0x3DCCCCCC);    // 0.1
constexpr f32 kLeadBase = F32(0x3FC00000);      // 1.5
constexpr f32 kStreakTailSpan = F32(0x40400000);  // 3: the tail's random length, in sizes
constexpr f32 kPartTailBase = F32(0x40400000);    // 3
constexpr f32 kRingTailBase = F32(0x40000000);    // 2
constexpr f32 kLifeRange = F32(0x3DB851EB);     // 0.09 s
constexpr f32 kLifeBase = F32(0x3D75C28F);      // 0.06 s
constexpr f32 kPartWidth = F32(0x3E4CCCCC);     // 0.2
constexpr f32 kRingWidth = F32(0x3D999999);     // 0.075
constexpr f32 kFollow = F32(0x3E4CCCCC);        // 0.2 of h a frame of the owner's move
constexpr f32 kTailBack = F32(0xBD4CCCCC);      // -0.05
constexpr f32 kTailRange = F32(0x3F4CCCCC);     // 0.8
constexpr f32 kFramesPerSec = F32(0x41F00000);  // 30
constexpr f32 kByteMax = F32(0x437F0000);       // 255

// The body-trail node pairs: a node and the node its limb runs to (-1: none).
constexpr int kBodyPairs[kEftSpdBodyPairs][2] = {{10, 8},  {8, -1},  {14, 12}, {12, -1}, {19, 20}, {20, 21},
                                                 {33, 34}, {34, 35}, {16, 17}, {17, 48}, {48, -1}};

int Stopped() { return (gBattleWork.flags & kBwPaused) ? 1 : 0; }
// The entries are matched by position, so their order must follow the fields of
// EftSpdLineNeighbours.
const EftSpdLineNeighbours kReal = {BtlCharApi_GetHeight,   BtlCharApi_GetDir,      BtlCharApi_GetNodePos,
                                    BtlCharApi_GetPartUnk5C, BtlCharApi_GetFrameMove, BtlScene_IsCharInView,
                                    Stopped,                BtlScene_GetCommonPack};
const EftSpdLineNeighbours *sN = &kReal;

// Battle lifetime: the record, null while there is none.
EftSpdLineWork *sW;

// Each call uses up one number of the shared random stream, so adding, dropping or reordering
// calls changes what later draws get.
f32 R() { return f32::fromUint(Port_Rand()) / kRandDiv; }
// The unit that offsets, speeds and trail widths are measured in, so lines grow with the fighter:
// a height of 20 gives about 1.
f32 H(int objId) { return sN->height(objId) * kNodeScale; }

void Say(const char *why) {
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
             "qor: effect: speed lines: common entry %d %s: no lines are drawn\n", kEftSpdLineEntry, why);
}
// The spawners' gate: with no texture bound they return 0 and the pools stay empty.
bool Ready() { return sW && sW->texBound > 0; }

// The spawners' frame: back along -direction, side and a second up across it.
struct Frame {
    // All three are unit vectors at right angles, so an angle's cosine on side and sine on up2
    // give a point on a circle round the line of travel.
    Vec4 back, side, up2;
    f32 h;
};
// Side comes from crossing back with the vertical axis, and up2 from crossing back with side. A
// direction of (0, 0, 1) gives back (0, 0, -1), side along the x axis and up2 along the y axis.
Frame FrameOf(int objId, const Vec4 &direction) {
    Frame f;
    const Vec4 neg{-direction.x, -direction.y, -direction.z, direction.w};
    Vec3_Normalize(&f.back, &neg);
    const Vec4 up{kZero, kMinusOne, kZero, kOne};
    Vec4 c;
    Vec3_Cross(&c, &f.back, &up);
    Vec3_Normalize(&f.side, &c);
    Vec3_Cross(&c, &f.back, &f.side);
    Vec3_Normalize(&f.up2, &c);
    f.h = H(objId);
    return f;
}

// v += d x s on all four components.
void Step(Vec4 &v, const Vec4 &d, f32 s) {
    v.x = v.x + d.x * s;
    v.y = v.y + d.y * s;
    v.z = v.z + d.z * s;
    v.w = v.w + d.w * s;
}

// Picks a random point in a disc of radius h across the travel, then slides it 1.5 to 6.5 h behind
// the node. The radius is drawn evenly, not by area, so points gather near the centre.
void OneBodyTrail(int objId, const Frame &f, const Vec4 &p) {
    const f32 angle = R() * kMathfTwoPi;
    const f32 r = R();
    Vec4 point = p;
    Step(point, f.side, f.h * (Port_cosf(angle) * r));
    Step(point, f.up2, (r * Port_sinf(angle)) * f.h);
    Step(point, f.back, f.h * (R() * kTrailBack + kTrailBackBase));
    EftSpdLine_AddTrail(objId, point, f.back);
}

// Streaks around `node`: the part streaks and the ring differ in count, tail, speed, life and width.
struct StreakKind {
    // tailBase counts in sizes, speedBase in h per frame; width is passed on as it is, without
    // scaling by h.
    f32 tailBase, speedBase, width;
    bool ring;
    // In seconds, and read only when ring is true; part streaks use kLifeBase and kLifeRange
    // instead.
    f32 lifeMin, lifeRange;
};
void Streaks(int objId, const Vec4 *dir, int node, int count, const StreakKind &k) {
    const Frame f = FrameOf(objId, *dir);
    f32 size = sN->partSize(objId, node) * kSize;
    // The test is against a plain 0.8 but the replacement scales with the fighter: a part size of
    // 1.5 gives 0.6, which is under 0.8, so with h at 2 the size becomes 1.6.
    if (size < kMinSize) size = f.h * kMinSize;
    for (int i = 0; i < count; i++) {
        Vec4 p;
        // Read again on each pass because the steps below move p away from the node.
        sN->nodePos(objId, node, &p);
        const f32 angle = R() * kMathfTwoPi;
        const f32 radial = R() * kRadialRange + kRadialBase;
        const f32 once = R();  // one draw taken twice
        // Gives 1.5 to 3.5 sizes. Doubling one draw keeps the spread even, where adding two draws
        // would favour the middle.
        const f32 lead = once + once + kLeadBase;
        Step(p, f.side, Port_cosf(angle) * (size * radial));
        Step(p, f.up2, Port_sinf(angle) * (size * radial));
        // The minus sign puts the head in front of the node, since back points against the travel.
        Step(p, f.back, -(size * lead));
        Vec4 tail = p;
        // The tail lies behind the head by 3 to 6 sizes for part streaks and 2 to 5 for the ring.
        Step(tail, f.back, size * (R() * kStreakTailSpan + k.tailBase));
        const f32 a = R();
        // Two separate draws are added, so middling speeds come up more often than the extremes: 1
        // to 3 h a frame for part streaks, 0.5 to 2.5 for the ring.
        const f32 speed = f.h * (a + R() + k.speedBase);
        const f32 life = k.ring ? k.lifeMin + k.lifeRange * R() : R() * kLifeRange + kLifeBase;
        // The streak's motion is along back, so it starts ahead of the node and sweeps past it.
        EftSpdLine_AddStreak(objId, p, tail, f.back, speed, life, k.width);
    }
}

// The first free entry of a pool, cleared, appended to its list; -1 when the pool is full.
template <class T, int N>
s16 Take(T (&pool)[N], s16 &head, s16 &tail) {
    for (int i = 0; i < N; i++) {
        // Flags alone mark an entry as taken. The caller must set them after Take, or the next
        // call would hand out the same entry while it is already linked.
        if (pool[i].flags) continue;
        T &e = pool[i];
        // Fields the adders leave alone, such as blend, therefore start at 0 and not at the last
        // user's value.
        std::memset(static_cast<void *>(&e), 0, sizeof e);
        e.prev = tail;
        e.next = kEftSpdNone;
        // Appending at the tail keeps the list in spawn order, oldest first; on an empty list the
        // new entry becomes the head as well.
        if (tail != kEftSpdNone) pool[tail].next = static_cast<s16>(i);
        else head = static_cast<s16>(i);
        tail = static_cast<s16>(i);
        return static_cast<s16>(i);
    }
    return kEftSpdNone;
}

// Takes entry i out of its list without a search, moving head or tail when it stood at an end.
// Flags and the pool's count are left to the caller, which must update both to free the entry.
template <class T, int N>
void Unlink(T (&pool)[N], s16 &head, s16 &tail, s16 i) {
    T &e = pool[i];
    if (e.prev != kEftSpdNone) pool[e.prev].next = e.next;
    else head = e.next;
    if (e.next != kEftSpdNone) pool[e.next].prev = e.prev;
    else tail = e.prev;
    e.prev = e.next = kEftSpdNone;
}

// Ends the list walks: kEftSpdNone is negative and fails the test, as would an index past the
// pool.
bool InPool(s16 i, int n) { return i >= 0 && i < n; }

void StepTrails(EftSpdLineWork *w) {
    for (s16 i = w->trailHead; InPool(i, kEftSpdTrails);) {
        EftSpdTrail &t = w->trails[i];
        // Saved first because Unlink overwrites the entry's own next, which would cut the walk
        // short.
        const s16 next = t.next;
        if (t.flags) {
            Vec4 m;
            sN->frameMove(t.objId, &m);
            // The trail drifts along with its owner by a fifth of h times this frame's move, so it
            // lags behind a moving fighter.
            Step(t.pos, m, H(t.objId) * kFollow);
            t.tail = t.pos;
            // The tail is set afresh from the head, 0.8 to 1.6 h times the owner's move behind it.
            // Faster moves stretch the trail, and an owner that stands still gives it no length.
            Step(t.tail, m, sN->height(t.objId) * kTailBack * (R() * kTailRange + kTailRange));
            // Life counts steps, not seconds: a trail starts at 2 and is released on its second
            // step. Its alpha stays the same throughout.
            t.life = t.life - kOne;
            if (t.life <= kZero) {
                t.life = kZero;
                t.flags = 0;
                Unlink(w->trails, w->trailHead, w->trailTail, i);
                w->trailCount--;
            }
        }
        i = next;
    }
}

void StepStreaks(EftSpdLineWork *w) {
    for (s16 i = w->streakHead; InPool(i, kEftSpdStreaks);) {
        EftSpdStreak &s = w->streaks[i];
        const s16 next = s.next;
        if (s.flags) {
            Step(s.pos, s.dir, s.speed);
            // Both ends get the same displacement, so a streak keeps its length while it flies.
            Step(s.tail, s.dir, s.speed);
            s.alpha = s.alpha - s.fade;
            // Alpha is a streak's whole lifetime: once it is used up the entry goes back to the
            // pool. There is no separate life counter.
            if (s.alpha <= kZero) {
                s.alpha = kZero;
                s.flags = 0;
                Unlink(w->streaks, w->streakHead, w->streakTail, i);
                w->streakCount--;
            }
        }
        i = next;
    }
}

// Corners 0, 1 at `a` and 2, 3 at `b`, each pair across `dir` facing the camera, half width `hw`.
void Quad(Vec4 c[4], const Vec4 &cam, const Vec4 &a, const Vec4 &b, const Vec4 &dir, f32 hw) {
    const Vec4 *ends[2] = {&a, &b};
    for (int e = 0; e < 2; e++) {
        const Vec4 &p = *ends[e];
        Vec4 t, s;
        const Vec4 d{cam.x - p.x, cam.y - p.y, cam.z - p.z, kZero};
        Vec3_Normalize(&t, &d);
        Vec3_Cross(&s, &dir, &t);
        Vec3_Normalize(&s, &s);
        // End 0 fills corners 0 and 1, end 1 fills 2 and 3. DrawQuad relies on this zigzag order.
        c[2 * e] = Vec4{p.x + s.x * hw, p.y + s.y * hw, p.z + s.z * hw, kOne};
        c[2 * e + 1] = Vec4{p.x - s.x * hw, p.y - s.y * hw, p.z - s.z * hw, kOne};
    }
}

void DrawQuad(const Vec4 c[4], const Vec4 &colour, int blend, int inView, u64 tex0) {
    static const Vec4 kUv[4] = {{kZero, kZero, kOne, kZero},
                                {kOne, kZero, kOne, kZero},
                                {kZero, kOne, kOne, kZero},
                                {kOne, kOne, kOne, kZero}};
    // Splits the strip into triangles 0, 1, 2 and 1, 2, 3, which share the edge between corners 1
    // and 2.
    for (int t = 0; t < 2; t++) {
        RefClipVtx v[3];
        for (int i = 0; i < 3; i++) ClipVtx_Set(&v[i], &c[t + i], &kUv[t + i], &colour);
        EftGfx_DrawPolyAvgZFront(v, blend, 0, 0, inView, 0, tex0, 0);
    }
}

// Alpha as a colour byte: an alpha past 255 or below 0 is held at the ends.
f32 AlphaByte(f32 a) { return a > kByteMax ? kByteMax : (a > kZero ? a : kZero); }
}  // namespace

void EftSpdLine_SetNeighboursForTest(const EftSpdLineNeighbours *n) { sN = n ? n : &kReal; }
EftSpdLineWork *EftSpdLine_GetWork() { return sW; }

int EftSpdLine_ReadTextures(EftAeTexSet4 *tex, GAddr pack, u32 bytes) {
    // Cleared before any check, so each early return leaves an empty set behind.
    std::memset(tex, 0, sizeof *tex);
    // Offset words follow one leading word, so entry 0 has its word at byte 4 and entry 1 at byte
    // 8. The 64-bit sum cannot wrap in the checks below.
    constexpr u64 kAt = 4 + 4 * static_cast<u64>(kEftSpdLineEntry);  // the entry's offset word
    if (!pack || kAt + 4 > bytes) {
        Say("is missing");
        return 0;
    }
    const u32 *word = Port_Ptr<u32>(pack + static_cast<u32>(kAt));
    // The two lowest bits are dropped, which rounds the offset down to a multiple of 4.
    const u64 from = word[0] & ~3u;
    // An offset of 0 means no entry, and one below kAt + 4 would start before the end of its own
    // offset word.
    if (from == 0 || from < kAt + 4 || from >= bytes) {
        Say(from ? "lies outside the pack" : "is missing");
        return 0;
    }
    // The entry runs to the next one's start; entries that share a block run to the pack's end.
    u64 to = bytes;
    // The next word is read only when it lies inside the pack as well.
    if (kAt + 8 <= bytes) {
        const u64 next = word[1] & ~3u;
        // With 1000 bytes and a start of 400, a next offset of 600 gives 200 bytes; a next offset
        // of 400 is not past the start, so the entry gets the remaining 600.
        if (next > from && next <= bytes) to = next;
    }
    const int n =
        EftTexSet_LoadSized(tex->tex, &tex->count, 4, pack + static_cast<u32>(from), static_cast<u32>(to - from));
    if (n == 0) Say("holds no texture");
    // A negative result from the loader is turned into 0, so callers test a single failure value.
    return n > 0 ? n : 0;
}

// ---- the task ----

void EftSpdLine_Init(BtlTask *, u32) {
    // A second Init with the record still there keeps its live lines and only binds the textures
    // again.
    if (!sW) {
        sW = EftFamily_NewRecord<EftSpdLineWork>();
        if (!sW) return;
        // Index 0 names a real entry, so empty lists need kEftSpdNone in all four ends.
        sW->trailHead = sW->trailTail = sW->streakHead = sW->streakTail = kEftSpdNone;
    }
    // A file the texture reader refuses says so itself.
    const GAddr pack = sN->commonPack();
    const u32 bytes = pack ? Heap_BytesFrom(pack) : 0;
    // A null pack goes in with 0 bytes and is reported. A pack for which the heap answers 0 is
    // still read, under the limit 0xFFFFFFFF, and not refused as empty.
    sW->texBound = EftSpdLine_ReadTextures(&sW->tex, pack, pack && !bytes ? 0xFFFFFFFFu : bytes);
}

void EftSpdLine_Term(BtlTask *) { EftFamily_FreeRecord(sW); }

void EftSpdLine_Stub(BtlTask *) {}

void EftSpdLine_Update(BtlTask *) {
    EftSpdLineWork *w = sW;
    if (!w) return;
    // While the battle is paused, lines freeze but stay alive, and the texture upkeep below goes
    // on for them.
    if (!sN->battleStopped()) {
        StepTrails(w);
        StepStreaks(w);
    }
    if (w->trailCount + w->streakCount > 0) {
        EftTexSet_Keep4(&w->tex, 1, 0);
        w->texReady = 1;
    } else {
        w->texReady = 0;
    }
}

void EftSpdLine_Draw(BtlTask *) {
    EftSpdLineWork *w = sW;
    const View *view = EftGfx_Neighbours()->view();
    if (!w || !view) return;
    // The camera's world position is the translation of the inverted world-to-view matrix; Quad
    // needs it to turn each line toward the viewer.
    Mtx44 inv;
    Mtx_InverseRT(&inv, &view->world2view2);
    Vec4 cam;
    Mtx_GetTrans(&cam, &inv);
    const u64 tex0 = w->tex.tex[0].tex0;
    // The matrix loaded next replaces the current one, so the pop at the end must be reached on
    // each path after this point.
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    for (s16 i = w->trailHead; InPool(i, kEftSpdTrails); i = w->trails[i].next) {
        const EftSpdTrail &t = w->trails[i];
        Vec4 c[4];
        // Trails pass their width as the half width, streaks pass half of theirs: a trail of 0.1
        // and a streak of 0.2 are equally broad.
        Quad(c, cam, t.tail, t.pos, t.dir, t.width);
        DrawQuad(c, Vec4{kByteMax, kByteMax, kByteMax, AlphaByte(t.alpha)}, t.blend, sN->charInView(t.objId), tex0);
    }
    // Streaks wait for the update to set texReady, so one added to empty pools after this frame's
    // update shows only after the next; trails do not wait.
    if (w->texReady) {
        for (s16 i = w->streakHead; InPool(i, kEftSpdStreaks); i = w->streaks[i].next) {
            const EftSpdStreak &s = w->streaks[i];
            Vec4 c[4];
            Quad(c, cam, s.pos, s.tail, s.dir, s.width * kHalf);
            DrawQuad(c, Vec4{kZero, kZero, kZero, AlphaByte(s.alpha)}, s.blend, sN->charInView(s.objId), tex0);
        }
    }
    Vu0Cur_Pop();
}

// ---- spawners ----

int EftSpdLine_SpawnBodyTrails(int objId) {
    // Noted before the readiness test, so the request is recorded even when no trail comes of it.
    Pending_Note(__func__, 1, objId);
    if (!Ready()) return 0;
    Vec4 facing;
    sN->dir(objId, &facing);
    const Frame f = FrameOf(objId, facing);
    f32 extra = kZero;  // carried from pair to pair
    for (const auto &pair : kBodyPairs) {
        Vec4 p;
        sN->nodePos(objId, pair[0], &p);
        if (pair[1] >= 0) {
            Vec4 q;
            sN->nodePos(objId, pair[1], &q);
            const f32 len = Vec3_Dist(&q, &p);
            // A limb of 12 units gives 2, so its node gets three trails in all. A limb of 6 or
            // less, or a pair with no second node, leaves the value from an earlier pair in force.
            if (len > kLimbStep) extra = len / kLimbStep;
        }
        OneBodyTrail(objId, f, p);
        if (extra > kZero)
            for (s64 k = 0, n = extra.toInt(); k < n; k++) OneBodyTrail(objId, f, p);
    }
    // Means the request was accepted; trails that found the pool full were dropped without notice.
    return 1;
}

int EftSpdLine_SpawnPartStreaks(int objId, const Vec4 *dir, int node) {
    Pending_Note(__func__, 2, objId, node);
    if (!Ready() || !dir) return 0;
    Streaks(objId, dir, node, kEftSpdPartStreaks, StreakKind{kPartTailBase, kOne, kPartWidth, false, kZero, kZero});
    return 1;
}

// The unnamed parameter is ignored. A count of 0 or less spawns nothing but still returns 1, as
// the request itself was valid.
int EftSpdLine_SpawnStreakRing(int objId, const Vec4 *dir, int node, int count, f32, f32 lifeMin, f32 lifeRange) {
    if (!Ready() || !dir) return 0;
    if (count > 0) Streaks(objId, dir, node, count, StreakKind{kRingTailBase, kHalf, kRingWidth, true, lifeMin, lifeRange});
    return 1;
}

// Tests for the record but not for a texture, which is left to the spawners. A full pool drops the
// new trail and keeps the older ones.
void EftSpdLine_AddTrail(int objId, Vec4 pos, Vec4 dir) {
    if (!sW) return;
    const s16 i = Take(sW->trails, sW->trailHead, sW->trailTail);
    if (i == kEftSpdNone) return;
    EftSpdTrail &t = sW->trails[i];
    t.objId = objId;
    // Head and tail start together, so the trail has no length until the first step stretches it.
    t.pos = t.tail = pos;
    t.dir = dir;
    t.width = H(objId) * (R() * kWidthRange + kWidthBase);
    t.alpha = kTrailAlpha;
    t.life = kTrailLife;
    // Setting flags claims the entry. It goes with the count, which the update uses to decide
    // whether the texture is needed.
    t.flags = 1;
    sW->trailCount++;
}

void EftSpdLine_AddStreak(int objId, Vec4 pos, Vec4 tail, Vec4 dir, f32 speed, f32 life, f32 width) {
    if (!sW) return;
    const s16 i = Take(sW->streaks, sW->streakHead, sW->streakTail);
    if (i == kEftSpdNone) return;
    EftSpdStreak &s = sW->streaks[i];
    s.objId = objId;
    s.pos = pos;
    s.tail = tail;
    s.dir = dir;
    s.speed = speed;
    s.width = width;
    s.alpha = kStreakAlpha;
    // Mended: a life of 0 or less (or not a number) would never fade and hold its entry for the
    // battle; it fades in one frame.
    const f32 frames = life * kFramesPerSec;
    // Fade is the alpha lost per step: a life of 0.125 s is 3.75 frames, so each step takes about
    // 42.7 from 160 and the fourth ends the streak.
    s.fade = frames > kZero ? kStreakAlpha / frames : kStreakAlpha;
    s.flags = 1;
    sW->streakCount++;
}

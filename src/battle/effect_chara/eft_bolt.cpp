// Aura lightning (see battle/effect_chara/eft_bolt.h): the manager and its segment ring, the
// per-fighter task, switching on and off, bursts, bolt start, shape and step, and the flashes.
// The drawing is in eft_bolt_draw.cpp.
#include <cstddef>
#include <cstring>

#include "battle/effect/btl_task.h"
#include "battle/effect_chara/eft_aura_state.h"
#include "battle/effect_chara/eft_bolt.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "maths/mathf.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "port/fpu/mathf.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Makes and animates the lightning around fighters, with one task per fighter and one ring of
// segments shared by all. Each update may start a burst of up to three bolts, each a linked chain
// of ring segments shaped once at its start and then revealed, slid along and faded step by step,
// with a flash near its start. Bolt positions follow two body nodes. Disabling a task stops new
// bursts and lets the bolts and flashes on show run out before it dies. The first task to update
// in a frame uploads the textures for the others.
const BtlTaskCls gEftBoltMgrClass =
    BtlTaskCls_Make(EftBoltMgr_Update, EftBoltMgr_Init, EftBoltMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftBoltTaskClass = BtlTaskCls_Make(EftBoltTask_Update, EftBoltTask_Init, EftBoltTask_Term,
                                                     nullptr, EftBoltTask_Reset, EftBoltTask_Draw);

namespace {
constexpr f32 kRandDiv = F32(0x4EFFFFFF);  // 2147483520
constexpr f32 kHeightUnit = F32(0x419ACCCC);  // 19.35: a fighter of scale 1
constexpr f32 kLife = F32(0x41F00000);        // 30 frames
constexpr f32 kGlowReach = F32(0x3FB33333);   // 1.4: bolts and flashes grow while the glow shows
constexpr int kMainKinds = 4;
constexpr int kMinSegs = 3;
constexpr s32 kParamMoreBursts = 0x8;
constexpr EftFamilyId kFamily = EftFamilyId::Bolt;
// The capacity of 0 here is not the one in force: the manager opens the family with its own record
// holding the character count. This one serves to clear a task's work.
constexpr EftFamilyKind kKind = {&gEftBoltTaskClass, 0, sizeof(EftBoltWork), offsetof(EftBoltWork, flags)};

GAddr sPool;  // battle lifetime: the manager's record, 0 while none

int RealEntrySize(int idx) { return BtlScene_GetPackEntrySize(BtlScene_GetCommonPack(), idx); }
constexpr EftBoltNeighbours kReal = {BtlScene_GetCharCount,  BtlScene_GetCommonEntry,    RealEntrySize,
                                     BtlCharApi_ObjGetParamFlags0, BtlCharApi_GetHeight, BtlCharApi_IsModelNew,
                                     BtlCharApi_GetNodePos,  BtlScene_IsTimeStopped,     EftAura_IsVisible,
                                     EftAura_IsBurstRising,  EftGlow_IsActive,           BtlCharApi_IsHidden,
                                     BtlScene_IsCharInView,  BtlCharApi_ObjTestFlagBit21};
const EftBoltNeighbours *sN = &kReal;

EftBoltPool *P() { return sPool ? Port_Ptr<EftBoltPool>(sPool) : nullptr; }
EftBoltWork *Work(BtlTask *t) { return Port_Ptr<EftBoltWork>(t->work); }
GAddr *Tasks(EftBoltPool *p) { return p && p->tasks ? Port_Ptr<GAddr>(p->tasks) : nullptr; }
// The one bounds check for the task table, which has exactly count entries; it also covers a
// manager that is gone.
bool InScene(const EftBoltPool *p, int objId) { return p && objId >= 0 && objId < p->count; }

// Gives 0 to about 1 as long as Port_Rand stays below 2 to the 31st.
f32 R() { return f32::fromUint(Port_Rand()) / kRandDiv; }
f32 Wrap(f32 a) {
    if (a >= kMathfPi) return a + kMathfNegTwoPi;
    if (a <= -kMathfPi) return a + kMathfTwoPi;
    return a;
}
Vec4 Node(int objId, int node) {
    Vec4 v;
    sN->nodePos(objId, node, &v);
    return v;
}
// Where a bolt or flash sits: nodeA + (nodeB - nodeA) x follow.
Vec4 Follow(int objId, int nodeA, int nodeB, f32 follow) {
    const Vec4 a = Node(objId, nodeA), b = Node(objId, nodeB);
    Vec4 d, out;
    Vec3_Sub(&d, &b, &a);
    Vec3_ScaleAdd(&out, &d, &a, follow);
    return out;
}
// Height over 19.35 gives the scale: a fighter 38.7 high counts as 2, and bolt lengths, widths and
// flash sizes double with it.
void ReadChar(EftBoltWork *w) {
    w->paramFlags = sN->paramFlags(w->objId);
    w->scale = sN->height(w->objId) / kHeightUnit;
}
Vec4 Scaled(const Vec4 &v, f32 s) {
    Vec4 o;
    Vec3_Scale(&o, &v, s);
    return o;
}
Vec4 Plus(const Vec4 &a, const Vec4 &b) {
    Vec4 o;
    Vec3_Add(&o, &a, &b);
    return o;
}
Vec4 Minus(const Vec4 &a, const Vec4 &b) {
    Vec4 o;
    Vec3_Sub(&o, &a, &b);
    return o;
}
Vec4 Unit(const Vec4 &v) {
    Vec4 o;
    Vec3_Normalize(&o, &v);
    return o;
}
Vec4 Cross(const Vec4 &a, const Vec4 &b) {
    Vec4 o;
    Vec3_Cross(&o, &a, &b);
    return o;
}

void Say(const char *text) {
    // Read once at the manager's start: one line per battle.
    Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err, "qor: effect: aura lightning: %s\n", text);
}

void ReleaseChain(EftBolt *b) {
    for (s32 i = b->head; i >= 0;) {
        EftBoltSeg *s = EftBolt_Seg(i);
        if (!s) break;
        // Read before the flags are cleared: a segment with flags 0 is free, and AllocSegs may
        // hand it to another bolt.
        i = s->next;
        s->flags = 0;
    }
    b->head = -1;
}

// One segment chain walk, index order; stops at a link outside the ring.
template <class F>
void ForSegs(EftBolt *b, F &&f) {
    int i = 0;
    // The index bound ends the walk even if a chain were linked into a loop.
    for (s32 at = b->head; at >= 0 && i <= kEftBoltMaxSegs;) {
        EftBoltSeg *s = EftBolt_Seg(at);
        if (!s) return;
        // Looked up before the callback runs, so the callback can copy from the neighbour; null
        // marks the tail.
        EftBoltSeg *next = s->next >= 0 ? EftBolt_Seg(s->next) : nullptr;
        f(s, next, i++);
        at = s->next;
    }
}

// Null when the pair table was not accepted at the start or the kind is out of range, which makes
// Spawn give up the burst.
const EftBoltPair *Pair(int kind) {
    EftBoltPool *p = P();
    return p && p->pack4 && kind >= 0 && kind < kEftBoltPairs ? &Port_Ptr<EftBoltPair>(p->pack4)[kind] : nullptr;
}

// The burst's shuffle of the four main kinds: three picks, one unused draw, the last left over.
void Shuffle(EftBoltWork *w) {
    int left[kMainKinds] = {0, 1, 2, 3};
    int n = kMainKinds;
    for (int k = 0; k < kMainKinds - 1; k++) {
        // Picks from what is left and closes the gap: a draw of 1 from 0, 1, 2, 3 takes kind 1 and
        // leaves 0, 2, 3, so no kind comes twice.
        const int at = static_cast<int>(Port_Rand() % static_cast<u32>(n));
        w->order[k] = left[at];
        for (int j = at; j + 1 < n; j++) left[j] = left[j + 1];
        n--;
    }
    // The result is dropped, but removing the call would shift every later number in the random
    // sequence.
    Port_Rand();
    w->order[kMainKinds - 1] = left[0];
}

// Decides once per update. A fighter with no bolts always bursts; otherwise the chance is 1 in 12
// with the aura visible, 1 in 6 with the glow and 1 in 18 with neither. The tests short-circuit,
// so a number is drawn only if the earlier ones fail, and reordering them changes the random
// sequence.
bool Burst(const EftBoltWork *w, int objId) {
    bool burst;
    const bool few = w->boltCount <= 0;
    if (sN->auraVisible(objId)) {
        burst = sN->auraRising(objId) || few || Port_Rand() % 12 == 0;
    } else if (sN->glowActive(objId)) {
        burst = few || Port_Rand() % 6 == 0;
    } else {
        burst = few || Port_Rand() % 18 == 0;
    }
    // An extra chance of 1 in 20 for fighters with this parameter bit. The number is drawn even
    // when the burst is already decided.
    if ((w->paramFlags & kParamMoreBursts) && Port_Rand() % 20 == 0) burst = true;
    return burst;
}
}  // namespace

// ---- records ----------------------------------------------------------------------------------------

const char *EftBoltPair_FaultText(EftBoltPairFault f) {
    switch (f) {
    case EftBoltPairFault::None: return "accepted";
    case EftBoltPairFault::Missing: return "no pair table: no bolts";
    case EftBoltPairFault::Short: return "pair table shorter than its 8 pairs: no bolts";
    case EftBoltPairFault::Misaligned: return "pair table off its 4-byte alignment: no bolts";
    }
    return "?";
}

EftBoltPairFault EftBoltPair_Check(GAddr table, s32 bytes) {
    // The null test comes first so that a table that is simply absent gets its own answer. A table
    // longer than needed is accepted, because Pair never reads past the eighth.
    if (!table) return EftBoltPairFault::Missing;
    if (bytes < static_cast<s32>(sizeof(EftBoltPair) * kEftBoltPairs)) return EftBoltPairFault::Short;
    if (table % alignof(EftBoltPair)) return EftBoltPairFault::Misaligned;
    return EftBoltPairFault::None;
}

void EftBolt_SetNeighboursForTest(const EftBoltNeighbours *n) { sN = n ? n : &kReal; }
const EftBoltNeighbours *EftBolt_Neighbours() { return sN; }

// ---- manager ----------------------------------------------------------------------------------------

EftBoltPool *EftBolt_GetPool() { return P(); }

// The bounds check for every segment index. With no ring it returns null, which makes the chain
// walks stop quietly.
EftBoltSeg *EftBolt_Seg(int index) {
    EftBoltPool *p = P();
    if (!p || !p->pool || index < 0 || index >= p->max) return nullptr;
    return &Port_Ptr<EftBoltSeg>(p->pool)[index];
}

BtlTask *EftBolt_GetTask(int objId) {
    EftBoltPool *p = P();
    if (!InScene(p, objId) || !Tasks(p)) return nullptr;
    const GAddr t = Tasks(p)[objId];
    return t ? Port_Ptr<BtlTask>(t) : nullptr;
}

void EftBoltMgr_Init(BtlTask *task, u32) {
    EftBoltPool *p = EftFamily_NewRecord<EftBoltPool>();
    if (!p) return;
    p->count = sN->charCount();
    // A negative count would turn into a negative size below, so it is treated as an empty scene.
    if (p->count < 0) p->count = 0;
    p->max = p->count * kEftBoltSegsPerChar;
    const s32 segBytes = static_cast<s32>(sizeof(EftBoltSeg)) * p->max;
    const s32 taskBytes = static_cast<s32>(sizeof(GAddr)) * p->count;
    // Ring and table come from the pool slot kept in the record, and Term frees them through the
    // same slot.
    p->pool = p->max ? BtlPool_Alloc(p->slot, segBytes) : 0;
    p->tasks = p->count ? BtlPool_Alloc(p->slot, taskBytes) : 0;
    if (p->pool) memset(Port_Ptr(p->pool), 0, static_cast<size_t>(segBytes));
    if (p->tasks) memset(Port_Ptr(p->tasks), 0, static_cast<size_t>(taskBytes));
    // With no ring, a max of 0 makes every segment lookup fail, so bolts find no segments and do
    // not start.
    if (!p->pool) p->max = 0;
    p->tex[0].pack = sN->commonEntry(kEftBoltTexEntry);
    p->tex[1].pack = sN->commonEntry(kEftBoltFlashTexEntry);
    // A pack without the entries leaves the sets empty: nothing is drawn.
    for (EftBoltTex &t : p->tex)
        if (t.pack) EftTexSet_Load32(&t.set, t.pack);
    const GAddr pairs = sN->commonEntry(kEftBoltPairEntry);
    const s32 bytes = pairs ? sN->commonEntrySize(kEftBoltPairEntry) : 0;
    const EftBoltPairFault f = EftBoltPair_Check(pairs, bytes);
    if (f == EftBoltPairFault::None) p->pack4 = pairs;
    else if (bytes > 0) Say(EftBoltPair_FaultText(f));  // a pack without the entry is silent
    // Published after the record is filled; until here P and the helpers built on it see no
    // manager.
    sPool = Port_Addr(p);
    const EftFamilyKind kind = {&gEftBoltTaskClass, static_cast<u16>(p->count), sizeof(EftBoltWork), offsetof(EftBoltWork, flags)};
    static EftFamilyKind sKind;
    // The family gets the address of this static, so the description outlives the call. Its
    // capacity is one task per character.
    sKind = kind;
    if (p->count > 0) EftFamily_Open(kFamily, task, &sKind);
}

void EftBoltMgr_Term(BtlTask *) {
    EftFamily_Close(kFamily);
    EftBoltPool *p = P();
    if (!p) return;
    // The addresses of both blocks are held in the record, so they are freed before it.
    if (p->tasks) BtlPool_Free(p->slot, p->tasks);
    if (p->pool) BtlPool_Free(p->slot, p->pool);
    EftFamily_FreeRecord(p);
    sPool = 0;
}

void EftBoltMgr_Update(BtlTask *) {
    // Reset each frame, so that the first bolt task to update uploads the textures again.
    if (EftBoltPool *p = P()) p->tex[0].ready = p->tex[1].ready = 0;
}

// ---- switching ---------------------------------------------------------------------------------------

int EftBolt_Enable(int objId) {
    EftBoltPool *p = P();
    if (!InScene(p, objId) || !Tasks(p)) return 0;
    // A task still winding down is left to end: the aura switches again later.
    if (Tasks(p)[objId]) return 1;
    // Static because the task receives the address of the id, not the id itself.
    static s32 arg;
    arg = objId;
    BtlTask *t = EftFamily_Create(kFamily, Port_Addr(&arg));
    if (!t) return 0;
    Tasks(p)[objId] = Port_Addr(t);
    return 1;
}

int EftBolt_Disable(int objId) {
    BtlTask *t = EftBolt_GetTask(objId);
    // No task means the lightning is already off, so this counts as success. Zero is returned just
    // for a task whose Init has not finished.
    if (!t) return 1;
    EftBoltWork *w = Work(t);
    if (!(w->flags & kBoltWorkInit)) return 0;
    // A request, not an end: Update stops bursting and dies once all bolts and flashes are gone.
    w->flags |= kBoltWorkDisabled;
    return 1;
}

// ---- the task ----------------------------------------------------------------------------------------

void EftBoltTask_Init(BtlTask *task, u32 argAddr) {
    EftBoltWork *w = static_cast<EftBoltWork *>(EftFamily_ClearWork(&kKind, task));
    if (!w) return;
    w->objId = *Port_Ptr<s32>(argAddr);
    // Zero is a valid ring index, so a cleared head would point at the first segment of the ring.
    for (EftBolt &b : w->bolt) b.head = -1;
    w->flags = kBoltWorkInit;
    ReadChar(w);
}

void EftBoltTask_Term(BtlTask *task) {
    EftBoltWork *w = Work(task);
    for (EftBolt &b : w->bolt) {
        // Gives the segments back to the shared ring. If the manager has already gone, the lookup
        // returns null and the walk simply ends.
        EftBolt_FreeSegs(&b);
        b.flags = 0;
    }
    EftBoltPool *p = P();
    // Clears the entry only while it still names this task. After a reset, a newer task of the
    // same fighter may be standing there.
    if (InScene(p, w->objId) && Tasks(p) && Tasks(p)[w->objId] == Port_Addr(task)) Tasks(p)[w->objId] = 0;
}

void EftBoltTask_Reset(BtlTask *task, u32) {
    EftBoltWork *w = Work(task);
    EftBoltPool *p = P();
    // Empties the entry at once, so Enable can start a new task before this one reaches its Term.
    if (InScene(p, w->objId) && Tasks(p) && Tasks(p)[w->objId] == Port_Addr(task)) Tasks(p)[w->objId] = 0;
    BtlTask_SetDead(task);
}

void EftBoltTask_Update(BtlTask *task) {
    EftBoltWork *w = Work(task);
    const int objId = w->objId;
    // A changed model may have another height or other parameter bits, so both are read again
    // before any bolt uses the scale.
    if (sN->modelNew(objId)) w->flags |= kBoltWorkReread;
    if (w->flags & kBoltWorkReread) {
        ReadChar(w);
        w->flags &= ~kBoltWorkReread;
    }
    // Bolts and flashes stand still while time is stopped, but the texture work below goes on so
    // they can still be shown.
    if (!sN->timeStopped()) {
        if (!(w->flags & kBoltWorkDisabled)) EftBolt_Spawn(w, objId);
        EftBolt_UpdateAll(w, objId);
        EftBolt_UpdateFlashes(w, objId);
        // Tested after both updates, so the task can end in the same frame as its last bolt or
        // flash.
        if (w->flags & kBoltWorkDisabled) {
            bool empty = true;
            for (const EftBolt &b : w->bolt) empty = empty && b.flags == 0;
            for (const EftBoltFlash &f : w->flash) empty = empty && f.flags == 0;
            if (empty) w->flags |= kBoltWorkEnd;
        }
    }
    if (w->flags & kBoltWorkEnd) {
        BtlTask_SetDead(task);
        return;
    }
    EftBoltPool *p = P();
    if (!p) return;
    EftBoltTex &bt = p->tex[0], &ft = p->tex[1];
    // One upload serves every fighter in the frame. The flash textures hang on the same branch, so
    // they are loaded together with a bolt set that has at least one texture.
    if (!bt.ready && bt.set.count > 0) {
        bt.tex0 = EftVram_AddImage(&bt.set.tex[0], 1, 0);
        // Keeps the 14 bits of the palette address; they are shifted up to bit 37 of the texture
        // word when it is put together.
        bt.frame = static_cast<u64>(static_cast<u32>(EftVram_AddClut(&bt.set.tex[0])) & 0x3FFF);
        bt.flags |= 1;
        bt.ready = 1;
        if (ft.set.count > 0) {
            const u64 image = EftVram_AddImage(&ft.set.tex[0], 1, 0);
            // All flash frames share the image uploaded once above and differ in their palette
            // alone.
            for (int k = 0; k < ft.set.count; k++) {
                const u64 clut = static_cast<u32>(EftVram_AddClut(&ft.set.tex[k])) & 0x3FFF;
                ft.set.tex[k].tex0 = image | clut << 37;
            }
        }
    }
    w->tex0 = bt.set.count > 0 ? bt.tex0 | bt.frame << 37 : 0;
}

// ---- segments ---------------------------------------------------------------------------------------

int EftBolt_AllocSegs(EftBolt *bolt, int n) {
    EftBoltPool *p = P();
    bolt->head = -1;
    bolt->count = 0;
    bolt->shown = 0;
    // Still returns 1 with an empty chain, as it does when the ring runs short. The caller has to
    // judge by bolt->count.
    if (!p || p->max <= 0) return 1;
    EftBoltSeg *prev = nullptr;
    int at = p->cursor < 0 || p->cursor >= p->max ? 0 : p->cursor;
    // Looks at each ring entry once at most, starting at the cursor and wrapping at the end. If
    // fewer than n are free, the chain is just shorter.
    for (int looked = 0; looked < p->max && bolt->count < n; looked++, at = at + 1 >= p->max ? 0 : at + 1) {
        EftBoltSeg *s = EftBolt_Seg(at);
        if (s->flags != 0) continue;
        // The next search starts behind the last segment taken. Segments are not marked here:
        // Shape sets the taken flag, so it must run before another bolt allocates.
        p->cursor = at + 1 >= p->max ? 0 : at + 1;
        s->next = -1;
        if (prev) prev->next = at;
        else bolt->head = at;
        prev = s;
        bolt->count++;
    }
    return 1;
}

void EftBolt_FreeSegs(EftBolt *bolt) { ReleaseChain(bolt); }

// ---- bursts -----------------------------------------------------------------------------------------

void EftBolt_Spawn(EftBoltWork *w, int objId) {
    if (!Burst(w, objId)) return;
    const int s = w->side;
    w->side ^= 1;
    // A new order is drawn every fourth burst, so each of the four main kinds comes once per
    // round.
    if (w->orderPos == 0) Shuffle(w);
    // Side 0 gives a main kind, then 4, then 7, on sides 0, 1, 0. Side 1 gives a main kind, then
    // 5, then 6, on sides 1, 0, 1.
    const int kinds[3] = {w->order[w->orderPos & 3], s == 0 ? 4 : 5, s == 0 ? 7 : 6};
    int sd = s;
    for (int kind : kinds) {
        EftBolt *bolt = nullptr;
        for (EftBolt &b : w->bolt)
            if (b.flags == 0) {
                bolt = &b;
                break;
            }
        const EftBoltPair *pair = Pair(kind);
        // Without a free bolt the rest of the burst is dropped, yet the order position below still
        // advances.
        if (!bolt || !pair) break;
        const bool glow = sN->glowActive(objId) != 0;
        const f32 base = w->angle[sd];
        f32 a, b;
        if (sd == 1) {
            // Each side turns its own way from the angle where its last bolt ended. The start lies
            // 0.05 to 0.4 of a half turn further on, and the end another 0.5 to 0.7 beyond that.
            a = (R() * F32(0x3EB33333) + F32(0x3D4CCCCC)) * kMathfPi;
            b = R() * F32(0x3F20D97A) + kMathfHalfPi;
        } else {
            a = (R() * F32(0x3EB33333) + F32(0x3D4CCCCC)) * -kMathfPi;
            b = -(R() * F32(0x3F20D97A) + kMathfHalfPi);
        }
        const f32 follow = pair->follow + pair->followRange * R();
        f32 len = pair->length;
        if (glow) len = len * kGlowReach;
        len = len * w->scale;
        const bool main = kind < kMainKinds;
        const f32 s1 = main ? F32(0x3E999999) : F32(0x3DCCCCCC);
        const f32 o1 = main ? F32(0xBF666666) : F32(0xBF199999);
        // The start direction leans to negative z, by 0.6 to 0.9 for main kinds and 0.5 to 0.6 for
        // others, while the end direction below leans to positive z. The bolt therefore crosses
        // the ring around the axis at a slant.
        const Vec4 h1{kZero, kOne, R() * s1 + o1, kZero};
        const f32 ang1 = Wrap(base + a);
        Mtx44 id, rot;
        Mtx_StoreIdentity(&id);
        Mtx_RotateZ(&rot, &id, ang1);
        Vec4 n1 = Unit(h1), u, v;
        n1.w = kZero;
        Mtx_MulVec4(&u, &rot, &n1);
        const f32 c = main ? F32(0x3ECCCCCC) - R() * F32(0x3E800000) : kHalf - R() * F32(0x3E4CCCCC);
        const Vec4 h2{kZero, kOne, c, kZero};
        const f32 ang2 = Wrap(b + ang1);
        Mtx_RotateZ(&rot, &id, ang2);
        Vec4 n2 = Unit(h2);
        n2.w = kZero;
        Mtx_MulVec4(&v, &rot, &n2);
        // The axis runs from nodeB to nodeA. The pitch and yaw taken from it turn both directions
        // from the upright frame they were built in onto the body part.
        const Vec4 ax = Unit(Minus(Node(objId, pair->nodeA), Node(objId, pair->nodeB)));
        f32 yaw = Port_atan2f(ax.x, ax.z) + kMathfPi;
        // The sum lies between 0 and a full turn; this brings it back below half a turn.
        if (yaw >= kMathfPi) yaw = yaw - kMathfTwoPi;
        Mtx44 m;
        Mtx_RotateX(&m, &id, Port_asinf(ax.y));
        Mtx_RotateY(&m, &m, yaw);
        Vec4 t;
        Mtx_MulVec4(&t, &m, &u);
        u = Unit(t);
        Mtx_MulVec4(&t, &m, &v);
        v = Unit(t);
        // Too few free segments ends the burst here, before a flash is added or the side's angle
        // is changed.
        if (!EftBolt_Start(w, bolt, objId, kind, pair->nodeA, pair->nodeB, &u, &v, len, follow)) break;
        // The flash sits at 0.8 of the bolt length along the start direction.
        const Vec4 offset = Scaled(u, len * F32(0x3F4CCCCC));
        // Comes to about 0.29 to 0.40 times the fighter's scale, and 1.4 times that under the
        // glow.
        f32 size = (R() * F32(0x3E800000) + F32(0x3F333333)) * F32(0x3ED70A3D) * w->scale;
        if (glow) size = size * kGlowReach;
        EftBolt_AddFlash(w, 0, pair->nodeA, pair->nodeB, &offset, size, follow);
        // Kept for the next bolt on this side, so successive bolts travel round the body.
        w->angle[sd] = ang2;
        sd ^= 1;
    }
    w->orderPos = w->orderPos >= 3 ? 0 : w->orderPos + 1;
}

int EftBolt_Start(EftBoltWork *w, EftBolt *bolt, int objId, int kind, int nodeA, int nodeB, const Vec4 *u,
                  const Vec4 *v, f32 len, f32 follow) {
    bolt->kind = kind;
    bolt->nodeA = nodeA;
    bolt->nodeB = nodeB;
    bolt->flags |= kBoltAlive;
    bolt->life = kLife;
    bolt->pos = Node(objId, nodeA);
    bolt->start = Vec4{u->x * len, u->y * len, kOne, kZero};
    bolt->end = Vec4{v->x * len, v->y * len, kOne, kZero};
    bolt->follow = follow;
    // The same point between the two nodes that Follow returns, worked out here from the position
    // just read.
    const Vec4 m = Plus(bolt->pos, Scaled(Minus(Node(objId, nodeB), bolt->pos), follow));
    Vec4 p = Plus(m, bolt->start), q = Plus(m, bolt->end);
    p.w = q.w = kOne;
    bolt->dir = Unit(Minus(q, p));
    // Points outward, midway between the start and end directions; Shape arches the bolt along it.
    bolt->normal = Unit(Scaled(Plus(*u, *v), kHalf));
    const f32 k = w->scale * F32(0x3F199999);
    // Pulled in after p and q were taken, so the segments are shaped on the points without this
    // shift.
    bolt->start = Minus(bolt->start, Scaled(bolt->normal, k));
    bolt->end = Minus(bolt->end, Scaled(bolt->normal, k));
    Vec4 pq = Minus(q, p);
    // One segment per unit of scaled length plus three: a length of 4 at scale 2 gives 5, up to
    // the maximum.
    int n = (Vec3_Length(&pq) / w->scale + F32(0x40400000)).toInt();
    if (n > kEftBoltMaxSegs) n = kEftBoltMaxSegs;
    EftBolt_AllocSegs(bolt, n);
    // A bolt needs a head, a tail and something between them. The few segments found go back to
    // the ring, and clearing the flags frees the bolt slot.
    if (bolt->count < kMinSegs) {
        ReleaseChain(bolt);
        bolt->flags = 0;
        return 0;
    }
    EftBolt_Shape(bolt, &p, &q, w->scale);
    // Counted only for bolts that really started; UpdateAll takes it back when it frees one. Burst
    // reads it to see whether the fighter has any.
    w->boltCount++;
    return 1;
}

void EftBolt_Shape(EftBolt *bolt, const Vec4 *p, const Vec4 *q, f32 scale) {
    const u32 ra = Port_Rand(), rb = Port_Rand();
    const f32 a = f32::fromUint(ra) / kRandDiv, b = f32::fromUint(rb) / kRandDiv;
    const Vec4 d = Unit(Minus(*q, *p));
    // s1 points sideways to the bolt's line. s2 is the part of the normal at right angles to that
    // line, so moving along it lifts the bolt without lengthening it.
    const Vec4 s1 = Cross(d, bolt->normal);
    const Vec4 s2 = Cross(s1, d);
    // The path aims 1 to 2 scale units above q and starts equally raised above p, each by its own
    // random amount.
    const Vec4 e = Plus(*q, Scaled(s2, scale * (a + kOne)));
    Vec4 x = Scaled(s2, scale * (b + kOne));
    const f32 m3 = scale * F32(0x40400000);
    f32 nn = scale;
    int n = bolt->count;
    int cycle = 1;
    const int last = bolt->count - 1;
    ForSegs(bolt, [&](EftBoltSeg *s, EftBoltSeg *, int i) {
        s->flags |= kBoltSegTaken;
        const f32 qd = R();
        if (i == 0) {
            const f32 r2 = R();
            x = Plus(x, Scaled(s1, scale * ((qd - r2) * F32(0x3E4CCCCC))));
        } else {
            // Sideways kick of 0.3 to 0.8 scale units whose sign flips at each segment, which
            // makes the zigzag.
            const f32 v = nn * (qd * kHalf + F32(0x3E999999));
            nn = -nn;
            x = Plus(x, Scaled(s1, v));
            n = (n < 2 ? 2 : n) - 1;
            // The remaining gap is measured afresh at every segment and split among those left.
            // With 5 segments the second takes a quarter and the last takes all of it, so earlier
            // kicks do not add up to a miss.
            const Vec4 gap = Minus(e, Plus(*p, x));
            Vec4 st;
            Vec3_Div(&st, &gap, f32::fromInt(n));
            f32 k = F32(0x3F199999) + F32(0x3ECCCCCC);
            // The step is 0.85 to 1.05 of its even share, for uneven segment lengths.
            k = k * (R() * F32(0x3E4CCCCC) + F32(0x3F599999));
            x = Plus(x, Scaled(st, k));
        }
        // An offset from p, not a world point, so the chain stays as it is when UpdateAll moves
        // the bolt with the body.
        s->pos = Vec4{x.x, x.y, x.z, kOne};
        // The two kicks below act on the first segment alone, but their random numbers are drawn
        // for every segment. They change x after the position is stored, so they show from the
        // second segment on.
        const f32 t = i == 0 ? kOne : kZero;
        const f32 r1 = R();
        x = Plus(x, Scaled(s1, nn * ((r1 * kHalf + F32(0x3E999999)) * t)));
        const f32 r2 = R();
        x = Plus(x, Scaled(s2, nn * ((r2 * F32(0x3ECCCCCC) + F32(0x3DCCCCCC)) * t)));
        const f32 r3 = R();
        // Pushes on by 0.6 to 1 scale units along s2 after each point; the next gap step pulls
        // back, and together they give the arch.
        x = Plus(x, Scaled(s2, scale * (r3 * F32(0x3ECCCCCC) + F32(0x3F199999))));
        s->r = f32::fromInt(50) / F32(0x437F0000);
        s->g = f32::fromInt(30) / F32(0x437F0000);
        s->b = f32::fromInt(150) / F32(0x437F0000);
        s->alphaMax = F32(0x3F169696);
        // Invisible until Step raises it.
        s->alpha = kZero;
        // Head and tail get a fixed thin width of 0.02 so the bolt tapers; the inner segments
        // replace it.
        f32 w1 = F32(0x3CA3D70A), w2 = w1;
        if (i != 0 && i != last) {
            s->flags |= kBoltSegInner;
            // Inner segments run wide, wide, thin in turn: the cycle starts at 1 and every third
            // one uses 0.05 to 0.08 instead of 0.11 to 0.16.
            const f32 m = cycle == 0 ? F32(0x3CF5C28F) : F32(0x3D4CCCCC);
            const f32 o = cycle == 0 ? F32(0x3D4CCCCC) : F32(0x3DE147AE);
            w1 = R() * m + o;
            w2 = R() * m + o;
            cycle = cycle >= 2 ? 0 : cycle + 1;
        }
        s->widthA = m3 * w1;
        s->widthB = m3 * w2;
    });
}

// Moves each segment through appearing, full and vanishing, and returns 1 once the tail has faded.
// While the bolt retracts, the vanishing spreads from the head as shown shrinks.
int EftBolt_Step(EftBolt *bolt, f32 scale) {
    const f32 v = scale * F32(0x3F8CCCCC);
    const bool main = bolt->kind < kMainKinds;
    int faded = 0;
    ForSegs(bolt, [&](EftBoltSeg *s, EftBoltSeg *next, int i) {
        if (bolt->flags & kBoltRetracting) {
            s->flags |= kBoltSegVisible;
            // With 6 segments and shown at 4, indices 0 to 2 start to vanish.
            if (!(s->flags & kBoltSegVanishing) && i <= bolt->count - bolt->shown) s->flags |= kBoltSegVanishing;
        } else if (i <= bolt->shown) {
            s->flags |= kBoltSegVisible;
        }
        // A segment marked as vanishing before it is full finishes appearing first, so none is
        // skipped.
        if ((s->flags & kBoltSegFull) && (s->flags & kBoltSegVanishing)) {
            s->widthA = s->widthA * F32(0x3F4CCCCC);
            s->widthB = s->widthB * F32(0x3F4CCCCC);
            if (next) {
                // Lands exactly on the next segment's position. The walk runs from the head, so
                // the neighbour has not moved yet and the chain slides along its own path.
                s->pos = Plus(s->pos, Minus(next->pos, s->pos));
            } else {
                // Three separate draws, because C++ does not fix the order of calls inside one
                // expression and the random sequence would depend on it.
                const f32 r1 = R();
                const f32 r2 = R();
                const f32 r3 = R();
                const Vec4 d = Plus(Scaled(bolt->dir, r1 * F32(0x3EE66666)),
                                    Scaled(bolt->normal, (r2 * F32(0x3EB33333) - r3 * F32(0x3EB33333)) - F32(0x3E999999)));
                // The tail has no neighbour to follow, so it goes on by 1.1 scale units, forward
                // along the bolt and mostly against the normal.
                s->pos = Plus(s->pos, Scaled(Unit(d), v));
            }
            // Loses a quarter of the full alpha per step, so the fourth step falls below the floor
            // of a tenth and is held there.
            s->alpha = s->alpha + s->alphaMax * F32(0xBE800000);
            const f32 floor = s->alphaMax * F32(0x3DCCCCCC);
            if (s->alpha <= floor) {
                s->alpha = floor;
                // Reported for the tail alone: it is the last to vanish, so the bolt may end then.
                if (i >= bolt->count - 1) faded = 1;
            }
        } else if (!(s->flags & kBoltSegFull) && (s->flags & kBoltSegVisible)) {
            const bool inner = (s->flags & kBoltSegInner) != 0;
            // Appearing takes two steps: first 35 percent alpha with the inner width blown up 5.5
            // times for main kinds or 2.75 for others, then full alpha with the width cut to 0.3
            // or 0.61 of that. The bolt flares and settles at roughly 1.65 times its shaped width.
            if (!(s->flags & kBoltSegAppearing)) {
                s->alpha = s->alphaMax * F32(0x3EB33333);
                if (inner) {
                    const f32 k = main ? F32(0x40B00000) : F32(0x40300000);
                    s->widthA = s->widthA * k;
                    s->widthB = s->widthB * k;
                }
                s->flags |= kBoltSegAppearing;
            } else {
                s->alpha = s->alphaMax;
                if (inner) {
                    const f32 k = main ? F32(0x3E999999) : F32(0x3F1C28F5);
                    s->widthA = s->widthA * k;
                    s->widthB = s->widthB * k;
                }
                s->flags |= kBoltSegFull;
            }
        }
    });
    return faded;
}

void EftBolt_UpdateAll(EftBoltWork *w, int objId) {
    for (EftBolt &b : w->bolt) {
        if (!(b.flags & kBoltAlive)) continue;
        // A bolt marked as ended keeps its segments until the next update, and its slot becomes
        // free here.
        if (b.flags & kBoltEnded) {
            ReleaseChain(&b);
            b.flags = 0;
            w->boltCount--;
            continue;
        }
        b.pos = Follow(objId, b.nodeA, b.nodeB, b.follow);
        if (EftBolt_Step(&b, w->scale)) b.flags |= kBoltEnded;
        // The first update runs Step with shown at 0, so only the head appears. Then shown jumps
        // to the full count and retracting starts, which makes the whole chain visible in the
        // second update.
        if (!(b.flags & kBoltRetracting) && b.shown < b.count) {
            b.shown = b.count;
            b.flags |= kBoltRetracting;
        }
        if ((b.flags & kBoltRetracting) && b.shown > 0) {
            // Takes off 2 or 3 segments per update, also in the one that started the retracting: 7
            // segments leave 5 or 4 after it.
            const int by = static_cast<int>(Port_Rand() % 2) + 2;
            b.shown = b.shown - by < 0 ? 0 : b.shown - by;
        }
        b.life = b.life - kOne;
        // The upper limit of 30 updates, in case the tail has not faded by then.
        if (b.life <= kZero) b.flags |= kBoltEnded;
    }
}

// ---- flashes ----------------------------------------------------------------------------------------

int EftBolt_AddFlash(EftBoltWork *w, int kind, int nodeA, int nodeB, const Vec4 *vel, f32 size, f32 follow) {
    EftBoltFlash *f = nullptr;
    for (EftBoltFlash &c : w->flash)
        if (!(c.flags & kBoltAlive)) {
            f = &c;
            break;
        }
    // All flash slots are busy: the bolt simply goes without one.
    if (!f) return 0;
    memset(f, 0, sizeof(*f));
    f->flags = kBoltAlive;
    f->kind = kind;
    f->nodeA = nodeA;
    f->nodeB = nodeB;
    // Used as a fixed offset from the followed point: UpdateFlashes adds it to a fresh position
    // each time, so it does not build up.
    f->vel = *vel;
    f->size = size;
    f->follow = follow;
    // Kind 0 lasts 6 frames in the bolts' own colour; other kinds last 3 frames in grey with less
    // alpha.
    if (kind == 0) {
        f->life = F32(0x40C00000);
        f->r = F32(0x3E48C8C8);
        f->g = F32(0x3DF0F0F0);
        f->b = F32(0x3F169696);
        f->a = F32(0x3F169696);
    } else {
        f->life = F32(0x40400000);
        f->r = f->g = f->b = F32(0x3F008080);
        f->a = F32(0x3EC0C0C0);
    }
    // Shrinks by a fifth over the life: size 1 with life 6 loses about 0.033 per frame.
    f->sizeRate = (size * F32(0xBE4CCCCC)) / f->life;
    // Spread over one frame more than the life, because UpdateFlashes frees a flash when its life
    // drops below zero. Life 6 gives seven updates, and the alpha reaches zero in the last.
    f->alphaRate = -f->a / (f->life + kOne);
    f->frame = static_cast<s32>(Port_Rand() % 4);
    f32 rot = R() * kMathfTwoPi;
    // Brings the random turn from the range 0 to 2 pi into -pi to pi.
    if (!(rot < kMathfPi)) rot = rot - kMathfTwoPi;
    f->rot = rot;
    return 1;
}

void EftBolt_UpdateFlashes(EftBoltWork *w, int objId) {
    for (EftBoltFlash &f : w->flash) {
        if (!(f.flags & kBoltAlive)) continue;
        f.pos = Plus(Follow(objId, f.nodeA, f.nodeB, f.follow), f.vel);
        f.pos.w = kOne;
        f.a = f.a + f.alphaRate;
        // Rounding may carry the last step slightly below zero.
        if (f.a < kZero) f.a = kZero;
        f.size = f.size + f.sizeRate;
        // The texture holds four frames in a two by two grid: frame 3 gives u 0.5 and v 0.5, so
        // its cell runs to 1 in both directions.
        const f32 u = f32::fromInt(f.frame % 2) * kHalf, v = f32::fromInt(f.frame / 2) * kHalf;
        f.uv = Vec4{u, v, u + kHalf, v + kHalf};
        // Starts from a random frame and goes round all four, one per update, so flashes made
        // together do not flicker in step.
        f.frame = f.frame >= 3 ? 0 : f.frame + 1;
        f.life = f.life - kOne;
        if (f.life < kZero) f.flags = 0;
    }
}

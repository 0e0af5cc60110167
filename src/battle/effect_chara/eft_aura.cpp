// The aura (see battle/effect_chara/eft_aura.h): the tuning record's reader, the manager and its
// pools, the commands, the aura task's states and its textures. Flames and sparks are in
// eft_aura_flame.cpp.
#include "battle/effect_chara/eft_aura.h"

#include <cstring>

#include "battle/camera/view.h"
#include "battle/effect/eft_gfx.h"
#include "battle/effect_chara/eft_aura_state.h"
#include "battle/effect_chara/eft_char.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/fighter/btl_capi.h"
#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "battle/stage/stage.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/pending.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Runs the aura around each fighter. The manager task allocates the flame, spark and task tables,
// checks and copies the tuning record, and publishes itself through sMgr; until then commands find
// nothing to act on. A request adds one aura task per object id or re-flags the existing one.
// Other commands change only flags, fade and burst fields in that task's work record. The task's
// update turns those into alpha, burst level and scales each frame, then steps flames and sparks
// and prepares textures for the draw. Without an accepted tuning record no aura can start.
const BtlTaskCls gEftAuraMgrClass =
    BtlTaskCls_Make(EftAuraMgr_Update, EftAuraMgr_Init, EftAuraMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftAuraTaskClass = BtlTaskCls_Make(EftAuraTask_Update, EftAuraTask_Init, EftAuraTask_Term,
                                                     EftAuraTask_PostUpdate, EftAuraTask_Reset, EftAuraTask_Draw);

namespace {
constexpr f32 kHeightUnit = F32(0x419ACCCC);   // 19.35: the height of scale 1
constexpr f32 kScaleMin = F32(0x3F333333);     // 0.7
constexpr f32 kBurstLife = F32(0x3F999999);    // 1.2: flame life scale while the burst rises or peaks
constexpr f32 kBurstRise = F32(0x3E199999);    // 0.15 a frame
constexpr f32 kBurstDecay = F32(0x3DCCCCCC);   // 0.1 a frame
constexpr f32 kLifeDecay = F32(0x3E4CCCCC);    // 0.2 a frame
constexpr f32 kColourUnit = F32(0x3B808080);   // 1/255
constexpr f32 kDimAlpha = F32(0x3E999999);     // 0.3 while the camera shows the fighter passing
constexpr int kLastType = 10, kFirstSpecial = 8, kOrdinaryTypes = 8, kSpecialTexFirst = 8;
constexpr int kSpecialColours = 2, kSpecialTexCount = 2;
constexpr int kBodyNode = 3, kRefNode = 48, kAxisNode = 17;
constexpr int kBoltParamBits = 0xC;
constexpr int kTexShiftClut = 37;
constexpr int kFirstShownObjects = 2;  // show, hide, model-new and change type: objects 0 and 1
constexpr int kOrdinaryColourSets = 9, kSpecialColourSets = 5;
constexpr int kSpecialColourBits = 0x5E;
constexpr int kCmdRequest = 0, kCmdStop = 1, kCmdBurst = 2, kCmdEndBurst = 3, kCmdPeak = 4, kCmdFadeIn = 5,
              kCmdFadeOut = 6, kCmdKill = 7;

// Battle lifetime: the manager record (battle pool), 0 while none exists.
GAddr sMgr;
// Per battle: the refused-record line was printed.
bool sSaid;

GAddr RealCommonEntry(int i) { return BtlScene_GetCommonEntry(i); }
constexpr EftAuraNeighbours kReal = {
    BtlScene_GetCharCount,      RealCommonEntry,         BtlScene_IsTimeStopped,       BtlStage_IsReady,
    BtlScene_IsStageFlagOn,     BtlCharApi_GetAuraType,  BtlCharApi_ObjGetParamFlags0, BtlCharApi_IsModelNew,
    BtlCharApi_GetHeight,       BtlCharApi_GetSpeed,     BtlCharApi_GetFallSpeed,      BtlCharApi_GetActionFxKind,
    BtlCharApi_GetNodePos,      BtlCharApi_GetVelocity,  BtlCharApi_GetDir,            BtlCharApi_IsHidden,
    BtlCharApi_IsCamShown,      BtlCharApi_ObjTestFlagBit21, BtlCharApi_IsInTechnique, BtlCharApi_IsInRushSequence,
    EftGlow_IsActive,
};
// Questions about fighters, the stage and stopped time go through this table so that a test can
// swap it. It is never null, because the setter falls back to kReal.
const EftAuraNeighbours *sN = &kReal;

EftAuraMgr *M() { return sMgr ? Port_Ptr<EftAuraMgr>(sMgr) : nullptr; }
// Null has two causes: no manager, or a manager whose tuning record was refused. Callers treat
// both alike.
const EftAuraData *D() {
    EftAuraMgr *m = M();
    return m && m->data ? Port_Ptr<EftAuraData>(m->data) : nullptr;
}
EftAuraWork *W(BtlTask *t) { return Port_Ptr<EftAuraWork>(t->work); }
GAddr *Tasks() {
    EftAuraMgr *m = M();
    return m && m->tasks ? Port_Ptr<GAddr>(m->tasks) : nullptr;
}
// An exponent of all ones marks an infinity or a NaN, so the test works on the bits and needs no
// float comparison.
bool Finite(f32 v) { return (v.bits & 0x7F800000u) != 0x7F800000u; }
f32 Recip(f32 v) { return kOne / v; }

// Stricter than EftAura_Get, which also returns an aura whose alive flag is not set.
EftAuraWork *Live(int objId) {
    EftAuraWork *a = EftAura_Get(objId);
    return a && (a->flags & kEftAuraAlive) ? a : nullptr;
}
bool Stopping(const EftAuraWork *a) { return a->fade == kEftAuraStopping; }

// One scale falls while its fade flag is up, else regrows at an accelerating rate.
void StepScale(s32 &fading, f32 &scale, f32 &rate, f32 fall, f32 rise) {
    // The fall is linear: with fall 4 the scale goes 1, 0.75, 0.5, 0.25, 0, and reaching 0 clears
    // the flag so that regrowth starts on the next call.
    if (fading == 1) {
        if (scale > kZero) {
            scale = scale - Recip(fall);
            if (scale <= kZero) {
                scale = rate = kZero;
                fading = 0;
            }
        }
    } else if (scale < kOne) {
        // The rate itself grows, so regrowth takes fewer frames than rise. With rise 8 the rate
        // goes 0.125, 0.25, 0.375, 0.5 and the scale 0.125, 0.375, 0.75, then 1.25 clamped to 1:
        // four steps.
        rate = rate + Recip(rise);
        scale = scale + rate;
        if (scale >= kOne) {
            scale = kOne;
            rate = kZero;
        }
    }
}

// Reads this frame's node positions into the work record. The end and reference nodes of a part
// are optional: a negative id is skipped and leaves the stored vector as it was, which is zero
// from EftAuraTask_Init.
void SampleNodes(EftAuraWork *a, const EftAuraData *d) {
    const int obj = a->arg.objId;
    for (int i = 0; i < kEftAuraEmitters; i++) sN->nodePos(obj, d->sparkEmitter[i][0], &a->sparkPos[i]);
    sN->nodePos(obj, kBodyNode, &a->pos);
    sN->nodePos(obj, kRefNode, &a->refPos);
    sN->nodePos(obj, kAxisNode, &a->axis);
    for (int i = 0; i < kEftAuraParts; i++) {
        const EftAuraDataPart &p = d->part[i];
        sN->nodePos(obj, p.node, &a->part[i]);
        if (p.nodeEnd >= 0) sN->nodePos(obj, p.nodeEnd, &a->partEnd[i]);
        if (p.nodeRef >= 0) sN->nodePos(obj, p.nodeRef, &a->partRef[i]);
    }
}

// Appends an aura task for objId (the request's new aura), remembering it in the task table.
int NewAura(int objId, int variant) {
    // Static because the task receives the argument by address; it must stay valid until
    // EftAuraTask_Init has copied it.
    static EftAuraArg sArg;
    BtlTaskList *list = EftFamily_List(EftFamilyId::Aura);
    GAddr *tasks = Tasks();
    if (!list || !tasks || !D()) return 0;
    sArg = {objId, variant};
    BtlTask *t = BtlTaskList_AddTail(list, &gEftAuraTaskClass, Port_Addr(&sArg));
    if (!t) return 0;
    // EftAura_Get finds the aura only through this slot. EftAuraTask_Term clears it again.
    tasks[objId] = Port_Addr(t);
    return 1;
}

// An object has at most one aura in the table, so a repeated request reuses it. Start is then
// called with reset 0, which only adds flags and leaves alpha, fade and burst progress untouched.
int Request(int objId, int variant) {
    if (!EftAura_GetMgr() || objId < 0 || objId >= M()->count) return 0;
    if (EftAuraWork *a = EftAura_Get(objId)) {
        a->arg.variant = variant;
        EftAura_Start(a, &a->arg, 0);
        return 1;
    }
    return NewAura(objId, variant);
}

// Begins the fade that ends the aura: EftAura_UpdateState lowers alpha each frame and raises the
// end flag when it reaches zero. The fade commands are ignored from here on, so they cannot cancel
// it.
void StopFlame(EftAuraWork *a) {
    a->fade = kEftAuraStopping;
    a->burst = kEftAuraNoBurst;
    a->burstTime = kZero;
}
// burstLevel is deliberately left alone, so a rise or fall continues from the current level
// instead of jumping.
void SetBurst(EftAuraWork *a, s32 burst) {
    a->burstTime = kZero;
    a->burst = burst;
}
// Skips the rise and puts the level at 1 at once. EftAura_UpdateState then counts burstTime up to
// burstPeakFrames before letting it fall.
void Peak(EftAuraWork *a) {
    a->burstTime = kZero;
    a->lifeScale = kBurstLife;
    a->burstLevel = kOne;
    a->burst = kEftAuraBurstPeak;
}

// The operations that answer 1 without an aura, 0 when it is not alive, else 1.
template <class F>
int OnAura(int objId, F &&f) {
    EftAuraWork *a = EftAura_Get(objId);
    if (!a) return 1;
    if (!(a->flags & kEftAuraAlive)) return 0;
    return f(a);
}
}  // namespace

// ---- the tuning record -----------------------------------------------------------------------------

const char *EftAuraData_FaultText(EftAuraDataFault f) {
    switch (f) {
    case EftAuraDataFault::None: return "taken";
    case EftAuraDataFault::Short: return "missing or shorter than 4208 bytes";
    case EftAuraDataFault::NotANumber: return "a value that is not a finite number";
    case EftAuraDataFault::PartNode: return "a body part without a start node";
    case EftAuraDataFault::FadeNode: return "a negative fade node";
    case EftAuraDataFault::EmitterNode: return "a spark emitter without a base node";
    }
    return "?";
}

EftAuraDataFault EftAuraData_Check(const u8 *bytes, u32 size) {
    if (!bytes || size < kEftAuraDataBytes) return EftAuraDataFault::Short;
    EftAuraData d;
    // Copied into a local record first, so the words can be read whatever the alignment of bytes.
    memcpy(&d, bytes, sizeof d);
    // Every word outside the node tables and the unread ones is a float the aura computes with.
    static constexpr size_t kUnread[] = {offsetof(EftAuraPrm, pad0),          offsetof(EftAuraPrm, speed[4]),
                                         offsetof(EftAuraPrm, stretchMul[0]), offsetof(EftAuraPrm, sizeMul[0]),
                                         offsetof(EftAuraPrm, sizeKind[1]),   offsetof(EftAuraPrm, pad1),
                                         offsetof(EftAuraPrm, alphaMul[2]),   offsetof(EftAuraData, pad0[0]),
                                         offsetof(EftAuraData, pad0[1])};
    const auto *w = reinterpret_cast<const u32 *>(&d);
    const size_t nodesFrom = offsetof(EftAuraData, part) / 4, nodesTo = offsetof(EftAuraData, color) / 4;
    for (size_t i = 0; i < sizeof d / 4; i++) {
        // The node tables hold integers. A negative id such as -1 has the bits 0xFFFFFFFF, which
        // the float test would take for a NaN.
        if (i >= nodesFrom && i < nodesTo) continue;
        bool unread = false;
        // kUnread holds byte offsets, hence the division by 4 to compare them with the word index.
        for (size_t at : kUnread) unread = unread || at / 4 == i;
        if (!unread && !Finite(f32::fromBits(w[i]))) return EftAuraDataFault::NotANumber;
    }
    // Only the start node is required, because SampleNodes reads it unconditionally; negative end
    // and reference nodes are allowed there.
    for (const EftAuraDataPart &p : d.part)
        if (p.node < 0) return EftAuraDataFault::PartNode;
    for (s32 n : d.fadeNode)
        if (n < 0) return EftAuraDataFault::FadeNode;
    for (const auto &e : d.sparkEmitter)
        if (e[0] < 0) return EftAuraDataFault::EmitterNode;
    return EftAuraDataFault::None;
}

int EftAuraData_Read(const u8 *rec, u32 size, EftAuraData *out) {
    // A refused record leaves out unwritten and is logged once per battle, since EftAuraMgr_Init
    // clears sSaid.
    const EftAuraDataFault f = EftAuraData_Check(rec, size);
    if (f != EftAuraDataFault::None) {
        if (!sSaid)
            Port_Log(LogArea::Effect, LogLevel::Warn, LogStream::Err,
                     "qor: effect: aura: the aura data is refused (%s): no aura starts\n", EftAuraData_FaultText(f));
        sSaid = true;
        return 0;
    }
    memcpy(out, rec, sizeof *out);
    return 1;
}

// ---- neighbours and lookups ---------------------------------------------------------------------------

void EftAura_SetNeighboursForTest(const EftAuraNeighbours *n) { sN = n ? n : &kReal; }
const EftAuraNeighbours *EftAura_Neighbours() { return sN; }
void EftAura_ResetForTest() {
    sMgr = 0;
    sSaid = false;
}

EftAuraMgr *EftAura_GetMgr() { return M(); }
BtlTaskList *EftAura_GetList() { return sMgr ? EftFamily_List(EftFamilyId::Aura) : nullptr; }

EftAuraWork *EftAura_Get(int objId) {
    EftAuraMgr *m = M();
    // Tasks() is null whenever there is no manager, so testing it first also protects the read of
    // m->count.
    GAddr *tasks = Tasks();
    // Ids at or past the count would read past the task table.
    if (!tasks || objId < 0 || objId >= m->count || !tasks[objId]) return nullptr;
    return W(Port_Ptr<BtlTask>(tasks[objId]));
}

// ---- manager ---------------------------------------------------------------------------------------------

void EftAuraMgr_Init(BtlTask *task, u32) {
    // Cleared before anything can fail, so an early return leaves no manager and the commands
    // refuse.
    sMgr = 0;
    sSaid = false;
    EftAuraMgr *m = EftFamily_NewRecord<EftAuraMgr>();
    if (!m) return;
    const int count = sN->charCount();
    m->count = count > 0 ? count : 0;
    m->flameMax = kEftAuraFlamesPerChar * m->count;
    m->sparkMax = kEftAuraSparksPerChar * m->count;
    // Returns 0 for zero bytes without touching the pool, and clears what it does allocate. A
    // battle with no characters therefore gets no arrays, which is not treated as an allocation
    // failure below.
    const auto alloc = [&](u32 bytes) -> GAddr {
        if (!bytes) return 0;
        const GAddr a = BtlPool_Alloc(m->slot, static_cast<s32>(bytes));
        if (a) memset(Port_Ptr<u8>(a), 0, bytes);
        return a;
    };
    m->flames = alloc(sizeof(EftAuraFlame) * static_cast<u32>(m->flameMax));
    m->sparks = alloc(sizeof(EftAuraSpark) * static_cast<u32>(m->sparkMax));
    m->tasks = alloc(sizeof(GAddr) * static_cast<u32>(m->count));
    if (m->count && (!m->flames || !m->sparks || !m->tasks)) {
        EftFamily_FreeRecord(m);
        return;
    }
    // Group 0 holds the flame textures and group 1 the spark textures; the texture update relies
    // on these indices.
    for (int g = 0; g < 2; g++) {
        const int entry = g == 0 ? kEftAuraFlameTexEntry : kEftAuraSparkTexEntry;
        m->grp[g].data = sN->commonEntry(entry);
        if (m->grp[g].data) EftTexSet_Load32(&m->grp[g].set, m->grp[g].data);
    }
    const GAddr rec = sN->commonEntry(kEftAuraDataEntry);
    const u32 bytes = rec ? EftFamily_RecordBytes(rec, kEftAuraDataBytes) : 0;
    // The data pointer is set only for an accepted record and points into the manager's own copy.
    // On refusal the manager still opens, so the lightning updates go on, but NewAura and the aura
    // task find no data.
    if (EftAuraData_Read(rec ? Port_Ptr<u8>(rec) : nullptr, bytes, &m->copy)) m->data = Port_Addr(&m->copy);
    // Published before the family opens, so it has to be taken back below if the open fails.
    sMgr = Port_Addr(m);
    // The family keeps the kind's address; its capacity is this battle's character count.
    static EftFamilyKind sKind;
    sKind = {&gEftAuraTaskClass, static_cast<u16>(m->count), sizeof(EftAuraWork),
             static_cast<u16>(offsetof(EftAuraWork, flags))};
    if (!m->count || !EftFamily_Open(EftFamilyId::Aura, task, &sKind)) {
        EftFamily_FreeRecord(m);
        sMgr = 0;
    }
}

void EftAuraMgr_Term(BtlTask *) {
    // Closing comes first, while sMgr and the pools still exist, so a task ended by this call can
    // still give back its flames and sparks.
    EftFamily_Close(EftFamilyId::Aura);
    if (EftAuraMgr *m = M()) {
        // The arrays must go before the record, because their addresses and the pool slot are read
        // from it.
        for (GAddr a : {m->tasks, m->flames, m->sparks})
            if (a) BtlPool_Free(m->slot, a);
        EftFamily_FreeRecord(m);
    }
    sMgr = 0;
}

void EftAuraMgr_Update(BtlTask *) {
    EftAuraMgr *m = M();
    if (!m) return;
    // Lowering the spark group's mark each frame makes the first aura that updates its textures
    // register the spark set again.
    m->grp[0].ready = m->grp[1].ready = 0;
    m->grp[0].set.kept = m->grp[1].set.kept = 0;
    const int ready = sN->stageReady();
    // Remembers that the stage was not ready. On the first ready frame started drops to 0, so the
    // loop refreshes the lightning of every fighter once; after that only a new model triggers it.
    if (!ready) m->waitStage = 1;
    if (m->waitStage && ready) m->started = m->waitStage = 0;
    for (int i = 0; i < m->count; i++)
        if (!m->started || sN->modelNew(i)) EftAura_UpdateLightning(i);
    m->started = 1;
}

void EftAura_UpdateLightning(int objId) {
    // Either of the two bits in the mask is enough to enable the bolts.
    if (sN->paramFlags(objId) & kBoltParamBits)
        EftBolt_Enable(objId);
    else
        EftBolt_Disable(objId);
}

// ---- commands ----------------------------------------------------------------------------------------------

void EftAura_Command(int objId, int cmd) {
    // The fighters' requests are noted (as the other fighter-facing operations are) so tests read
    // their stream.
    Pending_Note(__func__, 2, objId, cmd);
    if (!M()) return;
    // Handled before the lookup because it is the only command here that may create an aura; the
    // others need a live one.
    if (cmd == kCmdRequest) {
        Request(objId, 0);
        return;
    }
    EftAuraWork *a = Live(objId);
    if (!a) return;
    switch (cmd) {
    case kCmdStop:
        // An aura with the spark flag is not stopped by this command. EftAura_CommandAlt with 1
        // removes that flag.
        if (!(a->flags & kEftAuraSparkAura) && !Stopping(a)) StopFlame(a);
        break;
    case kCmdBurst: SetBurst(a, kEftAuraBurstRise); break;
    case kCmdEndBurst: SetBurst(a, kEftAuraBurstFall); break;
    case kCmdPeak: Peak(a); break;
    case kCmdFadeIn:
        if (!Stopping(a)) a->fade = kEftAuraFadingIn;
        break;
    case kCmdFadeOut:
        if (!Stopping(a)) a->fade = kEftAuraFadingOut;
        break;
    // Assignment, not OR: the other flags are dropped at once, and the task marks itself dead at
    // its next update.
    case kCmdKill: a->flags = kEftAuraEnd; break;
    default: break;
    }
}

// The commands for variant 1, the spark aura. The answer is 1 whatever happens, so a caller cannot
// tell whether an aura was found.
int EftAura_CommandAlt(int objId, int cmd) {
    if (cmd == 0) {
        Request(objId, 1);
    } else if (cmd == 1) {
        if (EftAuraWork *a = Live(objId); a && !Stopping(a)) a->flags &= ~kEftAuraSparkAura;
    } else if (cmd == 2) {
        // Adds the end flag and keeps the others, unlike the kill command. It also reaches an aura
        // that is not alive.
        if (EftAuraWork *a = EftAura_Get(objId)) a->flags |= kEftAuraEnd;
    }
    return 1;
}

int EftAura_Request(int objId, int variant) { return Request(objId, variant); }

int EftAura_Stop(int objId, int variant) {
    return OnAura(objId, [&](EftAuraWork *a) {
        if (Stopping(a)) return 0;
        // Variant 0 leaves an aura with the spark flag unchanged but still answers 1; 0 means the
        // aura was already stopping or not alive.
        if (variant != 0)
            a->flags &= ~kEftAuraSparkAura;
        else if (!(a->flags & kEftAuraSparkAura))
            StopFlame(a);
        return 1;
    });
}

int EftAura_Kill(int objId) {
    return OnAura(objId, [](EftAuraWork *a) {
        a->flags = kEftAuraEnd;
        return 1;
    });
}
int EftAura_StartBurst(int objId) {
    return OnAura(objId, [](EftAuraWork *a) { return SetBurst(a, kEftAuraBurstRise), 1; });
}
int EftAura_EndBurst(int objId) {
    return OnAura(objId, [](EftAuraWork *a) { return SetBurst(a, kEftAuraBurstFall), 1; });
}
int EftAura_PeakBurst(int objId) {
    return OnAura(objId, [](EftAuraWork *a) { return Peak(a), 1; });
}
int EftAura_FadeIn(int objId) {
    return OnAura(objId, [](EftAuraWork *a) {
        if (Stopping(a)) return 0;
        a->fade = kEftAuraFadingIn;
        return 1;
    });
}
int EftAura_FadeOut(int objId) {
    return OnAura(objId, [](EftAuraWork *a) {
        if (Stopping(a)) return 0;
        a->fade = kEftAuraFadingOut;
        return 1;
    });
}

void EftAura_SetLevel(int objId, f32 level) {
    // The raw bits are noted, not a rounded number: a level of 1 is recorded as 0x3F800000.
    Pending_Note(__func__, 2, objId, static_cast<int>(level.bits));
    if (EftAuraWork *a = EftAura_Get(objId)) a->level = level;
}

int EftAura_IsVisible(int objId) {
    const EftAuraWork *a = Live(objId);
    // Looks at alpha only. An aura that is hidden, or that the draw skips for another reason,
    // still counts as visible here.
    return a && a->alpha > kZero ? 1 : 0;
}
int EftAura_IsBurstRising(int objId) {
    const EftAuraWork *a = Live(objId);
    return a && a->alpha > kZero && a->burst == kEftAuraBurstRise ? 1 : 0;
}

void EftAura_Show(int objId) {
    if (EftAuraWork *a = Live(objId); a && objId < kFirstShownObjects) a->flags &= ~kEftAuraHidden;
}
void EftAura_Hide(int objId) {
    if (EftAuraWork *a = Live(objId); a && objId < kFirstShownObjects) a->flags |= kEftAuraHidden;
}
void EftAura_MarkModelNew(int objId) {
    if (EftAuraWork *a = Live(objId); a && objId < kFirstShownObjects) a->flags |= kEftAuraModelNew;
}
void EftAura_ChangeType(int objId, int type, int paramFlags) {
    if (objId < 0 || objId >= kFirstShownObjects || type < 0) return;
    if (EftAuraWork *a = EftAura_Get(objId)) EftAura_SetType(a, objId, type, paramFlags);
}

const EftAuraColors *EftAura_GetColors(int type, int paramFlags) {
    const EftAuraData *d = D();
    if (!d || type < 0) return nullptr;
    // Any one bit of the mask selects the second table, which is shorter: type 8 is valid in the
    // ordinary table but returns null here. The colours are returned unscaled, and the pointer is
    // good only while the manager lives.
    if (paramFlags & kSpecialColourBits) return type < kSpecialColourSets ? &d->colorB[type] : nullptr;
    return type < kOrdinaryColourSets ? &d->color[type] : nullptr;
}

int EftAura_Finish(int objId) {
    if (EftAuraWork *a = EftAura_Get(objId)) a->flags |= kEftAuraEnd;
    return 1;
}

// ---- the aura task ---------------------------------------------------------------------------------------------

void EftAura_Start(EftAuraWork *a, const EftAuraArg *arg, int reset) {
    // The flags are added to those already set, so an aura can carry both the flame and the spark
    // request.
    a->flags |= arg->variant == 0 ? kEftAuraAlive | kEftAuraFlameStart : kEftAuraAlive | kEftAuraSparkAura;
    // Everything below is for a new task; a repeated request stops here and keeps its progress.
    if (!reset) return;
    a->burstLevel = kZero;
    a->fadeA = a->fadeB = 0;
    a->lifeScale = kOne;
    a->alphaScale = kOne;
    a->alphaScaleRate = kZero;
    a->sizeScale = kOne;
    a->sizeScaleRate = kZero;
    a->fade = kEftAuraFadingIn;
    a->burst = kEftAuraNoBurst;
}

void EftAura_SetType(EftAuraWork *a, int, int type, int) {
    const EftAuraData *d = D();
    // Types past 10 have no colour set: the aura keeps the colours it had.
    if (!d || type < 0 || type > kLastType) return;
    // Cleared first so that a change from a special to an ordinary type takes effect; the texture
    // update picks its branch, and so its use of texFirst, by this flag.
    a->flags &= ~kEftAuraSpecial;
    const EftAuraColors *set;
    if (type >= kFirstSpecial) {
        static constexpr int kSpecialSet[3] = {0, 2, 3};
        a->flags |= kEftAuraSpecial;
        // Each special type owns two consecutive texture entries: types 8, 9 and 10 start at 8, 10
        // and 12. Their colour sets are 0, 2 and 3, so type 9 uses entries 10 and 11 with
        // colorB[2].
        a->texFirst = kSpecialTexFirst + 2 * (type - kFirstSpecial);
        a->texCount = kSpecialTexCount;
        a->colorCount = kSpecialColours;
        set = &d->colorB[kSpecialSet[type - kFirstSpecial]];
        for (int i = 0; i < 4; i++) {
            Vec4_Scale(&a->colorAlt[i], &set->alt[i], kColourUnit);
            Vec4_Scale(&a->sparkColor[i], &set->spark[i], kColourUnit);
            Vec4_Scale(&a->sparkColorAlt[i], &set->sparkAlt[i], kColourUnit);
        }
    } else {
        a->colorCount = 1;
        set = &d->color[type];
        for (int i = 0; i < 4; i++) {
            const int j = type < kOrdinaryTypes ? 0 : i;
            Vec4_Scale(&a->colorAlt[i], &set->alt[j], kColourUnit);
            Vec4_Scale(&a->sparkColor[i], &set->spark[j], kColourUnit);
            Vec4_Scale(&a->sparkColorAlt[i], &set->sparkAlt[j], kColourUnit);
        }
    }
    a->type = type;
    Vec4_Scale(&a->colorStart, &set->color, kColourUnit);
    // The end colour differs from the start only in w, which is zero.
    a->colorEnd = a->colorStart;
    a->colorEnd.w = kZero;
}

void EftAura_Setup(EftAuraWork *a, int objId) {
    // Setup runs at creation and again on every update, so changes of type and height are
    // followed. A type given through EftAura_ChangeType therefore lasts only until the next update
    // reads a valid one.
    EftAura_SetType(a, objId, sN->auraType(objId), 0);
    // A height of 19.35 gives 1. A height of 10 gives about 0.52 and is raised to 0.7, as is
    // anything below about 13.5.
    a->scale = sN->height(objId) / kHeightUnit;
    if (a->scale < kScaleMin) a->scale = kScaleMin;
}

void EftAuraTask_Init(BtlTask *task, u32 arg) {
    EftAuraWork *a = W(task);
    memset(a, 0, sizeof *a);
    a->arg = *Port_Ptr<EftAuraArg>(arg);
    a->level = kOne;
    a->alpha = kZero;
    // Tells the first update to seed the previous positions.
    a->flags |= kEftAuraFirstStep;
    // A refused type leaves one colour to pick from (black) rather than none.
    a->colorCount = 1;
    EftAura_Setup(a, a->arg.objId);
    EftAura_Start(a, &a->arg, 1);
    EftFamily_TagOwner(task, a->arg.objId);
}

void EftAuraTask_Term(BtlTask *task) {
    EftAuraWork *a = W(task);
    // Cleared before the early return, so the record no longer reads as alive even when the
    // manager is already gone.
    a->flags = 0;
    if (!M()) return;  // the layer's teardown: the pools went with the manager
    EftAura_FreeFlames(a->arg.objId);
    EftAura_FreeSparks(a->arg.objId);
    // The slot is cleared only if it still points at this task, so another task registered for the
    // same object keeps its entry.
    GAddr *tasks = Tasks();
    if (tasks && a->arg.objId >= 0 && a->arg.objId < M()->count && tasks[a->arg.objId] == Port_Addr(task))
        tasks[a->arg.objId] = 0;
}

void EftAuraTask_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }
void EftAuraTask_PostUpdate(BtlTask *) {}

void EftAuraTask_Update(BtlTask *task) {
    EftAuraWork *a = W(task);
    const EftAuraData *d = D();
    const int obj = a->arg.objId;
    if (!d) {
        BtlTask_SetDead(task);
        return;
    }
    if (sN->modelNew(obj)) a->flags |= kEftAuraModelNew;
    sN->paramFlags(obj);
    EftAura_Setup(a, obj);
    a->flags &= ~kEftAuraModelNew;
    // While time is stopped, positions, fades, sparks and the frame count stand still, but type,
    // scale and textures are still refreshed so the frozen aura can be drawn.
    if (!sN->timeStopped()) {
        SampleNodes(a, d);
        if (a->flags & kEftAuraFirstStep) {
            // Without this the first movement would be measured from the origin, where the cleared
            // record puts the previous positions.
            a->prevPos = a->pos;
            memcpy(a->partPrev, a->part, sizeof a->part);
            a->flags &= ~kEftAuraFirstStep;
        }
        EftAura_UpdateState(a);
        EftAura_UpdateSparks(a, obj);
        // Saved last, so the state and spark updates above still see the previous frame's
        // positions next to the new ones.
        a->prevPos = a->pos;
        memcpy(a->partPrev, a->part, sizeof a->part);
        a->frame++;
    }
    // Outside the time check, so a killed aura goes away even while time is stopped.
    if (a->flags & kEftAuraEnd)
        BtlTask_SetDead(task);
    else
        EftAura_UpdateTextures(a);
}

void EftAura_UpdateState(EftAuraWork *a) {
    const EftAuraData *d = D();
    if (!d) return;
    // Spawns flames for each body part on the first call; partsStarted then stays at its limit and
    // the loop does nothing.
    while (a->partsStarted < kEftAuraParts) {
        EftAura_SpawnFlames(a, a->arg.objId, a->partsStarted, 0);
        a->partsStarted++;
    }
    f32 b = a->burstLevel;
    switch (a->burst) {
    case kEftAuraBurstRise:
        // From 0 the level reaches 1 in seven frames (0.15 each, clamped). It then stays at 1
        // until another command changes the burst.
        a->burstLevel = a->burstLevel + kBurstRise;
        if (a->burstLevel > kOne) a->burstLevel = kOne;
        a->lifeScale = kBurstLife;
        b = a->burstLevel;
        break;
    case kEftAuraBurstPeak:
        a->burstLevel = kOne;
        a->burstTime = a->burstTime + kOne;
        // The frame that enters the fall counts too: with burstPeakFrames at 30, the switch
        // happens on the thirtieth update.
        if (d->burstPeakFrames <= a->burstTime) {
            a->burst = kEftAuraBurstAfter;
            a->burstTime = kZero;
            // The dip in alpha and size is started only here, after a peak. A burst ended by
            // command shares the fall below but goes without the dip.
            a->fadeA = a->fadeB = 1;
        }
        b = kOne;
        break;
    case kEftAuraBurstAfter:
    case kEftAuraBurstFall:
        a->burstLevel = a->burstLevel - kBurstDecay;
        if (a->burstLevel > kZero) {
            b = a->burstLevel;
        } else {
            a->burstLevel = b = kZero;
            // The life scale comes down only once the level has run out. From 1.2 a single step of
            // 0.2 reaches 1, so the burst normally closes in that same frame.
            a->lifeScale = a->lifeScale - kLifeDecay;
            if (a->lifeScale <= kOne) {
                a->lifeScale = kOne;
                a->burst = kEftAuraNoBurst;
            }
        }
        break;
    default: break;
    }
    a->burstSpeed = d->burstSpeedScale * b;
    StepScale(a->fadeA, a->alphaScale, a->alphaScaleRate, d->alphaFallFrames, d->alphaRiseFrames);
    StepScale(a->fadeB, a->sizeScale, a->sizeScaleRate, d->sizeFallFrames, d->sizeRiseFrames);
    if (a->fade == kEftAuraFadingIn) {
        // The tuning value is a frame count: 20 adds 0.05 a frame. Starting from a partial alpha
        // takes proportionally fewer frames.
        a->alpha = a->alpha + Recip(d->fadeInFrames);
        if (a->alpha >= kOne) {
            a->alpha = kOne;
            a->fade = kEftAuraSteady;
        }
    } else if (a->fade == kEftAuraFadingOut || a->fade == kEftAuraStopping) {
        a->alpha = a->alpha - Recip(d->fadeOutFrames);
        if (a->alpha <= kZero) {
            // Only a stopping aura ends at zero alpha. A plain fade-out settles there, alive and
            // invisible, and can be faded in again.
            if (a->fade == kEftAuraStopping) a->flags = kEftAuraEnd;
            a->alpha = kZero;
            a->fade = kEftAuraSteady;
        }
    }
    // Stepped last so the flames use this frame's burst speed, scales and alpha.
    EftAura_StepFlames(a, a->arg.objId);
}

void EftAura_UpdateTextures(EftAuraWork *a) {
    EftAuraMgr *m = M();
    if (!m) return;
    EftAeTexSet32 &flames = m->grp[0].set;
    // An index outside the loaded set yields null instead of a pointer past the table, so a set
    // with few or no textures is not overrun.
    const auto entry = [&](int i) -> EftAeTex * { return i >= 0 && i < flames.count ? &flames.tex[i] : nullptr; };
    if (a->flags & kEftAuraSpecial) {
        // The special types share the image of entry 8 and differ by palette. The palette value is
        // packed above the image value in one 64-bit word; for type 9, entries 10 and 11 land in
        // tex[1] and tex[2]. Slot 0 is kept for ordinary types.
        const u64 image = EftVram_AddImage(entry(kSpecialTexFirst), 1, 0);
        for (int i = a->texFirst; i < a->texFirst + a->texCount; i++)
            a->tex[1 + i - a->texFirst] = image | static_cast<u64>(EftVram_AddClut(entry(i))) << kTexShiftClut;
    } else {
        // Ordinary types share the image of entry 0 and take the palette of the entry numbered
        // like the type.
        a->tex[0] = EftVram_AddImage(entry(0), 1, 0) |
                    static_cast<u64>(EftVram_AddClut(entry(a->type))) << kTexShiftClut;
    }
    // The spark textures are common to all auras, so the first one to get here registers them and
    // the rest skip it until the manager's next update.
    if (!m->grp[1].ready) {
        EftAeTexSet32 &sparks = m->grp[1].set;
        for (int i = 0; i < sparks.count; i++) sparks.tex[i].tex0 = EftVram_AddTex(&sparks.tex[i], 1, 0);
        m->grp[1].ready = 1;
    }
}

void EftAuraTask_Draw(BtlTask *task) {
    EftAuraWork *a = W(task);
    const int obj = a->arg.objId;
    if (sN->hidden(obj) || (a->flags & kEftAuraHidden)) return;
    // Both conditions are needed for the dimmed 0.3; either one alone draws at full strength.
    const f32 alpha = sN->camShown(obj) && sN->flagBit21(obj) ? kDimAlpha : kOne;
    // The spark flag suppresses the flames altogether, even if the aura was also started as a
    // flame aura.
    if (sN->inTechnique(obj) || sN->inRush(obj) || sN->glowActive(obj) || (a->flags & kEftAuraSparkAura)) return;
    const View *view = EftGfx_Neighbours()->view();
    if (!view) return;
    // The view is checked before this point, so the push is always matched by the pop and the
    // matrix loaded here does not leak into later drawing.
    Vu0Cur_Push();
    Vu0Cur_LoadMtx(&view->world2screen);
    EftAura_DrawFlames(a, obj, alpha);
    Vu0Cur_Pop();
}

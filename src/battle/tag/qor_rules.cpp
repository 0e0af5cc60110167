// The added match rules: the counter rule (a guard pressed at the last moment against an attack
// that would have hit the defender standing) and the bombardment rule (a timed input carries a
// dash on past the opponent), the match record saying which apply, and the development rules.
// The counter rule tests the attack against a ghost: a copy of the defender stepped once through
// its neutral handler, with the model, joints and body parts copied so the live fighter is never
// touched. Game records hold 32-bit addresses, so every pointer stored into a copy is checked.
#include <cstdint>
#include <cstring>

#include "battle/action/btl_act.h"
#include "battle/action/btl_act_ids.h"
#include "battle/action/btl_char_param.h"
#include "battle/action/btl_hit.h"
#include "battle/action/btl_tech.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_fvec.h"
#include "battle/fighter/btl_input.h"
#include "battle/fighter/btl_move.h"
#include "battle/fighter/btl_opp.h"
#include "battle/flow/battle.h"
#include "battle/object/btl_obj.h"
#include "battle/stage/body_hit.h"
#include "battle/stage/col.h"
#include "battle/tag/tag_coop.h"
#include "port/core/pending.h"
#include "vu0/insn.h"

namespace {
constexpr u32 kRevision = 2;
constexpr u32 kAllRules = kQorRuleCounter | kQorRuleBombardment;
constexpr u32 kCounterMagic = 0x5A433209;
constexpr int kMaxGhostParts = 64;
constexpr int kFighters = 10;
constexpr u32 kGuardButtons = 0x8 | 0x10;
constexpr int kNeutral = 11, kGuard = 13, kGuardHigh = 14;
constexpr f32 kHalfPi = F32(0x3FC90FDA);

struct Rules {
    u32 revision, flags;
};
struct Match {
    u32 active, mode;
    Rules rules;
} sMatch = {0, 0, {kRevision, 0}};

u64 Pack(Rules r) { return u64{r.flags} << 32 | r.revision; }
}  // namespace

// One actor's snapshot for the counter rule.
struct QorGhost {
    GAddr actor;
    u32 frame;
    u32 valid;
    u32 boxes;
    BtlMgrChr master;
    BtlObj model;
    GAddr original[kBtlObjNodes];
    BObjNode joint[kBtlObjNodes];
    BtlBodyPart body[kMaxGhostParts];
};

namespace {
using Ghost = QorGhost;
struct SwiftCounterState {
    u32 magic;
    GAddr activeMaster, activeModel;
    u32 busy, captures, queries, accepted, rejected;
    s32 guardFull;
    Ghost g[kFighters];
    RefVu0State vu0;
    GAddr liveModel[kFighters];
};
// Battle lifetime, offline duels only (the rules never run online): not part of any snapshot.
SwiftCounterState sCounter;

// A record at p of n bytes lies wholly below 4 GB, so a 32-bit game address can name it.
bool Low(const void *p, size_t n) {
    const uintptr_t v = reinterpret_cast<uintptr_t>(p);
    return p && v <= 0xFFFFFFFFu && n <= 0xFFFFFFFFu - v;
}

// Saves the vector unit's state and puts it back however the scope is left.
struct Vu0Guard {
    RefVu0State &slot;
    explicit Vu0Guard(RefVu0State &s) : slot(s) { slot = gRefVu0; }
    ~Vu0Guard() { gRefVu0 = slot; }
};

bool RuleOn(u32 bit) { return sMatch.active && (sMatch.rules.flags & bit) && !BtlGame_IsReplay(); }

int ActorOf(const BtlChar *chr) {
    const int n = BtlChar_GetCount();
    if (n < 2 || n > kFighters || !chr) return -1;
    for (int k = 0; k < n; k++)
        if (BtlChar_Get(k) == chr) return k;
    return -1;
}

// Counts the body parts up to the end mark; -1 when the list runs past the ghost's room.
int PartCount(GAddr parts) {
    if (!parts) return -1;
    for (int n = 0; n < kMaxGhostParts; n++) {
        const BtlBodyPart *p = Port_Ptr<BtlBodyPart>(parts + static_cast<GAddr>(n * sizeof(BtlBodyPart)));
        if (p->flags & 1) return n + 1;
    }
    return -1;
}

// The joint copy for a live node address, made on first use; 0 when the ghost has no room.
GAddr JointCopy(Ghost &g, int &used, GAddr live) {
    for (int j = 0; j < used; j++)
        if (g.original[j] == live) return Port_Addr(&g.joint[j]);
    if (used >= kBtlObjNodes || !Low(Port_Ptr<BObjNode>(live), sizeof(BObjNode))) return 0;
    g.original[used] = live;
    std::memcpy(&g.joint[used], Port_Ptr<BObjNode>(live), sizeof(BObjNode));
    return Port_Addr(&g.joint[used++]);
}

// Step 3: the copies and their pointers into one another. 0 when a pointer does not fit.
bool CopyModel(Ghost &g, BtlChar *chr, BtlObj *obj, int parts) {
    if (!Low(&g, sizeof(Ghost))) return false;
    std::memcpy(&g.master, chr, sizeof(BtlMgrChr));
    std::memcpy(&g.model, obj, sizeof(BtlObj));
    std::memset(g.original, 0, sizeof g.original);
    std::memcpy(g.body, Port_Ptr<BtlBodyPart>(obj->body.parts), static_cast<size_t>(parts) * sizeof(BtlBodyPart));
    int used = 0;
    for (int n = 0; n < kBtlObjNodes; n++) {
        if (!obj->nodes[n]) continue;
        const GAddr copy = JointCopy(g, used, obj->nodes[n]);
        if (!copy) return false;
        g.model.nodes[n] = copy;
    }
    for (int i = 0; i < parts; i++) {
        if (!g.body[i].part) continue;
        const GAddr copy = JointCopy(g, used, g.body[i].part);
        if (!copy) return false;
        g.body[i].part = copy;
    }
    g.model.body.parts = Port_Addr(g.body);
    // The object's two references into itself: its current and previous body spheres.
    const GAddr self = Port_Addr(obj);
    for (GAddr *ref : {&g.model.body.cur, &g.model.body.prev}) {
        if (*ref >= self && *ref - self < sizeof(BtlObj)) *ref = Port_Addr(&g.model) + (*ref - self);
    }
    return true;
}

// Step 4: one neutral step of the copy, flags 94 and 95 as the live fighter's blocking says.
void Simulate(Ghost &g, BtlChar *live, int parts) {
    SwiftCounterState &s = sCounter;
    s.busy = 1;
    s.activeMaster = Port_Addr(&g.master);
    s.activeModel = Port_Addr(&g.model);
    {
        Vu0Guard vu0(s.vu0);
        BtlChar *copy = &g.master;
        const bool blocked = BtlMove_IsBlockedByOpponent(live) != 0;
        for (BtlFlag f : {BtlFlag::F094, BtlFlag::F095}) {
            if (blocked)
                BtlChar_SetHeldFlag(copy, f);
            else
                BtlChar_ClearFlag(copy, f);
        }
        BtlAct_NeutralHandler(copy, 1);
        for (BtlFlag f : {BtlFlag::F094, BtlFlag::F095}) BtlChar_ClearFlag(copy, f);
        BtlMove_UpdateHoverOffset(copy);
        BtlChar_PoseToObj(copy, 0);
        // The counter test reads the body part boxes alone: only the nodes they hang from (and
        // the root, which gives the object's place) are posed, with every node above them.
        GAddr read[kMaxGhostParts + 1];
        int count = 0;
        if (const BObjNode *root = BtlObj_GetNode(&g.model, 0)) read[count++] = Port_Addr(root);
        for (int i = 0; i < parts; i++)
            if (g.body[i].part && g.body[i].bone) read[count++] = g.body[i].part;
        u8 sample[kBtlBoundsMax], matrix[kBtlBoundsMax];
        BtlObjPose_NeededBounds(&g.model, read, count, sample, matrix);
        BtlObjAnim_SamplePoseOf(&g.model, sample);
        BtlObjPose_CalcMatricesOf(&g.model, matrix);
        BtlObjBody_UpdateParts(&g.model.body);
    }
    s.busy = 0;
    s.activeMaster = s.activeModel = 0;
}

BobjWork *Work(BtlObj *o) { return o && o->charaWork ? Port_Ptr<BobjWork>(o->charaWork) : nullptr; }
const ColBox *Box(const f32 *b) { return reinterpret_cast<const ColBox *>(b); }
bool Flag(const BtlChar *c, BtlFlag f) { return BtlChar_TestFlag(c, f) != 0; }
}  // namespace

u64 QorGameplay_MakeRules(int counter, int bombardment, int mode) {
    Rules r{kRevision, (counter ? kQorRuleCounter : 0u) | (bombardment ? kQorRuleBombardment : 0u)};
    if (mode == kQorGameplayRanked) r.flags = kAllRules;
    return Pack(r);
}

int QorGameplay_BeginMatch(const u64 *rules, int mode) {
    if (!rules || mode < 0 || mode > kQorGameplayRanked || sMatch.active) return 0;
    const Rules r{static_cast<u32>(*rules), static_cast<u32>(*rules >> 32)};
    if (r.revision != kRevision || r.flags > kAllRules) return 0;
    if (mode == kQorGameplayRanked && r.flags != kAllRules) return 0;
    QorSwiftCounter2_Reset();
    sMatch.rules = r;
    sMatch.mode = static_cast<u32>(mode);
    sMatch.active = 1;
    return 1;
}

void QorGameplay_EndMatch() {
    sMatch = Match{0, 0, {kRevision, 0}};
    QorSwiftCounter2_Reset();
}

int QorGameplay_SwiftCounter2Enabled() { return RuleOn(kQorRuleCounter); }
int QorGameplay_BombardmentEnabled() { return RuleOn(kQorRuleBombardment); }
int QorGameplay_MatchActive() { return sMatch.active ? 1 : 0; }
u64 QorGameplay_CurrentRules() { return Pack(sMatch.rules); }
int QorGameplay_Mode() { return static_cast<int>(sMatch.mode); }

void QorSwiftCounter2_Reset() {
    std::memset(&sCounter, 0, sizeof(sCounter));
    sCounter.magic = kCounterMagic;
}

QorCounterStats QorSwiftCounter2_Stats() {
    const SwiftCounterState &s = sCounter;
    return {s.captures, s.queries, s.accepted, s.rejected, s.busy};
}

int QorSwiftCounter2_GhostValid(int actor, u32 *boxes) {
    if (actor < 0 || actor >= kFighters || !sCounter.g[actor].valid) return 0;
    if (boxes) *boxes = sCounter.g[actor].boxes;
    return 1;
}

int QorSwiftCounter2_CopyGhostForTest(int actor, BtlMgrChr *chr, BtlObj *obj, int *joints) {
    if (actor < 0 || actor >= kFighters || !chr || !obj) return -1;
    Ghost &g = sCounter.g[actor];
    const int parts = PartCount(obj->body.parts);
    if (parts < 0 || !CopyModel(g, chr, obj, parts)) return -1;
    if (joints) {
        *joints = 0;
        while (*joints < kBtlObjNodes && g.original[*joints]) ++*joints;
    }
    return parts;
}

const BtlObj *QorSwiftCounter2_GhostModelForTest(int actor) {
    if (actor < 0 || actor >= kFighters || !sCounter.g[actor].valid) return nullptr;
    return &sCounter.g[actor].model;
}

BtlObj *QorSwiftCounter2_ModelOverride(BtlMgrChr *chr) {
    const SwiftCounterState &s = sCounter;
    if (!s.activeMaster || !Low(chr, sizeof(BtlMgrChr)) || Port_Addr(chr) != s.activeMaster) return nullptr;
    return Port_Ptr<BtlObj>(s.activeModel);
}

void QorSwiftCounter2_Capture(BtlMgrChr *chr) {
    SwiftCounterState &s = sCounter;
    if (!QorGameplay_SwiftCounter2Enabled() || s.busy) return;
    const int k = ActorOf(chr);
    if (k < 0) return;
    Ghost &g = s.g[k];
    g.valid = 0;
    if (BtlAct_GetCurrent(chr) != kNeutral || (chr->input.pressed & kGuardButtons) != kGuardButtons) return;
    const int anim = chr->anim.cur;
    if (anim != 0 && anim != 1 && anim != 38 && anim != 39) return;
    BtlObj *obj = BtlChar_GetObj(chr);
    if (!obj || !Low(obj, sizeof(BtlObj)) || !Low(chr, sizeof(BtlMgrChr))) return;
    const int parts = PartCount(obj->body.parts);
    if (parts < 0 || !CopyModel(g, chr, obj, parts)) return;
    Simulate(g, chr, parts);
    g.actor = Port_Addr(chr);
    g.frame = static_cast<u32>(BtlChar_GetFrame());
    g.boxes = static_cast<u32>(parts);
    s.liveModel[k] = Port_Addr(obj);
    g.valid = 1;
    s.captures++;
}

int dodge_wins(BtlMgrChr *attacker, BtlMgrChr *defender, u32 attackFlags) {
    if (Flag(defender, BtlFlag::F090)) return 0;
    const s32 evasion = defender->defTimer[0];  // the evasion window
    if ((attackFlags & 1) && evasion > static_cast<s32>((attackFlags >> 26) & 1)) return 1;
    if (defender->dodges > 0 || defender->dodgesB > 0 || Flag(defender, BtlFlag::F086) ||
        Flag(defender, BtlFlag::F087))
        return 1;
    if (!Flag(defender, BtlFlag::JustGuardWindow) || !(BtlParam_GetFlags2(defender) & 0x80)) return 0;
    const int id = BtlAtk_GetId(attacker);
    return BtlParam_GetUnk2(attacker) != 4 && !BtlHit_IsFromBehind(attacker, defender) && id >= 0 && id <= 10;
}

int can_counter(BtlMgrChr *attacker, BtlMgrChr *defender, const QorGhost *ghost) {
    if (!attacker || !defender || !ghost) return 0;
    const int act = BtlAct_GetCurrent(defender);
    const s32 guardWindow = defender->defTimer[2];  // the guard-press window
    if (guardWindow <= 0 || (defender->input.pressed & kGuardButtons) != kGuardButtons) return 0;
    if (act != kGuard && act != kGuardHigh) return 0;
    BtlObj *ao = BtlChar_GetObj(attacker);
    BobjWork *aw = Work(ao);
    if (!aw || (aw->contact & 0x0F000000u) || Flag(attacker, BtlFlag::F096) || Flag(attacker, BtlFlag::F101)) return 0;
    if (BtlAtk_GetId(attacker) == -1 || !BtlChar_IsFree(defender) || ao->bodyHits < 0) return 0;
    const u32 animFlags = BtlAnim_GetFlags(defender->anim.cur);
    if (!(animFlags & 0x31)) return 0;
    const u32 af = BtlAtk_GetFlags(attacker);
    if (!(af & 0x8) && !(fv::Abs(BtlOpp_GetYawFromFacing(attacker)) < kHalfPi)) return 0;
    if (BtlHit_IsVoid(attacker, defender) || dodge_wins(attacker, defender, af) ||
        ((animFlags & 0x200) && (af & 0x2)) || Flag(defender, BtlFlag::F089) || Flag(defender, BtlFlag::F083)) {
        sCounter.rejected++;
        return 0;
    }
    sCounter.queries++;
    if (!ColBox_Overlaps(Box(aw->atkBox), Box(ghost->model.body.box))) return 0;
    return BtlBodyHit_TestVolumes(aw, ghost->model.body.parts) ? 1 : 0;
}

void QorSwiftCounter2_BeforeHit(BtlMgrChr *attacker) {
    SwiftCounterState &s = sCounter;
    if (!QorGameplay_SwiftCounter2Enabled() || s.busy || ActorOf(attacker) < 0) return;
    const int dp = BtlOpp_GetPlayer(attacker);
    if (dp < 0 || dp >= BtlChar_GetCount() || dp >= kFighters) return;
    BtlChar *defender = BtlChar_Get(dp);
    if (!defender || defender == attacker) return;
    const Ghost &g = s.g[dp];
    BtlObj *live = BtlChar_GetObj(defender);
    if (!g.valid || !Low(defender, sizeof(BtlMgrChr)) || g.actor != Port_Addr(defender)) return;
    if (g.frame != static_cast<u32>(BtlChar_GetFrame()) || !live || !Low(live, sizeof(BtlObj)) ||
        s.liveModel[dp] != Port_Addr(live))
        return;
    int counter;
    {
        Vu0Guard vu0(s.vu0);
        counter = can_counter(attacker, defender, &g);
    }
    if (!counter) return;
    BtlChar_SetHeldFlag(attacker, BtlFlag::F096);
    s.guardFull = 1;
    if (BtlHit_CheckGuard(attacker, defender, &s.guardFull) && s.guardFull == 0) s.accepted++;
}

// ---- bombardment: the fighter's third action work word holds the rule's state ----
namespace {
constexpr int kIdle = 0, kArmed = 1, kStopPending = 2;
constexpr int kDashMotion = 13, kStopMotion = 14;
constexpr f32 kStopBlend = F32(0x3E199999);  // 0.15, as the dash's own stop
constexpr int kTimedFrames = 5;
s32 &BombState(BtlMgrChr *chr) { return chr->work[2]; }
}  // namespace

int QorBombardment_GetPrevForDashEnter(BtlMgrChr *chr, int enabled) {
    BombState(chr) = kIdle;
    const int prev = chr->act.prev;
    const int anim = chr->anim.cur;
    if (enabled && prev == 177 && (anim == 134 || anim == 137 || anim == 140) && Flag(chr, BtlFlag::AnimEnded))
        BombState(chr) = kArmed;
    return prev;
}

void QorBombardment_RequestContactStop(BtlMgrChr *chr, int enabled) {
    if (enabled && BombState(chr) == kArmed && BtlInput_IsHeld(chr, 0x4) && !BtlInput_IsHeld(chr, 0x8) &&
        !BtlInput_IsHeld(chr, 0x200) && BtlInput_GetFramesSincePress(chr, 2) == kTimedFrames) {
        BombState(chr) = kStopPending;
        return;
    }
    BombState(chr) = kIdle;
    BtlAnim_Request(chr, kStopMotion, kStopBlend);
}

int QorBombardment_GetAnimationForDashDecide(BtlMgrChr *chr, int enabled) {
    const int anim = chr->anim.cur;
    if (!enabled) {
        BombState(chr) = kIdle;
    } else if (BombState(chr) == kStopPending) {
        BombState(chr) = kIdle;
        if (anim == kDashMotion) BtlAnim_Request(chr, kStopMotion, kStopBlend);
    }
    return anim;
}

// ---- development rules: zeroed at every battle start; both hooks answer 0 ----
namespace {
struct KrvDevRules {
    u32 flags;
    u32 protectHealth;
} sDevRules;
}  // namespace

void TagBattle_ClearDevRules() {
    PENDING_NOTE();
    sDevRules = KrvDevRules{};
}
int DevRules_Flags() { return 0; }
int DevRules_ProtectHealth() { return 0; }

#include "fake_sequence.h"

#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_seq.h"
#include "battle/hud/hud.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_battle_setup.h"
#include "battle/tag/tag_coop.h"
#include "port/core/pending.h"
#include "port/netplay/net_play.h"
#include "port/netplay/net_session.h"
#include "port/tagnet/tag_session.h"
#include "port/tagnet/tag_team_net.h"

namespace {
FakeSequence sSeq;
FakeNet sNet;
FakeTag sTag;
FakeChars sChars;
FakeCtrl sCtrl;
FakeRelay sRelay;
bool Obj(int o) { return o >= 0 && o < 12; }
bool Actor(int a) { return a >= 0 && a < 10; }
}  // namespace

FakeSequence &Fake_Sequence() { return sSeq; }
// The reference cannot be copied, so it is built directly in the caller and its destructor runs
// once: at the end of the statement for a temporary, or at the end of the scope for a named one.
FakeNetRef Fake_Net() { return FakeNetRef(sNet); }

// Rebuilds the session from nothing on each change, so no mode or options word survives from
// earlier settings.
FakeNetRef::~FakeNetRef() {
    NetPlay_ResetSession();
    NetPlay &p = NetPlay_State();
    // Spectating is decided first. Being online without an active player session also counts as
    // spectating, and only then does view choose the side shown; spectating while offline shows
    // both.
    if (net.spectating || (net.online && !net.active)) {
        p.mode = NetMode::Spectator;
        p.specView = net.online ? net.view : kNetSpecViewBoth;
    } else if (net.active || net.online || net.sideOptions) {
        // Joiner needs active, online and view 1 together, since online without active was taken
        // above. Side options alone make a host.
        p.mode = net.online && net.view == 1 ? NetMode::Joiner : NetMode::Host;
    }
    // Each word carries the tag from bit 16 up, shake in bits 8 to 14 and camera in the low byte:
    // shake 2 with camera 1 gives 0x0201 below the tag.
    if (net.sideOptions)
        for (int i = 0; i < 2; i++)
            p.options[i] = kNetOptsTag << 16 | static_cast<u32>(net.shake[i] & 0x7F) << 8 | static_cast<u32>(net.camera[i] & 0xFF);
}
void Fake_NeighboursReset() {
    sSeq = FakeSequence{};
    // Assigning through the temporary also clears the real session, because its destructor writes
    // the emptied record out.
    Fake_Net() = FakeNet{};
    sTag = FakeTag{};
    sChars = FakeChars{};
    sChars.stageReady = 1;
    sCtrl = FakeCtrl{};
    sRelay = FakeRelay{};
    // Zero would name actor 0 as everyone's target, so no target has to be set as -1.
    for (int &t : sRelay.target) t = -1;
}
FakeRelay &Fake_Relay() { return sRelay; }
static int FakeJointEnabled() { return sRelay.joint; }
static int FakeEligible(int a, int v) { return Actor(a) && Actor(v) ? sRelay.eligible[a][v] : 0; }
static int FakeTagTarget(int a) { return Actor(a) ? sRelay.target[a] : -1; }
static f32 FakeDistance(int a, int b) { return Actor(a) && Actor(b) ? sRelay.dist[a][b] : kZero; }
void Fake_InstallCoopHooks(int (*cameraPartner)(int)) {
    static TagCoopTestHooks hooks{};
    // One static table is refilled on each call, so the latest caller's camera partner replaces
    // the one before.
    hooks = TagCoopTestHooks{FakeJointEnabled, FakeEligible, FakeDistance, cameraPartner, nullptr, nullptr, nullptr};
    TagCoop_SetHooksForTest(&hooks);
}
static f32 BtlCharApi_GetRadiusFake(int) { return sRelay.radius; }
FakeCtrl &Fake_Ctrl() { return sCtrl; }
static int BtlCtrl_GetActiveMemberFake(int side) { return side == 0 || side == 1 ? sCtrl.active[side] : 0; }
// Only notes the request and gives the scripted answer; the active member in the record does not
// change, so a test that needs the switch sets it itself.
static int BtlCtrl_TransformFake(int side, int id) {
    Pending_Note("BtlCtrl_Transform", 2, side, id);
    return sCtrl.changeStarts;
}
FakeChars &Fake_Chars() { return sChars; }
static int BtlCharApi_IsFrozenFake(int o) { return Obj(o) ? sChars.frozen[o] : 0; }
static int BtlCharApi_IsInRushSequenceFake(int o) { return Obj(o) ? sChars.rush[o] : 0; }
static int BtlCharApi_IsHiddenFake(int o) { return Obj(o) ? sChars.hidden[o] : 0; }
static int BtlCharApi_IsChangingFake(int o) { return Obj(o) ? sChars.changing[o] : 0; }
static int BtlCharApi_AnyFrozenFake() { return sChars.anyFrozen; }
static int BtlCharApi_AnyCamPriorityFake() { return sChars.camPriority; }
static int FakeStageReady() { return sChars.stageReady; }
static const StgHooks kStageHooks = {FakeStageReady, nullptr, nullptr, nullptr};
[[maybe_unused]] static const int sStageHooksInstalled = (BtlStage_SetHooksForTest(&kStageHooks), 0);
FakeTag &Fake_Tag() { return sTag; }

int SeqUpdate() {
    Pending_Note("BtlSeq_Update");
    // Updates count from 1. The number is kept in a local, so a callback that changes the counter
    // does not alter this update's end check.
    const int n = ++sSeq.updates;
    // The callback runs before the end check, so it can set endAt to its own number and end the
    // battle on this same update.
    if (sSeq.onUpdate) sSeq.onUpdate(n);
    // With endAt 3, updates 1 and 2 return 0, and the third and later ones return 1.
    return sSeq.endAt > 0 && n >= sSeq.endAt ? 1 : 0;
}
int SeqIsFighting() { return sSeq.fighting; }
void SeqInit() { Pending_Note("BtlSeq_Init"); }
void SeqReset() { Pending_Note("BtlSeq_Reset"); }
void SeqPreUpdate() { Pending_Note("BtlSeq_PreUpdate"); }
void SeqTerm() { Pending_Note("BtlSeq_Term"); }
void SeqCallExtra() { Pending_Note("BtlSeq_CallExtra"); }
void SeqResetSubClock() { Pending_Note("BtlSeq_ResetSubClock"); }
void SeqSetEndCheckOff(int off) {
    Pending_Note("BtlSeq_SetEndCheckOff", 1, off);
    sSeq.endCheckOff = off;
}
int SeqGetEndCheckOff() { return sSeq.endCheckOff; }
int SeqIsFinish() { return sSeq.state == 4; }

static int FakeTagActive() { return sTag.active; }
static int FakeTagLocal() { return sRelay.local; }
static int FakeTagFreeForAll() { return sRelay.freeForAll; }
static int FakeTagNetwork() { return sTag.network; }
// Points into the record itself, so pad bytes changed afterwards show through a pointer already
// handed out.
static const u8 *FakeTagNetPad(int a) { return sTag.netPadOn && Actor(a) ? sTag.netPad[a] : nullptr; }
static const TagBattleTestHooks kTagHooks = [] {
    TagBattleTestHooks h{};
    h.active = FakeTagActive;
    h.target = FakeTagTarget;
    h.freeForAll = FakeTagFreeForAll;
    h.local = FakeTagLocal;
    h.network = FakeTagNetwork;
    h.netPad = FakeTagNetPad;
    return h;
}();
void Fake_InstallTagHooks() { TagBattle_SetHooksForTest(&kTagHooks); }
// Must stay below kTagHooks: initialisers in one file run in order, and the table has to be filled
// before it is installed.
[[maybe_unused]] static const int sTagHooksInstalled = (Fake_InstallTagHooks(), 0);
static int FakeTagHerbs() { return sTag.herbsEach; }
static const TagSessionStandIn kTagSession = [] {
    TagSessionStandIn s{};
    s.OfflineHerbs = FakeTagHerbs;
    return s;
}();
[[maybe_unused]] static const int sTagSessionInstalled = (TagSession_StandInForTest(&kTagSession), 0);
int TagBattle_Herbs(int a) { return Actor(a) ? sTag.herbs[a] : 0; }
void TagBattle_SetHerbs(int a, int n) {
    if (Actor(a)) sTag.herbs[a] = n;
}
static int BtlCharApi_GetHpFake(int a) { return Actor(a) ? sTag.hp[a] : 0; }
static int BtlCharApi_GetHpMaxFake(int a) { return Actor(a) ? sTag.hpMax[a] : 0; }
// The fighters' own gauges, by actor: these fighters have no battle objects to look them up by.
static const BtlMemberGauge *OwnGauge(int a) {
    // Ten actor numbers are accepted but a battle may have fewer fighters, so the count is checked
    // before the fighter is looked up.
    return Actor(a) && a < BtlChar_GetCount() ? BtlMember_GetActiveGauge(BtlChar_Get(a)) : nullptr;
}
// An actor without a gauge reads as zero health.
static int BtlCharApi_GetHpOwn(int a) { return OwnGauge(a) ? OwnGauge(a)->health : 0; }
static int BtlCharApi_GetHpMaxOwn(int a) { return OwnGauge(a) ? OwnGauge(a)->healthMax : 0; }

int SeqGetState() { return sSeq.state; }
static const BtlClock *SeqGetClock() { return &sSeq.clock; }
static const BtlClock *SeqGetSubClock() { return &sSeq.subClock; }


// The whole sequence answers through the fakes above in these tests; the lifecycle's order test
// watches the noted calls.
namespace {
// The entries are matched by position, so their order must follow the members of BtlSeqTestHooks.
const BtlSeqTestHooks kSeqHooks{SeqInit,       SeqReset,   SeqPreUpdate,      SeqTerm,   SeqCallExtra,
                                SeqResetSubClock, SeqUpdate, SeqIsFighting,  SeqIsFinish, SeqGetState,
                                SeqGetEndCheckOff, SeqSetEndCheckOff, SeqGetClock, SeqGetSubClock};
const int kSeqHooksSet = (BtlSeq_SetHooksForTest(&kSeqHooks), 1);
}  // namespace
const BtlSeqTestHooks *Fake_SequenceHooks() { return &kSeqHooks; }

// These answers stand in for the real queries (the library links whole, so a strong fake cannot).
void Fake_InstallCharHooks(bool realHealth) {
    // Takes out any camera partner a camera test had put in.
    Fake_InstallCoopHooks(nullptr);
    // Starts from an empty table, so slots not filled below, such as getNodePos and getHeight, are
    // null.
    BtlCharApiHooks h{};
    h.getRadius = BtlCharApi_GetRadiusFake;
    h.ctrlGetActiveMember = BtlCtrl_GetActiveMemberFake;
    h.ctrlTransform = BtlCtrl_TransformFake;
    h.isFrozen = BtlCharApi_IsFrozenFake;
    h.isInRushSequence = BtlCharApi_IsInRushSequenceFake;
    h.isHidden = BtlCharApi_IsHiddenFake;
    h.isChanging = BtlCharApi_IsChangingFake;
    h.anyFrozen = BtlCharApi_AnyFrozenFake;
    h.anyCamPriority = BtlCharApi_AnyCamPriorityFake;
    // Both health hooks switch together, so current and maximum health come from the same source.
    h.getHp = realHealth ? BtlCharApi_GetHpOwn : BtlCharApi_GetHpFake;
    h.getHpMax = realHealth ? BtlCharApi_GetHpMaxOwn : BtlCharApi_GetHpMaxFake;
    h.ctrlIsInterruptible = [](int) { return 1; };  // scripts may always interrupt
    BtlCharApi_SetHooksForTest(&h);
}
namespace {
// Runs at start-up with realHealth false, so health comes from the tag record until a test asks
// otherwise.
const bool kHooked = (Fake_InstallCharHooks(), true);
}  // namespace

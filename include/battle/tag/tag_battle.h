// The tag-team battle layer.
#pragma once
#include "port/core/types.h"
#include "port/fpu/f32.h"

// 1 while a tag-team battle runs (more than two fighters, or the local tag mode), else 0.
int TagBattle_Active();
// 1 while the tag-team battle is played over the network; the local actor there (-1 none).
int TagBattle_Network();
int TagBattle_LocalActor();
// The actor's 18-byte network pad of this frame (buttons 0-3, stick 4-5, status 7, emote 16-17),
// or null when none.
const u8 *TagBattle_NetPad(int actor);

// Ally focus of the actor (-1 none), and whether the actor is preparing a cinematic.
int TagBattle_Focus(int actor);
int TagBattle_Preparing(int actor);
// 1 while a change request holds the actor's time (the change ring's time stop): every fighter of a
// duel, only the requester in a tag-team battle.
int TagBattle_IsActorLoading(int actor);
// The two cut owners of this frame (-1 when none).
int TagBattle_DefaultCutOwner();
int TagBattle_SharedCutOwner();
// The actor's target, its pair partner and the pair attacker index of an actor (-1 none).
int TagBattle_Target(int actor);
int TagBattle_Pair(int actor);
int TagBattle_PairAttacker(int actor);
// The actor the view shows, and the actor whose camera is on screen for a view actor.
int TagBattle_ViewActor();
int TagBattle_CameraActor(int viewActor);
// The pad to read for actor `side` whose own pad is `pad`; during a fusion the partner's.
int TagFusion_Pad(int side, int pad);
// 1 while a computer actor waits on a fusion invitation.
int TagFusion_CPUWaiting(int actor);
// The protect-health rule of the tag layer's development rules.
int DevRules_ProtectHealth();
// Damage between two actors after the tag layer's combat rules; the actor an attacker's queued
// damage goes to (-1: its opponent) and clearing it; clearing an actor's counter target.
int TagBattle_CombatDamage(int attacker, int target, int amount);
int TagBattle_DamageTarget(int actor);
void TagBattle_ClearDamageTarget(int actor);
void TagBattle_ClearCounterTarget(int actor);
// Makes the attacker the counter target of the defender (actors).
void TagBattle_CounterTarget(int defender, int attacker);
// 1 while a relay pursuit lets the actor pass through body stops.
int TagRelay_IgnoreBodyStop(int actor);
// The homing dash's speed scale: 2.0 while the fighter travels in a relay pursuit, else 1.0.
f32 TagRelay_RushScale(int actor);

struct BtlMgrChr;
struct BtlObj;
// The actor's team, 0 or 1 (outside the actor range: actor & 1); its place within the team (the
// actors before it on the same team); the actors on team t.
int TagBattle_Team(int actor);
int TagBattle_TeamIndex(int actor);
int TagBattle_TeamCount(int team);
// The winner of a free-for-all battle (-1 none).
int TagBattle_WinningActor();
// The player's choice after the battle (0 none), taken once by the tag menu.
int TagBattle_TakeReturn();
// Tag battles always present their own way.
int TagBattle_Presentation();
// An actor's health rule while one is in force.
struct TagHealthRule {
    s32 multiplier, maximum, starting, percent, frozen;
};
// The actor's health rule, or null when none is in force.
const TagHealthRule *TagBattle_HealthRule(int actor);
// 1 while the actor is off the field, fused into a team mate.
int TagFusion_Absent(int actor);
// The fusion feature's model-reload hooks; the middle one returns non-zero when it handled the
// change itself.
void TagFusion_BeforeModelLoaded(BtlMgrChr *chr);
int TagFusion_OnModelLoaded(BtlMgrChr *chr);
void TagFusion_AfterModelLoaded(BtlMgrChr *chr);
// The added rules: a record {revision 2, flags: bit 0 counter, bit 1 bombardment} as one word,
// flag word in the upper half.
constexpr int kQorGameplayOffline = 0;
u64 QorGameplay_MakeRules(int counter, int bombardment, int mode);
int QorGameplay_BeginMatch(const u64 *rules, int mode);
void QorGameplay_EndMatch();
void QorSwiftCounter2_Reset();
// The model the added counter rule shows for the fighter during its move, or null.
BtlObj *QorSwiftCounter2_ModelOverride(BtlMgrChr *chr);
// ---- battle lifecycle and frame: the tag layer's steps and state ----
// Clears the online tag input state; in a networked tag battle resets the rollback and seeds the generators.
void TagOnline_Reset();
// Turns the ten seats' input packets of the frame (TagOnline_Pads) into the ten command pads.
void TagOnline_CommandPads();
// Where the menus go after the battle.
void TagBattle_SetReturn(int target);
// 1 when the menus configured a local tag battle.
int TagBattle_Local();
void TagBattle_SetLocal(int on);
void TagBattle_ClearDevRules();
void TagFusion_Reset();
void TagFusion_End();
void TagBattle_ResetPairs();
void TagBattle_SetResultActive(int on);
// 1 while the tag result menu is up; its record for BtlMenu_PortDrawMenu.
int TagBattle_ResultActive();
GAddr TagBattle_NativeResult();
// The 16-bit text of the tag result ids 0x7110..0x7113, null for others.
const u16 *TagBattle_ResultText(int id);
// Offline healing items left per actor (0..9).
void TagBattle_SetHerbs(int actor, int count);
int TagBattle_Herbs(int);
void TagAssist_Reset();
void TagRelay_Reset();
void TagRevive_Reset();
void TagBattle_SetCpuFormsDisabled(int on);
void TagBattle_SetFreeForAll(int on);
int TagBattle_FreeForAll();
void TagBattle_SetWinningActor(int actor);
void TagBattle_SetTestView(int actor);
// Team (0 or 1) and target of an actor.
void TagBattle_SetTeam(int actor, int team);
// Makes `target` the actor's chosen target: 1, or 0 with nothing changed when the rules refuse.
int TagBattle_SetTarget(int actor, int target);
void TagBattle_UpdatePairs();
void TagBattle_UpdateSpectator(int direction);
// 1 when the actor's health rule exists and is frozen.
int TagBattle_HealthRuleFrozen(int);
void TagBattle_UpdateSplitSpectator(int pad, int direction, f32 x, f32 y);
void TagFusion_ReadPads();
int TagRelay_Eligible(int, int);
void TagAssist_ReadPads();
void TagBattle_CycleTarget(int actor);
// 1 while the dev combat view runs: a human actor's target input steers the camera instead.
int TagBattle_DevCombatActive();
void TagBattle_CycleCameraTarget(int actor);
// Direction 1..7 of the pad's target input (camera: moves the focus; otherwise picks a target).
void TagBattle_NavigateCamera(int actor, int direction);
// 1 when a target in the stick direction (1 up, 2 down, 3 left, 4 right) was chosen.
int TagBattle_TargetDirection(int actor, int direction);
void TagFusion_TestInput();
void TagRevive_PrepareInput();
void TagAssist_PrepareInput();
void TagOnline_ConfirmTransition();
void TagFusion_Update();
void TagAssist_Update();
void TagRevive_Update();
void TagBattle_HudCaptureView(GAddr view);
// The actor whose online input drives the actor.
int TagFusion_InputActor(int actor);
// Bits of a fighter's command word that a tag feature takes from an online actor's input, named by
// the console button (kPad... of sys/pad.h) whose press raises them: R3 raises 0xA000, Select
// 0x800000, Cross 0x10000002.
enum class TagCommandBits : u32 {
    FromR3 = 0xA000,
    FromSelect = 0x800000,
    FromCross = 0x10000002,
};
// Marks command bits of an input actor consumed this frame.
void TagBattle_MarkConsumed(int inputActor, TagCommandBits bits);
// The console pad record built from an input actor's online input, or 0.
GAddr TagBattle_CommandPad(int);
// 1 when joint attacks are enabled.
int TagAssist_JointEnabled();

// ---- relay pursuit: the tag layer's records the relay step reads and writes ----

// One victim's chain: 0 idle, 1 to 4 the stages of a joint relay.
struct TagRelayChain {
    s32 last;     // the actor whose hit last fed the chain, -1 none
    s32 partner;  // a second attacker, -1 none
    s32 links;
    s32 ticks;    // frames left
    s32 age;      // frames since the chain started
    s32 state;
    s32 hitTick;  // stamp of the last hit, -1 none
};
struct TagRelayState {
    s32 action[10];  // asked this frame: -1 none, 25 start a pursuit, 110 strike
    s32 strike[10];  // the victim struck while the actor's action is 110, -1 none
    s32 travel[10];  // frames left of a running pursuit
    s32 target[10];  // the victim of the running pursuit
    s32 seen[10];    // the chain hit stamp the actor last started a pursuit for
    s32 press[10];   // the pursuit button was pressed this frame
    s32 tick;
    TagRelayChain chain[10];
};
// The relay records (never null); TagRelay_Reset starts them over.
TagRelayState *TagRelay_State();
// An actor's joint-assist slot.
struct TagAssistSlot {
    s32 partner;    // the other actor of the assist, -1 none
    s32 target;     // the enemy both attack, -1 none
    s32 slot;       // technique slot this actor fires (2 or 3)
    s32 otherSlot;  // technique slot the partner fires
    s32 wait;       // requester: frames left to wait; asked partner: -1
    s32 active;     // frames left of the running assist
    s32 cooldown;   // frames before the next assist
    s32 launch;     // technique slot handed to the action system this frame, -1 none
    s32 press;      // an assist press this frame
    s32 held;       // L2 held
    s32 consume;    // R3 hidden from the game until released
    s32 side;       // formation side, +1 or -1
    s32 ready;      // frames a computer partner has stood in formation
    s32 approach;   // computer partner's approach: -1 unjudged, 0 behind, 1 sideways, 2 in line
    s32 relay;      // started by a relay's combined finish
};
// The actor's assist slot, or null outside 0..9.
TagAssistSlot *TagAssist_Slot(int actor);
int TagBattle_Allied(int a, int b);
int TagFusion_Busy(int actor);
// The `busy` word of the actor's revive slot.
int TagRevive_Busy(int actor);
// Squared distance of two actors on the ground plane.
f32 TagAssist_Distance(int a, int b);
int TagRelay_FirstBeam(int actor);
int TagRelay_Free(int actor);
int TagAssist_Idle(int actor);
int TagAssist_Busy(int actor);
// Starts a joint assist of the two actors; non-zero when it starts.
int TagAssist_Start(int leader, int other);

// ---- what the cameras use of the tag layer ----
// The actor shown in split pane `side`.
int TagBattle_SplitViewActor(int side);
// Non-zero when the split pane's spectator orbit turns by (yaw, pitch) this frame.
int TagBattle_SplitOrbit(int side, f32 *yaw, f32 *pitch);
// 1 while the split pane spectates.
int TagBattle_SplitSpectating(int pane);
// 1 when the actor's cut is visible to the viewing actor.
int TagBattle_CutVisible(int actor, int viewer);
// The partner to frame with the actor during an assist, -1 when none.
int TagAssist_CameraPartner(int actor);
// The camera distance under the development rules (0 none), and the one carried in the actor's
// online command pad (0..2, 0 when none).
int TagBattle_CameraMode(int actor);
int TagBattle_NetCameraDistance(int actor);
// The tag-team HUD, drawn last in every HUD draw.
void TagBattle_DrawRoster();

// ---- what the built-in self-tests use of the tag layer ----
// Reserves the attacker-victim pair of a cinematic; 1 when reserved.
int TagBattle_ReservePair(int attacker, int victim);
// Turns the actor's focus back from an ally to its enemy target.
void TagBattle_FocusEnemy(int actor);
// 1 while this machine's view follows a team mate after its own actor fell.
int TagBattle_Spectating();
// 1 when actor a may touch actor b (collision and hits).
int TagBattle_CanInteract(int a, int b);
// The damage fixture's melee confirmation: 1 when the attacker's hit on the victim was confirmed.
int TagDamage_TestHit(int tick, int attacker, int victim);
// Hit resolution's note of a damaging hit, which the damage fixture's confirmation reads.
void TagDamage_NoteHit(int attacker, int victim);
// The fixtures' check lines: each prints one line with the check's name and PASS or FAIL and
// returns ok (the co-op line adds the local seat).
int TagDamage_Check(const char *name, int ok);
int TagJoint_Check(const char *name, int ok);
int TagRelay_Check(const char *name, int ok);
int TagSpectator_Check(const char *name, int ok);
int TagCoop_Check(const char *name, int ok, int seat);

// ---- what the action update asks the tag layer ----
// The actor's pending assist technique slot and relay action (-1 none); each is taken once.
int TagAssist_TakeTechnique(int actor);
int TagRelay_TakeAction(int actor);
// Whether the tag rules let the actor transform now.
int TagBattle_AllowsTransformation(int actor);
// 1 when the tag fusion layer runs this battle; a fusion request of the actor for slot 0..2.
int TagFusion_Local();
int TagFusion_Request(int actor, int slot);
// The added counter rule: on; capture of the mover at a move decision.
int QorGameplay_SwiftCounter2Enabled();
void QorSwiftCounter2_Capture(BtlMgrChr *chr);
// The added bombardment rule (never in replays) and its hooks in the dash: the previous action on
// entry, the dash motion the decide phase reads, and the stop on body contact.
int QorGameplay_BombardmentEnabled();
int QorBombardment_GetPrevForDashEnter(BtlMgrChr *chr, int on);
int QorBombardment_GetAnimationForDashDecide(BtlMgrChr *chr, int on);
void QorBombardment_RequestContactStop(BtlMgrChr *chr, int on);

// ---- what the melee hit pass asks the tag layer ----
// The reaction a relay pursuit gives the victim (else `reaction`); the launch yaw toward the chased
// target (else `yaw`); links the attacker to the chased victim on a damaging hit.
int TagRelay_Reaction(int attacker, int victim, int reaction, int prevAction);
f32 TagRelay_LaunchYaw(int attacker, int victim, f32 yaw);
void TagRelay_Hit(int attacker, int victim, int reaction, int prevAction);
// 1 when the actor carries the boss flag (never flinches).
int TagBattle_Boss(int actor);
// The added counter rule's look at the attacker before its hit is tested.
void QorSwiftCounter2_BeforeHit(BtlMgrChr *attacker);
// ---- what the clash code asks the tag layer ----
// Ends the actor's pair reservation (and its partner's).
void TagBattle_ReleasePair(int actor);
// The fusion partner's part in a clash: 1 when it pressed clash command `command` this frame; its
// answer to an exchange prompt (positive right, negative wrong, 0 none yet).
int TagFusion_ClashExtra(int actor, int command);
int TagFusion_ClashChoice(int actor, int pick, int prevPick);

// The tag-team draft's hand-over: drafted fighters and item ids per actor (ids above 350 become
// 0), the offline room's stage and music, and the battle set-up from the room (0 when the room
// does not qualify).
void TagBattle_ClearDraftItems();
void TagBattle_SetDraftItems(int actor, int chara, const u16 *items);
void TagBattle_SetArena(int stage, int music);
int TagBattle_ConfigureLocal();
struct BattleItemSet;
// The offline health rules per team and team position (2 x 5, team-major).
void TagBattle_SetLocalHealth(const TagHealthRule rules[10]);
// The actor's drafted items for `chara` (online: the room's set), or null.
const BattleItemSet *TagBattle_GetDraftItems(int actor, int chara);

// ---- online command pads ----
// Marks bits of the actor's input actor consumed this frame by raw console button (R3, Select,
// Cross; others consume nothing).
void TagBattle_ConsumeCommand(int actor, u32 rawMask);
// The command pad of the actor itself (no fusion mapping), and its newly set command bits.
GAddr TagBattle_SourceCommandPad(int actor);
u32 TagBattle_SourcePressed(int actor);
// 1 when a seat of the battle asked to skip the intro this frame.
int TagBattle_NetIntroSkip();

// ---- what the tag HUD and views ask of the cooperative features ----
// The fused actor that carries `actor` while it is out of play in a fusion, else the actor; the
// actor steering its fusion (itself otherwise).
int TagFusion_ViewActor(int actor);
int TagFusion_Controller(int actor);
// HUD states: 0 when there is nothing to show, else the kind with its partner, counters and totals.
int TagFusion_Hud(int actor, int *peer, int *ticks, int *total);
int TagAssist_Hud(int a, int *partner, int *ticks);
int TagRelay_Hud(int a, int *partner, int *links, int *ticks);
int TagRevive_Hud(int a, int *progress, int *total, int *helpers);
// The revival circles' opacity (10..80) and radius.
int TagRevive_Opacity();
f32 TagRevive_Radius();

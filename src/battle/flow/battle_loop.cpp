// The battle's frame loop: one pass is one game frame at 30 frames a second. The order of its
// steps is fixed: replays, the online rollback and the sync test need every machine to run them
// alike. Test code may act at the named points of the hook table (sys/dev_hooks.h).

#include "battle/ai/btl_ai.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/tag_online.h"
#include "battle/hud/hud.h"
#include "battle/object/btl_res.h"
#include "battle/tag/tag_battle.h"
#include "gfx/dma.h"
#include "gfx/gfx.h"
#include "maths/rand.h"
#include "port/mods/mods_game.h"
#include "port/netplay/net_session.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/dev_hooks.h"
#include "sys/gsc.h"
#include "sys/job.h"
#include "sys/pad.h"
#include "sys/snd.h"

namespace {
// Runs battle frames until one reports the end. Battle_Loop first handles a requested restart and,
// in networked tag, the frame exchange, then calls Battle_Frame and finishes the drawing. Within a
// frame, pads are read and edited by the tag helpers before the fighters sample their input, then
// the battle is updated and drawn. The steps share gBattleWork.flags and the pad records, so
// moving one changes what later steps see.
constexpr f32 kStickDead = F32(0x3E19999A);  // 0.15

bool NetworkedTag() { return TagBattle_Active() && Port_TagNetwork(); }
// True if at least one of the given bits is set, not only if all are.
bool Flags(u64 bits) { return (gBattleWork.flags & bits) != 0; }
bool FreeFighting() { return BtlSeq_IsFighting() && !Flags(kBwPaused | kBwStageLoad); }

// Right wins if both directions are pressed in the same frame.
int Direction(const Pad *pad) {
    if (pad->gamePressed & (kGameR1 | kGameRight)) return 1;
    if (pad->gamePressed & (kGameL1 | kGameLeft)) return -1;
    return 0;
}

// Falls back to a usable pad and never returns null: networked input actors from 10 up use actor
// 0, and local pad numbers other than 0 and 1 use gPad[0].
Pad *CommandPad(int actor) {
    if (NetworkedTag()) {
        int in = TagFusion_InputActor(actor);
        if (in >= 10) in = 0;
        const GAddr pad = TagBattle_CommandPad(in);
        return pad ? Port_Ptr<Pad>(pad) : &gPad[0];
    }
    const int p = BattleSide_GetPad(actor);
    return &gPad[p >= 2 || p < 0 ? 0 : p];
}

void OfflineHerbs() {
    if (!Port_TagOfflineHerbs() || !FreeFighting()) return;
    for (int a = 0; a < TagBattle_Count(); a++) {
        const int left = TagBattle_Herbs(a);
        if (left <= 0 || TagBattle_HealthRuleFrozen(a)) continue;
        const int h = BtlCharApi_GetHp(a), m = BtlCharApi_GetHpMax(a);
        // Fighters at zero health are not brought back, and a full gauge does not use up a herb.
        if (h <= 0 || m - h <= 0) continue;
        bool use;
        if (BattleSide_GetControl(a) == 0) {
            const Pad *pad = CommandPad(a);
            // L2 has to be held already, while Select counts only in the frame it goes down, so
            // one press uses one herb.
            use = (pad->held & kPadL2) && (pad->pressed & kPadSelect);
            if (use && NetworkedTag()) TagBattle_MarkConsumed(TagFusion_InputActor(a), TagCommandBits::FromSelect);
        } else {
            // Computer fighters heal at a quarter or less: with a maximum of 100000, at 25000 but
            // not at 25001.
            use = h <= m / 4;
        }
        if (!use) continue;
        BtlCharApi_AddHealth(a, m - h);
        TagBattle_SetHerbs(a, left - 1);
        DevHook_HerbUsed(a, left - 1);
    }
}

// Clearing the sign bit gives the absolute value for the test, while the signed value is returned:
// -0.5 stays -0.5, 0.1 becomes 0, and so does 0.15 itself.
f32 Axis(f32 v) { return f32::fromBits(v.bits & 0x7FFFFFFFu) > kStickDead ? v : kZero; }

void SplitSpectators() {
    if (!Battle_IsSplitScreen() || NetworkedTag()) return;
    const bool live = FreeFighting();
    for (int p = 0; p < 2; p++) {
        if (!live) {
            TagBattle_UpdateSplitSpectator(p, 0, kZero, kZero);
            continue;
        }
        const Pad &pad = gPad[p];
        TagBattle_UpdateSplitSpectator(p, Direction(&pad), Axis(pad.right[0]), Axis(pad.right[1]));
    }
}

void RelayPads() {
    TagRelayState *relay = TagRelay_State();
    // Cleared before the early return, so a press from the last frame cannot linger when relays
    // are off.
    for (s32 &p : relay->press) p = 0;
    if (!TagAssist_JointEnabled() || !TagBattle_Local() || TagBattle_FreeForAll() || !FreeFighting()) return;
    for (int a = 0; a < TagBattle_Count(); a++) {
        if (relay->travel[a] || BattleSide_IsCpu(a) || !TagRelay_Eligible(a, TagBattle_Target(a))) continue;
        // Without this, CommandPad would hand such an actor gPad[0] and take a press that belongs
        // to another player.
        if (!NetworkedTag() && BattleSide_GetPad(a) >= 2) continue;
        Pad *pad = CommandPad(a);
        if (!(pad->gamePressed & kGameCross)) continue;
        relay->press[a] = 1;
        if (NetworkedTag() && a < 10) TagBattle_MarkConsumed(TagFusion_InputActor(a), TagCommandBits::FromCross);
        // Nobody else sees the press this frame, not even the fighter's own input.
        pad->gameHeld &= ~kGameCross;
        pad->gamePressed &= ~kGameCross;
        pad->gameRepeat &= ~kGameCross;
        pad->held &= ~kPadCross;
        pad->pressed &= ~kPadCross;
        pad->repeat &= ~kPadCross;
    }
}

void TagPadSteps() {
    DevHook_SpectatorPad();
    const int dir = Direction(&gPad[0]);
    TagBattle_UpdatePairs();
    if (!NetworkedTag()) TagBattle_UpdateSpectator(dir);
    OfflineHerbs();
    DevHook_PadSteps();
    SplitSpectators();
    TagFusion_ReadPads();
    // Must come before TagAssist_ReadPads: a Cross press used for a relay is removed from the pad
    // here.
    RelayPads();
    TagAssist_ReadPads();
}

void Draw(int draw) {
    // BtlCam_PresentationSplitBegin stands last because it opens a state that the block has to
    // close again; the tests before it keep it from being called for nothing.
    if (!gPortResim && Mods_SplitScreen() && BtlSeq_IsFighting() && BtlCam_PresentationSplitBegin()) {
        BtlObj_PresentationSplitSave();
        Port_PresentationSplitDrawing(1);
        Battle_SplitVisibility();
        Battle_DrawSplit();
        Port_PresentationSplitDrawing(0);
        BtlObj_PresentationSplitRestore();
        BtlCam_PresentationSplitEnd();
    } else if (Battle_IsSplitScreen() && draw) {
        Battle_DrawSplit();
    } else {
        Battle_Draw();
    }
}
}  // namespace

int Battle_Frame(int *frames) {
    const bool netTag = NetworkedTag();
    Job_Run();
    Gfx_BeginFrame();
    const bool duelNet = Port_NetActive() != 0 && !netTag;
    // A networked duel reads the pads before the scripts run, other battles after them. Networked
    // tag reaches neither call and gets its input through TagBattle_CommandPad.
    if (duelNet) Pad_Update();
    if (!Flags(kBwPaused)) {
        Gsc_Update();
        BtlScript_Update();
    }
    BtlChars_CheckStart();
    if (!netTag && !Port_NetActive()) Pad_Update();
    const bool tag = TagBattle_Active() != 0;
    if (tag) TagPadSteps();
    // Follows the pad steps, so a target without health is replaced before this frame's input is
    // sampled.
    if (tag)
        for (int a = 0; a < TagBattle_Count(); a++)
            if (BtlCharApi_GetHp(TagBattle_Target(a)) <= 0) TagBattle_CycleTarget(a);
    Snd_Update();
    Snd_SendFighters();
    Training_Tick();
    BtlGame_PreUpdate();
    Battle_UpdateWork();
    BtlAiMgr_Update();
    DevHook_InputSteps();
    TagFusion_TestInput();
    TagRevive_PrepareInput();
    TagAssist_PrepareInput();
    DevHook_CoopInput();
    // Has to follow every step that edits or prepares input, or those changes would miss this
    // frame.
    BtlChars_SampleInput();
    const int draw = Battle_Update();
    DevHook_AfterFrame();
    int done = BtlGame_Update();
    // The frame counter goes up only while the battle has not already ended by itself.
    if (!done && DevHook_EndBattle(++*frames)) done = 1;
    DevHook_BattleFrame(done);
    if (netTag && (done || !BtlSeq_IsFighting())) TagOnline_ConfirmTransition();
    DevHook_HealthStep();
    if (netTag) TagOnline_Trace();
    // Each online copy draws its own view: what its drawing draws at random leaves the simulation's
    // random words alone.
    if (duelNet) Rand_DrawingBegin();
    Draw(draw);
    if (duelNet) Rand_DrawingEnd();
    if (TagBattle_ResultActive()) BtlMenu_PortDrawMenu(TagBattle_NativeResult());
    DevHook_OfflineCapture();
    return done;
}

void Battle_Loop() {
    for (int frames = 0;;) {
        if (Flags(kBwRestart)) {
            Battle_Restart();
            gBattleWork.flags &= ~kBwRestart;
        }
        if (NetworkedTag()) {
            // 2 ends the loop; 1 starts the pass again without updating or drawing a frame, so a
            // restart request is looked at first.
            const int ex = TagOnline_FrameExchange();
            if (ex == 2) return;
            if (ex == 1) continue;
        }
        const int done = Battle_Frame(&frames);
        Gfx_EndFrame(2);
        Dma_Flush();
        // Tested after the frame is closed and flushed, so the last frame is finished too.
        if (done) return;
    }
}

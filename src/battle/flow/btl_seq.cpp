// The battle sequence: a table of states per battle mode, stepped once a battle frame.
#include "battle/flow/btl_seq.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_facade.h"
#include "battle/flow/btl_load.h"
#include "battle/hud/btl_menu.h"
#include "battle/hud/hud.h"
#include "battle/object/btl_obj.h"
#include "battle/tag/tag_battle.h"
#include "gfx/fade.h"
#include "port/core/env.h"
#include "port/core/platform_random.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/menutext/menu_text.h"
#include "port/netplay/net_session.h"
#include "port/online/ranked_battle.h"
#include "port/online/replay_clip.h"
#include "port/overlay/overlay_hud.h"
#include "port/overlay/overlay_input.h"
#include "port/overlay/replay_video.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"
#include "sys/ramp.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {

// A next-state value outside the seven table slots. Once it becomes the current state, Row() gives
// null, no handler runs, and BtlSeq_Update reports 1.
constexpr int kOver = 99;

// Both context records start with poll and step; the talk fields follow.
struct SeqCtx {
    // Call() copies this from the current table row before running a handler, so a handler that
    // tests c->poll sees its own state's check, or null where the row has none.
    int (*poll)();
    // Progress inside the current state. Switching states does not clear it, so an enter handler
    // whose state uses steps must set it.
    s32 step;
    // For the intro talk the index is the speaking order, not the battle side: side[0] speaks
    // first. The win talk has one speaker and reuses side[1] as a won/lost flag.
    s32 side[2], line[2], chara[2];
    Ramp timer;
    s32 skip;
};

using Handler = int (*)(SeqCtx *);
// One row of a mode's table. Only update's return value steers the sequence: it names the next
// state, and its own number means stay. BtlSeq_Update, BtlSeq_PreUpdate and BtlSeq_CallExtra
// discard what the other handlers return.
struct SeqState {
    Handler enter, preUpdate, update, exit, extra;
    int (*poll)();
};

struct SeqWork {
    s32 state;
    SeqCtx ctx;
    // Chosen by BtlSeq_Reset from the battle mode at that moment; a later mode change does not
    // swap it.
    const SeqState *table;
    BtlClock clock, subClock;
    // Non-zero holds the battle clocks as well as the end judgement, because BtlSeq_CheckBattleEnd
    // returns before ticking them.
    s32 endCheckOff;
};

// The work lives here for the whole program; `live` is set between Init and Term.
SeqWork sSeq;
bool sLive;
// When set, the public functions that test it hand over completely and sSeq is left untouched by
// them.
const BtlSeqTestHooks *sHooks;

u64 &Flags() { return gBattleWork.flags; }
BattleResult &Result() { return gBattleWork.result; }
// The length arrives as the raw bits of a 32-bit float, so 0x3F4CCCCD means 0.8 seconds. A context
// has a single timer, so starting it discards whatever was running.
void StartTimer(SeqCtx *c, u32 secondsBits) { Ramp_Start(&c->timer, F32(secondsBits), kZero, kOne); }
// The winner field is a set of bits: 1 and 2 name the winning side, 4 is a draw, 8 is an abandoned
// battle and 0x10 a replay that ended without a winner.
bool Aborted() { return (Result().winner & 8) != 0; }
void CrossFade() {
    ScrXfade_RequestCapture();
    ScrXfade_Start(1, kOne);
}
// Valid for sides 0 and 1 only, since it just flips the lowest bit.
int Other(int side) { return side ^ 1; }

constexpr u32 kReadyDelaySec = 0x3F4CCCCD, kFightCallSec = 0x40000000;        // 0.8, 2.0
constexpr u32 kFinishHoldSec = 0x40600000, kFinishShortHoldSec = 0x3F8CCCCD;  // 3.5, 1.1
constexpr u32 kTalkLimitSec = 0x41200000, kWinPoseLimitSec = 0x41200000;      // 10, 10
constexpr u32 kFadeOutSec = 0x3F99999A, kWinPoseHoldSec = 0x3FC00000;         // 1.2, 1.5

// ---- StageIntro ----
int IntroEnter(SeqCtx *c) {
    c->step = 0;
    Flags() |= kBwInputLocked;
    return 1;
}
// Even steps start stage animations 0, 1 and 2 and move to the odd step, where IntroUpdate waits
// for the camera to go idle. At step 2, for example, animation 1 starts and the step becomes 3.
// This has to run before the update: an update that met an even step with an idle camera would
// advance past it and lose that animation.
int IntroPre(SeqCtx *c) {
    if (c->step == 0 || c->step == 2 || c->step == 4) {
        DemoCam_PlayStageAnim(c->step / 2);
        c->step++;
    }
    return 0;
}
int IntroUpdate(SeqCtx *c) {
    if (c->step >= 0 && c->step <= 3) {
        if (!DemoCam_IsActive()) {
            CrossFade();
            c->step++;
        }
    } else if (c->step == 4 || c->step == 5) {
        if (!DemoCam_IsActive()) {
            c->step++;
            return 1;
        }
    } else if (c->step == 6) {
        return 1;
    }
    // A positive poll skips the rest of the intro and goes to the talk; otherwise 0 keeps the
    // sequence here.
    return c->poll && c->poll() ? 1 : 0;
}
int IntroExit(SeqCtx *) {
    // The camera can still be running here when the intro was skipped through the poll.
    if (DemoCam_IsActive()) DemoCam_Stop();
    CrossFade();
    return 1;
}

// ---- talks ----
const u8 *TalkEntry(int side) {
    // Each side's table holds four bytes per opposing character, so opponent 5 is found at byte
    // 20. In an entry, byte 0 picks the intro line, byte 1 says whether side 1 speaks first, and
    // byte 2 picks the win line; 255 in byte 0 or 2 means no special line. Callers must handle the
    // null result.
    BtlObj *me = BtlObj_Get(side), *other = BtlObj_Get(Other(side));
    const u8 *tbl = BtlObj_TalkTable(side);
    if (!me || !other || !tbl || other->chara < 0) return nullptr;
    return tbl + 4 * other->chara;
}
int CharaOf(int side) {
    BtlObj *o = BtlObj_Get(side);
    return o ? o->chara : 0;
}

void SpeakerFace(int side, int state, int line) {
    if (BtlObj *o = BtlObj_Get(side)) BtlObj_SetSubState(o, state, line);
}

// Starts one speaker's entrance, camera, voice and face together, then moves to the odd step on
// which TalkUpdate waits. The timer restarts here, so the second speaker gets a full ten seconds
// too.
int TalkStep(SeqCtx *c, int speaker) {
    const int side = c->side[speaker];
    BtlCtrl_StartEntrance(side);
    StartTimer(c, kTalkLimitSec);
    DemoCam_PlayObjAnim(side, 0);
    Voice_PlayChara(side, c->chara[speaker], c->line[speaker]);
    SpeakerFace(side, 2, c->line[speaker]);
    c->step++;
    return 1;
}
// The speaker's line is done once the pose is reached and the voice ended or the timer ran out;
// the timer only runs while the voice plays.
bool LineDone(SeqCtx *c, int side) {
    // Until the pose is reached the timer is not stepped either, so the ten-second limit does not
    // cover a pose that is still on its way.
    if (!BtlCtrl_IsPoseReached(side)) return false;
    if (Voice_IsStopped(side)) return true;
    return Ramp_Step(&c->timer) != 0;
}

}  // namespace

// Resets both sides whoever was speaking, so it can be called at any point of a talk.
void BtlSeq_StopTalk() {
    for (int s = 0; s < 2; s++) {
        SpeakerFace(s, 0, -1);
        Voice_Stop(s);
    }
}

void BtlSeqIntroTalk_Setup(SeqCtx *c);
void BtlSeqIntroTalk_Setup(SeqCtx *c) {
    const u8 *e0 = TalkEntry(0), *e1 = TalkEntry(1);
    // The special exchange needs an entry on both sides, and side 0's entry alone decides whether
    // it happens and who opens it.
    if (e0 && e1 && e0[0] != 255) {
        if (e0[1]) {
            c->side[0] = 1, c->side[1] = 0;
        } else {
            c->side[0] = 0, c->side[1] = 1;
        }
        for (int i = 0; i < 2; i++) {
            c->chara[i] = CharaOf(c->side[i]);
            c->line[i] = (c->side[i] == 0 ? e0 : e1)[0] + 6;
        }
    } else {
        c->side[0] = 0, c->side[1] = 1;
        for (int i = 0; i < 2; i++) {
            c->chara[i] = CharaOf(i);
            c->line[i] = Port_Rand() % 2;
        }
    }
    c->step = 0;
    StartTimer(c, kTalkLimitSec);
}

namespace {

int TalkEnter(SeqCtx *c) {
    if (Battle_GetMode() == 1) {
        BtlFacade_SetCtrl10D(0);
        BtlFacade_SetCtrl10D(1);
        c->skip = 0;
        // Step 99 matches no branch in TalkPre, so no entrance, camera or voice starts here. The
        // state then waits for TalkSkip to set skip, or for the poll.
        c->step = 99;
    } else {
        BtlSeqIntroTalk_Setup(c);
    }
    Flags() |= kBwInputLocked;
    return 1;
}
// Steps run 0 to 4: the even steps 0 and 2 start a line here, the odd steps 1 and 3 wait in
// TalkUpdate, and 4 means both lines are done.
int TalkPre(SeqCtx *c) {
    if (c->step == 0) TalkStep(c, 0);
    else if (c->step == 2) TalkStep(c, 1);
    return 1;
}
int TalkFinish() {
    BtlSeq_StopTalk();
    return 2;
}
int TalkUpdate(SeqCtx *c) {
    if (c->step == 1 || c->step == 3) {
        // Integer halving turns step 1 into speaker 0 and step 3 into speaker 1.
        if (LineDone(c, c->side[c->step / 2])) {
            CrossFade();
            c->step++;
        }
    } else if (c->step == 4) {
        return 2;
    } else if (c->step == 99 && c->skip) {
        CrossFade();
        return TalkFinish();
    }
    if (c->poll && c->poll()) {
        // Step 4 can have been reached just above in this same call, with its cross-fade already
        // requested, so a skip on that frame does not ask for another.
        if (c->step != 4) CrossFade();
        if (BtlScript_IsEventRunning()) BtlScript_AbortEvents();
        return TalkFinish();
    }
    return 1;
}
int TalkExit(SeqCtx *c) {
    // In mode 1 TalkEnter started no entrances and filled in no sides, so there is nothing to
    // undo.
    if (Battle_GetMode() != 1) {
        DemoCam_Stop();
        BtlCtrl_EndEntrance(c->side[0]);
        BtlCtrl_EndEntrance(c->side[1]);
    }
    return 1;
}
// Reached through BtlSeq_CallExtra. The story table uses it for both the talk and the win state,
// where it releases a context parked at step 99.
int TalkSkip(SeqCtx *c) {
    if (Battle_GetMode() == 1) c->skip = 1;
    return 1;
}

// ---- Ready ----
int ReadyEnter(SeqCtx *c) {
    Flags() |= kBwInputLocked;
    c->step = 0;
    StartTimer(c, kReadyDelaySec);
    Hud_ShowAll(1);
    return 1;
}
int ReadyPre(SeqCtx *) { return 2; }
// Two timers in a row: 0.8 seconds with input locked, then the first notice and 2.0 seconds with
// input open, then the fight. Input is therefore free before the state number becomes 3, and
// BtlSeq_IsFighting is still false during that time.
int ReadyUpdate(SeqCtx *c) {
    if (c->step == 0 && Ramp_Step(&c->timer)) {
        HudNotice_Show(0);
        // kBwFightBegun marks just this stretch between unlocking and the fight state; FightEnter
        // clears it again.
        Flags() = (Flags() & ~kBwInputLocked) | kBwFightBegun;
        StartTimer(c, kFightCallSec);
        c->step = 1;
    } else if (c->step == 1 && Ramp_Step(&c->timer)) {
        return 3;
    }
    return 2;
}
int ReadyExit(SeqCtx *) {
    HudNotice_Show(1);
    return 1;
}

// ---- Fight ----
// Fight's test fixtures count its updates; reset with the sequence.
struct FightTest {
    s32 frames;
    u32 heldTicks;
    // Starts at -1, which matches neither open nor closed, so the first traced frame is printed.
    s32 lastMenu;
};
FightTest sFightTest = {0, 0, -1};

bool RenderTest(Sw sw) { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(sw); }

void ViewerNotice() {
    // The viewer's controls in the player's language when the catalogue has them.
    const char *english = Port_ReplayVideoAvailable()
                              ? "Start: pause | Select: free camera | R2/RT: record MP4 | Triangle: back"
                              : "Start: pause | Select: free camera | Triangle: back";
    char text[256];
    Port_UiNotice(Port_TrLine(english, text, sizeof text) ? text : english);
}

int FightEnter(SeqCtx *) {
    // The lock is cleared here as well as in ReadyUpdate, so the fight starts with input open even
    // if that step was not what led here.
    Flags() &= ~(kBwInputLocked | kBwFightBegun);
    if (RenderTest(Sw::QuelmCaptureTest)) Port_QuelmCaptureTestBegin();
    if (Port_QuelmViewerActive()) {
        Hud_SetReplayMode(1);
        Port_QuelmViewerStartVideo();
        ViewerNotice();
    }
    if (Battle_GetMode() == 8) Hud_ShowAll(1);
    return 1;
}
int FightPre(SeqCtx *) { return 3; }
bool Online() { return Port_NetActive() || TagBattle_Network(); }
void PauseSound(int on) {
    if (on) Adx_PauseSeVoice();
    else Adx_ResumeSeVoice();
    Snd_SetPause(4, on);
}
// What an open request does depends on the battle: mode 7 quits at once, pad 1 is ignored in a
// loaded replay, a running story event is aborted, and otherwise the menu opens. Once open, the
// menu is updated from the same call.
void FightPause(SeqCtx *c) {
    if (!(Flags() & kBwPauseMenu) && c->poll && c->poll()) {
        const int mode = Battle_GetMode();
        if (mode == 7) {
            BattleResult_Set(8, 0);
        } else if (BattleReplay_IsActive() && BattleReplay_IsLoaded() && BtlPause_GetPad() == 1) {
        } else if (mode == 1 && BtlScript_IsEventRunning()) {
            BtlScript_AbortEvents();
        } else if (Online()) {
            // Online, only the menu flag is set. kBwPaused would hold the clocks and the end
            // check, so the battle keeps running behind the menu.
            Flags() |= kBwPauseMenu;
        } else {
            Flags() |= kBwPauseMenu | kBwPaused;
            PauseSound(1);
        }
    }
    if (Flags() & kBwPauseMenu) {
        const int pad = BtlPause_GetMenuPad();
        if (Online()) {
            // Only the player who opened the menu hears its sounds.
            gPortSeSilent = !TagBattle_Network() && pad != Port_NetMe() ? 1 : 0;
            // A zero return means the menu has closed. The silence flag is dropped straight
            // afterwards so that it mutes only what this update plays.
            if (!PauseMenu_Update(pad, 0)) Flags() &= ~kBwPauseMenu;
            gPortSeSilent = 0;
        } else if (!PauseMenu_Update(pad, 0)) {
            Flags() &= ~(kBwPauseMenu | kBwPaused);
            Snd_SetPause(4, 0);
        }
    }
}
// The shared-replay viewer: Select frees the camera, R2 records, Start pauses, Triangle leaves.
int LeaveViewer() {
    // Undoes the viewer's recording and pause before returning 6, which jumps to the end state
    // without the finish hold or the win pose.
    Port_ReplayVideoStop();
    Flags() &= ~kBwPaused;
    Adx_ResumeSeVoice();
    Snd_SetPause(4, 0);
    BattleResult_Set(8, 0);
    return 6;
}
// Select, R2 and Triangle are read whether or not the replay is paused. While it is paused,
// BtlSeq_CheckBattleEnd returns 0 without ticking, so the state stays 3.
int ViewerUpdate() {
    const u32 pressed = gPad[0].gamePressed;
    if (pressed & kGameSelect) Port_QuelmViewerToggleCamera();
    if (pressed & kGameR2) {
        if (Port_ReplayVideoActive()) Port_ReplayVideoStop();
        else Port_ReplayVideoStart();
    }
    if (pressed & kGameStart) {
        Flags() ^= kBwPaused;
        const int paused = (Flags() & kBwPaused) ? 1 : 0;
        if (paused) Adx_PauseSeVoice();
        else Adx_ResumeSeVoice();
        Snd_SetPause(4, paused);
    }
    if (pressed & kGameTriangle) return LeaveViewer();
    return BtlSeq_CheckBattleEnd() ? 4 : 3;
}

// The viewer's fixture drives it with presses and checks that a pause holds the clock; -1 while
// it has not left the viewer.
int ViewerFixture() {
    // Presses Start at frame 12, samples the clock at 14, and at 30 requires the same tick count
    // before pressing Start again. By frame 80 the count must have moved. The presses are added to
    // the pad before FightUpdate calls ViewerUpdate, so they act on the same frame.
    Pad &pad = gPad[0];
    const u32 ticks = sSeq.clock.ticks;
    switch (++sFightTest.frames) {
    case 12: pad.gamePressed |= kGameStart; break;
    case 14: sFightTest.heldTicks = ticks; break;
    case 16: pad.gamePressed |= kGameSelect; break;
    case 30:
        if (!(Flags() & kBwPaused) || ticks != sFightTest.heldTicks) Port_ExitFlushed(ExitStatus::AuditFailed);
        TEST_LINE(QuelmTubePauseHeld);
        pad.gamePressed |= kGameStart;
        break;
    case 72:
        // The tag layer's capture request is the harness's picture request.
        Port_TagUiCaptureRequest(1);
        break;
    case 80:
        if (ticks == sFightTest.heldTicks) Port_ExitFlushed(ExitStatus::ViewerNotResumed);
        TEST_LINE(QuelmTubePlaybackResumed);
        return LeaveViewer();
    default: break;
    }
    return -1;
}
// The HUD fixture plays a fixed script of presses and capture requests over the fight.
void HudMenuFixture() {
    Pad &pad = gPad[0];
    const int n = ++sFightTest.frames;
    // Real input is wiped first so that only the scripted presses reach the pause menu, which
    // FightUpdate handles after this.
    pad.gamePressed = 0;
    if (n == 60 || n == 110) pad.gamePressed |= kGameStart;
    if (n == 80 || n == 82 || n == 118 || n == 120) pad.gamePressed |= kGameDown;
    if (n == 85 || n == 130) pad.gamePressed |= kGameCross;
    static const int kCaptureAt[5] = {30, 70, 100, 122, 145};
    for (int i = 0; i < 5; i++)
        if (n == kCaptureAt[i]) Port_TagUiCaptureRequest(30 + i);
    const int menu = (Flags() & kBwPauseMenu) ? 1 : 0;
    // The first run through the menu, frames 60 to 85, must leave the HUD hidden by frame 100. The
    // second, 110 to 130, must bring it back by 145. The menu has to be closed at both checks.
    if (n == 100 || n == 145) {
        const int hidden = PortHud_Hidden() ? 1 : 0, expected = n == 100 ? 1 : 0;
        TEST_LINE(HudFixtureCheck, hidden, expected, menu);
        if (hidden != expected || menu) Port_ExitFlushed(ExitStatus::AuditFailed);
    }
    if (n == 155) {
        TEST_LINE(HudFixtureComplete);
        Port_ExitFlushed(ExitStatus::Ok);
    }
}
void TagPauseTrace(const SeqCtx *c) {
    const int menu = (Flags() & kBwPauseMenu) ? 1 : 0;
    const u32 pressed = gPad[0].gamePressed;
    // Prints only when the menu opens or closes or a button is pressed, which keeps idle frames
    // out of the output.
    if (menu == sFightTest.lastMenu && !pressed) return;
    TEST_LINE(TagNativePause, static_cast<int>(sSeq.clock.ticks), Battle_GetMode(), menu, (Flags() & kBwPaused) ? 1 : 0,
              pressed, BtlPause_GetPadCount(), c->poll ? 1 : 0);
    std::fflush(stdout);
    sFightTest.lastMenu = menu;
}

int FightUpdate(SeqCtx *c) {
    const bool viewer = Port_QuelmViewerActive() != 0;
    if (viewer && RenderTest(Sw::QuelmTubeControlTest)) {
        // A negative result lets the frame carry on into the normal viewer update.
        const int next = ViewerFixture();
        if (next >= 0) return next;
    }
    if (RenderTest(Sw::HudMenuTest)) HudMenuFixture();
    if (RenderTest(Sw::TagPauseTest) && TagBattle_Network()) TagPauseTrace(c);
    if (viewer) return ViewerUpdate();
    if (!(Battle_GetMode() == 8 && !TagBattle_Active())) FightPause(c);
    // This also advances the battle clocks, so it must run once per fight frame.
    if (!BtlSeq_CheckBattleEnd()) return 3;
    // An online battle can be decided while the menu is open, because the menu does not pause it.
    // The menu is closed here so that it does not stay up after the fight; an abandoned battle
    // keeps it as it is.
    if (Online() && (Flags() & kBwPauseMenu) && !Aborted()) {
        PauseMenu_Reset();
        Flags() &= ~kBwPauseMenu;
    }
    // Mode 7, tag battles and abandoned battles go straight to the end state, with no finish
    // notice or win pose.
    if (Battle_GetMode() == 7 || TagBattle_Active() || Aborted()) return 6;
    return 4;
}
int FightExit(SeqCtx *) { return 1; }

// ---- Finish ----
int FinishEnter(SeqCtx *c) {
    Flags() |= kBwInputLocked;
    // The 3.5 second hold is the default. Reason 0x40000, a replay that ran out, shows no notice
    // and restarts the timer at 1.1 seconds.
    StartTimer(c, kFinishHoldSec);
    const int reason = Result().reason;
    if (reason & 1) HudNotice_Show(BattleResult_IsWinnerEvent59Clear() ? 3 : 2);
    else if (reason & 2) HudNotice_Show(5);
    else if (reason & 4) HudNotice_Show(4);
    else if (reason & 0x40000) StartTimer(c, kFinishShortHoldSec);
    return 1;
}
int FinishPre(SeqCtx *) { return 4; }
int FinishUpdate(SeqCtx *c) {
    if (!Ramp_Step(&c->timer)) return 4;
    // The win state needs a winning side, so a draw (4) or a replay end (0x10) goes to the end
    // state. Modes 5 and 6 can return 5 here although their table has no win row; BtlSeq_Update
    // then turns it into 6.
    return Battle_GetMode() != 8 && (Result().winner & 3) ? 5 : 6;
}
int FinishExit(SeqCtx *) { return 1; }

}  // namespace

void BtlSeqWinTalk_Setup(SeqCtx *c);
void BtlSeqWinTalk_Setup(SeqCtx *c) {
    const int winner = BattleResult_GetWinnerSide(), loser = Other(winner);
    const bool won = BattleResult_IsPlayerWin() != 0;
    // The player's side is the one that speaks: the winner after a player win, the loser after a
    // defeat.
    const int speaker = won ? winner : loser;
    const bool mark = BtlCharApi_HasMemberUnk70(winner) || BtlCharApi_HasMemberUnk70(loser);
    c->side[0] = speaker;
    c->chara[0] = BtlCharApi_HasMemberUnk70(speaker) ? 86 : CharaOf(speaker);
    if (won) {
        const u8 *e = TalkEntry(winner);
        const bool generic = !e || !BtlObj_TalkTable(loser) || mark || e[2] == 255;
        c->line[0] = generic ? Port_Rand() % 2 + 3 : e[2] + 30;
        HudNotice_Show(6);
    } else {
        c->line[0] = 42;
        HudNotice_Show(7);
    }
    c->side[1] = won ? 1 : 0;  // remembers who won for the pre-update
    c->step = 0;
    StartTimer(c, kTalkLimitSec);
}

namespace {

int WinEnter(SeqCtx *c) {
    Flags() |= kBwInputLocked;
    CrossFade();
    const bool story = Battle_GetMode() == 1;
    if (story && (BtlScript_CurrentEventFlags() & 0x10)) {
        c->skip = 0;
        // As in the talk, step 99 starts no pose or voice and waits for skip or the poll.
        c->step = 99;
    } else {
        BtlSeqWinTalk_Setup(c);
    }
    Hud_ShowGauges(0);
    Hud_ShowTimer(0);
    Hud_ShowCombo(0);
    Hud_ShowPrompt(0);
    if (story) Hud_ShowNotice(0);
    return 1;
}
// Step 0 starts the pose and the voice, and step 2 starts the 1.5 second hold after the line.
// WinUpdate moves 1 to 2 and 3 to 4, and leaves on the frame after step 4 is reached.
int WinPre(SeqCtx *c) {
    const int side = c->side[0];
    if (c->step == 0) {
        if (c->side[1]) {
            BtlCtrl_StartWinPose(side);
            DemoCam_PlayObjAnim(side, 1);
            BtlObj *o = BtlObj_Get(side);
            // Whatever height is chosen here stays in force until EndExit sets it back to 0.
            DemoCam_SetScaleHeight(o && o->chara == 76 && BattleSide_Get(side)->startForm.costume == 2 ? 2 : 1);
        } else {
            BtlCtrl_StartLosePose(side);
            DemoCam_PlayObjAnim(side, 2);
        }
        StartTimer(c, kWinPoseLimitSec);
        Voice_PlayChara(side, c->chara[0], c->line[0]);
        SpeakerFace(side, 2, c->line[0]);
        c->step++;
    } else if (c->step == 2) {
        StartTimer(c, kWinPoseHoldSec);
        c->step++;
    }
    return 5;
}
int WinUpdate(SeqCtx *c) {
    bool finish = false;
    if (c->step == 0 || c->step == 1) {
        if (LineDone(c, c->side[0])) c->step = 2;
    } else if (c->step == 2 || c->step == 3) {
        if (Ramp_Step(&c->timer)) c->step = 4;
    } else if (c->step == 4) {
        return 6;
    } else if (c->step == 99 && c->skip) {
        finish = true;
    }
    if (finish || (c->poll && c->poll())) {
        BtlSeq_StopTalk();
        return 6;
    }
    return 5;
}
int WinExit(SeqCtx *) {
    if (Battle_GetMode() != 1) BtlSeq_StopTalk();
    return 1;
}

// ---- End ----
void FadeOut(SeqCtx *c) {
    // Step 1 makes EndUpdate wait out the 1.2 seconds and then return kOver, so this is the common
    // way out of the end state.
    Fade_Start(0, 0, kOne);
    StartTimer(c, kFadeOutSec);
    c->step = 1;
}
int EndEnter(SeqCtx *c) {
    Flags() |= kBwInputLocked;
    // Three ways in: a tag battle shows its own results first (step 2), an abandoned battle, a
    // viewer replay or a mode other than 0 fades at once (step 1), and a plain mode 0 battle opens
    // the result menu (step 0).
    if (TagBattle_Active() && !Aborted()) {
        TagBattle_ResultBegin();
        c->step = 2;
    } else if (Aborted() || Port_QuelmViewerActive() || Battle_GetMode() != 0 || TagBattle_Active()) {
        FadeOut(c);
    } else {
        c->step = 0;
        BtlSeq_SetResultPad();
    }
    return 1;
}
int EndPre(SeqCtx *) { return 6; }
int EndUpdate(SeqCtx *c) {
    if (c->step == 0) {
        PauseMenu_Update(BtlPause_GetMenuPad(), 1);
        PauseMenu_Draw();
        // Nothing else moves step 0 on: the result menu stays until the battle result carries the
        // abandoned bit.
        if (Aborted()) FadeOut(c);
    } else if (c->step == 1) {
        if (Ramp_Step(&c->timer)) return kOver;
    } else if (c->step == 2) {
        if (TagBattle_ResultUpdate()) FadeOut(c);
    }
    return 6;
}
int EndExit(SeqCtx *) {
    if (DemoCam_IsInUse()) DemoCam_Stop();
    DemoCam_SetScaleHeight(0);
    return 1;
}

// Token pasting builds the handler names, so a state needs functions named exactly with the Enter,
// Pre, Update and Exit endings.
#define ROW(S, poll) {S##Enter, S##Pre, S##Update, S##Exit, nullptr, poll}
#define ROWX(S, extra, poll) {S##Enter, S##Pre, S##Update, S##Exit, extra, poll}
// An empty row means the mode lacks that state. The null enter is what FirstState and
// BtlSeq_Update test for.
constexpr SeqState kNone{};
const SeqState kTblDefault[7] = {ROW(Intro, BtlPause_CheckStart), ROW(Talk, BtlPause_CheckStart),
                                 ROW(Ready, nullptr),           ROW(Fight, BtlPause_CheckOpen),
                                 ROW(Finish, nullptr),          ROW(Win, BtlPause_CheckStart),
                                 ROW(End, nullptr)};
const SeqState kTblStory[7] = {kNone,
                               ROWX(Talk, TalkSkip, BtlPause_CheckStart),
                               ROW(Ready, nullptr),
                               ROW(Fight, BtlPause_CheckOpen),
                               ROW(Finish, nullptr),
                               ROWX(Win, TalkSkip, BtlPause_CheckStart),
                               ROW(End, nullptr)};
const SeqState kTblShort[7] = {kNone, kNone, ROW(Ready, nullptr), ROW(Fight, BtlPause_CheckOpen),
                               ROW(Finish, nullptr), kNone, ROW(End, nullptr)};
#undef ROW
#undef ROWX

// Test runs follow the sequence through its states on standard error.
void Trace(int state) {
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::SeqTrace)) {
        TEST_LINE(BattleSequenceState, state);
        std::fflush(stderr);
    }
}

const SeqState *TableFor(int mode) {
    if (mode == 1) return kTblStory;
    if (mode >= 5 && mode <= 7) return kTblShort;
    return kTblDefault;
}
// Finds the first state the table has: 0 for the default table, 1 for story and 2 for the short
// one.
int FirstState(const SeqState *t) {
    for (int s = 0; s <= 5; s++)
        if (t[s].enter) return s;
    return t[6].enter ? 6 : 0;
}
const SeqState *Row() { return sSeq.table && sSeq.state >= 0 && sSeq.state < 7 ? &sSeq.table[sSeq.state] : nullptr; }
int Call(Handler h) {
    const SeqState *r = Row();
    // Returns -1 when there is no handler or no valid row, which BtlSeq_Update reads as staying
    // put.
    if (!h || !r) return -1;
    sSeq.ctx.poll = r->poll;
    return h(&sSeq.ctx);
}

}  // namespace

int BtlSeq_TableKind() {
    // Worked out from the current mode rather than from the table in use, so it also answers
    // before a reset.
    const SeqState *t = TableFor(Battle_GetMode());
    return t == kTblStory ? 1 : t == kTblShort ? 2 : 0;
}

void BtlSeq_Init() {
    if (sHooks) return sHooks->init();
    sSeq = SeqWork{};
    sFightTest = FightTest{0, 0, -1};
    sLive = true;
    BtlSeq_Reset();
}
void BtlSeq_Term() {
    if (sHooks) return sHooks->term();
    sSeq = SeqWork{};
    sFightTest = FightTest{0, 0, -1};
    sLive = false;
}
void BtlSeq_Reset() {
    if (sHooks) return sHooks->reset();
    const s32 off = 0;
    sSeq = SeqWork{};
    sFightTest = FightTest{0, 0, -1};
    sSeq.endCheckOff = off;
    // Comes after the work is cleared, because it fills in the starting time left from the time
    // limit.
    BtlSeq_ResetClocks();
    sSeq.table = TableFor(Battle_GetMode());
    sSeq.state = FirstState(sSeq.table);
    Trace(sSeq.state);
    Voice_Stop(0);
    Voice_Stop(1);
    // The first state is entered at once, so its step and timer are ready before the first
    // pre-update.
    Call(Row() ? Row()->enter : nullptr);
}
void BtlSeq_PreUpdate() {
    if (sHooks) return sHooks->preUpdate();
    Call(Row() ? Row()->preUpdate : nullptr);
}
int BtlSeq_Update() {
    if (sHooks) return sHooks->update();
    const SeqState *r = Row();
    // After the sequence is over this keeps returning 1 until a reset picks a state again.
    if (!r) return sSeq.state == kOver ? 1 : 0;
    const int cur = sSeq.state;
    int next = Call(r->update);
    // A battle whose files did not load goes straight to its end (the result reads "quit").
    if (BtlLoad_HasFailed() && cur != 6 && next != kOver) next = 6;
    if (next == cur || next < 0) return 0;
    // Exit has to run before the state changes. Call() looks up the row from sSeq.state, and with
    // kOver there it would find none and skip the exit handler.
    Call(r->exit);
    sSeq.state = next;
    if (next == kOver) {
        Trace(next);
        // A rematch, or mode 6 ending with reason 4, raises the restart flag and returns 0, so the
        // caller is not told that the battle is over on this update.
        if (Battle_IsRematchRequested() || (Battle_GetMode() == 6 && (Result().reason & 4))) {
            Flags() |= kBwRestart;
            return 0;
        }
        return 1;
    }
    // A state the mode's table lacks is replaced by the end state, which is how the short modes
    // pass over the win pose.
    if (next < 0 || next > 6 || !sSeq.table[next].enter) {
        sSeq.state = 6;
        if (!sSeq.table[6].enter) return 0;
    }
    Trace(sSeq.state);
    Call(Row()->enter);
    return 0;
}
void BtlSeq_CallExtra() {
    if (sHooks) return sHooks->callExtra();
    Call(Row() ? Row()->extra : nullptr);
}
int BtlSeq_GetState() { return sHooks ? sHooks->getState() : sSeq.state; }
int BtlSeq_IsFighting() { return sHooks ? sHooks->isFighting() : sSeq.state == 3; }
int BtlSeq_IsFinish() { return sHooks ? sHooks->isFinish() : sSeq.state == 4; }
int BtlSeq_GetEndCheckOff() { return sHooks ? sHooks->getEndCheckOff() : sSeq.endCheckOff; }
void BtlSeq_SetEndCheckOff(int off) {
    if (sHooks) return sHooks->setEndCheckOff(off);
    sSeq.endCheckOff = off;
}
void BtlSeq_SetHooksForTest(const BtlSeqTestHooks *hooks) { sHooks = hooks; }
int BtlSeq_CanDraw() { return (Result().reason & 2) && Battle_GetMode() == 0 ? 1 : 0; }
int BtlSeq_IsModeZero() { return Battle_GetMode() == 0; }

// Chooses whose pad drives the result menu: the local player online unless spectating, pad 0 when
// there is one pad, otherwise the winner's side.
void BtlSeq_SetResultPad() {
    int pad;
    if (Port_NetActive() && !Port_NetSpectating()) pad = Port_NetMe();
    else if (BtlPause_GetPadCount() == 1) pad = 0;
    else pad = BattleResult_GetWinnerSide();
    BtlPause_SetPad(pad);
}

int Port_RankedPauseAbortPad() {
    // Gives -1 unless the battle was abandoned and no rematch was asked for.
    return (Result().winner & 8) && !Battle_IsRematchRequested() ? PauseMenu_ConfirmedQuitPad() : -1;
}

// ---- clocks ----
void BtlClock_Clear(BtlClock *clock) { *clock = BtlClock{}; }
// The additions 34, 32 and 34 make 100 ms every three ticks, so thirty ticks are exactly one
// second with no rounding drift. The tick count itself keeps rising after the display is capped.
int BtlClock_Tick(BtlClock *c) {
    static const s16 kMs[3] = {34, 32, 34};
    const u32 old = c->ticks++;
    c->ms = static_cast<s16>(c->ms + kMs[old % 3]);
    // Tested before the carries so that the clock stops at 9:59:59.999 rather than rolling over to
    // ten hours.
    if (c->hours >= 9 && c->minutes >= 59 && c->seconds >= 59 && c->ms >= 999) {
        c->hours = 9, c->minutes = 59, c->seconds = 59, c->ms = 999;
        return 1;
    }
    if (c->ms >= 1000) c->ms = static_cast<s16>(c->ms - 1000), c->seconds++;
    if (c->seconds >= 60) c->seconds = static_cast<s16>(c->seconds - 60), c->minutes++;
    if (c->minutes >= 60) c->minutes = static_cast<s16>(c->minutes - 60), c->hours++;
    return 1;
}
// Returns 1 once the time limit is reached. With a limit of 99 and the clock at 1:05, 65 seconds
// have passed and 34 are left. Without a limit both clocks still run and the result is 0.
int BtlSeq_TickClocks() {
    BtlClock_Tick(&sSeq.subClock);
    BtlClock_Tick(&sSeq.clock);
    if (Battle_IsTimeLimitOff()) return 0;
    const int limit = Battle_GetTimeLimit();
    const int elapsed = sSeq.clock.minutes * 60 + sSeq.clock.seconds;
    if (elapsed < limit) {
        sSeq.clock.timeLeft = static_cast<s16>(limit - elapsed);
        return 0;
    }
    sSeq.clock.timeLeft = 0;
    return 1;
}
void BtlSeq_ResetClocks() {
    BtlClock_Clear(&sSeq.clock);
    // Must follow the clear, which zeroes this field as well.
    sSeq.clock.timeLeft = static_cast<s16>(Battle_GetTimeLimit());
    BtlClock_Clear(&sSeq.subClock);
}
void BtlSeq_ResetSubClock() {
    if (sHooks) return sHooks->resetSubClock();
    BtlClock_Clear(&sSeq.subClock);
}
const BtlClock *BtlSeq_GetClock() { return sHooks ? sHooks->getClock() : &sSeq.clock; }
const BtlClock *BtlSeq_GetSubClock() { return sHooks ? sHooks->getSubClock() : &sSeq.subClock; }
int BtlSeq_GetTimeLeft() { return Battle_IsTimeLimitOff() ? -1 : sSeq.clock.timeLeft; }

// ---- end judgement ----
namespace {
bool Alive(int a) { return BtlCharApi_GetHp(a) > 0; }
int TeamWinner(int actor) {
    // A negative actor stands for no single winner and becomes a draw.
    if (actor < 0) return 4;
    return TagBattle_Team(actor) == 0 ? 1 : 2;
}
// A free-for-all or team result decided earlier stands only while it still holds.
void RecheckTagResult(BattleResult &r) {
    const int n = TagBattle_Count();
    // In a free-for-all, two or more living fighters cancel the earlier result. Otherwise the
    // winner is worked out again from the last one alive, or becomes a draw when nobody is left.
    if (TagBattle_FreeForAll() && (r.winner & 7)) {
        int alive = 0, last = -1;
        for (int a = 0; a < n; a++)
            if (Alive(a)) alive++, last = a;
        if (n > 0 && alive >= 2) {
            r.winner = r.reason = 0;
            return;
        }
        TagBattle_SetWinningActor(last);
        r.reason = 1;
        r.winner = TeamWinner(last);
    } else if (TagBattle_Active() && !TagBattle_FreeForAll() && (r.winner & 3)) {
        int team[2] = {0, 0};
        for (int a = 0; a < n; a++)
            if (Alive(a)) team[TagBattle_Team(a) ? 1 : 0]++;
        // Only a result naming a winning team is rechecked, and it is cleared when both teams
        // still have someone alive.
        if (team[0] && team[1]) r.winner = r.reason = 0;
    }
}
int JudgeFreeForAll(BattleResult &r, int timeUp) {
    const int n = TagBattle_Count();
    int alive = 0, best = -1, bestHp = 0;
    bool tie = false;
    for (int a = 0; a < n; a++) {
        if (!Alive(a)) continue;
        alive++;
        const int hp = BtlCharApi_GetHp(a);
        // A higher value clears an earlier tie. With health 50, 50 and 80 the third fighter wins,
        // while 80, 50 and 80 is a draw.
        if (best < 0 || hp > bestHp) best = a, bestHp = hp, tie = false;
        else if (hp == bestHp) tie = true;
    }
    if (alive >= 2 && !timeUp) return 0;
    const int winner = tie ? -1 : best;
    TagBattle_SetWinningActor(winner);
    r.reason = timeUp ? 2 : 1;
    r.winner = TeamWinner(winner);
    return 1;
}
int JudgeTeams(BattleResult &r, int timeUp) {
    int alive[2] = {0, 0};
    // The totals are rebuilt on each call, counting living fighters only, so they are current even
    // when the battle goes on.
    r.health[0] = r.health[1] = kZero;
    for (int a = 0; a < TagBattle_Count(); a++) {
        if (!Alive(a)) continue;
        const int t = TagBattle_Team(a) ? 1 : 0;
        alive[t]++;
        r.health[t] += f32::fromInt(BtlCharApi_GetHp(a));
    }
    if (timeUp) {
        r.reason = 2;
        // Time up compares team totals: 300 and 200 against 450 gives 500 to 450, a win for team
        // 0. Equal totals are a draw.
        r.winner = r.health[0] > r.health[1] ? 1 : r.health[1] > r.health[0] ? 2 : 4;
        return 1;
    }
    if (alive[0] && alive[1]) return 0;
    r.reason = 1;
    r.winner = alive[0] ? 1 : alive[1] ? 2 : 4;
    return 1;
}
int JudgeDuel(BattleResult &r, int timeUp) {
    // Story battles are not decided here; they end only when the result has been set elsewhere.
    if (Battle_GetMode() == 1) return 0;
    const int f0 = BtlCtrl_TestFlag7(0), f1 = BtlCtrl_TestFlag7(1);
    const int d0 = BtlCtrl_IsTeamDead(0), d1 = BtlCtrl_IsTeamDead(1);
    // The order is the priority: time up, then flag 7, then a dead team, then the end of a replay.
    // A side with flag 7 or a dead team loses, so f1 or d1 gives the win to side 0. When both
    // sides qualify, health decides.
    if (timeUp) {
        r.reason = 2;
        BtlSeq_JudgeByHealth(&r);
    } else if (f0 && f1) {
        r.reason = 4;
        BtlSeq_JudgeByHealth(&r);
    } else if (f1 || f0) {
        r.winner = f1 ? 1 : 2;
        r.reason = 4;
    } else if (d0 && d1) {
        r.reason = 1;
        BtlSeq_JudgeByHealth(&r);
    } else if (d1 || d0) {
        r.winner = d1 ? 1 : 2;
        r.reason = 1;
    } else if (BattleReplay_IsActive() && BattleReplay_TestDataFlag()) {
        r.winner = 0x10;
        r.reason = 0x40000;
    } else {
        return 0;
    }
    return 1;
}
}  // namespace

int BtlSeq_CheckBattleEnd() {
    BattleResult &r = Result();
    // Runs before the stored result is trusted, so a tag result that no longer holds is dropped
    // and the battle is judged again below.
    RecheckTagResult(r);
    if (r.winner & 0x1F) return 1;
    // Returning here leaves the clocks untouched, which is what freezes the time during a pause or
    // a stage load.
    if (sSeq.endCheckOff || (Flags() & (kBwPaused | kBwStageLoad)) || BtlCharApi_AnyHasFlag128()) return 0;
    const int timeUp = BtlSeq_TickClocks();
    if (TagBattle_Active() && TagBattle_FreeForAll()) return JudgeFreeForAll(r, timeUp);
    if (TagBattle_Active()) return JudgeTeams(r, timeUp);
    return JudgeDuel(r, timeUp);
}

// The caller must set the reason first, because the time-up draw depends on it. Equal health falls
// through a fixed order: event 3C on side 0, then on side 1, a draw for time up in mode 0, side 1
// in mode 8, and finally a random side.
void BtlSeq_JudgeByHealth(BattleResult *r) {
    if (r->health[0] != r->health[1]) r->winner = r->health[1] < r->health[0] ? 1 : 2;
    else if (BattleResult_IsEvent3CSet(0)) r->winner = 1;
    else if (BattleResult_IsEvent3CSet(1)) r->winner = 2;
    else if ((r->reason & 2) && Battle_GetMode() == 0) r->winner = 4;
    else if (Battle_GetMode() == 8) r->winner = 2;
    else r->winner = 2 - (Port_Rand() & 1);
}

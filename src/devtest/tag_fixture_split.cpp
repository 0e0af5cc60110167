// The split-screen spectator fixture: in a two-player split-screen tag battle it knocks out the
// pane players and their allies, drives both pads, a pause, a cut-scene camera, a get-up and a
// restart, and checks which fighter each pane follows and that the panes keep to their own
// players. The ten-actor variant runs the whole script; the revival variant (two allied players
// and two enemies) has its second player revive the first.
#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_place.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_hud.h"
#include "devtest/tag_fixture.h"
#include "port/core/env.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/tagnet/tag_team_net.h"
#include "sys/pad.h"
#include "tag_fixture_private.h"

namespace tagfix {
namespace {
constexpr int kKnockedOut = 216, kGetUp = 225;
constexpr int kSetUpTick = 10;
constexpr int kHealth = 40000;
constexpr f32 kYawStep = F32(0x3D6147AD);    // the split orbit's 0.055 per full stick
constexpr f32 kHalfTurn = F32(0x3E8CCCCD);   // five of those steps: 0.275
constexpr f32 kTurnSlack = F32(0x3D4CCCCD);  // 0.05
constexpr int kPausedFrames = 5;
constexpr int kRevivalBound = 900;  // ticks the revival variant waits for the second player's rescue

// Battle lifetime (a fixture serves one battle per process).
struct Split {
    CaseClock clock;
    bool revival;
    int paused;  // frames the fixture still holds the pause
    bool pauseEnded, restartAsked, finished;
    bool cinematicSplit;  // both panes kept their views and layouts while the cut-scene camera ran
    int stepped;          // the ally half 0 stepped to after the fallen one
    int revivedAt;        // the tick the revival variant saw player 1 back on its feet
    f32 turned[2];        // the panes' camera yaw halfway through the turn
    TagSplitView kept[2];
    int shown[2];
} sSplit;

void Check(const char *name, bool ok) {
    if (!TagSpectator_Check(name, ok)) sSplit.clock.failed = true;
}

int Actors() { return BtlChar_GetCount(); }
bool Alive(int a) { return Present(a) && Gauge(a).health > 0; }
int Shown(int half) { return TagBattle_SplitViewActor(half); }
bool Spectating(int half) { return TagBattle_SplitSpectating(half) != 0; }
const TagSplitView &Record(int half) { return *TagView_Split(half); }
bool Own(int half) {
    const TagSplitView &v = Record(half);
    return v.actor == half && v.yaw == kZero && v.pitch == kZero;
}
f32 Abs(f32 v) { return f32::fromBits(v.bits & 0x7FFFFFFFu); }
f32 CameraYaw(int half) { return BtlCam_Get()->views[half].rot.y; }

// What a pane's step in `dir` from `from` should reach: its own fighter or the next living ally.
int Expected(int half, int from, int dir) {
    const int n = Actors();
    for (int i = 1; i < n; i++) {
        const int c = ((n + from + i * dir) % n + n) % n;
        if (c == half || (TagBattle_Team(c) == TagBattle_Team(half) && Alive(c))) return c;
    }
    return from;
}

void KnockOut(int a) {
    Gauge(a).health = 0;
    BtlAct_Request(BtlChar_Get(a), kKnockedOut);
}

// The script alone drives both players: every button and stick is released each frame first.
void ReleasePads() {
    for (Pad &p : gPad) {
        p.held = p.pressed = p.repeat = 0;
        p.gameHeld = p.gamePressed = p.gameRepeat = 0;
        p.left[0] = p.left[1] = p.right[0] = p.right[1] = kZero;
        p.gameLeft[0] = p.gameLeft[1] = p.gameRight[0] = p.gameRight[1] = kZero;
    }
}
void Step(int pad, int dir) { gPad[pad].gamePressed |= dir > 0 ? kGameR1 : kGameL1; }
void Turn(int pad) { gPad[pad].right[0] = kOne; }

void SetUp() {
    Split &s = sSplit;
    const char *v = Port_GetEnv(Sw::TagSplitSpectatorTest);
    s.revival = v[0] == '1' && v[1] == 0;
    const int n = Actors();
    Check("local_two_player", Battle_IsSplitScreen() && !Port_TagNetwork() && BattleSide_GetControl(0) == 0 &&
                                  BattleSide_GetControl(1) == 0);
    Check("requested_roster", n == (s.revival ? 4 : 10) && (TagBattle_Allied(0, 1) != 0) == s.revival);
    for (int a = 0; a < n; a++) {
        BtlMemberGauge &g = Gauge(a);
        g.health = g.healthMax = kHealth;
        BtlAct_Request(BtlChar_Get(a), kStand);
        Vec4 pos, rot;
        BtlStage_GetStartPlace(TagBattle_Team(a), &pos, &rot, 0);
        if (!s.revival) pos.x = pos.x + F32(0x42100000) * f32::fromInt(a);  // 36 apart
        else if (a == 1) pos.x = pos.x + F32(0x41700000);                   // 15
        Place(a, pos, rot);
    }
    KnockOut(0);
}

// Both panes' records and views, kept for a later comparison.
void Keep() {
    for (int h = 0; h < 2; h++) {
        sSplit.kept[h] = Record(h);
        sSplit.shown[h] = Shown(h);
    }
}
bool Kept() {
    for (int h = 0; h < 2; h++) {
        const TagSplitView &v = Record(h), &k = sSplit.kept[h];
        if (v.actor != k.actor || v.yaw.bits != k.yaw.bits || v.pitch.bits != k.pitch.bits ||
            Shown(h) != sSplit.shown[h])
            return false;
    }
    return true;
}

// ---- the ten-actor script, by tick ----
void TenPad(int t) {
    Split &s = sSplit;
    switch (t) {
    case 20: Step(0, 1); break;
    case 30: Step(1, 1); break;
    case 40: KnockOut(Shown(0)); break;  // the ally pane 0 watches
    case 50: Step(0, 1); break;
    case 55: KnockOut(1); break;
    case 60:
        Step(0, -1);
        Step(1, 1);
        break;
    case 70:
        Keep();
        gBattleWork.flags |= kBwPaused;
        s.paused = kPausedFrames;
        Step(0, 1);
        Step(1, 1);
        break;
    case 100: {
        Keep();
        const BtlCamView &v = BtlCam_Get()->views[0];
        DemoCam_SetFixedPose(&v.pos, &v.rot);
        break;
    }
    case 110: DemoCam_ClearFixed(); break;
    case 120:
        Gauge(0).health = kHealth / 2;
        BtlAct_Request(BtlChar_Get(0), kGetUp);
        break;
    case 130: Step(0, 1); break;
    case 140: Step(1, -1); break;
    default: break;
    }
    if (t >= 80 && t < 90) Turn(0);
    if (t >= 130 && t < 140) Turn(0);
    if (t > 140 && t < 146) Turn(1);
}

void TenAfter(int t) {
    Split &s = sSplit;
    if (t == 11) Check("own_body_on_ko", Spectating(0) && Shown(0) == 0 && Own(0) && !Spectating(1) && Shown(1) == 1);
    if (t == 20) Check("cycles_to_living_ally", Shown(0) == Expected(0, 0, 1) && Shown(0) != 0);
    if (t == 30) Check("live_second_pad_keeps_view", !Spectating(1) && Shown(1) == 1 && Own(1) && Shown(0) != 0);
    if (t == 40) Check("fallen_viewed_ally_returns_to_own_body", Shown(0) == 0 && Record(0).actor == 0);
    if (t == 50) s.stepped = Shown(0);
    if (t == 60) {
        const bool stepped = s.stepped != 0 && Alive(s.stepped) && s.stepped == Expected(0, 0, 1);
        // Pane 1's player fell at tick 55: its step goes to its own team, pane 0 went home.
        Check("return_and_independent_second_pad", stepped && Shown(0) == 0 && Spectating(1) &&
                                                       Shown(1) == Expected(1, 1, 1) && Shown(1) != 1 &&
                                                       !TagBattle_Allied(Shown(1), 0));
    }
    if (t == 84) {
        s.turned[0] = CameraYaw(0);
        s.turned[1] = CameraYaw(1);
    }
    if (t == 89) {
        f32 yaw, pitch, yaw1, pitch1;
        f32 want = kZero;
        for (int i = 0; i < 10; i++) want = kOne * kYawStep + want;
        const int orbit = TagBattle_SplitOrbit(0, &yaw, &pitch), orbit1 = TagBattle_SplitOrbit(1, &yaw1, &pitch1);
        const f32 moved = Abs(CameraYaw(0) - s.turned[0]);
        Check("first_pad_rotates_own_render_camera",
              orbit && yaw.bits == want.bits && pitch == kZero && Abs(moved - kHalfTurn) < kTurnSlack);
        // Pane 1's camera follows its fighter, who may be fighting: it must not take pad 0's
        // turn, so it is held to the slack pane 0's turn is measured within.
        Check("second_camera_remains_independent",
              !orbit1 && yaw1 == kZero && pitch1 == kZero && Abs(CameraYaw(1) - s.turned[1]) < kTurnSlack);
    }
    if (t == 105) {
        const BtlCam *c = BtlCam_Get();
        s.cinematicSplit = DemoCam_IsActive() && c->views[0].split == 1 && c->views[1].split == 1 && Kept();
    }
    if (t == 110) Check("cinematic_preserves_split_views", s.cinematicSplit && Kept());
    if (t == 125) Check("native_revival_restores_own_view", Alive(0) && !Spectating(0) && Shown(0) == 0 && Own(0));
    if (t == 139) {
        f32 yaw, pitch;
        Check("native_pad_and_orbit_reset", !TagBattle_SplitOrbit(0, &yaw, &pitch) && Own(0) && Shown(0) == 0);
    }
    if (t == 150) {
        // Pane 1 turns round its own fallen player: a choice the restart has to clear.
        s.kept[1] = Record(1);
        s.restartAsked = true;
        gBattleWork.flags |= kBwRestart;
    }
}

// ---- the revival variant: player 2 stands by its fallen team mate until it is back ----
void RevivalPad(int t) {
    Split &s = sSplit;
    if (t == 20) Step(0, 1);
    if (t == 30) Step(1, 1);
    if (s.revivedAt && t >= s.revivedAt + 5 && t < s.revivedAt + 15) Turn(0);
    if (s.revivedAt && t == s.revivedAt + 20) KnockOut(1);
    if (s.revivedAt && t == s.revivedAt + 25) Step(1, 1);
}

void RevivalAfter(int t) {
    Split &s = sSplit;
    if (t == 11) Check("own_body_on_ko", Spectating(0) && Shown(0) == 0 && Own(0) && !Spectating(1) && Shown(1) == 1);
    if (t == 20) Check("cycles_to_living_ally", Shown(0) == 1);
    if (t == 30) Check("live_second_pad_keeps_view", !Spectating(1) && Shown(1) == 1 && Shown(0) == 1);
    if (!s.revivedAt && t > 30) {
        // Revived in this frame's battle update: the panes follow from the next frame on.
        if (Alive(0)) {
            s.revivedAt = t;
        } else if (t >= kRevivalBound) {
            // Never revived: the rest of the script runs on, with this check failed.
            Check("native_revival_restores_own_view", false);
            s.revivedAt = t;
        }
        return;
    }
    if (!s.revivedAt) return;
    if (t == s.revivedAt + 1 && Alive(0))
        Check("native_revival_restores_own_view", !Spectating(0) && Shown(0) == 0 && Own(0));
    if (t == s.revivedAt + 15) {
        f32 yaw, pitch;
        Check("native_pad_and_orbit_reset", !TagBattle_SplitOrbit(0, &yaw, &pitch) && Own(0) && Shown(0) == 0);
    }
    if (t == s.revivedAt + 30) {
        // Pane 1 watches the revived player: a choice the restart has to clear.
        s.kept[1] = Record(1);
        s.restartAsked = true;
        gBattleWork.flags |= kBwRestart;
    }
}

// The first frame after the restart, before the panes are updated again: both records as the
// battle's start leaves them.
void AfterRestart() {
    Split &s = sSplit;
    const bool chosen = s.kept[1].actor != 1 || s.kept[1].yaw != kZero;
    Check("reset_clears_spectator_choices", chosen && Own(0) && Own(1));
    s.finished = true;
}
}  // namespace

void SplitPad() {
    Split &s = sSplit;
    if (!Test(Sw::TagSplitSpectatorTest) || !TagBattle_Active() || s.finished) return;
    if (s.restartAsked) {
        if (!(gBattleWork.flags & kBwRestart)) AfterRestart();
        return;
    }
    if (s.paused > 0) {
        ReleasePads();
        Step(0, 1);
        Step(1, 1);
        if (--s.paused == 0) s.pauseEnded = true;
        return;
    }
    if (!Advance(s.clock, "spectator")) return;
    const int t = s.clock.tick;
    if (t >= kSetUpTick) ReleasePads();
    if (t == kSetUpTick) SetUp();
    if (t <= kSetUpTick) return;
    if (s.revival) RevivalPad(t);
    else TenPad(t);
}

void SplitInput() {
    if (!Test(Sw::TagSplitSpectatorTest) || sSplit.clock.tick == 0 || !FreeFighting()) return;
    EmptyInputs([](int a) { return a >= 2; });
}

void SplitAfter() {
    Split &s = sSplit;
    if (!Test(Sw::TagSplitSpectatorTest) || s.clock.tick <= kSetUpTick) return;
    if (s.finished) {
        TEST_LINE(TagSpectatorResult, s.clock.failed ? "FAIL" : "PASS");
        Port_ExitFlushed(ExitIf(s.clock.failed, ExitStatus::FixtureFailed));
    }
    if (s.pauseEnded) {
        // Both pads stepped every paused frame; nothing moved.
        Check("pause_ignores_switch", Kept());
        gBattleWork.flags &= ~kBwPaused;
        s.pauseEnded = false;
        return;
    }
    if (s.paused > 0 || s.restartAsked || !FreeFighting()) return;
    if (s.revival) RevivalAfter(s.clock.tick);
    else TenAfter(s.clock.tick);
}

void SplitReset() { sSplit = Split{}; }
}  // namespace tagfix

// Which actor each screen follows: the single view of the local player (and its spectator cycling
// once the player's fighter is down) and the two halves of the offline split screen with their free
// orbit round a fallen fighter. The records live in the tag state, so rollback snapshots carry them.
#include "battle/fighter/btl_capi.h"
#include "battle/tag/tag_battle.h"
#include "battle/tag/tag_hud.h"
#include "maths/mathf.h"
#include "port/audio/sound_fx.h"
#include "port/core/env.h"
#include "port/core/pending.h"
#include "port/core/test_lines.h"
#include "port/mods/mods_game.h"
#include "port/tagnet/tag_team_net.h"
#include "tag_state.h"

namespace {
constexpr f32 kYawStep = F32(0x3D6147AD);    // 0.055 radians per full stick
constexpr f32 kPitchStep = F32(0x3D0F5C28);  // 0.035
constexpr f32 kPitchLimit = F32(0x3F266665);  // 0.65

// The offline room's modes.
constexpr int kModeOnePlayer = 1, kModeSplit = 2, kModeSpectator = 3;

TagBattleState &S() { return TagState(); }
int Count() {
    const int n = TagBattle_Count();
    return n < kMaxActors ? n : kMaxActors;
}
bool InRange(int a) { return a >= 0 && a < Count(); }
int Health(int a) { return BtlCharApi_GetHp(a); }
bool Alive(int a) { return Health(a) > 0; }
bool Online() { return TagBattle_Network() != 0; }

bool SplitLocal() { return TagBattle_Active() && Port_TagOfflineMode() == kModeSplit; }

// On the half's team (an index outside the roster: index & 1), present and alive.
bool SplitLiveAlly(int half, int c) {
    return TagBattle_Team(c) == TagBattle_Team(half) && !TagFusion_Absent(c) && Alive(c);
}

// A half is also the index of the actor it belongs to: half 0 starts on actor 0, half 1 on actor
// 1. Other values give null, which callers must test.
TagSplitView *Split(int half) { return half == 0 || half == 1 ? &S().split[half] : nullptr; }
}  // namespace

void TagView_Reset() {
    S().split[0] = TagSplitView{0, kZero, kZero};
    S().split[1] = TagSplitView{1, kZero, kZero};
}

int TagBattle_ViewActor() {
    if (const auto hook = TagBattle_HooksInUse().viewActor) return hook();
    int v = 0;
    if (TagBattle_Active()) v = S().testView >= 0 ? S().testView : S().viewActor;
    // A stale or damaged view index shows the player's own fighter.
    if (!InRange(v)) v = InRange(S().localActor) ? S().localActor : 0;
    return TagFusion_ViewActor(v);
}

int TagBattle_Spectating() {
    const int m = Port_TagOfflineMode(), local = S().localActor;
    // Comes before the health test: a local fighter that is absent yet still its own controller
    // does not count as spectating, even at zero health.
    if ((m == kModeOnePlayer || Online()) && TagFusion_Absent(local) && TagFusion_Controller(local) == local) return 0;
    if (!TagBattle_Active() || m == kModeSplit) return 0;
    if (m == kModeSpectator) return 1;
    if (Alive(local)) return 0;
    // In the one-player mode a fallen player spectates at once; elsewhere only after the view has
    // moved. Online with local 3 down, viewActor 3 gives 0 and viewActor 5 gives 1.
    return m == kModeOnePlayer || S().viewActor != local ? 1 : 0;
}

void TagBattle_UpdateSpectator(int direction) {
    PENDING_NOTE(1, direction);
    const int m = Port_TagOfflineMode(), local = S().localActor, old = S().viewActor, n = Count();
    if (m == kModeSplit) return;
    if (TagFusion_Busy(local) && TagFusion_ViewActor(local) != local) {
        S().viewActor = TagFusion_ViewActor(local);
        return;
    }
    if (m != kModeSpectator && Alive(local)) {
        S().viewActor = local;
        return;
    }
    const int start = S().viewActor;
    const bool keepOwn = m == kModeOnePlayer;
    int step = direction;
    // Without a requested direction, one-player and online views stay on a living actor or return
    // to the local fighter; the remaining modes move on to the next living actor.
    if (direction == 0) {
        if (m == kModeOnePlayer || Online()) {
            S().viewActor = InRange(start) && Alive(start) ? start : local;
            return;
        }
        if (InRange(start) && Alive(start)) return;
        step = 1;
    }
    if (n > 0) {
        const bool anyTeam = m == kModeSpectator || TagBattle_FreeForAll();
        // With n 4, start 0 and step -1 the first candidate is (-1 + 8) % 4 = 3. The last pass
        // comes back to start, so a sole living actor keeps the view.
        for (int i = 0; i < n; i++) {
            // The view index may be stale: the scan works modulo the roster whatever it holds.
            const int c = ((start + (i + 1) * step) % n + 2 * n) % n;
            if (!anyTeam && TagBattle_Team(c) != TagBattle_Team(local)) continue;
            // The local fighter qualifies even when down in the one-player mode and online, so
            // cycling can return to it.
            if (Alive(c) || (c == local && (keepOwn || Online()))) {
                S().viewActor = c;
                break;
            }
        }
    }
    if (S().viewActor == old) return;
    Port_SeTagCue(step);
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagSpectatorView, old, S().viewActor, Alive(S().viewActor) ? 1 : 0);
}

int TagBattle_SplitSpectating(int half) {
    if (!SplitLocal() || (half != 0 && half != 1)) return 0;
    return !TagFusion_Absent(half) && Health(half) <= 0 ? 1 : 0;
}

int TagBattle_SplitViewActor(int half) {
    if (Port_PresentationSplitDrawing(-1) != 0) return Port_PresentationSplitActor(half);
    const TagSplitView *v = Split(half);
    if (!v) return TagFusion_ViewActor(half);
    const int w = v->actor;
    // The stored actor counts only while the half's own fighter is down and the actor is still a
    // living, present teammate; otherwise the view falls back to the own fighter, through the
    // fusion mapping.
    if (TagBattle_SplitSpectating(half) && w != half && !TagBattle_FreeForAll() && InRange(w) &&
        SplitLiveAlly(half, w))
        return w;
    return TagFusion_ViewActor(half);
}

void TagBattle_UpdateSplitSpectator(int half, int direction, f32 stickX, f32 stickY) {
    PENDING_NOTE(4, half, direction, static_cast<int>(stickX.bits), static_cast<int>(stickY.bits));
    TagSplitView *v = Split(half);
    if (!v) return;
    int a = TagBattle_SplitViewActor(half);
    // Clearing the record on each call outside spectating makes the next fall start on the own
    // fighter with both angles at zero.
    if (!TagBattle_SplitSpectating(half)) {
        *v = TagSplitView{half, kZero, kZero};
        return;
    }
    const int n = Count();
    // With n 4, a 0 and direction -1, i = 1 gives (4 + 0 - 1) % 4 = 3. The half's own fighter is
    // accepted although it is down; in a free-for-all it is the only candidate.
    if (direction != 0 && n >= 2) {
        for (int i = 1; i < n; i++) {
            const int c = ((n + a + i * direction) % n + n) % n;
            if (c == half || (!TagBattle_FreeForAll() && SplitLiveAlly(half, c))) {
                Port_SeTagCue(direction);
                a = c;
                break;
            }
        }
    }
    v->actor = a;
    // The stick turns the orbit only round the half's own fighter; while an ally is followed, yaw
    // and pitch keep their last values.
    if (a != half) return;
    f32 y = stickX * kYawStep + v->yaw;
    // One correction suffices as long as a call adds less than a full turn.
    if (y > kMathfPi) y = y + (-kMathfTwoPi);
    if (y < -kMathfPi) y = y + kMathfTwoPi;
    v->yaw = y;
    f32 p = stickY * kPitchStep + v->pitch;
    if (p > kPitchLimit) p = kPitchLimit;
    if (p < -kPitchLimit) p = -kPitchLimit;
    v->pitch = p;
}

// The angles are written even when the answer is 0, so the return value decides whether the orbit
// applies. A half other than 0 or 1 leaves both outputs untouched.
int TagBattle_SplitOrbit(int half, f32 *yaw, f32 *pitch) {
    const TagSplitView *v = Split(half);
    if (!v) return 0;
    if (yaw) *yaw = v->yaw;
    if (pitch) *pitch = v->pitch;
    return TagBattle_SplitSpectating(half) && TagBattle_SplitViewActor(half) == half &&
                   (v->yaw != kZero || v->pitch != kZero)
               ? 1
               : 0;
}

const TagSplitView *TagView_Split(int half) { return Split(half); }

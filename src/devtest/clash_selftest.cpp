// The clash self-tests the per-frame trace starts under their switches: the exchange answers of a
// duel, the tag clash regression of ten actors, and the scripted aerial exchange scene.
#include <cstdio>
#include <initializer_list>

#include "../battle/action/btl_clash_private.h"
#include "battle/fighter/btl_capi.h"
#include "battle/tag/tag_battle.h"
#include "port/core/test_lines.h"

using namespace clash;

namespace {
const char *Verdict(bool ok) { return ok ? "PASS" : "FAIL"; }
void SetAction(BtlChar *c, int id) {
    c->act.current = id;
    c->act.request = -1;
}
bool Has(BtlChar *c, BtlFlag f) { return BtlChar_TestFlag(c, f) != 0; }

// Each row holds both answers, the scores before the update and the scores wanted after it; the
// wanted winner is derived from want0 and want1.
struct AnswerCase {
    int answer0, answer1, score0, score1, want0, want1;
};
// In these rows a positive answer earns one point and a negative one none: {-2, 8, 3, 3, 3, 4}
// leaves the first score at 3 and lifts the second to 4, so the second actor wins.
constexpr AnswerCase kAnswerCases[] = {
    {2, 9, 3, 3, 4, 4},   {9, 2, 3, 3, 4, 4},  {-2, 8, 3, 3, 3, 4}, {8, -2, 3, 3, 4, 3},
    {-1, -2, 3, 3, 3, 3}, {12, 2, 5, 2, 6, 3}, {2, 12, 2, 5, 3, 6},
};

// Process lifetime: the scene runs once per process.
struct Scene {
    // The count in ticks starts with the call after the one that sets the scene up. The highest
    // exchange count seen stays in bouts, because the live record is let go at the end.
    int started, ticks, outsiderTried, outsiderOk, interrupted, seenExchange, bouts;
} sScene;

// Runs two blow clashes side by side, 0 against 5 and 6 against 7, and wants F191 on each pair's
// higher score and F192 on its lower. The other actors stay neutral and must end with neither
// flag, which exposes a result that reaches the wrong fighter.
bool BlowClashes(const BtlClashNeighbours &n) {
    for (int i = 0; i < kClashActors; ++i) {
        BtlChar *c = Actor(i);
        SetAction(c, ACT_NEUTRAL);
        c->clashCountB = 0;
        BtlChar_ClearFlag(c, BtlFlag::F191);
        BtlChar_ClearFlag(c, BtlFlag::F192);
    }
    n.setTarget(0, 5);
    n.setTarget(5, 0);
    n.setTarget(6, 7);
    n.setTarget(7, 6);
    for (int a : {0, 5, 6, 7}) SetAction(Actor(a), kActBlows);
    Actor(0)->clashCountB = 30;
    Actor(7)->clashCountB = 40;
    for (int f = 0; f < 80; ++f) BtlClash_Update();
    bool ok = true;
    for (int i = 0; i < kClashActors; ++i) {
        BtlChar *c = Actor(i);
        const bool won = i == 0 || i == 7, lost = i == 5 || i == 6;
        ok = ok && Has(c, BtlFlag::F191) == won && Has(c, BtlFlag::F192) == lost;
    }
    TEST_LINE(TagClashRegressionPairs, Verdict(ok));
    return ok;
}

// The checks build on one another: both exchanges are begun, scored and approached by an outsider,
// then one ends by interruption and the other by timeout. Reordering them would remove state that
// the later ones need.
bool AerialExchanges(const BtlClashNeighbours &n) {
    TagClashState &t = TagClash_State();
    for (int i = 0; i < kClashActors; ++i) {
        SetAction(Actor(i), ACT_NEUTRAL);
        BtlChar_ClearFlagRange(Actor(i), BtlFlag::ClashAnswered, BtlFlag::F200);
    }
    bool ok = TagClash_BeginVanish(0, 5) && TagClash_BeginVanish(6, 7);
    ok = ok && TagClash_GetRecord(0) == TagClash_GetRecord(5) && TagClash_GetRecord(6) == TagClash_GetRecord(7) &&
         TagClash_GetRecord(0) != TagClash_GetRecord(6);
    const struct {
        int actor, answer, score;
    } seats[] = {{0, 2, 4}, {5, -2, 1}, {6, -2, 1}, {7, 2, 4}};
    for (const auto &s : seats) {
        BtlChar *c = Actor(s.actor);
        SetAction(c, kActExchange);
        c->injectOn = 0;
        c->unkE58 = s.answer;
        c->clashCountB = s.score;
        BtlChar_SetFlag(c, BtlFlag::ClashAnswered);
    }
    // Actors 0 and 6 were passed first to TagClash_BeginVanish, and the exchange's state and count
    // are kept under their indices. Starting at 6 lets a single update bring the count to the 7
    // checked below.
    for (int o : {0, 6}) {
        t.state[o] = 10;
        t.exchange[o].count = 6;
    }
    TagClash_UpdateExchanges();
    for (int i = 0; i < kClashActors; ++i) {
        const bool win = i == 0 || i == 7, lose = i == 5 || i == 6;
        ok = ok && Has(Actor(i), BtlFlag::F199) == win && Has(Actor(i), BtlFlag::F200) == lose;
    }
    ok = ok && t.exchange[0].count == 7 && t.exchange[6].count == 7;
    // An outsider may neither join actor 0's exchange nor take actor 5 away.
    ok = ok && !TagClash_BeginVanish(2, 0) && !TagClash_BeginVanish(2, 5) && t.owner[2] < 0;
    // Actor 0 is interrupted: its partner is let go.
    SetAction(Actor(0), 180);
    TagClash_UpdateExchanges();
    // Release has to undo the whole hold on the partner: ownership, pair, flags and a request back
    // to neutral, or actor 5 would stay hidden or hovering.
    BtlChar *five = Actor(5);
    ok = ok && t.owner[5] < 0 && t.owner[0] < 0 && n.pair(5) < 0 && !Has(five, BtlFlag::Invisible) &&
         !Has(five, BtlFlag::Hovering) && !Has(five, BtlFlag::F199) && !Has(five, BtlFlag::F200) &&
         five->act.request == ACT_NEUTRAL;
    // The other exchange times out.
    t.ticks[6] = kExchangeTickLimit;
    TagClash_UpdateExchanges();
    ok = ok && t.owner[6] < 0 && t.owner[7] < 0 && t.peer[6] < 0;
    TEST_LINE(TagAerialClashRegression, Verdict(ok));
    return ok;
}

// Expects a beam struggle to be admitted between 7 and 6 without pairing 0, then to dissolve
// within six updates once actor 6 is put in kActStruggleFirst and 7 is not.
bool BeamAdmission(const BtlClashNeighbours &n) {
    for (int i = 0; i < kClashActors; ++i) SetAction(Actor(i), ACT_NEUTRAL);
    SetAction(Actor(6), 274);
    SetAction(Actor(7), 274);
    bool ok = TagClash_BeginBeam(BtlCharApi_GetObjIdOfPlayer(7), BtlCharApi_GetObjIdOfPlayer(6)) == 1;
    ok = ok && n.pair(6) == 7 && n.pair(7) == 6 && n.pair(0) < 0;
    SetAction(Actor(6), kActStruggleFirst);
    BtlChar_SetHeldFlag(Actor(7), BtlFlag::FxTechStep3);
    for (int f = 0; f < 6; ++f) BtlClash_Update();
    ok = ok && n.pair(6) < 0 && n.pair(7) < 0 && TagClash_BeamActor(0) < 0 && !Has(Actor(7), BtlFlag::FxTechStep3) &&
         Has(Actor(6), BtlFlag::StruggleEnded) && !Has(Actor(0), BtlFlag::StruggleEnded);
    TEST_LINE(TagBeamRegression, Verdict(ok));
    return ok;
}
}  // namespace

int ClashAnswers_RunRegression() {
    BtlChars *h = BtlChar_Header();
    BtlChar *a = BtlChar_Get(0), *b = BtlChar_Get(1);
    bool ok = h && a && b;
    for (const AnswerCase &k : kAnswerCases) {
        if (!ok) break;
        for (BtlChar *c : {a, b}) {
            SetAction(c, kActExchange);
            c->injectOn = 0;
            BtlChar_ClearFlag(c, BtlFlag::F199);
            BtlChar_ClearFlag(c, BtlFlag::F200);
            BtlChar_SetFlag(c, BtlFlag::ClashAnswered);
        }
        a->unkE58 = k.answer0;
        b->unkE58 = k.answer1;
        a->clashCountB = k.score0;
        b->clashCountB = k.score1;
        h->clash.c.count = 6;
        BtlClash_UpdatePairC(10, &h->clash.c, 0, 1);
        // Equal scores give both fighters F199 and neither F200; with 4 and 3 wanted, the first
        // gets F199 and the second F200.
        const bool tie = k.want0 == k.want1;
        ok = a->clashCountB == k.want0 && b->clashCountB == k.want1 &&
             Has(a, BtlFlag::F199) == (tie || k.want0 > k.want1) &&
             Has(a, BtlFlag::F200) == (!tie && k.want0 < k.want1) &&
             Has(b, BtlFlag::F199) == (tie || k.want1 > k.want0) &&
             Has(b, BtlFlag::F200) == (!tie && k.want1 < k.want0);
    }
    TEST_LINE(ClashAnswersRegression, Verdict(ok));
    return ok ? 0 : 1;
}

int TagClash_RunRegression() {
    const BtlClashNeighbours &n = BtlClash_N();
    if (BtlChar_GetCount() < kClashActors || !n.tagActive()) {
        TEST_LINE(TagClashRegressionNoBattle);
        return 1;
    }
    TagClash_Reset();
    n.resetPairs();
    // Separate variables make all three tests run and print their verdicts even after a failure;
    // chaining the calls with && would stop at the first.
    const bool blows = BlowClashes(n);
    const bool aerial = AerialExchanges(n);
    const bool beam = BeamAdmission(n);
    return blows && aerial && beam ? 0 : 1;
}

// Advances the scene by one step per call: an empty result means call again, a status ends the
// run. A non-zero interrupt picks the variant in which the first fighter is pulled out of the
// exchange.
std::optional<ExitStatus> TagClash_SceneStep(int interrupt) {
    const BtlClashNeighbours &n = BtlClash_N();
    const int last = (BtlChar_GetCount() < kClashActors ? BtlChar_GetCount() : kClashActors) - 1;
    BtlChar *a = Actor(0), *b = Actor(last);
    if (!a || !b || last < 1) return ExitStatus::TestFailed;
    Scene &s = sScene;
    if (!s.started) {
        s = Scene{};
        s.started = 1;
        TagClash_Reset();
        n.resetPairs();
        n.setTarget(0, last);
        n.setTarget(last, 0);
        if (!TagClash_BeginVanish(0, last)) return ExitStatus::TestFailed;
        for (BtlChar *c : {a, b}) {
            BtlChar_SetHeldFlag(c, BtlFlag::MaxPower);
            // An aerial exchange starts in the air: hovering, neither fighter falls or lands out of
            // the vanish before it begins.
            BtlChar_SetHeldFlag(c, BtlFlag::Hovering);
            BtlAct_Request(c, kActVanish);
        }
        TEST_LINE(TagAerialSceneStarted, last, interrupt);
        return std::nullopt;
    }
    ++s.ticks;
    const TagClashState &t = TagClash_State();
    if (t.owner[0] == 0 && t.exchange[0].count > s.bouts) s.bouts = t.exchange[0].count;
    const bool both252 = Current(a) == kActExchange && Current(b) == kActExchange;
    if (InExchange(a) || InExchange(b)) s.seenExchange = 1;
    // Actor 2 gets one try at throwing the second fighter, and the first one's target and pair
    // must not change. The outsiderOk field starts at 0, so a run in which the try never came
    // cannot pass.
    if (both252 && !s.outsiderTried && last != 2 && Actor(2)) {
        s.outsiderTried = 1;
        const int target = n.target(0), pair = n.pair(0);
        BtlColl_StartThrow(Actor(2), b, 2, 0);
        s.outsiderOk = n.target(0) == target && n.pair(0) == pair;
        if (!s.outsiderOk) return ExitStatus::TestFailed;
    }
    if (both252 && interrupt && !s.interrupted) {
        s.interrupted = 1;
        BtlAct_Request(a, ACT_NEUTRAL);
    }
    // The last two values pack Invisible in bit 0 and Hovering in bit 1, so 3 means both.
    if (s.ticks % 120 == 0)
        TEST_LINE(TagAerialSceneTick, s.ticks, Current(a), Current(b), t.state[0], t.exchange[0].count,
                  Has(a, BtlFlag::Invisible) | Has(a, BtlFlag::Hovering) << 1,
                  Has(b, BtlFlag::Invisible) | Has(b, BtlFlag::Hovering) << 1);
    if (s.seenExchange && t.owner[0] < 0 && t.owner[last] < 0 && !InExchange(a) && !InExchange(b)) {
        const bool visible = !Has(a, BtlFlag::Invisible) && !Has(b, BtlFlag::Invisible),
                   mobile = !Has(a, BtlFlag::Hovering) && !Has(b, BtlFlag::Hovering);
        // An uninterrupted scene must have reached 7 bouts; an interrupted one only has to show
        // that the interruption was requested. Either way both fighters must be visible and no
        // longer hovering.
        const bool ok = visible && mobile && s.outsiderOk && (interrupt ? s.interrupted != 0 : s.bouts == 7);
        TEST_LINE(TagAerialSceneResult, Verdict(ok), s.ticks, last, visible, mobile, s.outsiderOk, s.bouts);
        return ExitIf(!ok, ExitStatus::TestFailed);
    }
    // Bounds a scene that never finishes: the 901st counted call fails it.
    if (s.ticks > 900) {
        TEST_LINE(TagAerialSceneStalled);
        return ExitStatus::TestFailed;
    }
    return std::nullopt;
}

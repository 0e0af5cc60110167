// The per-blank trace's camera lines and battle fixtures: each serves automated pictures or a
// regression run, acts only under its switch (most also under KRV_RENDER_TEST) and either prints
// lines or ends the process with 0 (pass) or 3 (fail).
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/fighter/btl_member.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/battle_work_flags.h"
#include "battle/flow/btl_seq.h"
#include "battle/object/body_exchange.h"
#include "battle/stage/col.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "devtest/tag_audit.h"
#include "port/core/env.h"
#include "port/core/menu_phase.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "port/fpu/f32.h"
#include "port/fpu/host_float.h"
#include "port/netplay/net_session.h"
#include "port/tagnet/tag_team_net.h"

namespace {
constexpr int kFightState = 3;
constexpr int kTechBlanks = 1800;
constexpr int kStandAction = 11;
constexpr int kTechMaxActors = 10;

// Process lifetime: each fixture serves one battle per process; tests reset them.
struct FixtureState {
    bool camChecked;
    int captures;
    u32 nextCapture;
    int lastAction[2], lastAnim[2];
    bool auditSeen;
    bool lossDone;
    u32 lossBlanks;  // fight blanks seen by the loss fixture
    bool missionStarted, missionFailed;
    u32 missionFrom;
    u32 fightFrom;  // first fight blank seen (+1; 0 = none yet)
    int techRequested, techStarted, techHp;
    u32 techRequestedAt;
    int techContact, techCaptures, techCharas[2];
    int techOutsiderAction[10], techOutsiderMoved;  // bit a: outsider a changed its action
    int techExchangeSeen, techInterrupted;
    int clashRequested, clashStarted;
    u32 clashRequestedAt;
    int transformIndex, transformStartedAt, transformChara, transformFailed;
};
FixtureState s;

bool Render() { return Port_EnvOn(Sw::RenderTest); }
bool Set(Sw sw) { return Port_GetEnv(sw) != nullptr; }
int Dec(Sw sw, int fallback) {
    const char *v = Port_GetEnv(sw);
    return v && *v ? PortTrace_DecimalSwitch(v) : fallback;
}

bool Fighting() { return Battle_IsRunning() && BtlSeq_GetState() == kFightState; }
u32 Ticks() { return BtlSeq_GetClock()->ticks; }
bool Offline() { return !Port_NetActive() && !Port_NetSession(); }
int Actors() { return TagBattle_Active() ? TagBattle_Count() : 2; }
// A fighter's health from its record's active member (0 without one).
int Health(int player) {
    BtlChar *c = BtlChar_Get(player);
    const BtlMemberGauge *g = c ? BtlMember_GetActiveGauge(c) : nullptr;
    return g ? g->health : 0;
}

// ---- the camera's segment against the stage's collision polygons ----
struct SegmentWalk {
    const ColMesh *mesh;
    double from[3], to[3];
    int zone, crossings;
};

int CrossLeaf(const ColNode *leaf, void *ctx) {
    SegmentWalk &w = *static_cast<SegmentWalk *>(ctx);
    if (leaf->left < 0) return 0;
    const ColPoly *p = ColMesh_GetPoly(w.mesh, leaf->left);
    Vec4 v[3];
    ColMesh_GetPolyVerts(w.mesh, p, &v[0], &v[1], &v[2]);
    double d[3][3];
    for (int i = 0; i < 3; i++)
        d[i][0] = Port_HostFloat(v[i].x), d[i][1] = Port_HostFloat(v[i].y), d[i][2] = Port_HostFloat(v[i].z);
    double t = 0;
    if (!PortTrace_SegmentCrossesTri(w.from, w.to, d[0], d[1], d[2], &t)) return 0;
    if (w.crossings++ < 6)
        TEST_LINE(CamCheckCrossing, w.zone, leaf->left, static_cast<u32>(p->flags), t, d[0][0], d[0][1], d[0][2],
                  d[1][0], d[1][1], d[1][2], d[2][0], d[2][1], d[2][2]);
    return 1;
}

void CamCheck(u32 blanks, const BtlChar *c) {
    const Vec4 eye = c->cam.eye, target = c->cam.target;
    SegmentWalk w{};
    const f32 *e = &eye.x, *t = &target.x;
    ColBox box;
    for (int i = 0; i < 3; i++) {
        w.from[i] = Port_HostFloat(e[i]);
        w.to[i] = Port_HostFloat(t[i]);
        box.min[i] = Port_F32FromHost(static_cast<float>(std::fmin(w.from[i], w.to[i]) - 1.0));
        box.max[i] = Port_F32FromHost(static_cast<float>(std::fmax(w.from[i], w.to[i]) + 1.0));
    }
    TEST_LINE(CamCheckSegment, blanks, w.from[0], w.from[1], w.from[2], w.to[0], w.to[1], w.to[2]);
    const int zones = BtlStage_GetZoneCount();
    for (int z = 0; z < zones; z++) {
        const StgZone *zone = BtlStage_GetZone(z);
        if (!zone || !zone->mesh) continue;
        w.mesh = Port_Ptr<ColMesh>(zone->mesh);
        w.zone = z;
        ColMesh_WalkBox(w.mesh, &box, &w, CrossLeaf);
    }
    TEST_LINE(CamCheckCrossings, w.crossings);
    for (int dir = 0; dir < 2; dir++) {
        Vec4 hit{};
        f32 frac = kZero;
        s32 obj = -1;
        const int got = dir ? BtlCam_TraceStage(&hit, &target, &eye, &frac, &obj)
                            : BtlCam_TraceStage(&hit, &eye, &target, &frac, &obj);
        TEST_LINE(CamCheckSweep, dir ? "target to eye" : "eye to target", got,
                  static_cast<double>(Port_HostFloat(frac)), obj, static_cast<double>(Port_HostFloat(hit.x)),
                  static_cast<double>(Port_HostFloat(hit.y)), static_cast<double>(Port_HostFloat(hit.z)));
    }
}

// ---- fixtures ----
void CameraGeometry() {
    if (!Render() || !Set(Sw::TestCameraGeometry) || Ticks() < 150) return;
    const int failed = ChrCam_TagRegression();
    TEST_LINE(CameraGeometry, failed, failed ? "FAIL" : "PASS");
    Port_ExitFlushed(ExitIf(failed, ExitStatus::TestFailed));
}

void CaptureAttack(u32 blanks) {
    if (!Render() || !Set(Sw::TestCaptureAttack) || Ticks() < 140 || s.captures >= 60) return;
    if (s.captures && blanks < s.nextCapture) return;
    Port_TagUiCapture(++s.captures);
    s.nextCapture = blanks + 12;
}

void TagOwnership(u32 blanks) {
    if (!Render() || !Set(Sw::TagOwnershipTest) || !TagBattle_Active() || blanks % 30) return;
    const BtlCam *cam = BtlCam_Get();
    const int view = TagBattle_ViewActor();
    double dist = 0;
    if (cam) {
        Vec4 p;
        BtlCharApi_GetPos(view, &p);
        const Vec4 &e = cam->views[0].pos;
        const double dx = Port_HostFloat(e.x) - Port_HostFloat(p.x), dy = Port_HostFloat(e.y) - Port_HostFloat(p.y),
                     dz = Port_HostFloat(e.z) - Port_HostFloat(p.z);
        dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    TEST_LINE(TagOwnershipView, blanks, view, dist, TagBattle_DefaultCutOwner());
    for (int a = 0; a < TagBattle_Count(); a++)
        TEST_LINE(TagOwnershipActor, a, TagBattle_Team(a), TagBattle_Focus(a), TagBattle_Target(a), TagBattle_Pair(a));
}

void TagActors(u32 blanks) {
    if (!(Set(Sw::TagActorTest) || Set(Sw::TagLocalTest)) || !TagBattle_Active() || blanks % 120) return;
    int alive = 0;
    for (int a = 0; a < TagBattle_Count(); a++) {
        Vec4 p;
        BtlCharApi_GetPos(a, &p);
        const int hp = BtlCharApi_GetHp(a);
        alive += hp > 0;
        TEST_LINE(TagActorState, a, static_cast<double>(Port_HostFloat(p.x)), static_cast<double>(Port_HostFloat(p.y)),
                  static_cast<double>(Port_HostFloat(p.z)), hp, BtlCharApi_GetAction(a), BtlCharApi_GetAiType(a),
                  BtlCharApi_GetCpuLevel(a), TagBattle_Team(a), TagBattle_Target(a));
        if (Set(Sw::TagRushScene)) TEST_LINE(TagActorRush, a, BtlCharApi_IsRushConnected(a));
    }
    if (Set(Sw::TagLongVideo)) TEST_LINE(TagLive, blanks, TagBattle_Count(), alive);
}

// The character of a fighter's active member (-1 without the fighter).
int MemberChara(int player) {
    BtlChar *c = BtlChar_Get(player);
    return c ? BtlChar_ActiveMember(c)->chara : -1;
}

// The forms to try: "KRV_TEST_TRANSFORM_SEQUENCE" (comma list) or the one of "KRV_TEST_TRANSFORM",
// at most "KRV_TEST_TRANSFORM_STEPS" of them.
int TransformForm(int index) {
    const char *seq = Port_GetEnv(Sw::TestTransformSequence);
    const int steps = Dec(Sw::TestTransformSteps, 0);
    if (steps > 0 && index >= steps) return -1;
    if (!seq || !*seq) return index == 0 ? Dec(Sw::TestTransform, 0) : -1;
    for (int i = 0; *seq; i++) {
        char *end;
        const long v = std::strtol(seq, &end, 0);
        if (end == seq) return -1;
        if (i == index) return static_cast<int>(v);
        seq = *end == ',' ? end + 1 : end;
    }
    return -1;
}

void OnlineCapture() {
    if (Render() && Set(Sw::TagOnlineCapture)) Port_TagCapture();
}

void Transform() {
    if (!Set(Sw::TestTransform) || Ticks() < 60) return;
    const u32 now = Ticks();
    if (!s.transformStartedAt) {
        const int form = TransformForm(s.transformIndex);
        if (form < 0) {
            TEST_LINE(TransformResult, s.transformIndex, s.transformFailed ? "FAIL" : "PASS");
            Port_ExitFlushed(ExitIf(s.transformFailed, ExitStatus::TestFailed));
        }
        s.transformChara = BtlCharApi_GetChara(0);
        BtlCtrl_RaiseKi(0, BtlCtrl_GetActiveMember(0), F32(0x40E00000));  // 7 bars
        const int started = BtlCtrl_Transform(0, form);
        TEST_LINE(TransformRequested, form, now, Set(Sw::NetTestLoopback) ? " (loopback)" : "",
                  started ? "started" : "refused");
        OnlineCapture();
        if (!started) {
            s.transformFailed = 1;
            s.transformIndex++;
            return;
        }
        s.transformStartedAt = static_cast<int>(now);
        return;
    }
    if (BtlCharApi_IsChangingForm(0) && now - static_cast<u32>(s.transformStartedAt) < 600) return;
    const int chara = BtlCharApi_GetChara(0), action = BtlCharApi_GetAction(0);
    const bool ok = chara != s.transformChara && !BtlCharApi_IsChangingForm(0);
    TEST_LINE(TransformStep, TransformForm(s.transformIndex), s.transformChara, chara, action, ok ? "PASS" : "FAIL");
    OnlineCapture();
    s.transformFailed |= !ok;
    s.transformStartedAt = 0;
    s.transformIndex++;
}

// Gauges held still so that HUD pictures compare.
void HudGauges() {
    if (!Set(Sw::HudTest) || !Offline()) return;
    for (int side = 0; side < 2; side++) {
        BtlChar *c = BtlChar_Get(side);
        BtlMemberGauge *g = c ? BtlMember_GetActiveGauge(c) : nullptr;
        if (!g) continue;
        g->health = g->healthMax / (side ? 3 : 4) * (side ? 1 : 3);
        g->ki = g->kiMax / 2;
        g->blast = g->blastMax / (side ? 4 : 2);
    }
}

// Both fighters walk the stage's inner wall, a quarter turn apart, one turn every 600 ticks.
void WallScene() {
    if (!Render() || !Set(Sw::WallSceneTest)) return;
    const double r = Port_HostFloat(BtlStage_GetRadius()) * 0.92;
    if (r <= 0) return;
    for (int side = 0; side < 2; side++) {
        BtlChar *c = BtlChar_Get(side);
        if (!c) continue;
        const double a = (Ticks() % 600) * (2 * M_PI / 600) + side * (M_PI / 2);
        c->pose.pos.x = Port_F32FromHost(static_cast<float>(r * std::cos(a)));
        c->pose.pos.z = Port_F32FromHost(static_cast<float>(r * std::sin(a)));
    }
}

void Mission() {
    if (!Render() || !Set(Sw::MissionTest)) return;
    const char *index = Port_GetEnv(Sw::MissionTest);
    if (!s.missionStarted) {
        s.missionStarted = true;
        s.missionFrom = Ticks();
        const int hp0 = Health(0), hp1 = Health(1);
        s.missionFailed = hp0 <= 0 || hp1 <= 0;
        TEST_LINE(MissionStart, index, hp0, hp1, s.missionFailed ? "FAIL" : "PASS");
        return;
    }
    if (Ticks() - s.missionFrom < 300) return;
    if (s.missionFailed) Port_ExitFlushed(ExitStatus::TestFailed);
    TEST_LINE(MissionPlay, index, Ticks());
    Port_ExitFlushed(ExitStatus::Ok);
}

void StickAudit() {
    if (!Render() || !Set(Sw::TagStickAudit) || Ticks() <= 59) return;
    const int failed = TagBattle_RunTargetAudit();
    Port_ExitFlushed(ExitIf(failed, ExitStatus::TestFailed));
}

// A script battle that holds the end check also holds the clock (its ticks stay 0), so the blow
// also comes after the fight blanks of 180 ticks (two blanks a tick).
constexpr u32 kLossTicks = 180, kLossBlanks = 2 * kLossTicks;

void StoryLoss() {
    if (!Render() || !Set(Sw::StoryLossTest) || s.lossDone) return;
    if (Ticks() < kLossTicks && ++s.lossBlanks < kLossBlanks) return;
    s.lossDone = true;
    // Through the damage rule (not the gauge edit, which always leaves one point), so the fighter's
    // update sees a knock-out.
    if (BtlChar *c = BtlChar_Get(0)) BtlMember_Damage(c, Health(0), kDmgNoDefence | kDmgIgnoreHalf | kDmgNoComboScale);
    TEST_LINE(StoryLossInjected);
}

// The story opponent's opening clash: once its battle has fought 60 ticks, fighter 0 makes the
// battle's first clash (event 60), which the opponent's script answers with its event scene; the
// fixture reports when the scene starts and ends, and fails when it has not ended 5,000 blanks
// after the request (or the battle is not against that opponent).
constexpr u32 kClashRequestTick = 60, kClashBlanks = 5000;

void StoryClash(u32 blanks) {
    if (!Render() || !Set(Sw::StoryClashTest)) return;
    if (!s.clashRequested) {
        if (!Fighting() || Ticks() < kClashRequestTick) return;
        const int opponent = Dec(Sw::StoryClashTest, -1), chara = MemberChara(1);
        if (chara != opponent) {
            TEST_LINE(StoryClashWrongOpponent, opponent, chara);
            Port_ExitFlushed(ExitStatus::TestFailed);
        }
        s.clashRequested = 1;
        s.clashRequestedAt = blanks;
        if (BtlChar *c = BtlChar_Get(0)) BtlChar_RaiseFirstClash(c);
        TEST_LINE(StoryClashRequest, opponent, blanks, Ticks());
        return;
    }
    const bool running = BtlScript_IsEventRunning() != 0;
    const u32 since = blanks - s.clashRequestedAt;
    if (running && !s.clashStarted) {
        s.clashStarted = 1;
        TEST_LINE(StoryClashStart, blanks, since);
    } else if (!running && s.clashStarted) {
        TEST_LINE(StoryClashEnd, blanks, since);
        Port_ExitFlushed(ExitStatus::Ok);
    }
    if (since < kClashBlanks) return;
    TEST_LINE(StoryClashFailed, s.clashStarted ? "did not end" : "did not start", kClashBlanks);
    Port_ExitFlushed(ExitStatus::TestFailed);
}

// ---- the technique fixture ----
// Its variants, each under its own switch: "contact" (the technique must land), "beam scene"
// (pictures while it runs), "beam defense" (the target guards from clock tick 158, so the request
// waits for it and the target must live), "outsiders" (every other actor's computer opponent must
// go on acting), "body change" (an exchange must swap the two bodies) and its "interrupt" (a
// restart in the middle of the exchange must leave both fighters with their own bodies).
constexpr int kDefenseTick = 158;
constexpr int kTechFirstAction = 262, kTechLastAction = 315;
constexpr int kBeamCaptureEvery = 12, kBeamCaptureMax = 60;

int TechTarget(int actor) { return Dec(Sw::TestTarget, actor ^ 1); }
bool Outsider(int a, int actor, int target) {
    return a != actor && a != target && !(Set(Sw::TestSupportActor) && a == Dec(Sw::TestSupportActor, -1));
}

void TechRequest(int actor, int target, int kind, u32 blanks) {
    s.techHp = Health(target);
    s.techCharas[0] = MemberChara(actor);
    s.techCharas[1] = MemberChara(target);
    for (int a = 0; a < kTechMaxActors; a++) s.techOutsiderAction[a] = BtlCharApi_GetAction(a);
    int actors[3] = {actor, -1, -1};
    if (Set(Sw::TestTechSimultaneous)) actors[1] = target;
    if (Set(Sw::TestSupportActor)) actors[2] = Dec(Sw::TestSupportActor, -1);
    for (int a : actors) {
        if (a < 0 || a >= Actors()) continue;
        BtlCtrl_RaiseKi(a, BtlCtrl_GetActiveMember(a), F32(0x40E00000));
        const int started = BtlCtrl_UseTechnique(a, kind);
        s.techStarted |= a == actor && started;
        TEST_LINE(TechRequest, a, target, kind, started ? "started" : "refused");
    }
    s.techRequested = 1;
    s.techRequestedAt = blanks;
}

// What the variants watch on every blank after the request.
void TechWatch(int actor, int target, u32 blanks) {
    if (Set(Sw::TestContact) && !s.techContact && Health(target) < s.techHp) {
        s.techContact = 1;
        TEST_LINE(TechContactHit, blanks, s.techHp, Health(target));
    }
    const int action = BtlCharApi_GetAction(actor);
    if (Render() && Set(Sw::TestBeamScene) && action >= kTechFirstAction && action <= kTechLastAction &&
        s.techCaptures < kBeamCaptureMax && (blanks - s.techRequestedAt) % kBeamCaptureEvery == 0)
        Port_TagUiCapture(++s.techCaptures);
    if (Set(Sw::TestOutsidersAi))
        for (int a = 0; a < Actors() && a < kTechMaxActors; a++)
            if (Outsider(a, actor, target) && BtlCharApi_GetAction(a) != s.techOutsiderAction[a])
                s.techOutsiderMoved |= 1 << a;
    if (Set(Sw::BodyChangeTrace) || Set(Sw::BodyChangeInterrupt)) {
        const bool exchanging = KrvBodyChange_Active(actor) != 0;
        if (exchanging && !s.techExchangeSeen) TEST_LINE(TechBodyExchange, blanks, actor, target);
        s.techExchangeSeen |= exchanging;
        // Once, while the exchange runs: a restart of the battle ends it from outside.
        if (exchanging && Set(Sw::BodyChangeInterrupt) && !s.techInterrupted) {
            s.techInterrupted = 1;
            gBattleWork.flags |= kBwRestart;
            TEST_LINE(TechBodyInterrupt, blanks);
        }
    }
}

// The variants' verdicts at the end; each prints its line. True when all asked for hold.
bool TechVariantsPass(int actor, int target) {
    bool ok = true;
    if (Set(Sw::TestContact)) {
        TEST_LINE(TechContactResult, s.techContact ? "PASS" : "FAIL");
        ok &= s.techContact != 0;
    }
    if (Render() && Set(Sw::TestBeamDefense)) {
        const bool alive = Health(target) > 0;
        TEST_LINE(TechDefense, target, s.techHp, Health(target), alive ? "PASS" : "FAIL");
        ok &= alive;
    }
    if (Set(Sw::TestOutsidersAi)) {
        int outsiders = 0, still = 0;
        for (int a = 0; a < Actors() && a < kTechMaxActors; a++) {
            if (!Outsider(a, actor, target)) continue;
            outsiders++;
            if (!(s.techOutsiderMoved & (1 << a))) {
                still++;
                TEST_LINE(TechOutsiderIdle, a);
            }
        }
        TEST_LINE(TechOutsiders, outsiders, still, still ? "FAIL" : "PASS");
        ok &= still == 0;
    }
    if (Set(Sw::BodyChangeTrace) || Set(Sw::BodyChangeInterrupt)) {
        const int nowActor = MemberChara(actor), nowTarget = MemberChara(target);
        const bool interrupt = Set(Sw::BodyChangeInterrupt);
        // Swapped after a whole exchange; both their own after an interrupted one.
        const bool bodies = interrupt ? nowActor == s.techCharas[0] && nowTarget == s.techCharas[1]
                                      : nowActor == s.techCharas[1] && nowTarget == s.techCharas[0];
        const bool held = KrvBodyChange_Active(actor) || KrvBodyChange_Active(target);
        const bool pass = s.techExchangeSeen && bodies && !held && (!interrupt || s.techInterrupted);
        TEST_LINE(TechBody, interrupt ? "interrupted" : "exchanged", actor, s.techCharas[0], nowActor, target,
                  s.techCharas[1], nowTarget, pass ? "PASS" : "FAIL");
        ok &= pass;
    }
    return ok;
}

// A technique by the test actor (and, as asked, its opponent or a support actor) against the
// target, traced every 30 blanks; after 1,800 blanks the final action and the variants decide.
void Tech(u32 blanks) {
    if (!Set(Sw::TestTech)) return;
    if (!s.fightFrom) s.fightFrom = blanks + 1;
    const u32 since = blanks + 1 - s.fightFrom;
    const int actor = Dec(Sw::TestTechActor, 0);
    const int target = TechTarget(actor);
    const int kind = Dec(Sw::TestTech, 0);
    // Against a guarding target the request waits until the guard is up.
    const bool waitGuard = Render() && Set(Sw::TestBeamDefense) && Ticks() < kDefenseTick;
    if (!s.techRequested && since >= 60 && !waitGuard) TechRequest(actor, target, kind, blanks);
    if (s.techRequested) TechWatch(actor, target, blanks);
    if (s.techRequested && since % 30 == 0)
        TEST_LINE(TechTrace, blanks, actor, BtlCharApi_GetAction(actor), BtlCharApi_GetAction(target), Health(target));
    if (since < kTechBlanks) return;
    const int final = BtlCharApi_GetAction(actor);
    const int want =
        Set(Sw::TestAction) ? static_cast<int>(std::strtol(Port_GetEnv(Sw::TestAction), nullptr, 16)) : kStandAction;
    const bool variants = TechVariantsPass(actor, target);
    const bool ok = s.techStarted && final == want && variants;
    TEST_LINE(TechFinal, actor, final, want, s.techHp, Health(target), ok ? "PASS" : "FAIL");
    Port_ExitFlushed(ExitIf(!ok, ExitStatus::TestFailed));
}

void TauntAudit(u32 blanks) {
    if (!Render() || !Set(Sw::TauntAudit)) return;
    for (int a = 0; a < 2; a++) {
        const BtlChar *c = BtlChar_Get(a);
        if (!c) continue;
        const int action = BtlCharApi_GetAction(a), anim = c->anim.cur;
        if (s.auditSeen && action == s.lastAction[a] && anim == s.lastAnim[a]) continue;
        s.lastAction[a] = action;
        s.lastAnim[a] = anim;
        TEST_LINE(ActionAudit, blanks, a, action, anim);
    }
    s.auditSeen = true;
}
}  // namespace

int PortTrace_SegmentCrossesTri(const double from[3], const double to[3], const double a[3], const double b[3],
                                const double c[3], double *t) {
    double dir[3], e1[3], e2[3], pv[3], tv[3], qv[3];
    for (int i = 0; i < 3; i++) dir[i] = to[i] - from[i], e1[i] = b[i] - a[i], e2[i] = c[i] - a[i];
    auto cross = [](const double *u, const double *v, double *out) {
        out[0] = u[1] * v[2] - u[2] * v[1];
        out[1] = u[2] * v[0] - u[0] * v[2];
        out[2] = u[0] * v[1] - u[1] * v[0];
    };
    auto dot = [](const double *u, const double *v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    cross(dir, e2, pv);
    const double det = dot(e1, pv);
    if (std::fabs(det) <= 1e-9) return 0;
    for (int i = 0; i < 3; i++) tv[i] = from[i] - a[i];
    const double u = dot(tv, pv) / det;
    if (u < 0 || u > 1) return 0;
    cross(tv, e1, qv);
    const double v = dot(dir, qv) / det;
    if (v < 0 || u + v > 1) return 0;
    const double at = dot(e2, qv) / det;
    if (at < 0 || at > 1) return 0;
    *t = at;
    return 1;
}

void PortTrace_CamLines(u32 blanks) {
    const BtlChar *c = BtlChar_Get(0);
    if (!c) return;
    if (Port_EnvOn(Sw::TraceCam))
        TEST_LINE(CamTick, Ticks(), c->cam.eye.x.bits, c->cam.eye.y.bits, c->cam.eye.z.bits,
                  BtlCharApi_GetGroundY(0).bits);
    const char *at = Port_GetEnv(Sw::CamCheck);
    if (at && !s.camChecked && blanks >= static_cast<u32>(std::strtoul(at, nullptr, 0))) {
        s.camChecked = true;
        CamCheck(blanks, c);
    }
}

void PortTrace_Fixtures(u32 blanks) {
    // The clash scene may leave the fight state while it plays: watched on every blank.
    StoryClash(blanks);
    if (!Fighting()) return;
    CameraGeometry();
    CaptureAttack(blanks);
    TagOwnership(blanks);
    TagActors(blanks);
    Transform();
    HudGauges();
    WallScene();
    Mission();
    StickAudit();
    StoryLoss();
    Tech(blanks);
    TauntAudit(blanks);
}

void PortTraceFixtures_ResetForTest() { s = FixtureState{}; }

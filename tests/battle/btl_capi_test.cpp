// The character API over real fighter records: neutral answers for ids naming nothing, the aim,
// radius and pick rules, the control queries and operations, the camera, rumble and sound-slot
// rules, and injected input and gauge edits seen through the frame's input record and the HUD.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/action/btl_act.h"
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "btl_char_fixture.h"
#include "maths/mathf.h"
#include "maths/rand.h"
#include "menu/core/progress.h"
#include "port/core/pending.h"
#include "support/battle_fakes/char_param_builder.h"
#include "sys/pad.h"
#include "vu0/vu0.h"

// Answers of the neighbours still to come, as the tests set them. Defaults are the placeholders'.
namespace {
// What the fake progress lookup answers. hasProgress is both its return value and the condition
// for writing the word.
struct ActFakes {
    int hasProgress;
    s32 progressWord;
};
// The header's prompt rows: the fighters' supers (zero records) ask for row 0.
CommonPromptRows gPrompts;
ActFakes gA;
void ResetActFakes() {
    gA = ActFakes{};
}
// Leaves the caller's word untouched when there is no progress, so a caller has to go by the
// return value.
int FakeBitNumber(s32 *word) {
    if (gA.hasProgress) *word = gA.progressWord;
    return gA.hasProgress;
}
// Installs the fake while static objects are initialised, before any test runs. The comma
// expression exists for that side effect and the constant just carries it. The fake reads gA when
// called, so tests change gA and need not install anything.
[[maybe_unused]] const int sBitNumberInstalled = (Progress_SetBitNumberForTest(FakeBitNumber), 0);
}  // namespace

namespace {

using Bits = std::vector<u32>;
// Comparing bit patterns is stricter than comparing floats: it tells -0 from 0 and lets a NaN
// equal itself.
Bits V(const Vec4 &v) { return {v.x.bits, v.y.bits, v.z.bits, v.w.bits}; }
u32 B(f32 v) { return v.bits; }
float H(f32 v) {
    float f;
    std::memcpy(&f, &v.bits, 4);
    return f;
}
f32 C(float f) {
    u32 b;
    std::memcpy(&b, &f, 4);
    return f32::fromBits(b);
}
constexpr u32 kOneBits = 0x3F800000;
// A seed whose first draw of Rand_Range(100) is r.
u32 SeedFor(int r) {
    // Tries seeds from 1 upwards and draws once from each. r has to be a value Rand_Range(100) can
    // return, or the search does not end.
    for (u32 s = 1;; ++s) {
        Rand_Seed(s);
        if (int(Rand_Range(100)) == r) {
            // The trial draw has already moved the generator on, so it is seeded again and the
            // code under test receives r as its first draw.
            Rand_Seed(s);
            return s;
        }
    }
}

class BtlCapiTest : public BtlCharTest {
protected:
    void SetUp() override {
        BtlCharTest::SetUp();
        BtlCharApi_SetHooksForTest(nullptr);  // the real queries
        Vu0_Init();
        ResetActFakes();
        for (BtlObj &o : FakeWorld::objs) o = BtlObj{};
        // The pads are global. They are cleared here and again in TearDown, so that held buttons
        // do not pass between tests.
        for (int p = 0; p < 2; p++) gPad[p] = Pad{};
    }
    void TearDown() override {
        Pending_SetRecorderForTest(nullptr);
        for (int p = 0; p < 2; p++) gPad[p] = Pad{};
        BtlCharTest::TearDown();
        // SetUp took the fake hooks away to reach the real queries. They go back last, after the
        // base fixture is done, for tests in the same program that count on them.
        Fake_InstallCharHooks();
    }
    // Fills in the battle setup and the object ids first and allocates last, because the fighters
    // are built from that setup.
    static void Duel(int members = 1) {
        SetUpDuel(members);
        ObjectIds();
        FakeWorld::withObjects = true;
        BtlChar_AllocAll(2);
    }
    // Fighter s shows object s.
    static void ObjectIds() {
        for (int side = 0; side < 2; side++) BattleSide_SetObjId(side, side);
    }
    static BtlChar *Chr(int p) { return BtlChar_Get(p); }
    // Returns a reference, so a test can write a gauge as well as read it.
    static BtlMemberGauge &G(int p, int m = 0) { return Chr(p)->members[m].gauge; }
};

// ---- neutral answers ----

struct NeutralCase {
    // Turns an answer of whatever type into a list of 32-bit words, so that one comparison serves
    // numbers, floats, vectors and matrices. The call is stored and not made when the table is
    // built, because it has to run once outside a battle and once in a duel.
    const char *name;
    std::function<Bits()> got;
    Bits want;
};
const std::vector<NeutralCase> &NeutralCases() {
    static const std::vector<NeutralCase> cases = {
        {"height", [] { return Bits{B(BtlCharApi_GetHeight(9))}; }, {0x41200000}},
        {"body value 1", [] { return Bits{B(BtlCharApi_GetBodyUnkFF8(9))}; }, {0x41200000}},
        {"centre height", [] { return Bits{B(BtlCharApi_GetCenterHeight(9))}; }, {0x40A00000}},
        {"body value 3", [] { return Bits{B(BtlCharApi_GetBodyUnk1000(9))}; }, {0x40A00000}},
        {"player", [] { return Bits{u32(BtlCharApi_GetPlayer(9))}; }, {u32(-1)}},
        {"character", [] { return Bits{u32(BtlCharApi_GetChara(9))}; }, {0}},
        {"object id of a missing player is the index", [] { return Bits{u32(BtlCharApi_GetObjIdOfPlayer(7))}; }, {7}},
        {"partner", [] { return Bits{u32(BtlCharApi_GetPartnerObjId(9))}; }, {9}},
        {"opponent", [] { return Bits{u32(BtlCharApi_GetOpponentObjId(9))}; }, {0}},
        {"part factor", [] { return Bits{B(BtlCharApi_GetPartUnk5C(9, 0))}; }, {kOneBits}},
        {"exists", [] { return Bits{B(BtlCharApi_ObjExistsF(9))}; }, {0}},
        {"radius", [] { return Bits{B(BtlCharApi_GetRadius(9))}; }, {0}},
        {"fighter", [] { return Bits{u32(BtlCharApi_IsFighter(9))}; }, {0}},
        {"health", [] { return Bits{u32(BtlCharApi_GetHp(9))}; }, {0}},
        {"blind", [] { return Bits{B(BtlCharApi_GetBlindRatio(9))}; }, {0}},
        {"rush phase", [] { return Bits{u32(BtlCharApi_GetRushFinishPhase(9))}; }, {u32(-1)}},
        {"armour level", [] { return Bits{u32(BtlCharApi_GetArmorBreakLevel(9))}; }, {4}},
        {"opponent technique kind", [] { return Bits{u32(BtlCharApi_GetOppSkillKind(9))}; }, {u32(-1)}},
        {"opponent technique class", [] { return Bits{u32(BtlCharApi_GetOppSkillClass(9))}; }, {u32(-1)}},
        {"opponent skill kind", [] { return Bits{u32(BtlCharApi_GetOppMoveKind(9))}; }, {u32(-1)}},
        {"limited uses", [] { return Bits{u32(BtlCharApi_GetUnkD74Diff(9))}; }, {u32(-1)}},
        {"incoming blast", [] { return Bits{u32(BtlCharApi_FindIncomingBlast(9, 0))}; }, {u32(-1)}},
        {"camera shown", [] { return Bits{u32(BtlCharApi_IsCamShown(9))}; }, {0}},
        {"altitude", [] { return Bits{B(BtlCharApi_GetAltitude(9))}; }, {0}},
        {"side active member", [] { return Bits{u32(BtlSide_GetActiveMember(5))}; }, {u32(-1)}},
        {"side living members", [] { return Bits{u32(BtlSide_CountAlive(5))}; }, {u32(-1)}},
        {"side switch target", [] { return Bits{u32(BtlSide_GetSwitchTarget(5))}; }, {u32(-1)}},
        {"side health", [] { return Bits{u32(BtlSide_GetHp(5))}; }, {0}},
        {"flags 222..226", [] { return Bits{u32(BtlCtrl_GetFlagDEtoE2(5))}; }, {u32(-1)}},
        {"team dead", [] { return Bits{u32(BtlCtrl_IsTeamDead(7))}; }, {0}},
        {"change member", [] { return Bits{u32(BtlCtrl_ChangeMember(7, 1))}; }, {0}},
        {"button icon", [] { return Bits{u32(BtlCharApi_GetButtonIcon(nullptr, 3))}; }, {u32(-1)}},
        {"position", [] { Vec4 v; BtlCharApi_GetPos(9, &v); return V(v); }, {0, 0, 0, kOneBits}},
        {"base position", [] { Vec4 v; BtlCharApi_GetBasePos(9, &v); return V(v); }, {0, 0, 0, kOneBits}},
        {"rotation", [] { Vec4 v{kOne, kOne, kOne, kOne}; BtlCharApi_GetRot(9, &v); return V(v); }, {0, 0, 0, 0}},
        {"node position", [] { Vec4 v; BtlCharApi_GetNodePos(9, 3, &v); return V(v); }, {0, 0, 0, kOneBits}},
        {"aim", [] { Vec4 v{kOne, kOne, kOne, kOne}; BtlCharApi_CalcAimDir45(9, &v, &v); return V(v); }, {0, 0, 0, 0}},
        {"node quaternion",
         [] { Quat q{}; BtlCharApi_GetNodeQuat(9, 3, &q); return Bits{q.x.bits, q.y.bits, q.z.bits, q.w.bits}; },
         {0, 0, 0, kOneBits}},
        {"node matrix diagonal",
         [] {
             // Starts as all zeros, so the ones expected on the diagonal must have been written by
             // the call. The fifth word checks an element off the diagonal.
             Mtx44 m{};
             BtlCharApi_GetNodeMtx(9, 3, &m);
             return Bits{m.m[0][0].bits, m.m[1][1].bits, m.m[2][2].bits, m.m[3][3].bits, m.m[3][0].bits};
         },
         {kOneBits, kOneBits, kOneBits, kOneBits, 0}},
        {"camera pose",
         [] {
             // Both vectors start with values that differ from the expected ones in each
             // component, which shows that the call overwrites them even though it returns 0, the
             // last word of the answer.
             Vec4 p{kOne, kOne, kOne, kZero}, r{kOne, kOne, kOne, kOne};
             const int hit = BtlCharApi_GetCamPose(9, &p, &r);
             Bits b = V(p);
             for (u32 w : V(r)) b.push_back(w);
             b.push_back(u32(hit));
             return b;
         },
         {0, 0, 0, kOneBits, 0, 0, 0, 0, 0}},
        {"body position leaves out alone",
         [] { Vec4 v{kOne, kOne, kOne, kOne}; BtlCharApi_GetBodyPos(9, &v); return V(v); },
         {kOneBits, kOneBits, kOneBits, kOneBits}},
    };
    return cases;
}

// Outside a battle and, in a duel, for an id that names no fighter or object.
TEST_F(BtlCapiTest, IdsNamingNothingGiveNeutralAnswers) {
    // The first pass runs before any duel exists and the second with two fighters, where ids such
    // as 9, 7 and 5 still name nothing. Both must give the same answers.
    for (int inBattle = 0; inBattle < 2; ++inBattle) {
        if (inBattle) Duel();
        for (const NeutralCase &c : NeutralCases()) EXPECT_EQ(c.got(), c.want) << c.name << " in battle " << inBattle;
    }
}

// ---- aim and radius ----

TEST_F(BtlCapiTest, AimFromTheOpponentsNodeIsTheFacingAndStraightUpIsClamped) {
    Duel();
    Chr(0)->pose.rot.y = C(0.5f);
    FakeWorld::objs[1].xfm.rootPos = Vec4{C(3.0f), C(-2.0f), C(7.0f), kOne};  // the opponent has no nodes
    // The start is the very point aimed at, so the direction has no length and cannot be
    // normalised. The fighter's facing, yaw 0.5, must come back instead.
    Vec4 from = FakeWorld::objs[1].xfm.rootPos, out;
    BtlCharApi_CalcAimDir(0, 17, &from, &out, C(-0.78539813f), C(0.78539813f));
    // Exact bits can be expected because the expected vector uses the game's own sine and cosine
    // of the same yaw.
    EXPECT_EQ(V(out), V(Vec4{Mathf_Sin(C(0.5f)), kZero, Mathf_Cos(C(0.5f)), kZero}));

    struct Case {
        float fromY, wantY;
    };
    // Straight up (-y) and straight down: |y| is not below 0.999, so x and z come from the facing.
    for (const Case c : {Case{5.0f, -0.70710677f}, Case{-9.0f, 0.70710677f}}) {
        // The target is at y -2 with the same x and z. From y 5 the way is 7 straight up, from y
        // -9 it is 7 straight down.
        from = Vec4{C(3.0f), C(c.fromY), C(7.0f), kOne};
        BtlCharApi_CalcAimDir(0, 17, &from, &out, C(-0.78539813f), C(0.78539813f));
        // The limits are plus and minus 45 degrees, so y is cut to 0.7071 in size. The other
        // 0.7071 goes along the facing, which keeps the direction at length 1.
        EXPECT_NEAR(H(out.y), c.wantY, 1e-6f);
        EXPECT_NEAR(H(out.x), 0.70710677f * std::sin(0.5f), 1e-5f);
        EXPECT_NEAR(H(out.z), 0.70710677f * std::cos(0.5f), 1e-5f);
        EXPECT_EQ(out.w.bits, 0u);
    }
}

// The parameter record's words (the radius is word 2).
struct ParamWords {
    u32 w[51];
};
// Global because the object holds its address, which has to stay valid while the query runs.
ParamWords gParams;

TEST_F(BtlCapiTest, RadiusFallsBackToTheBodyBase) {
    Duel();
    // Worked out with the game's float type, since the results are compared by bits. With a body
    // base of 2 it is about 3.6.
    const f32 fallback = F32(0x3FE66666) * C(2.0f);  // 1.8 x the body base
    struct Case {
        float radius;
        bool withParam;
        u32 want;
    };
    // A radius counts just when it is above zero: 0 and -1 give way to the fallback while 0.5 is
    // used as it is. In the last row the word holds 0.5 too, but the object has no record to read
    // it from.
    const Case cases[] = {{0.0f, true, fallback.bits}, {-1.0f, true, fallback.bits}, {0.5f, true, C(0.5f).bits},
                          {0.5f, false, fallback.bits}};
    for (const Case &c : cases) {
        gParams = ParamWords{};
        gParams.w[2] = C(c.radius).bits;
        FakeWorld::objs[0].param = c.withParam ? Port_Addr(&gParams) : 0;
        FakeWorld::objs[0].body.bodyScale = C(2.0f);
        EXPECT_EQ(BtlCharApi_GetRadius(0).bits, c.want) << c.radius << " " << c.withParam;
    }
}


// ---- the computer opponent's picks ----

TEST_F(BtlCapiTest, PicksDrawFirstAndFollowTheirShares) {
    // The draw happens even without a fighter: the next draw is the seed's second.
    Rand_Seed(77);
    Rand_Next();
    // The second number after seed 77. If a pick draws exactly once, the next number after it must
    // be this one, so computer play stays in step whether or not the fighter exists.
    const u32 second = Rand_Next();
    Rand_Seed(77);
    EXPECT_EQ(BtlCharApi_PickFusionSlot(9), 0);
    EXPECT_EQ(Rand_Next(), second);
    Rand_Seed(77);
    EXPECT_EQ(BtlCharApi_PickTransformSlot(9), 0);
    EXPECT_EQ(Rand_Next(), second);

    Duel();
    G(0).blast = 100;
    struct Case {
        // The costs of three fusions and four forms, the draw r, and the slot each pick should
        // return. -1 means there is nothing to choose.
        const char *name;
        int fusion[3], slots[4];
        int r;
        int wantFusion, wantTransform;
    };
    // With three fusions a draw below 35 takes slot 0, below 55 slot 1, and the rest slot 2; a
    // single one is taken whatever the draw. Among the forms a cost of 0 means that slots 0 to 2
    // are absent, but slot 3 at cost 0 is still offered. Beside slot 0 it wins on 1 and loses on
    // 2, so its share is small. With all four, 59 gives slot 0, 89 slot 1 and 90 slot 2.
    const Case cases[] = {
        {"three fusions, r 34", {10, 10, 10}, {0, 0, 0, 999}, 34, 0, -1},
        {"three fusions, r 35", {10, 10, 10}, {0, 0, 0, 999}, 35, 1, -1},
        {"three fusions, r 54", {10, 10, 10}, {0, 0, 0, 999}, 54, 1, -1},
        {"three fusions, r 55", {10, 10, 10}, {0, 0, 0, 999}, 55, 2, -1},
        {"one fusion", {0, 10, 999}, {0, 0, 0, 999}, 80, 1, -1},
        {"only slot 3, r 0", {0, 0, 0}, {0, 0, 999, 50}, 0, -1, 3},
        {"only slot 3, r 99", {0, 0, 0}, {0, 0, 999, 50}, 99, -1, 3},
        {"slot 3 at no cost, r 50", {0, 0, 0}, {0, 0, 0, 0}, 50, -1, 3},
        {"slots 0 and 3, r 1", {0, 0, 0}, {10, 0, 0, 0}, 1, -1, 3},
        {"slots 0 and 3, r 2", {0, 0, 0}, {10, 0, 0, 0}, 2, -1, 0},
        {"three with slot 3, r 60", {0, 0, 0}, {10, 20, 0, 0}, 60, -1, 1},
        {"four, r 59", {0, 0, 0}, {10, 20, 30, 0}, 59, -1, 0},
        {"four, r 89", {0, 0, 0}, {10, 20, 30, 0}, 89, -1, 1},
        {"four, r 90", {0, 0, 0}, {10, 20, 30, 0}, 90, -1, 2},
        {"three without slot 3, r 90", {0, 0, 0}, {10, 20, 30, 999}, 90, -1, 2},
    };
    // Fighter 0 reads the costs from its parameter record: fusions in 100,000s, forms in 20,000s.
    // The gauge holds 2,000,000, so a case's cost v is the byte v / 2 and 999 one no gauge pays.
    static CharParamSection sec;
    sec.Clear();
    sec.BindTo(&FakeWorld::objs[0], 4);
    FakeWorld::withObjects = true;
    G(0).blast = 2000000;
    // A cost of 10 becomes byte 5: 500,000 for a fusion or 100,000 for a form, both within the
    // gauge. 999 becomes 255, at least 5,100,000, which is out of reach in either unit.
    auto Byte = [](int v) { return static_cast<u8>(v == 999 ? 255 : v / 2); };
    for (const Case &c : cases) {
        for (int k = 0; k < 3; ++k) sec.Param().fusionCost[k] = Byte(c.fusion[k]);
        for (int k = 0; k < 4; ++k) sec.Param().transCost[k] = Byte(c.slots[k]);
        SeedFor(c.r);
        EXPECT_EQ(BtlCharApi_PickFusionSlot(0), c.wantFusion) << c.name;
        // Seeded again because the fusion pick has used up the draw.
        SeedFor(c.r);
        EXPECT_EQ(BtlCharApi_PickTransformSlot(0), c.wantTransform) << c.name;
    }
}

TEST_F(BtlCapiTest, MemberPercentAndSwitchTarget) {
    Duel(2);
    struct Case {
        int health;
        int want;
    };
    // Percentages are of 100,000. One point of health is far below 1 % but must show as 1, so that
    // a living member is not taken for a dead one.
    for (const Case c : {Case{50000, 50}, Case{1, 1}, Case{0, 0}, Case{100000, 100}}) {
        G(0, 1).health = c.health;
        EXPECT_EQ(BtlCharApi_GetMemberHpPercent(0, 1), c.want) << c.health;
    }
    EXPECT_EQ(BtlCharApi_GetMemberHpPercent(0, 5), 0);
    // With a single living member on side 1 there is nobody to switch to: the target is -1 and its
    // health 0.
    G(1, 1).health = 0;  // one living member
    EXPECT_EQ(BtlSide_GetSwitchTarget(1), -1);
    EXPECT_EQ(BtlSide_GetSwitchTargetHp(1), 0);
    G(0, 1).health = 30000;
    Chr(0)->switchTarget = 1;
    EXPECT_EQ(BtlSide_GetSwitchTarget(0), 1);
    EXPECT_EQ(BtlSide_GetSwitchTargetHp(0), 30000);
}

// ---- control queries ----

TEST_F(BtlCapiTest, ButtonIcons) {
    Duel();
    struct Case {
        int bit;
        u32 mask;
        int want;
    };
    // Bits 4 and 5 have fixed icons, 16 and 17, even with an empty mask. Other bits go by the
    // button they are mapped to: mask bits 12, 13, 14 and 15 give 0, 2, 3 and 1. No button, two at
    // once or a different one gives -1. Bit 30 is the last valid one, so 31 and -1 are refused
    // whatever the mask.
    const Case cases[] = {{5, 0, 17},          {4, 0, 16},          {3, 1u << 13, 2},      {3, 1u << 12, 0},
                          {3, 1u << 14, 3},    {3, 1u << 15, 1},    {3, 3u << 12, -1},     {3, 1u << 11, -1},
                          {3, 0, -1},          {30, 1u << 13, 2},   {31, 1u << 13, -1},    {-1, 1u << 13, -1}};
    for (const Case &c : cases) {
        // The mask array has entries for bits 0 to 30, so the two bits outside it are asked about
        // without writing.
        if (c.bit >= 0 && c.bit < 31) Chr(0)->input.mask[c.bit] = c.mask;
        EXPECT_EQ(BtlCharApi_GetButtonIcon(Chr(0), c.bit), c.want) << c.bit << " " << c.mask;
    }
}

TEST_F(BtlCapiTest, PromptsAndFlagQueries) {
    // The rows must be in place before the duel, because allocating the fighters fills the header
    // that the prompt queries read. They can be removed straight afterwards.
    gPrompts.Install();
    gPrompts.Row(0)[2] = 5;
    Duel();
    gPrompts.Remove();
    BtlChar *c = Chr(0);
    // A switch row whose direction is 5: shown, without buttons.
    c->switchPrompt = 2;
    c->dirHeld = -1;
    // The outputs start with values the query would not give. A changed one was written, and the
    // -7 checked below shows that with a count of 0 the buttons are left alone.
    s32 buttons[2] = {-7, -7}, count = -1, kind = -1, pad = -1, idx = -1;
    EXPECT_EQ(BtlCtrl_GetSwitchPrompt(0, buttons, &count, &kind, &pad, &idx), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(idx, 2);
    EXPECT_EQ(buttons[0], -7);
    // Without a prompt row nothing is shown.
    BtlChar_Header()->promptRows = 0;
    // With the row address gone the same fighter has no prompt, so the query has to test the
    // address before reading a row.
    EXPECT_EQ(BtlCtrl_GetSwitchPrompt(0, buttons, &count, &kind, &pad, &idx), 0);
    EXPECT_EQ(BtlCharApi_GetPromptButtons(0), 0);

    // Button 15 is mapped to the last input bit, so the icon is 1, as in the table of ButtonIcons.
    c->input.mask[30] = 1u << 15;
    BtlChar_SetHeldFlag(c, BtlFlag::MashPrompt);
    BtlChar_SetHeldFlag(c, BtlFlag::F236);
    s32 button = -1;
    EXPECT_EQ(BtlCtrl_GetChangePrompt(0, &button, &kind, &pad), 1);
    EXPECT_EQ(button, 1);
    EXPECT_EQ(kind, 2);

    BtlChar_SetHeldFlag(c, BtlFlag::SuperClass2);
    BtlChar_SetHeldFlag(c, BtlFlag::SuperClass4);
    // Two class flags are up and the answer is the lower class, 2. A frozen fighter answers -1
    // below although both flags are still raised.
    EXPECT_EQ(BtlCtrl_GetFlagDEtoE2(0), 2);
    c->freeze = 3;
    EXPECT_EQ(BtlCtrl_GetFlagDEtoE2(0), -1);
    c->freeze = 0;
    EXPECT_EQ(BtlCtrl_CanUseTechnique(0, 5), 0);
}

// The rush finish phase: the attacker's form change comes at its last step (step count - 1), the
// victim's at the technique's last step; 2 while the sequence is before that step, 1 from it on.
struct RushPhaseCase {
    // steps, lastStep and the two form words go into the fighter's own throw record, and want is
    // the phase, with -1 outside a sequence.
    const char *name;
    int action, anim;
    bool attacker;
    int steps, lastStep, atkForm, defForm;
    int want;
};
// The step is the animation's distance from the first one of the sequence. For the attacker that
// is 284: with 5 steps the last is 4, so 288 gives 1 and 287 still gives 2. The victim starts at
// 289 and uses the last step 3, so 292 gives 1 and 291 gives 2. A role without a form change, a
// count of 0 or a last step of -1 gives 0.
const RushPhaseCase kRushPhase[] = {
    {"NotInASequence", 11, 284, true, 5, 3, 1, 1, -1},
    {"AttackerWithoutItsChange", 301, 284, true, 5, 3, 0, 1, 0},
    {"AttackerBeforeItsLastStep", 301, 287, true, 5, 3, 1, 0, 2},
    {"AttackerAtItsLastStep", 301, 288, true, 5, 3, 1, 0, 1},
    {"AttackerWithNoSteps", 302, 318, true, 0, 3, 1, 0, 0},
    {"VictimWithoutItsChange", 313, 289, false, 5, 3, 1, 0, 0},
    {"VictimBeforeTheLastStep", 313, 291, false, 5, 3, 0, 1, 2},
    {"VictimAtTheLastStep", 313, 292, false, 5, 3, 0, 1, 1},
    {"VictimLastStepNone", 315, 357, false, 5, -1, 0, 1, 0},
};
class RushPhase : public BtlCapiTest, public ::testing::WithParamInterface<RushPhaseCase> {};
TEST_P(RushPhase, FollowsTheSequencesFormChangeStep) {
    const RushPhaseCase &k = GetParam();
    Duel();
    // Fighter 0 attacks and fighter 1 is the victim, to match the sides written below. The role is
    // read from those sides, so they have to agree.
    BtlChar *c = Chr(k.attacker ? 0 : 1);
    c->act.current = k.action;
    c->anim.cur = k.anim;
    c->thr.atkSide = 0, c->thr.defSide = 1;
    c->thr.words[kThrSteps] = k.steps;
    c->thr.words[kThrLastStep] = k.lastStep;
    c->thr.words[kThrAtkForm] = k.atkForm;
    c->thr.words[kThrDefForm] = k.defForm;
    // The landing word and the partner's step are not read.
    c->thr.words[kThrLanding] = c->thr.words[kThrPartnerStep] = 7;
    EXPECT_EQ(BtlCharApi_GetRushFinishPhase(c->objId), k.want);
}
INSTANTIATE_TEST_SUITE_P(Table, RushPhase, ::testing::ValuesIn(kRushPhase),
                         [](const auto &i) { return Name(i.param.name); });

TEST_F(BtlCapiTest, ProgressFrameBitTakesTheWordsLowSixBits) {
    Duel();
    BattleSetup_SetRule(0, 5, 0, 0, 0, 0, 0);
    BtlChar_SetFrameBits(Chr(0), 1ull << 63 | 1ull << 1);
    gA.hasProgress = 1;
    struct Case {
        s32 word;
        int want;
    };
    // Frame bits 1 and 63 are set. 65 keeps 1 after masking, -1 keeps 63 and -63 keeps 1, so all
    // of them hit. 2 and -62 both come down to bit 2, which is clear. Masking also keeps the shift
    // within the 64-bit word for negative numbers.
    for (const Case c : {Case{1, 1}, Case{63, 1}, Case{65, 1}, Case{2, 0}, Case{-1, 1}, Case{-63, 1}, Case{-62, 0}}) {
        gA.progressWord = c.word;
        EXPECT_EQ(BtlCtrl_TestProgressFrameBit(), c.want) << c.word;
    }
    BattleSetup_SetRule(0, 3, 0, 0, 0, 0, 0);
    EXPECT_EQ(BtlCtrl_TestProgressFrameBit(), 0);
}

// ---- control operations ----

TEST_F(BtlCapiTest, GaugeEdits) {
    Duel(2);
    std::vector<std::string> notes;
    // Swallows the notes about pending parts while the edits run; TearDown takes this recorder
    // away again.
    Pending_SetRecorderForTest([](const char *) {});
    struct Case {
        const char *name;
        std::function<void()> op;
        int member;
        // A pointer to a gauge field, so one loop can set and check ki, blast or health.
        s32 BtlMemberGauge::*field;
        int before, want;
    };
    const f32 three = C(3.0f), minusTen = C(-10.0f);
    // Lower and raise bring a gauge to a level, while add changes it by an amount. A ki bar is
    // 20,000, so lowering to 3 bars takes 80,000 to 60,000, raising to 3 leaves 80,000 alone, and
    // adding 3 to 50,000 stops at the maximum of 100,000. Health levels land one point low for the
    // same reason as the 9,999: 1 % is 999 and 50 % is 49,999.
    const Case cases[] = {
        {"lower ki 3 bars", [&] { BtlCtrl_LowerKi(0, 0, three); }, 0, &BtlMemberGauge::ki, 80000, 60000},
        {"raise ki 3 bars", [&] { BtlCtrl_RaiseKi(0, 0, three); }, 0, &BtlMemberGauge::ki, 80000, 80000},
        {"raise ki 3 bars from 10,000", [&] { BtlCtrl_RaiseKi(0, 1, three); }, 1, &BtlMemberGauge::ki, 10000, 60000},
        {"add ki to a benched member", [&] { BtlCtrl_AddKi(0, 1, three); }, 1, &BtlMemberGauge::ki, 50000, 100000},
        {"lower blast 1 stock", [&] { BtlCtrl_LowerBlast(0, 1, kOne); }, 1, &BtlMemberGauge::blast, 50000, 50000},
        // -10 % of 100,000 with the stored 0.01 is 9,999.
        {"benched health", [&] { BtlCtrl_AddHp(0, 1, minusTen); }, 1, &BtlMemberGauge::health, 30000, 20001},
        {"benched health never below 0", [&] { BtlCtrl_AddHp(0, 1, minusTen); }, 1, &BtlMemberGauge::health, 5000, 0},
        {"member past the team", [&] { BtlCtrl_AddHp(0, 2, minusTen); }, 2, &BtlMemberGauge::health, 777, 777},
        {"negative member", [&] { BtlCtrl_LowerKi(0, -1, three); }, 0, &BtlMemberGauge::ki, 80000, 80000},
        {"raise health to 1 %", [&] { BtlCtrl_RaiseHp(0, 1, kOne); }, 1, &BtlMemberGauge::health, 0, 999},
        {"lower health to 50 %", [&] { BtlCtrl_LowerHp(0, 1, C(50.0f)); }, 1, &BtlMemberGauge::health, 90000, 49999},
    };
    for (const Case &c : cases) {
        // Member 2 is beyond the team of two but still has a slot in the record, so the test can
        // show that the edit left it alone. The case with member -1 watches member 0 instead.
        BtlMemberGauge &g = G(0, c.member);
        g.*c.field = c.before;
        c.op();
        EXPECT_EQ(g.*c.field, c.want) << c.name;
    }
}

TEST_F(BtlCapiTest, ActiveMemberHealthGoesThroughTheDamageRule) {
    Duel(2);
    BtlChar *c = Chr(0);
    BtlChar_SetHeldFlag(c, BtlFlag::FightOn);  // in the fight: the rule deals no damage outside it
    const int hits = c->combo.hits, comboDamage = c->combo.damage;
    BtlCtrl_AddHp(0, 0, C(-10.0f));
    // 9,999 exactly (no rounding up to 10,000), counted as combo damage but not as a new hit.
    EXPECT_EQ(G(0, 0).health, 90001);
    EXPECT_EQ(c->combo.hits, hits);
    EXPECT_EQ(c->combo.damage, comboDamage + 9999);
    // The edit leaves one point however deep it cuts.
    G(0, 0).health = 5000;
    BtlCtrl_AddHp(0, 0, C(-10.0f));
    // 5,000 less 9,999 would be below zero, but the active member is kept at 1. A benched member
    // in the same position goes to 0, as GaugeEdits shows.
    EXPECT_EQ(G(0, 0).health, 1);
}

TEST_F(BtlCapiTest, OperationsRaiseTheirFlags) {
    Duel(2);
    struct Case {
        const char *name;
        std::function<int()> op;
        int want;
        std::vector<BtlFlag> held;
    };
    // Operations without a result are wrapped to return 1. An empty flag list means that the call
    // is expected to be refused. The limits are shown from both sides: technique kind 4 and
    // reaction 3 work while 5 and 4 do not, and bonus 4 is accepted in a team of two, so its bound
    // is not the team size.
    const Case cases[] = {
        {"technique kind 5", [] { return BtlCtrl_UseTechnique(0, 5); }, 0, {}},
        {"technique kind 4", [] { return BtlCtrl_UseTechnique(0, 4); }, 1,
         {BtlFlag::MaxPower, BtlFlag::StoryTechAllowed, BtlFlag::LockOn, BtlFlag::F292, BtlFlag::InputMuted}},
        {"skill kind 1", [] { return BtlCtrl_UseTechnique(0, 1); }, 1, {BtlFlag::F289, BtlFlag::InputMuted}},
        {"reaction 3", [] { return BtlCtrl_ForceReaction(0, 3); }, 1, {BtlFlag::ForceReaction3}},
        {"reaction 4", [] { return BtlCtrl_ForceReaction(0, 4); }, 0, {}},
        {"change to the active member", [] { return BtlCtrl_ChangeMember(0, 0); }, 0, {}},
        {"bonus of member 5", [] { BtlCtrl_ReloadMemberBonus(0, 5); return 1; }, 1, {}},
        {"bonus of member 4", [] { BtlCtrl_ReloadMemberBonus(0, 4); return 1; }, 1, {BtlFlag::RefreshBonus4}},
        {"aura on", [] { BtlCtrl_SetAuraOn(0); return 1; }, 1, {BtlFlag::F254}},
    };
    for (const Case &c : cases) {
        // Clears the flags raised by the case before, which would otherwise satisfy this one's
        // checks.
        BtlChar_ResetAll();
        BtlChar *chr = Chr(0);
        // This flag and the stun timer of 9 are markers: a refused operation must return before it
        // touches either.
        BtlChar_SetHeldFlag(chr, BtlFlag::GuardCrushed);
        chr->react.stunTimer = 9;
        EXPECT_EQ(c.op(), c.want) << c.name;
        for (BtlFlag f : c.held) EXPECT_TRUE(BtlChar_TestFlag(chr, f)) << c.name << " flag " << BtlFlag_Num(f);
        if (c.held.empty()) {
            EXPECT_TRUE(BtlChar_TestFlag(chr, BtlFlag::GuardCrushed)) << c.name;  // nothing done
            EXPECT_EQ(chr->react.stunTimer, 9) << c.name;
        }
    }
}

TEST_F(BtlCapiTest, CpuLevelReachesOnlyRealMembers) {
    Duel(2);
    BtlChar *c = Chr(0);
    // More than the record has room for. The setter must stop at kBtlMembers and not trust the
    // count.
    c->memberCount = 9;  // a damaged word
    // Watched for a write that runs past the members; it has to be the same after the call.
    const u8 after = c->memberUse[0];
    BtlCtrl_SetCpuLevel(0, 7);
    // All slots get the level, including those beyond the two members of this team.
    for (int m = 0; m < kBtlMembers; ++m) EXPECT_EQ(c->members[m].cpuLevel, 7) << m;
    EXPECT_EQ(c->memberUse[0], after);
    EXPECT_EQ(Chr(1)->members[0].cpuLevel, 0);
}

// ---- cameras, rumble, sound slots ----

TEST_F(BtlCapiTest, ShownCameraOnAPriorityTie) {
    Duel();
    Battle_GetSetup()->rule.mode = 8;
    Battle_GetSetup()->sides[0].control = Battle_GetSetup()->sides[1].control = 2;
    struct Case {
        bool prio0, prio1;
        int defaultView;
        int want0, want1;
    };
    // When both sides or neither have priority the default view decides. When just one has it,
    // that side is shown even against the default, as rows three and four show. In each row
    // exactly one camera is shown.
    const Case cases[] = {{true, true, 1, 0, 1}, {true, true, 0, 1, 0}, {true, false, 1, 1, 0},
                          {false, true, 0, 0, 1}, {false, false, 0, 1, 0}};
    for (const Case &c : cases) {
        // The flags last from one case to the next, so both are taken down first.
        for (int p = 0; p < 2; ++p) BtlChar_ClearFlag(Chr(p), BtlFlag::CamPriority);
        if (c.prio0) BtlChar_SetHeldFlag(Chr(0), BtlFlag::CamPriority);
        if (c.prio1) BtlChar_SetHeldFlag(Chr(1), BtlFlag::CamPriority);
        // Mode 8 with both sides computer-controlled shows the chosen side by default.
        gBtlMode8ViewSide = c.defaultView;
        EXPECT_EQ(BtlCharApi_IsCamShown(0), c.want0) << c.prio0 << c.prio1 << c.defaultView;
        EXPECT_EQ(BtlCharApi_IsCamShown(1), c.want1) << c.prio0 << c.prio1 << c.defaultView;
    }
    Chr(0)->act.current = 305;  // in a beam clash
    // Priority and the default view, still 0 from the last case, both speak for side 0 here. The
    // beam clash has to outweigh them.
    BtlChar_SetHeldFlag(Chr(0), BtlFlag::CamPriority);
    BtlChar_ClearFlag(Chr(1), BtlFlag::CamPriority);
    EXPECT_EQ(BtlCharApi_IsCamShown(0), 0);
    // Mode and view side are globals that outlive the test, so they are put back.
    Battle_GetSetup()->rule.mode = 0;
    gBtlMode8ViewSide = 0;
}

TEST_F(BtlCapiTest, RumbleAndShakeFallOffBetweenNearAndFar) {
    Duel();
    struct Case {
        float dist;
        float wantPower;
        int wantSmall;  // frames of the small motor
    };
    // near 10, far 50, power 1, one second: full at near, nothing at far, no small motor at half.
    const Case cases[] = {{10.0f, 1.0f, 30}, {0.0f, 1.0f, 30}, {50.0f, 0.0f, 0}, {30.0f, 0.5f, 0}, {20.0f, 0.75f, 22}};
    const Vec4 origin{kZero, kZero, kZero, kOne};
    for (const Case &c : cases) {
        BtlChar_ResetAll();
        Chr(0)->pose.pos = Vec4{C(c.dist), kZero, kZero, kOne};
        // Far outside the range, so this fighter's pad must stay still in all the cases.
        Chr(1)->pose.pos = Vec4{C(900.0f), kZero, kZero, kOne};
        BtlCharApi_RumbleNear(&origin, C(10.0f), C(50.0f), kOne, kOne);
        EXPECT_NEAR(H(Chr(0)->vib.power), c.wantPower, 1e-6f) << c.dist;
        EXPECT_EQ(Chr(0)->vib.smallTime, c.wantSmall) << c.dist;
        EXPECT_EQ(Chr(1)->vib.time, 0) << c.dist;
    }
    BtlChar_ResetAll();
    // The shake is measured from the camera's eye and not from the fighter. At 30 it is halfway
    // between 10 and 50, so strength 8 becomes 4 and time 4 becomes 2.
    Chr(0)->cam.eye = Vec4{C(30.0f), kZero, kZero, kOne};
    Chr(1)->cam.eye = Vec4{C(10.0f), kZero, kZero, kOne};
    // This camera is at the near distance and would shake at full strength, so it is the freeze
    // that keeps its time at 0.
    Chr(1)->freeze = 2;  // frozen cameras do not shake
    for (int p = 0; p < 2; ++p) {
        Chr(p)->cam.camShakeOn = 1;
        Chr(p)->cam.shake = CamShake{};
    }
    BtlCharApi_ShakeCamsNear(&origin, C(10.0f), C(50.0f), C(8.0f), C(4.0f));
    EXPECT_EQ(Chr(0)->cam.shake.strength[0].toInt(), 4);
    EXPECT_EQ(Chr(0)->cam.shake.time[0].toInt(), 2);
    EXPECT_EQ(Chr(1)->cam.shake.time[0].bits, 0u);
}

TEST_F(BtlCapiTest, SoundSlotsCountOnlyUsedOnes) {
    Duel();
    BtlFlagSoundSet *set = Port_Ptr<BtlFlagSoundSet>(BtlChar_Header()->loopSounds);
    // A handle of -1 marks a slot as free. Slots 0 and 2 are then filled, with a gap left between
    // them on purpose.
    for (BtlFlagSound &s : set[0].slot) s.handle = -1;
    set[0].slot[0] = BtlFlagSound{5, 11, 1};
    set[0].slot[2] = BtlFlagSound{7, 33, 2};
    EXPECT_EQ(BtlCharApi_GetSoundCount(0), 2);
    s32 handle = -1, mask = -1, id = -1;
    // The index counts used slots, so 1 means the second one in use, slot 2, and not the empty
    // slot 1.
    BtlCharApi_GetSound(0, 1, &handle, &mask, &id);
    EXPECT_EQ(handle, 7);
    EXPECT_EQ(id, 33);
    handle = -9;
    // Two slots are used, so index 2 is past the last. The call must write nothing, and on this
    // path it must cope with null outputs.
    BtlCharApi_GetSound(0, 2, &handle, nullptr, nullptr);
    EXPECT_EQ(handle, -9);
    EXPECT_EQ(BtlCharApi_GetSoundCount(7), 0);
}

// ---- end to end ----

// A computer side's injected buttons become that frame's input record and replay word; a script's
// health edit reaches the HUD's side query in the fight.
TEST_F(BtlCapiTest, InjectedInputAndHealthEditsReachTheFight) {
    // Does not use Duel, because side 1 has to be changed to computer control after the basic
    // setup and before the fighters are allocated from it.
    SetUpDuel();
    BattleSetup_SetSide(1, 2, 1, 1, 0, 0, 0, nullptr);  // side 1 played by the computer
    BattleSetup_SetMember(1, 0, 5, 0, 0, 0, F32(0x42C80000), nullptr);
    ObjectIds();
    FakeWorld::withObjects = true;
    BtlChar_AllocAll(2);
    FakeWorld::seq = 3;
    BtlChar *cpu = Chr(1);
    ASSERT_EQ(BtlCharApi_IsInputInjected(cpu->objId), 1);
    BtlChar_SetHeldFlag(cpu, BtlFlag::F002);  // under control
    BtlCharApi_SetInjectedInput(cpu->objId, 0x1, kZero, kZero);
    // Sampling takes in the injected buttons and the update turns them into the frame's record, so
    // the order matters.
    BtlInput_Sample(cpu);
    BtlInput_Update(cpu);
    // One injected bit, 0, shows up in the record as both bit 0 and bit 20.
    EXPECT_EQ(cpu->input.rec.buttons & (1u << 0 | 1u << 20), 1u << 0 | 1u << 20);
    // The replay holds the finished record and not the injected word, so that playing it back
    // gives the fight the same input.
    EXPECT_EQ(BattleReplay_Record()->track[1].buttons[0], cpu->input.rec.buttons);

    EXPECT_EQ(BtlSide_GetHp(1), 100000);
    BtlChar_SetHeldFlag(cpu, BtlFlag::FightOn);  // the fight is on
    BtlCtrl_AddHp(1, 0, C(-10.0f));
    // 100,000 less 9,999, the slightly short 10 %. The side query and the fighter query must agree
    // on it.
    EXPECT_EQ(BtlSide_GetHp(1), 90001);
    EXPECT_EQ(BtlCharApi_GetHp(cpu->objId), 90001);
    BtlCtrl_RaiseHp(1, 0, C(100.0f));
    // Raising to 100 % ends at 99,999, because the stored hundredth is a little under 0.01.
    EXPECT_EQ(BtlSide_GetHp(1), 99999);
}

}  // namespace

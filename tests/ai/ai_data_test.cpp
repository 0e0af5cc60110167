// The AI data block: binding in place and its checks, the rate lookups with both gauge factors,
// columns, totals, the kit and the set-up of one actor.
#include <string>

#include "ai_fixture.h"

namespace ai_test {
namespace {

// Checks the AI data layer from a built pack to the values an actor's record takes from it.
// AiDataBuilder makes the pack, Bind installs it and then starts the manager, which binds the
// block and sets up the actors. Driven also gives actor 0 a parameter block, type and level and
// returns its record. Fighter fields that the set-up reads, such as the skill table, must be in
// W() before Driven runs; ki or maxPower can change between checks.
class AiData : public AiTest {
protected:
    void SetUp() override {
        AiTest::SetUp();
        W().count = W().charCount = 2;
    }
    // Binds a pack (the record is made by the manager; actors without parameter blocks).
    GAddr Bind(const std::vector<u8> &pack) {
        const GAddr p = InstallPack(pack);
        BtlAiMgr_Init();
        return p;
    }
    // Type and level are overwritten from the arguments, so a test that wants other values must
    // pass them here; setting them in W() beforehand has no effect.
    BtlAiWork *Driven(AiDataBuilder b, int type = 0, int level = 29) {
        W().actor[0].param = ParamBlock({});
        W().actor[0].aiType = type;
        W().actor[0].cpuLevel = level;
        Bind(b.BuildPack());
        return BtlAi_ActorWork(0);
    }
};

TEST_F(AiData, BindingWritesTheAddressesInPlaceAndTwiceTheSame) {
    AiDataBuilder b;
    b.present[0] = b.present[2] = true;  // profiles 1 and 3 absent
    b.stepBytes = 40;
    b.lists[0].resize(2);
    b.lists[5].resize(1);
    // The padding makes list 3 longer than its rules need, so list 4 is found where it should be
    // if the walk follows the stored size, not the rule count.
    b.listPad[3] = 12;
    const GAddr pack = Bind(b.BuildPack(96));
    const GAddr d = pack + 96;
    ASSERT_EQ(gBtlAi->data, d);
    const AiThData *data = Port_Ptr<AiThData>(d);
    EXPECT_EQ(data->act, d + 328);
    EXPECT_EQ(Port_Ptr<AiThActTable>(data->act)->steps, d + 2256);
    // Head 328, class table 1928 and 40 step bytes put the first list at d + 2296.
    GAddr list = d + 328 + 1928 + 40;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(data->rules[i], list) << i;
        EXPECT_EQ(Port_Ptr<AiThRuleList>(list)->rules, list + 8) << i;
        list += static_cast<u32>(data->size[1 + i]);
    }
    EXPECT_EQ(data->profile[0], list);
    EXPECT_EQ(data->profile[1], 0u);
    // Profile 1 is absent and takes no room, so profile 2 follows profile 0 directly, 1412 bytes
    // on.
    EXPECT_EQ(data->profile[2], list + 1412);
    EXPECT_EQ(data->profile[3], 0u);
    for (int k = 4; k < 32; ++k) EXPECT_EQ(data->profile[k], 0u);
    EXPECT_NE(AiThink_Rule(0, 1), nullptr);
    EXPECT_EQ(AiThink_Rule(0, 2), nullptr);
    EXPECT_EQ(AiThink_Rule(8, 0), nullptr);

    // The bound bytes are kept because a second binding writes into the same block and must arrive
    // at the same addresses. A frame of 50 then tells whether binding ran: it becomes 0 if so and
    // stays 50 after an early return.
    std::vector<u8> once(Port_Ptr<u8>(pack), Port_Ptr<u8>(pack) + W().packSize);
    gBtlAi->frame = 50;
    AiThink_BindData(0);
    EXPECT_EQ(0, std::memcmp(once.data(), Port_Ptr<u8>(pack), once.size()));
    EXPECT_EQ(gBtlAi->frame, 0);
    gBtlAi->frame = 50;
    AiThink_BindData(1);  // owned: nothing
    EXPECT_EQ(gBtlAi->frame, 50);
}

TEST_F(AiData, PackWithoutAiDataLeavesTheBoundDataAlone) {
    const GAddr pack = Bind(AiDataBuilder::WithProfiles(1).BuildPack());
    const GAddr bound = gBtlAi->data;
    gBtlAi->frame = 9;
    *Port_Ptr<u32>(pack + 16) = 0;  // word 4: no AI data
    // Binding resets frame when it goes ahead, so the 9 left afterwards shows that it stopped
    // before that.
    AiThink_BindData(0);
    EXPECT_EQ(gBtlAi->data, bound);
    EXPECT_EQ(gBtlAi->frame, 9);
    W().pack = 0;
    AiThink_BindData(0);
    EXPECT_EQ(gBtlAi->data, bound);
}

// The block starts at byte 64, so &p[64 + 4 * k] is size k: 0 is the class block, 1 to 8 the rule
// lists, 9 onwards the profiles. The short profile hands its missing 1312 bytes to the next one,
// so the total stays right and the profile's own size has to give it away. A refusal must come
// before any address is written, hence the byte comparison of the whole pack.
TEST_F(AiData, DamagedBlocksAreRefusedWithoutTouchingThePack) {
    struct Case {
        const char *name;
        void (*damage)(std::vector<u8> &pack);
    } cases[] = {
        {"state-class block too small", [](std::vector<u8> &p) { *reinterpret_cast<s32 *>(&p[64]) = 1000; }},
        {"negative size", [](std::vector<u8> &p) { *reinterpret_cast<s32 *>(&p[64 + 4 * 3]) = -8; }},
        {"sizes beyond the pack", [](std::vector<u8> &p) { *reinterpret_cast<s32 *>(&p[64 + 4 * 9]) += 4; }},
        {"huge size", [](std::vector<u8> &p) { *reinterpret_cast<s32 *>(&p[64 + 4 * 40]) = 0x7FFFFFFF; }},
        {"rule count beyond its list", [](std::vector<u8> &p) { *reinterpret_cast<s16 *>(&p[64 + 328 + 1928]) = 1; }},
        {"negative rule count", [](std::vector<u8> &p) { *reinterpret_cast<s16 *>(&p[64 + 328 + 1928]) = -1; }},
        {"short profile",
         [](std::vector<u8> &p) {
             *reinterpret_cast<s32 *>(&p[64 + 4 * 9]) = 100;
             *reinterpret_cast<s32 *>(&p[64 + 4 * 10]) = 1412 - 100;
         }},
        {"offset past the pack", [](std::vector<u8> &p) { *reinterpret_cast<u32 *>(&p[16]) = 1u << 30; }},
        {"head cut short", [](std::vector<u8> &p) { p.resize(64 + 200); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // gtest runs SetUp once per test, so it is repeated here to start each case from a fresh
        // world.
        SetUp();
        std::vector<u8> pack = AiDataBuilder::WithProfiles(1).BuildPack();
        c.damage(pack);
        const GAddr at = InstallPack(pack);
        ::testing::internal::CaptureStderr();
        BtlAiMgr_Init();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(gBtlAi->data, 0u);
        EXPECT_NE(err.find("qor: ai:"), std::string::npos);
        EXPECT_EQ(0, std::memcmp(pack.data(), Port_Ptr<u8>(at), pack.size()));
        BtlAiMgr_SetType(0, 0);  // nothing to read: no harm
        EXPECT_EQ(BtlAi_Profile(BtlAi_ActorWork(0)), nullptr);
    }
}

// misc[4] is the limit in percent. Above it the rate falls evenly to 0 at full gauge: 22500 is 75
// %, and (100 - 75) / (100 - 50) = 0.5. The odd 81 leaves a fraction, so rounding up would show as
// 41.
TEST_F(AiData, GaugeScalingCutsRatesAboveTheLimitBeforeTruncation) {
    AiDataBuilder b = AiDataBuilder::WithProfiles(1);
    b.profile[0].lo.misc[4] = b.profile[0].hi.misc[4] = 50;
    BtlAiWork *w = Driven(b);
    const s8 lo[8] = {81, 0, 0, 0, 0, 0, 0, 0}, hi[8] = {81, 0, 0, 0, 0, 0, 0, 0};
    struct {
        int maxPower, byGauge, want;
    } cases[] = {
        {22500, 1, 40},  // p = 75 %: 0.5 x 81 = 40.5
        {22500, 0, 81},  // no gauge scaling asked
        {15000, 1, 81},  // p = 50 %: at the limit
        {30000, 1, 0},   // full gauge
    };
    for (const auto &c : cases) {
        W().actor[0].maxPower = c.maxPower;
        EXPECT_EQ(BtlAi_GetPairRate(w, 0, 0, lo, hi, c.byGauge), c.want) << c.maxPower;
        EXPECT_EQ(BtlAi_GetQuadRate(w, 0, 0, lo, hi, c.byGauge), c.want) << c.maxPower;
    }
    EXPECT_EQ(BtlAi_GetPairRate(w, 14, 0, lo, hi, 0), 0);
    EXPECT_EQ(BtlAi_GetPairRate(w, -1, 0, lo, hi, 0), 0);
    EXPECT_EQ(BtlAi_GetQuadRate(w, 14, 0, lo, hi, 0), 0);
}

// Ki below 20000 takes misc[15] and from 20000 to 39999 misc[14], both in tenths; from 40000 the
// factor is 1.
TEST_F(AiData, LowGaugeFactorFollowsKiAndScalesCondition38PairRates) {
    AiDataBuilder b = AiDataBuilder::WithProfiles(1);
    b.profile[0].lo.misc[15] = b.profile[0].hi.misc[15] = 5;
    b.profile[0].lo.misc[14] = b.profile[0].hi.misc[14] = 8;
    BtlAiWork *w = Driven(b);
    const f32 tenth = F32(0x3DCCCCCC);
    struct {
        int ki;
        f32 want;
    } cases[] = {
        {19000, f32::fromInt(5) * tenth},
        {20000, f32::fromInt(8) * tenth},
        {39999, f32::fromInt(8) * tenth},
        {40000, kOne},
        {100000, kOne},
        {0, f32::fromInt(5) * tenth},
    };
    for (const auto &c : cases) {
        W().actor[0].ki = c.ki;
        EXPECT_EQ(BtlAi_GetLowGaugeFactor(w).bits, c.want.bits) << c.ki;
    }
    const s8 lo[8] = {60}, hi[8] = {60};
    // The factor applies to condition 38, which code 44 is mapped to here; with plan.cond at 45
    // the same rate stays 60.
    D_002EDA70[44] = 38;
    W().actor[0].ki = 10000;  // factor 5 x 0.1, the tenth being the console's truncated constant
    w->plan.cond = 44;
    // 60 times a factor just under 0.5 stays just under 30 and is cut to 29.
    EXPECT_EQ(BtlAi_GetPairRate(w, 0, 0, lo, hi, 0), 29);
    EXPECT_EQ(BtlAi_GetQuadRate(w, 0, 0, lo, hi, 0), 60);  // quad tables take no factor
    w->plan.cond = 45;
    EXPECT_EQ(BtlAi_GetPairRate(w, 0, 0, lo, hi, 0), 60);
}

// Totals are made while Driven runs and add up the rates whose codes the actor can use: without a
// move of kind 1, the 30 of code 53 is left out and 25 remains. The column search ignores
// usability and still finds 53 in column 0.
TEST_F(AiData, TotalsSkipUnusableColumnsThatConditionsCanStillSelect) {
    AiDataBuilder b = AiDataBuilder::WithProfiles(1);
    b.profile[0].lo.tblA[2][0] = b.profile[0].hi.tblA[2][0] = 30;  // code 53: needs move kind 1
    b.profile[0].lo.tblA[2][1] = b.profile[0].hi.tblA[2][1] = 25;  // code 10: always usable
    b.profile[0].lo.tblC[2][3] = b.profile[0].hi.tblC[2][3] = 7;
    b.profile[0].lo.tblF[1][7] = b.profile[0].hi.tblF[1][7] = 100;
    b.profile[0].lo.tblF[1][6] = b.profile[0].hi.tblF[1][6] = 100;
    D_002EDCE0[2][0] = 53;
    D_002EDCE0[2][1] = 10;
    D_002EDDD8[2][3] = 61;  // skill kind 0
    D_002EDEE8[1][7] = 12;
    D_002EDEE8[1][6] = 13;
    const GAddr skills = Alloc(kAiSkillTableBytes);
    Port_Ptr<u8>(skills)[kAiSkillKind] = 5;
    Port_Ptr<u8>(skills)[kAiSkillKind + 1] = 5;
    Port_Ptr<u8>(skills)[kAiSkillKind + 2] = 0;
    W().actor[0].skillTable = skills;
    BtlAiWork *w = Driven(b);
    EXPECT_EQ(w->plan.total[2], 25);
    EXPECT_EQ(w->plan.total[28 + 2], 7);
    // 100 + 100 = 200 does not fit a signed byte and reads back as -56.
    EXPECT_EQ(w->plan.total[42 + 1], static_cast<s8>(200));  // stored as a byte
    w->plan.cls = 2;
    w->plan.next = 0;
    w->plan.cond = 40 + 53;
    EXPECT_EQ(AiThink_FindWeightColumn(&w->plan), 0);
    w->plan.next = 6;
    EXPECT_EQ(AiThink_FindWeightColumn(&w->plan), -1);
    w->plan.next = 5;
    // With next 5 the row comes from sub, not cls, and the rows run from 0 to 3, so sub 4 finds
    // nothing.
    w->plan.sub = 1;
    w->plan.cond = 40 + 13;
    EXPECT_EQ(AiThink_FindWeightColumn(&w->plan), 6);
    w->plan.sub = 4;
    EXPECT_EQ(AiThink_FindWeightColumn(&w->plan), -1);
    EXPECT_EQ(AiThink_FindBasicColumn(14, 3), -2);
    EXPECT_EQ(AiThink_FindBasicColumn(3, -1), -1);
    EXPECT_EQ(AiThink_FindBasicColumn(3, 3), -1);
}

// Move codes are 52 + kind and skill codes 61 + kind, so move kinds 3 and 8 allow 55 and 60 while
// 54 fails. With bit 9 alone set in unk18, 83 is usable and its neighbours 82 and 84 are not. Code
// 0 depends on unk14.
TEST_F(AiData, CodeUsabilityFollowsKitsAndAbilities) {
    const GAddr moves = Alloc(kAiMoveTableBytes), skills = Alloc(kAiSkillTableBytes);
    Port_Ptr<s8>(moves)[kAiMoveKind] = 3;
    Port_Ptr<s8>(moves)[kAiMoveKind + 1] = 8;
    Port_Ptr<s8>(skills)[kAiSkillKind + 2] = 2;
    W().actor[0].moveTable = moves;
    W().actor[0].skillTable = skills;
    W().actor[0].unk18 = 1u << 9;
    W().actor[0].unk14 = 1;
    BtlAiWork *w = Driven(AiDataBuilder::WithProfiles(1));
    struct {
        int code, want;
    } cases[] = {{0, 1},  {55, 1}, {60, 1}, {54, 0}, {63, 1}, {62, 0}, {61, 1}, {73, 0},
                 {74, 1}, {82, 0}, {83, 1}, {84, 0}, {85, 0}, {1, 1},  {200, 1}};
    for (const auto &c : cases) EXPECT_EQ(AiThink_IsCodeUsable(w, c.code), c.want) << c.code;
    W().actor[0].unk14 = 0;
    EXPECT_EQ(AiThink_IsCodeUsable(w, 0), 0);
}

// Kind 6 in either slot gives 1 and takes precedence over kind 7, which gives 2; bit80 adds 4, so
// kind 7 with the bit makes 6.
TEST_F(AiData, KitAndCostsComeFromTheFightersTables) {
    struct {
        s8 k0, k1;
        int bit80, want;
    } cases[] = {{6, 7, 0, 1}, {7, 6, 0, 1}, {7, 0, 0, 2}, {0, 0, 0, 0}, {0, 0, 1, 4}, {1, 7, 1, 6}};
    const GAddr moves = Alloc(kAiMoveTableBytes), skills = Alloc(kAiSkillTableBytes);
    // Costs are kept in thousands, cut toward zero: 35999 becomes 35, and -2500 becomes -2 where
    // rounding down would give -3.
    const s32 costs[2] = {35999, -2500};
    std::memcpy(Port_Ptr<u8>(skills) + kAiSkillCost, costs, sizeof costs);
    W().actor[0].moveTable = moves;
    W().actor[0].skillTable = skills;
    BtlAiWork *w = Driven(AiDataBuilder::WithProfiles(1));
    for (const auto &c : cases) {
        Port_Ptr<s8>(moves)[kAiMoveKind] = c.k0;
        Port_Ptr<s8>(moves)[kAiMoveKind + 1] = c.k1;
        W().actor[0].bit80 = c.bit80;
        AiThink_ReadKit(w);
        EXPECT_EQ(w->kit, c.want) << int(c.k0) << " " << int(c.k1);
    }
    EXPECT_EQ(w->costMin, -2);
    EXPECT_EQ(w->costMax, 35);
    W().actor[0].moveTable = W().actor[0].skillTable = 0;
    W().actor[0].bit80 = 0;
    AiThink_ReadKit(w);
    EXPECT_EQ(w->kit, 0);
    EXPECT_EQ(w->costMin, 0);
}

// The radii add up to 20. The expected 42 is the close range 50 less the own radius 8, and 210 and
// 420 are 5 and 10 times 42.
TEST_F(AiData, SideResetTakesTheFightersBlockLevelTypeAndDistances) {
    W().actor[0].radius = F(8.0f);
    W().actor[1].radius = F(12.0f);
    W().actor[0].closeRange = F(50.0f);
    W().actor[0].cpuLevel = 21;
    W().actor[0].aiType = 1;
    BtlAiWork *w = Driven(AiDataBuilder::WithProfiles(2), 1, 21);
    EXPECT_EQ(w->objId, 0);
    EXPECT_EQ(w->param, W().actor[0].param);
    EXPECT_EQ(w->level, 21);
    EXPECT_EQ(w->type, 1);
    EXPECT_EQ(gBtlAi->radiusSum.bits, F(20.0f).bits);
    EXPECT_EQ(w->move.dist[0].bits, F(20.0f).bits);
    EXPECT_EQ(w->move.dist[1].bits, F(42.0f).bits);
    EXPECT_EQ(w->move.dist[2].bits, F(210.0f).bits);
    EXPECT_EQ(w->move.dist[3].bits, F(420.0f).bits);
    EXPECT_EQ(w->move.dist[4].bits, F(420.0f).bits);
    // Actor 1 has no block: not driven, its record clear.
    EXPECT_EQ(BtlAi_ActorWork(1)->param, 0u);
    EXPECT_EQ(BtlAi_ActorWork(1)->level, 0);
    // A leftover note must be gone after the reset, while the level must still be the fighter's
    // 21.
    w->status.react = 0x1234;
    BtlAiMgr_ResetSide(0);
    EXPECT_EQ(w->status.react, 0);
    EXPECT_EQ(w->level, 21);
}

// misc bytes are unsigned and parameter bytes signed, so 200 and -20 come back unchanged. Level 29
// gives the high value and level 0 the low one. The first index past a table, such as misc 28, act
// 36 or parameter 248, gives 0 and reads no neighbouring bytes.
TEST_F(AiData, SingleRatesScaleByLevelAndStayInTheirTables) {
    AiDataBuilder b = AiDataBuilder::WithProfiles(1);
    b.profile[0].lo.misc[27] = 10;
    b.profile[0].hi.misc[27] = 200;  // unsigned bytes
    b.profile[0].lo.act[35] = 0;
    b.profile[0].hi.act[35] = 29;
    BtlAiWork *w = Driven(b, 0, 29);
    w->param = ParamBlock({{15, {-20, 100}}, {247, {1, 2}}});
    EXPECT_EQ(BtlAi_MiscRate(w, 27), 200);
    EXPECT_EQ(BtlAi_MiscRate(w, 28), 0);
    EXPECT_EQ(BtlAi_ActRate(w, 35), 29);
    EXPECT_EQ(BtlAi_ActRate(w, 36), 0);
    EXPECT_EQ(BtlAi_ParamRate(w, 15), 100);
    EXPECT_EQ(BtlAi_ParamRate(w, 247), 2);
    EXPECT_EQ(BtlAi_ParamRate(w, 248), 0);
    w->level = 0;
    EXPECT_EQ(BtlAi_ParamRate(w, 15), -20);
    EXPECT_EQ(AiThink_StateClass(512), -1);
    EXPECT_EQ(AiThink_StateClass(-1), -1);
    EXPECT_EQ(AiThink_StateFlags(600), 0);
    EXPECT_EQ(AiThink_SeqFlags(128), 0);
    EXPECT_EQ(AiThink_CondId(128), -1);
    // Code 7 is itself in range, but the id it maps to is not, and that gives -1 as well.
    D_002EDA70[7] = 118;
    EXPECT_EQ(AiThink_CondId(7), -1);
}

}  // namespace
}  // namespace ai_test

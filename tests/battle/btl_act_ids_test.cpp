// The action id space: the one list gives every id its name and handler; classes, technique and
// skill slot ids, and the attack descriptor the move records fill.
#include <set>
#include <string>

#include "btl_act_fixture.h"

namespace {

// One expected row of the action table; the handler is compared by address, and only ACT_NONE may
// have a null one.
struct IdCase {
    int id;
    const char *name;
    BtlActHandler handler;
};
// GoogleTest finds this overload by argument lookup and prints the row's name in a failure instead
// of the raw bytes of the struct.
void PrintTo(const IdCase &c, std::ostream *os) { *os << c.name; }

// Run edges and the ids whose names break the numbering.
const IdCase kIds[] = {
    {0x000, "ACT_NONE", nullptr},
    {0x001, "ACT_SCRIPT_POWER_UP", BtlAct_Action01},
    {0x006, "ACT_SCRIPT_DASH_1", BtlAct_Action05},
    {0x00B, "ACT_NEUTRAL", BtlAct_NeutralHandler},
    {0x012, "ACT_JUMP_START_B", BtlAct_JumpStartHandler},
    {0x039, "ACT_39", BtlAct_Action39},
    {0x062, "ACT_RUSH_FINISH_4", BtlAct_RushFinishHandler},
    {0x063, "ACT_63", BtlAct_Action63},
    {0x064, "ACT_RUSH_FINISH_5", BtlAct_RushFinishHandler},
    {0x091, "ACT_ATTACK_91", BtlAct_AttackHandler},
    {0x092, "ACT_ATTACK_DASH_0", BtlAct_AttackDashHandler},
    {0x095, "ACT_KI_VOLLEY", BtlAct_KiVolley95},
    {0x0BD, "ACT_HIT_STAGGER_0", BtlAct_HitStaggerHandler},
    {0x0BE, "ACT_DRAG_DOWN", BtlAct_DragDown},
    {0x0C0, "ACT_HIT_STAGGER_1", BtlAct_HitStaggerHandler},
    {0x0CA, "ACT_HIT_STAGGER_11", BtlAct_HitStaggerHandler},
    {0x0D0, "ACT_D0", BtlAct_ActionCFtoD1},
    {0x0DF, "ACT_BLOW_AWAY_2", BtlAct_BlowAwayHandler},
    {0x0FE, "ACT_SKILL_BASIC_1", BtlAct_SkillBasic},
    {0x105, "ACT_ULTIMATE_START", BtlAct_UltimateStartHandler},
    {0x11B, "ACT_SUPER_RUSH_DASH_0", BtlAct_SuperRushDashHandler},
    {0x120, "ACT_SUPER_RUSH_DASH_5", BtlAct_SuperRushDashHandler},
    {0x133, "ACT_SUPER_RUSH_CAUGHT_0", BtlAct_SuperRushCaughtHandler},
    {0x138, "ACT_SUPER_LAUNCHED_UP_2", BtlAct_SuperLaunchedUpHandler},
    {0x139, "ACT_SUPER_RUSH_SEQUENCE_3", BtlAct_SuperRushSequenceHandler},
    {0x13B, "ACT_SUPER_RUSH_SEQUENCE_5", BtlAct_SuperRushSequenceHandler},
};

class ActIds : public ::testing::TestWithParam<IdCase> {};

// The handler is checked twice, straight from the table and through the lookup function, so a
// bounds check added to the lookup cannot shift or drop an entry unnoticed.
TEST_P(ActIds, NameAndHandlerAsListed) {
    const IdCase &c = GetParam();
    ASSERT_NE(BtlAct_GetName(c.id), nullptr);
    EXPECT_STREQ(BtlAct_GetName(c.id), c.name);
    EXPECT_EQ(gBtlActHandlers[c.id], c.handler);
    EXPECT_EQ(BtlAct_GetHandler(c.id), c.handler);
}
INSTANTIATE_TEST_SUITE_P(Table, ActIds, ::testing::ValuesIn(kIds));

// Walks the whole id space once. A run is a stretch of neighbouring ids sharing one handler, so
// the run count pins the table's layout: 0x062, 0x063 and 0x064 alone make three runs, because
// 0x063 has a handler of its own between two finishers.
TEST(ActIdSpace, EveryIdButNoneHasAUniqueNameAndAHandler) {
    std::set<std::string> names;
    int runs = 1;  // ACT_NONE is a run of its own
    for (int id = 0; id < kBtlActCount; ++id) {
        const std::string n = BtlAct_GetName(id);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the name has the prefix.
        EXPECT_EQ(n.rfind("ACT_", 0), 0u) << id;
        EXPECT_TRUE(names.insert(n).second) << n;
        // Comparing the two truth values checks both directions: id 0 must have no handler, and
        // every other id must have one.
        EXPECT_EQ(gBtlActHandlers[id] == nullptr, id == 0) << n;
        if (id > 0 && gBtlActHandlers[id] != gBtlActHandlers[id - 1]) ++runs;
    }
    EXPECT_EQ(runs, 154);
    // Ids outside the space name nothing and index nothing.
    for (int id : {-1, 0x13C, 0x7FFFFFFF, -0x7FFFFFFF - 1}) {
        // The ids are one below the first, one past the last (0x13B), and the two extremes of int;
        // the smallest is written as a subtraction because its positive literal would not fit in
        // an int.
        EXPECT_EQ(BtlAct_GetName(id), nullptr) << id;
        EXPECT_EQ(BtlAct_GetHandler(id), nullptr) << id;
    }
}

// A cls of -1 means the id belongs to no class; technique and attack are the 0 or 1 the predicates
// return.
struct ClassCase {
    int id, cls, technique, attack;
};
class ActClasses : public ::testing::TestWithParam<ClassCase> {};
TEST_P(ActClasses, ClassAndKind) {
    const ClassCase &c = GetParam();
    EXPECT_EQ(BtlAct_GetIdClass(c.id), c.cls) << std::hex << c.id;
    EXPECT_EQ(BtlAct_IsTechniqueId(c.id), c.technique) << std::hex << c.id;
    EXPECT_EQ(BtlAct_IsAttackId(c.id), c.attack) << std::hex << c.id;
}
// The rows sit on the borders of the ranges. Technique ids run from 0x105 to 0x132, so 0x133 still
// has a class but is no technique. Attack ids run from 0x070 to 0x0AD, which makes 62 records, and
// their outer neighbours 0x06F and 0x0AE must answer 0.
INSTANTIATE_TEST_SUITE_P(
    Table, ActClasses,
    ::testing::Values(ClassCase{0x105, 4, 1, 0}, ClassCase{0x0FD, 0, 0, 0}, ClassCase{0x0FE, 1, 0, 0},
                      ClassCase{0x0FF, 0, 0, 0}, ClassCase{0x102, 1, 0, 0}, ClassCase{0x106, 2, 1, 0},
                      ClassCase{0x107, 3, 1, 0}, ClassCase{0x108, 4, 1, 0}, ClassCase{0x132, 4, 1, 0},
                      ClassCase{0x133, 2, 0, 0}, ClassCase{0x13B, 4, 0, 0}, ClassCase{0x104, -1, 0, 0},
                      ClassCase{0x13C, -1, 0, 0}, ClassCase{-1, -1, 0, 0}, ClassCase{0x06F, -1, 0, 0},
                      ClassCase{0x070, -1, 0, 1}, ClassCase{0x0AD, -1, 0, 1}, ClassCase{0x0AE, -1, 0, 0}));

// Super type to the ids of slots 2, 3 and 4.
struct TypeCase {
    // Only slot 2's id is listed, since slots 3 and 4 take the two ids after it: type 4 gives
    // 0x11B, 0x11C and 0x11D.
    int type, slot2;
};
class ActTechniqueIds : public ActTest, public ::testing::WithParamInterface<TypeCase> {};
TEST_P(ActTechniqueIds, TypeGivesItsTriple) {
    const TypeCase &c = GetParam();
    for (int slot = 2; slot <= 4; ++slot) {
        F::Set(0, ActParam::SuperType, slot, c.type);
        EXPECT_EQ(BtlAct_GetTechniqueAction(C(), slot), c.slot2 + slot - 2) << c.type << " slot " << slot;
    }
}
// Types 4 and 5 share a triple, and types 7, 11 and -1 fall back to the triple of type 0.
INSTANTIATE_TEST_SUITE_P(Table, ActTechniqueIds,
                         ::testing::Values(TypeCase{0, 0x106}, TypeCase{1, 0x10C}, TypeCase{2, 0x10F},
                                           TypeCase{3, 0x112}, TypeCase{4, 0x11B}, TypeCase{5, 0x11B},
                                           TypeCase{6, 0x11E}, TypeCase{7, 0x106}, TypeCase{8, 0x124},
                                           TypeCase{9, 0x109}, TypeCase{10, 0x121}, TypeCase{11, 0x106},
                                           TypeCase{-1, 0x106}));

TEST_F(ActTest, SkillSequenceGivesTheSkillIds) {
    // Sequences 0 to 2 each take two ids in a row, so sequence 1 with slot 1 gives 0x0FD + 2 + 1 =
    // 0x100. The values 3 and -1 lie outside and get the pair of sequence 0.
    const int want[5][2] = {{0x0FD, 0x0FE}, {0x0FF, 0x100}, {0x101, 0x102}, {0x0FD, 0x0FE}, {0x0FD, 0x0FE}};
    const int seq[5] = {0, 1, 2, 3, -1};
    for (int k = 0; k < 5; ++k)
        for (int s = 0; s < 2; ++s) {
            F::Set(0, ActParam::SkillSequence, s, seq[k]);
            EXPECT_EQ(BtlAct_GetSkillAction(C(), s), want[k][s]) << seq[k] << " " << s;
        }
}

// ---- attack preparation ----

struct PrepCase {
    const char *name;
    s8 parts, unkC, cut, cutAlt;
    u16 flags;
    bool camLeft;  // camera side below 0
    int frame;     // battle frame counter (its parity picks a cut)
    int wantParts, wantMotion2, wantCut;
    u32 wantRateBits;
};
void PrintTo(const PrepCase &c, std::ostream *os) { *os << c.name; }
class ActPrepare : public ActTest, public ::testing::WithParamInterface<PrepCase> {};
TEST_P(ActPrepare, FillsTheNextAttack) {
    const PrepCase &c = GetParam();
    // The record is held by reference, so the fields written below are the ones the preparation
    // reads back for id 0x075.
    BtlActAttackRec &r = F::Attack(0x075);
    r.parts = c.parts, r.unkC = c.unkC, r.cut = c.cut, r.cutAlt = c.cutAlt, r.flags = c.flags;
    r.motion = 100;
    r.unk0 = 30;
    r.leadIn = 3;
    r.unk8 = F32(0x40400000);
    C()->cam.side = c.camLeft ? kMinusOne : kOne;
    BtlChar_Header()->frame = c.frame;
    BtlAct_PrepareAttack(C(), 0x075);
    const BtlActAttack &a = C()->nextAttack;
    EXPECT_EQ(a.parts, c.wantParts);
    EXPECT_EQ(a.motion, 100);
    // The second motion is the first plus 2 when the record has two or more parts (100 gives 102),
    // and -1 with fewer; a part count of 0 is stored as 1.
    EXPECT_EQ(a.motion2, c.wantMotion2);
    EXPECT_EQ(a.cut, c.wantCut);
    EXPECT_EQ(a.rate.bits, c.wantRateBits);
    EXPECT_EQ(a.level, 3);
    EXPECT_EQ(a.flags, c.flags);
    EXPECT_EQ(a.cancelAt.bits, 0x40400000u);
    // The product is rebuilt with the console's float type in the same order and compared by bits,
    // so a change in rounding or in the order of the factors shows up here.
    EXPECT_EQ(a.speed.bits, (f32::fromInt(30) * F32(0x41200000) * F32(0x3C17B425)).bits);
    EXPECT_EQ(C()->attackId, 0x075);
}
// Flag 0x20 lets the camera side choose the cut: left gives 4, right gives the alternative 7.
// Without it an even frame takes 7 and an odd one 4. An alternative of -1 leaves the plain cut in
// place, as negativeRate shows on an even frame. The rate is 0.5 for an unkC of 5 but 1.0 for 0
// and for -3.
INSTANTIATE_TEST_SUITE_P(Table, ActPrepare,
                         ::testing::Values(PrepCase{"parts0", 0, 0, 4, -1, 0x20, true, 0, 1, -1, 4, 0x3F800000},
                                           PrepCase{"parts3", 3, 5, 4, -1, 0, false, 1, 3, 102, 4, 0x3F000000},
                                           PrepCase{"negativeRate", 2, -3, 4, -1, 0, false, 0, 2, 102, 4, 0x3F800000},
                                           PrepCase{"sideLeft", 1, 0, 4, 7, 0x20, true, 0, 1, -1, 4, 0x3F800000},
                                           PrepCase{"sideRight", 1, 0, 4, 7, 0x20, false, 0, 1, -1, 7, 0x3F800000},
                                           PrepCase{"coinEven", 1, 0, 4, 7, 0, false, 2, 1, -1, 7, 0x3F800000},
                                           PrepCase{"coinOdd", 1, 0, 4, 7, 0, false, 3, 1, -1, 4, 0x3F800000}));

TEST_F(ActTest, MaxPowerFollowUpsNeedTheirSkillAndStayInsideTheTable) {
    BtlActAttackRec &r = F::Attack(0x070);
    // Follow-ups are offsets from 0x070, so the alternative 11 names record 0x07B, whose needSkill
    // is set below.
    r.follow[0] = 1, r.follow[1] = 2;
    r.followAlt[0] = 10, r.followAlt[1] = 11;
    F::Attack(0x070 + 11).needSkill = 35;  // flags 3 bit 3: not set
    BtlAct_PrepareAttack(C(), 0x070);
    EXPECT_EQ(C()->nextAttack.follow[0], 1);  // max power off
    BtlChar_SetHeldFlag(C(), BtlFlag::MaxPower);
    BtlAct_PrepareAttack(C(), 0x070);
    EXPECT_EQ(C()->nextAttack.follow[0], 10);
    // Each slot is decided by itself: slot 0 already has its alternative while slot 1 keeps the
    // plain entry until its skill is there.
    EXPECT_EQ(C()->nextAttack.follow[1], 2);
    F::Set(0, ActParam::Flags3, 0x8);
    BtlAct_PrepareAttack(C(), 0x070);
    EXPECT_EQ(C()->nextAttack.follow[1], 11);
    // Follow-ups outside 0..61 name no record: the plain entries stand.
    r.followAlt[0] = -1, r.followAlt[1] = 62;
    // Offset 62 would be id 0x0AE, one past the last attack record, so the range is checked before
    // the record's skill is looked up.
    BtlAct_PrepareAttack(C(), 0x070);
    EXPECT_EQ(C()->nextAttack.follow[0], 1);
    EXPECT_EQ(C()->nextAttack.follow[1], 2);
}

TEST_F(ActTest, NonAttackIdsPrepareNothingAndResetLatchCarryEveryField) {
    // The reset leaves a motion of -1, which lets the loop below tell an untouched descriptor from
    // a filled one.
    BtlAct_ResetAttack(C());
    for (int id : {0x06F, 0x0AE, -1, 0x13C}) {
        BtlAct_PrepareAttack(C(), id);
        EXPECT_EQ(C()->nextAttack.motion, -1) << id;
    }
    EXPECT_EQ(C()->nextAttack.attack18.bits, 0x41700000u);
    EXPECT_EQ(C()->nextAttack.cut, -1);
    // A value the reset does not leave behind shows that the latch copies the prepared attack as
    // it stands now.
    C()->nextAttack.chained = 7;
    BtlAct_LatchAttack(C());
    EXPECT_EQ(C()->attack.chained, 7);
    EXPECT_EQ(C()->attack.attack18.bits, 0x41700000u);
}

}  // namespace

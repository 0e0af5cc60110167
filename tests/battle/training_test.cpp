// Free training: resource percentages and the tick that applies them, the recording's own stop, the
// delay simulator with jitter, the after-hit behaviours, and the row texts' UTF-8 conversion.
#include "battle/fighter/btl_member.h"
#include "fake_sequence.h"
#include "menu_fixture.h"

namespace {

class TrainingTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        SetUpDuel();
        BtlChar_AllocAll(2);
        gBattleWork.setup.rule.mode = 6;
        BattleReplay_SetActive(0);
        Training_Init();
        ASSERT_EQ(Training_Active(), 1);
    }
    static s32 Choose(int page, int row) {
        BtlMenuEvent ev{Training_Menu(), 0x7200 + 16 * page + row, 0, 1, 1};
        return Training_Choose(&ev);
    }
    static Training &T() { return *Training_State(); }
    // One filtered frame of a fighter: the buttons that come out.
    static u32 Filter(int actor, u32 buttons) {
        u8 stick[2] = {100, 150};
        Training_FilterInput(actor, &buttons, stick);
        return buttons;
    }
};

TEST_F(TrainingTest, PercentsStepFromNormalThroughZeroToAHundredAndBack) {
    std::vector<int> seen;
    for (int i = 0; i < 23; i++) {
        seen.push_back(T().resources[0].percent[0]);
        Choose(TRAIN_RESOURCES, 1);
        EXPECT_EQ(T().resources[0].pending[0], T().resources[0].percent[0] >= 0 ? 1 : 0) << i;
    }
    std::vector<int> want = {-1, 0};
    for (int p = 5; p <= 100; p += 5) want.push_back(p);
    want.push_back(-1);
    EXPECT_EQ(seen, want);
    // The shown fighter flips with row 0; outside training nothing changes.
    Choose(TRAIN_RESOURCES, 0);
    Choose(TRAIN_RESOURCES, 3);
    EXPECT_EQ(T().resources[1].percent[1], 0);
    gBattleWork.setup.rule.mode = 0;
    Choose(TRAIN_RESOURCES, 3);
    EXPECT_EQ(T().resources[1].percent[1], 0);
    EXPECT_EQ(Training_ControlledActor(), -1);
}

TEST_F(TrainingTest, TheTickHoldsZeroHealthAtOneAndFreezesNormalAtFull) {
    Fake_Sequence().state = 3;
    BtlMemberGauge *g = BtlMember_GetActiveGauge(BtlChar_Get(1));
    ASSERT_NE(g, nullptr);
    g->healthMax = 1000;
    g->kiMax = 500;
    g->ki = 123;
    Choose(TRAIN_RESOURCES, 0);  // the opponent
    Choose(TRAIN_RESOURCES, 1);  // health 0 %
    Choose(TRAIN_RESOURCES, 3);  // ki 0 %
    Training_Tick();
    EXPECT_EQ(g->health, 1);
    EXPECT_EQ(g->ki, 0);
    g->ki = 77;
    Training_Tick();
    EXPECT_EQ(g->ki, 77) << "applied once";
    for (int i = 0; i < 21; i++) Choose(TRAIN_RESOURCES, 3);  // back to Normal
    Choose(TRAIN_RESOURCES, 4);                                // freeze ki
    Training_Tick();
    EXPECT_EQ(g->ki, 500);
    // A frozen battle or another state runs no tick.
    g->ki = 1;
    Fake_Sequence().state = 2;
    Training_Tick();
    EXPECT_EQ(g->ki, 1);
}

TEST_F(TrainingTest, ARecordingStopsItselfAtNineHundredFrames) {
    Choose(TRAIN_RECORDING, 2);  // play an empty slot: nothing
    EXPECT_EQ(T().recording, TRAIN_OFF);
    Choose(TRAIN_RECORDING, 1);
    ASSERT_EQ(T().recording, TRAIN_RECORD);
    EXPECT_EQ(Training_ControlledActor(), 1);
    for (int f = 0; f < 900; f++) Filter(1, static_cast<u32>(f));
    EXPECT_EQ(T().recording, TRAIN_OFF);
    EXPECT_EQ(T().lengths[0], 900);
    Choose(TRAIN_RECORDING, 2);
    ASSERT_EQ(T().recording, TRAIN_PLAY);
    EXPECT_EQ(Filter(1, 0), 0u);
    EXPECT_EQ(Filter(1, 0), 1u);
}

TEST_F(TrainingTest, JitterCyclesTheDelayFifteenFramesAtATime) {
    struct Case {
        int delay;
        int want[3];
    };
    for (const Case &c : {Case{1, {0, 1, 2}}, Case{8, {7, 8, 8}}}) {
        Training_Init();
        T().delayFrames = c.delay;
        T().jitter = 1;
        u32 in = 1000 << 3;
        for (int f = 0; f < 60; f++) {
            T().frames = f;
            in += 8;  // bit 2 (which adds bit 24) stays clear
            const u32 out = Filter(0, in);
            if (f < 12) continue;  // the ring fills first
            const int d = static_cast<int>(in - out) / 8;
            EXPECT_EQ(d, c.want[(f / 15) % 3]) << c.delay << " frame " << f;
        }
    }
}

TEST_F(TrainingTest, GuardAfterHitHoldsThirtyFramesAndBlastAfterHitPressesSixTimes) {
    T().behavior = TRAIN_POST_GUARD;
    T().hit[1] = 1;
    int guarded = 0;
    for (int f = 0; f < 40; f++) {
        guarded += Filter(1, 0x8) == 0x100001u;
        T().hit[1] = 0;
    }
    EXPECT_EQ(guarded, 30);

    T().behavior = TRAIN_ESCAPE;
    T().hit[1] = 1;
    std::vector<int> pressed;
    for (int f = 0; f < 16; f++) {
        if (Filter(1, 0) == 0x201u) pressed.push_back(f);
        T().hit[1] = 0;
    }
    EXPECT_EQ(pressed, (std::vector<int>{0, 2, 4, 6, 8, 10}));
}

TEST_F(TrainingTest, RowTextsNeverReadPastACutSequenceNorOverrunTheLine) {
    struct Case {
        std::string in;
        std::u16string want;
    };
    const Case cases[] = {
        {"A\xC3\xA9", u"A\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"x\xC3", u"x\u00C3"},
        {"x\xE2\x82", u"x\u00E2\u0082"},
        {"\xE2", u"\u00E2"},
        {"\xF0\x9F", u"\u00F0\u009F"},
    };
    for (const Case &c : cases) {
        // The bytes end right after the text: a sanitizer run sees any read past the 0.
        std::vector<char> bytes(c.in.begin(), c.in.end());
        bytes.push_back(0);
        u16 out[16];
        Training_Utf8To16(bytes.data(), out, 16);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(out)), c.want) << c.in;
    }
    const std::string longText(400, 'a');
    u16 line[160];
    line[159] = 0xFFFF;
    EXPECT_EQ(Training_Utf8To16(longText.c_str(), line, 160), 159);
    EXPECT_EQ(line[159], 0);
    // Rows compose their values; ids that name no row have no text.
    Choose(TRAIN_RESOURCES, 1);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(Training_Text(0x7211))), u"Health  0%");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(Training_Text(0x7230))), u"Slot 1  0/900");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(Training_Text(0x7204))), u"Back");
    EXPECT_EQ(Training_Text(0x7209), nullptr);
    EXPECT_EQ(Training_Text(0x7251), nullptr);
}

}  // namespace

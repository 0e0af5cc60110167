// A headless battle of mode 0, three members a side, with the whole HUD fed and drawn every frame:
// the sequence runs from its opening to the fight, side 0 steps its switch target and the team
// panel's faces flip, side 1's last member falls and the knock-out call plays once, and the frame
// stream wraps the team panel, the notices and the prompts in their markers. Two runs write the
// same packets.
#include <algorithm>
#include <string>

#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_stat.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_seq.h"
#include "fake_sequence.h"
#include "hud_fixture.h"
#include "port/core/platform_random.h"
#include "sys/pad.h"
#include "sys/stream.h"

namespace {

struct Voices {
    static inline std::vector<int> played;
    static inline StreamNeighbours fake = {
        [](ADXT, int, int) {}, [](ADXT, int) {}, [](ADXT) { return 0; }, [](ADXT, int) {}, [](ADXT) {},
        [](ADXT) { return 0; }, [](int) {},     [](ADXT, const char *) {},
        [](ADXT, int id) { played.push_back(id); },
        [] {}, [](int) {}, [](int, int) { return 0; }, [] { return 0; },
    };
};

// What one run saw.
struct BattleRun {
    std::vector<u64> packetHash;  // one per frame
    std::vector<u64> markers;     // the last frame's
    std::vector<int> voices;      // after the knock-out
    int noticeAfterKo = -1;
    bool flipped = false;
    bool fought = false;
    std::vector<std::pair<u32, u64>> dbg;
};

class HudBattleEndToEnd : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kOne;
        Stream_SetNeighboursForTest(&Voices::fake);
        BtlSeq_SetHooksForTest(nullptr);  // the real sequence
    }
    void TearDown() override {
        Stream_SetNeighboursForTest(nullptr);
        BtlSeq_Term();
        BtlSeq_SetHooksForTest(Fake_SequenceHooks());
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kZero;
        HudTest::TearDown();
    }

    static u64 Hash(GAddr from) {
        u64 h = 1469598103934665603ull;
        for (const u8 *p = Port_Ptr<u8>(from), *e = Port_Ptr<u8>(gDmaCur); p < e; ++p) h = (h ^ *p) * 1099511628211ull;
        return h;
    }

    // One battle frame: the sequence, the HUD's feed and draw; the fighters' one-frame flags drop.
    GAddr Frame(BattleRun &run) {
        Dma_ResetBuffers();
        BtlEvent_Update();
        BtlSeq_PreUpdate();
        BtlSeq_Update();
        Hud_PreUpdate();
        const GAddr from = gDmaCur;
        Hud_Draw();
        run.packetHash.push_back(Hash(from));
        for (int i = 0; i < 2; i++) {
            BtlChar *c = BtlChar_Get(i);
            BtlChar_ClearFlag(c, BtlFlag::F228);
            c->combo.newHit = c->combo.changed = 0;
        }
        return from;
    }

    BattleRun Battle() {
        BattleRun run;
        BattleWork_ResetForTest();
        FakeWorld::Reset();
        Gfx_ResetForTest();
        Vu0Cur_ResetStack();
        Heap_ResetForTest();
        BtlChar_ResetForTest();
        Rand_ResetForTest();
        Port_Srand(1);  // the aura's flames and the notices' shakes draw from the platform's numbers
        Dma_ResetForTest();
        Dma_InitBuffers();
        Voices::played.clear();
        SetUpDuel(3);
        Battle_GetSetup()->rule.mode = 0;
        BtlChar_AllocAll(2);
        BtlChar_Header()->started = 1;
        InitHud();
        EXPECT_NE(gHud, 0u);
        Hud_Reset();
        BtlSeq_Init();
        // Nobody stands to talk here: the first player skips the talk with start.
        for (int f = 0; f < 600 && !BtlSeq_IsFighting(); f++) {
            gPad[0].pressed = BtlSeq_GetState() == 1 ? static_cast<int>(kPadStart) : 0;
            Frame(run);
        }
        gPad[0].pressed = 0;
        run.fought = BtlSeq_IsFighting();
        if (!run.fought) return run;
        Hud_ShowAll(1);
        for (int f = 0; f < 5; f++) Frame(run);

        // Side 0 steps its switch target: the panel's faces start from their places.
        BtlChar *c0 = BtlChar_Get(0);
        const int target = BtlMember_GetSwitchTarget(c0);
        BtlMember_SetSwitchTarget(c0, target == 1 ? 2 : 1);
        BtlChar_SetFlag(c0, BtlFlag::F228);
        Frame(run);
        const HudTeam *team = Port_Ptr<HudTeam>(gHudTeam);
        // Both faces' quarter-second ramps run.
        run.flipped = team->flipA[0].frames > kZero && team->flipB[0].frames > kZero;
        for (int f = 0; f < 10; f++) Frame(run);

        // Side 0 takes a blow (its finish is no flawless one), side 1's first two members are
        // already down and the last one takes the final blow.
        BtlChar_SetHeldFlag(c0, BtlFlag::FightOn);
        BtlMember_Damage(c0, 1500, 0);
        for (int f = 0; f < 3; f++) Frame(run);
        BtlChar *c1 = BtlChar_Get(1);
        for (int m = 1; m < 3; m++) c1->members[m].gauge.health = 0;
        BtlChar_SetHeldFlag(c1, BtlFlag::FightOn);
        BtlMember_Damage(c1, 10000000, 0);
        Voices::played.clear();
        GAddr from = 0;
        for (int f = 0; f < 30; f++) from = Frame(run);
        run.voices = Voices::played;
        run.noticeAfterKo = HudNotice_LastShown();
        run.markers = Markers(from);
        Hud_Term();
        BtlSeq_Term();
        BtlChar_FreeAll();
        return run;
    }
};

// Index of the first `code` at or after `from`, or the size.
size_t Find(const std::vector<u64> &m, u64 code, size_t from = 0) {
    return static_cast<size_t>(std::find(m.begin() + static_cast<long>(std::min(from, m.size())), m.end(), code) -
                               m.begin());
}

TEST_F(HudBattleEndToEnd, ThreeAgainstThreeToTheKnockOut) {
    const BattleRun a = Battle();
    ASSERT_TRUE(a.fought) << "the sequence reached the fight";
    EXPECT_TRUE(a.flipped) << "a target step flips the faces";
    EXPECT_EQ(a.noticeAfterKo, 2) << "the knock-out call";
    EXPECT_EQ(a.voices.size(), 1u) << "with one voice";

    // Markers of the last frame: each root between its own pair.
    const std::vector<u64> &m = a.markers;
    for (auto [open, close] : {std::pair<u64, u64>{122, 123}, {24, 18}, {120, 121}}) {
        const size_t i = Find(m, open), j = Find(m, close, i + 1);
        EXPECT_LT(i, m.size()) << open;
        EXPECT_LT(j, m.size()) << close;
    }
    EXPECT_LT(Find(m, 387), Find(m, 122)) << "the team panel's place comes before its root";
    EXPECT_LT(Find(m, 394), Find(m, 24)) << "the notices' place comes before their root";
    EXPECT_LT(Find(m, 390), Find(m, 120)) << "the prompts' place comes before their root";

    const BattleRun b = Battle();
    EXPECT_EQ(a.packetHash, b.packetHash) << "two runs agree";
}

}  // namespace

// A headless duel against the computer with the whole HUD fed and drawn every frame and the
// fight-panel feed published at every blank, as the pacing hook runs it: a reader thread sees the
// battle start, the clock's first report, the hit counter rise with each blow and the battle end one
// blank after it ends; each frame's stream opens every HUD element with its place and closes it
// with 384 before the next.
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "battle/fighter/btl_member.h"
#include "battle/fighter/btl_stat.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_seq.h"
#include "fake_sequence.h"
#include "hud_fixture.h"
#include "port/overlay/fight_panels.h"
#include "port/overlay/gs_marker.h"
#include "support/battle_duel.h"
#include "support/quiet_stream.h"
#include "sys/pad.h"
#include "sys/stream.h"

namespace {

void NoStart(ADXT, int) {}
const StreamNeighbours kStream = QuietStream(NoStart);

// What the reader thread saw, one entry per change of what it watches.
struct Seen {
    int battle, timerSet;
    u32 hitSeq;
};

class PanelsDuelEndToEnd : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kOne;
        BtlSeq_SetHooksForTest(nullptr);  // the real sequence: it runs the clock
        PortPanels_ResetForTest();
    }
    void TearDown() override {
        BtlSeq_Term();
        BtlSeq_SetHooksForTest(Fake_SequenceHooks());
        Stream_SetNeighboursForTest(nullptr);
        Port_DmaSetTargetsForTest(nullptr);
        for (auto &row : gBtlStatCurve) row[0] = row[1] = row[2] = kZero;
        PortPanels_ResetForTest();
        HudTest::TearDown();
    }

    // One battle frame (sequence, HUD feed, the battle's 2-D pass) and the blank's publication.
    // Fails the test when an element's place is not closed by 384 within the frame.
    void Frame() {
        Dma_ResetBuffers();
        BtlEvent_Update();
        BtlSeq_PreUpdate();
        BtlSeq_Update();
        Hud_PreUpdate();
        const GAddr from = gDmaCur;
        BtlGame_Draw();
        u64 open = 0;
        for (u64 m : Markers(from)) {
            if (m < kGsMarkerHudPlace || m > kGsMarkerHudPlaceLast) continue;
            if (m == kGsMarkerHudPlace) {
                open = 0;
                continue;
            }
            EXPECT_EQ(open, 0u) << "place " << open << " still open at " << m;
            open = m;
            placesSeen++;
        }
        EXPECT_EQ(open, 0u) << "place " << open << " left open at the frame's end";
        PortPanels_GameTick();
        for (int i = 0; i < 2; i++) {
            BtlChar *c = BtlChar_Get(i);
            BtlChar_ClearFlag(c, BtlFlag::F228);
            c->combo.newHit = c->combo.changed = 0;
        }
    }
    int placesSeen = 0;
};

TEST_F(PanelsDuelEndToEnd, AReaderFollowsTheDuelFromStartToEnd) {
    BattleTest_SetUpDuel(nullptr, &kStream);
    ASSERT_EQ(BattleSide_IsCpu(1), 1) << "side 1 is the computer";
    BtlChar_AllocAll(2);
    BtlChar_Header()->started = 1;
    InitHud();
    ASSERT_NE(gHud, 0u);
    Hud_Reset();
    BtlSeq_Init();
    PortPanels_SetBattleActive(1);

    std::mutex lock;
    std::vector<Seen> seen;
    std::atomic<bool> done{false};
    std::atomic<int> copies{0};
    std::thread reader([&] {
        Seen last{-1, -1, ~0u};
        while (!done.load()) {
            FpState s;
            if (!PortPanels_Read(&s)) continue;
            copies++;
            const Seen now{s.battle, s.timerSet, s.side[0].hitSeq};
            if (now.battle == last.battle && now.timerSet == last.timerSet && now.hitSeq == last.hitSeq) continue;
            std::lock_guard<std::mutex> g(lock);
            seen.push_back(now);
            last = now;
        }
    });
    // Waits until the reader has copied a publication made after this call.
    auto settle = [&] {
        const int from = copies.load();
        for (int i = 0; i < 20000 && copies.load() < from + 2; i++) std::this_thread::yield();
    };

    for (int f = 0; f < 600 && !BtlSeq_IsFighting(); f++) {
        gPad[0].pressed = BtlSeq_GetState() == 1 ? static_cast<int>(kPadStart) : 0;
        Frame();
    }
    gPad[0].pressed = 0;
    ASSERT_TRUE(BtlSeq_IsFighting()) << "the sequence reached the fight";
    Hud_ShowAll(1);
    for (int f = 0; f < 5; f++) Frame();
    settle();
    FpState fight;
    ASSERT_EQ(PortPanels_Read(&fight), 1);
    EXPECT_EQ(fight.battle, 1);
    EXPECT_EQ(fight.gauges, 1);
    EXPECT_EQ(fight.side[1].cpu, 1);
    EXPECT_EQ(fight.side[0].cpu, 0);

    // Three blows on the computer: side 0's combo counter reports each new count.
    BtlChar *hurt = BtlChar_Get(1);
    BtlChar_SetHeldFlag(hurt, BtlFlag::FightOn);
    for (int blow = 0; blow < 3; blow++) {
        ASSERT_GT(BtlMember_Damage(hurt, 1000, 0), 0);
        for (int f = 0; f < 4; f++) Frame();
        settle();
    }
    FpState hit;
    ASSERT_EQ(PortPanels_Read(&hit), 1);
    EXPECT_GE(hit.side[0].hitSeq, 2u) << "the counter rose with the blows";
    EXPECT_EQ(hit.side[0].hudHits, 3);

    // The end: the battle's shut-down; the next blank publishes no battle.
    Hud_Term();
    BtlSeq_Term();
    BtlChar_FreeAll();
    PortPanels_SetBattleActive(0);
    PortPanels_GameTick();
    settle();
    done = true;
    reader.join();

    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().battle, 0) << "the end shows one blank after it";
    size_t firstBattle = seen.size(), firstTimer = seen.size();
    for (size_t i = 0; i < seen.size(); i++) {
        if (seen[i].battle == 1 && firstBattle == seen.size()) firstBattle = i;
        if (seen[i].timerSet == 1 && firstTimer == seen.size()) firstTimer = i;
        if (i && seen[i].battle && seen[i - 1].battle) {
            EXPECT_GE(seen[i].hitSeq, seen[i - 1].hitSeq) << i;
        }
    }
    ASSERT_LT(firstBattle, seen.size()) << "the reader saw the battle";
    ASSERT_LT(firstTimer, seen.size()) << "the reader saw the clock's report";
    EXPECT_LE(firstBattle, firstTimer);
    EXPECT_EQ(seen[firstBattle].hitSeq, 0u);
    u32 top = 0;
    for (const Seen &s : seen) top = std::max(top, s.hitSeq);
    EXPECT_GE(top, 2u);
    EXPECT_GT(placesSeen, 0) << "the HUD placed its elements";
}

}  // namespace

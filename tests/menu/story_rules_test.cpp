// The story screens' rules over the save image: chapter numbering, the saga carousel and the
// completion count, the episode list with its cursor and picture loader, the saga file's
// descriptions, battle rewards and pay-out, and the outro's marks.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "menu/story/story.h"
#include "support/test_support.h"
#include "sys/save.h"

namespace {

// Checks the story rules as plain functions over one save image, with no screen running. SetUp
// clears sSave and points gSaveData at it; many rules take the save as an argument, but
// HistResult_PayStep reaches it through gSaveData. A test writes progress into slot[], calls a
// rule and reads back the list, the return value or the save. In a saga's slot, val[0] holds the
// opened episodes, val[1] the cleared ones and val[2] those marked new, with bit n standing for
// episode n.
SaveData sSave;

class StoryRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&sSave, 0, sizeof sSave);
        gSaveData = GamePtr<SaveData>::of(&sSave);
    }
    void TearDown() override { gSaveData = GamePtr<SaveData>(); }
};

// Copies just the first n entries, so that a comparison covers the length as well and ignores
// whatever lies past the count.
std::vector<s32> Items(const s32 *items, int n) { return std::vector<s32>(items, items + n); }

// Every script 0..47 is played by exactly one episode, and the split finds that episode back.
TEST_F(StoryRulesTest, ChapterScriptsRoundTrip) {
    std::vector<int> seen(kHistChapterCount, 0);
    for (int s = 0; s < kHistSagaCount; s++)
        for (int e = 0; e < Hist_EpisodeCount(s); e++) {
            const int id = ModeMenu_GetLine(s, e);
            // These two must stop the test, since id is used as an index into seen right after.
            ASSERT_GE(id, 0);
            ASSERT_LT(id, kHistChapterCount);
            seen[id]++;
            int saga, episode;
            HistResult_SplitEpisode(id, &saga, &episode);
            EXPECT_EQ(saga, s) << id;
            EXPECT_EQ(episode, e) << id;
        }
    for (int id = 0; id < kHistChapterCount; id++) EXPECT_EQ(seen[id], 1) << id;
    // Script numbers do not simply rise with the episode in saga 4: episode 1 plays 21 and episode
    // 4 plays 20. The split has to undo that order too.
    EXPECT_EQ(ModeMenu_GetLine(4, 1), 21);
    EXPECT_EQ(ModeMenu_GetLine(4, 4), 20);
    EXPECT_EQ(ModeMenu_GetLine(7, 0), 44);
    int saga, episode;
    // Ids past the last chapter are not clamped: 50 - 48 leaves episode 2 of a saga 8, which
    // callers have to refuse themselves.
    HistResult_SplitEpisode(50, &saga, &episode);
    EXPECT_EQ(saga, 8);
    EXPECT_EQ(episode, 2);
}

TEST_F(StoryRulesTest, OnlySagaZeroOpenListsPlaceholdersAndRefusesMoves) {
    sSave.slot[0].val[0] = 1;
    HistSelList l;
    HistSel_Prepare(&sSave, 0, &l);
    // One open saga is filled up to three entries with the placeholder 9.
    EXPECT_EQ(Items(l.items, l.count), (std::vector<s32>{0, 9, 9}));
    EXPECT_EQ(sSave.slot[0].flags, kSagaOpen | kSagaNew);
    EXPECT_TRUE(sSave.unlockFlags & kHistUnlockNewSaga);
    EXPECT_EQ(l.cursor, 0);
    // The top is the entry before the cursor, wrapping round: before entry 0 of 3 comes entry 2.
    EXPECT_EQ(l.top, 2);
    // The -7 marks show whether a refused move writes its outputs; extra must still hold it
    // afterwards.
    s32 extra = -7, prev = -7;
    EXPECT_EQ(HistSel_Move(&l, -1, &extra, &prev), 0);
    EXPECT_EQ(HistSel_Move(&l, +1, &extra, &prev), 0);
    EXPECT_EQ(l.cursor, 0);
    EXPECT_EQ(extra, -7);
    EXPECT_EQ(HistSel_ItemLine(kHistEmptyItem, 0), -1);

    // Nothing open: three placeholders.
    std::memset(&sSave, 0, sizeof sSave);
    HistSel_Prepare(&sSave, 0, &l);
    EXPECT_EQ(Items(l.items, l.count), (std::vector<s32>{9, 9, 9}));
}

TEST_F(StoryRulesTest, CarouselWrapsAndComesBackToTheChosenSaga) {
    for (int s : {0, 2, 5}) sSave.slot[s].val[0] = 1;
    // A watched ending adds item 8 after the open sagas, which makes a ring of four.
    sSave.slot[kSaveSlotEnding].flags = kEndingWatched;
    HistSelList l;
    HistSel_Prepare(&sSave, 5, &l);
    EXPECT_EQ(Items(l.items, l.count), (std::vector<s32>{0, 2, 5, 8}));
    EXPECT_EQ(l.cursor, 2);
    EXPECT_EQ(l.top, 1);
    s32 extra, prev;
    ASSERT_EQ(HistSel_Move(&l, +1, &extra, &prev), 1);
    EXPECT_EQ(l.items[l.cursor], kHistEndingItem);
    EXPECT_EQ(prev, 2);
    // The extra entry lies two steps from the new cursor: 3 + 2 wraps round four entries to 1.
    // Stepping back to cursor 3 below gives 3 - 2, which is 1 again.
    EXPECT_EQ(extra, 1);
    ASSERT_EQ(HistSel_Move(&l, +1, &extra, &prev), 1);
    EXPECT_EQ(l.cursor, 0);
    EXPECT_EQ(l.top, 3);
    ASSERT_EQ(HistSel_Move(&l, -1, &extra, &prev), 1);
    EXPECT_EQ(l.cursor, 3);
    EXPECT_EQ(extra, 1);
    // A saga outside the list puts the cursor on the first item.
    HistSel_Prepare(&sSave, 77, &l);
    EXPECT_EQ(l.cursor, 0);
}

TEST_F(StoryRulesTest, CompletionAndTheHundredPercentSpeech) {
    struct Case {
        int cleared, percent, speech;
    };
    // The percentage is cut, not rounded: 47 of 48 is 97.9 and reads 97, so 100 and the speech
    // need every chapter.
    const Case cases[] = {{0, 0, 0}, {1, 2, 0}, {24, 50, 0}, {47, 97, 0}, {48, 100, 1}};
    for (const Case &c : cases) {
        std::memset(&sSave, 0, sizeof sSave);
        int left = c.cleared;
        for (int s = 0; s < kHistSagaCount && left; s++) {
            const int n = left < Hist_EpisodeCount(s) ? left : Hist_EpisodeCount(s);
            // Bits past the saga's episodes do not count.
            sSave.slot[s].val[1] = static_cast<s32>(((1u << n) - 1) | 0xFFFF0000u);
            left -= n;
        }
        HistSelList l;
        HistSel_Prepare(&sSave, 0, &l);
        EXPECT_EQ(l.percent, c.percent) << c.cleared;
        EXPECT_EQ(l.speechDue, c.speech) << c.cleared;
    }
    // Works on the save the last case left behind, with all 48 chapters cleared, so the heard flag
    // alone is what silences the speech.
    sSave.unlockFlags |= kHistUnlockSpeechHeard;
    HistSelList l;
    HistSel_Prepare(&sSave, 0, &l);
    EXPECT_EQ(l.speechDue, 0);
}

TEST_F(StoryRulesTest, IdleMinuteGivesOneNarratorLine) {
    s32 idle = 0;
    int lines = 0;
    for (int f = 0; f < kHistIdleFrames; f++) lines += HistSel_IdleTick(&idle);
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(idle, 0);
    // One frame short of the limit adds no second line, which shows that the count really began
    // again from 0.
    for (int f = 0; f < kHistIdleFrames - 1; f++) lines += HistSel_IdleTick(&idle);
    EXPECT_EQ(lines, 1);
}

TEST_F(StoryRulesTest, GuestRollTakesTheFirstLowDrawOfACompleteSaga) {
    sSave.slot[1].flags = kSagaComplete;
    sSave.slot[3].flags = kSagaComplete | kSagaGuestDone;
    sSave.slot[6].flags = kSagaComplete;
    // Static, because the lambda has to do without captures to be usable as a plain function. The
    // values are assigned separately so that they are set again on each pass through the test.
    static std::vector<u32> draws;
    draws = {50, 3};
    auto rand = [](u32) {
        const u32 v = draws.front();
        draws.erase(draws.begin());
        return v;
    };
    // Saga 1 draws 50 and fails, saga 3 has had its guest and takes no draw, and saga 6 draws 3
    // and wins. The empty list afterwards confirms that exactly two draws were made.
    EXPECT_EQ(HistSel_RollGuest(&sSave, rand), 6);
    EXPECT_TRUE(draws.empty());
}

TEST_F(StoryRulesTest, SagaFourFullyOpenListsEpisodeOneLast) {
    sSave.slot[4].val[0] = 0xFFFF;
    ModeMenuList l;
    ModeMenu_BuildList(&sSave, 4, kHistModeSagaSel, 0, &l);
    EXPECT_EQ(Items(l.items, l.count), (std::vector<s32>{0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 1}));
    EXPECT_EQ(l.cursor, 0);
    // Down, up, and neither: the cursor readings of the menu fixture.
    EXPECT_EQ(ModeMenu_Move(&l, +1), 1);
    EXPECT_EQ(l.cursor, 1);
    EXPECT_EQ(ModeMenu_Move(&l, -1), 1);
    EXPECT_EQ(l.cursor, 0);
    // Unlike the saga carousel, this list does not wrap: moving up from the first entry is
    // refused.
    EXPECT_EQ(ModeMenu_Move(&l, -1), 0);
    // Past the third plate the plates scroll.
    for (int k = 0; k < 3; k++) ModeMenu_Move(&l, +1);
    // The cursor is on entry 3, so the three visible plates are entries 1 to 3, and extra names
    // entry 0, which has just scrolled out.
    EXPECT_EQ(l.top, 1);
    EXPECT_EQ(l.bottom, 3);
    EXPECT_EQ(l.extra, 0);
}

TEST_F(StoryRulesTest, CursorReturnsToTheEpisodePlayed) {
    sSave.slot[4].val[0] = 0xFFFF;
    struct Case {
        s32 prevMode, played, cursor, top;
    };
    // Episode 1 sits last; back from the saga select the cursor starts at the top.
    const Case cases[] = {{kHistModeResult, 1, 15, 13}, {kHistModeSave, 7, 6, 6}, {kHistModeSagaSel, 7, 0, 0}};
    for (const Case &c : cases) {
        ModeMenuList l;
        ModeMenu_BuildList(&sSave, 4, c.prevMode, c.played, &l);
        EXPECT_EQ(l.cursor, c.cursor) << c.prevMode;
        EXPECT_EQ(l.top, c.top) << c.prevMode;
        EXPECT_EQ(l.bottom, c.top + 2);
        EXPECT_EQ(l.items[l.cursor], c.prevMode == kHistModeSagaSel ? 0 : c.played);
    }
}

TEST_F(StoryRulesTest, OneEpisodeListsPlaceholdersThatRefuseMoves) {
    sSave.slot[2].val[0] = 1;
    ModeMenuList l;
    ModeMenu_BuildList(&sSave, 2, kHistModeSagaSel, 0, &l);
    // The filler here is 7, not the 9 of the saga carousel.
    EXPECT_EQ(Items(l.items, l.count), (std::vector<s32>{0, 7, 7}));
    EXPECT_EQ(ModeMenu_Move(&l, +1), 0);
    EXPECT_EQ(ModeMenu_Move(&l, -1), 0);
    // A saga number outside 0..7 from the progress record reads saga 0.
    ModeMenu_BuildList(&sSave, 99, kHistModeSagaSel, 0, &l);
    EXPECT_EQ(l.itemMax, 3);
}

// The picture loader: a change while a load runs restarts it; leaving waits for the idle state.
TEST_F(StoryRulesTest, MenuLeavesOnlyWithTheLoaderIdle) {
    // The requested picture starts at -1, so finding 974 there proves that the step wrote it.
    ModeMenuLoader ld = {kLoadRequest, 0, -1};
    ModeMenu_LoaderStep(&ld, 974, 0);
    EXPECT_EQ(ld.requested, 974);
    ModeMenu_LoaderStep(&ld, 974, 0);
    EXPECT_EQ(ld.state, kLoadWait);
    EXPECT_FALSE(ModeMenu_CanLeave(&ld));
    ModeMenu_ChangeImage(&ld);  // while loading: restart
    // The third argument now reports the load as done, yet the restarted loader must go through
    // its states again before it may leave. These three steps get as far as requesting 975; two
    // more reach the idle state.
    for (int k = 0; k < 3; k++) ModeMenu_LoaderStep(&ld, 975, 1);
    EXPECT_EQ(ld.requested, 975);
    EXPECT_FALSE(ModeMenu_CanLeave(&ld));
    ModeMenu_LoaderStep(&ld, 975, 1);
    ModeMenu_LoaderStep(&ld, 975, 1);
    EXPECT_TRUE(ModeMenu_CanLeave(&ld));
    EXPECT_TRUE(ld.flags & kMenuPictureReady);
    // A change with the picture shown clears it and reloads from the idle state.
    ModeMenu_ChangeImage(&ld);
    EXPECT_FALSE(ld.flags & kMenuPictureReady);
    ModeMenu_LoaderStep(&ld, 976, 1);
    EXPECT_EQ(ld.state, kLoadClear);
    ModeMenu_LoaderStep(&ld, 976, 1);
    ModeMenu_LoaderStep(&ld, 976, 1);
    EXPECT_EQ(ld.requested, 976);
}

std::vector<u8> DescrBlock(std::initializer_list<ModeMenuDescr> recs) {
    std::vector<u8> b(recs.size() * sizeof(ModeMenuDescr));
    // Builds the file image by copying the records byte for byte, which relies on the initializer
    // list being one contiguous array.
    std::memcpy(b.data(), recs.begin(), b.size());
    return b;
}

TEST_F(StoryRulesTest, SagaDescriptionsAreCheckedAndCut) {
    ModeMenuDescr out[kHistMaxEpisodes + 1];
    const ModeMenuDescr ok = {3, 100, {0, 10, 20, 0, 0, 0}};
    const ModeMenuDescr many = {9, 100, {1, 1, 1, 1, 1, 1}};
    std::vector<u8> b = DescrBlock({ok, many, ok, ok});
    // A saga needs one record per episode and one more: saga 0 has three episodes and takes four
    // records. The last argument is the room in out, counted in records.
    ASSERT_EQ(HistSaga_ReadDescr(b.data(), static_cast<u32>(b.size()), 0, out, 17), 4);
    EXPECT_EQ(out[1].count, kDescrMaxLines);
    // Too short, a negative line or delay, no room: refused.
    EXPECT_EQ(HistSaga_ReadDescr(b.data(), static_cast<u32>(b.size()) - 1, 0, out, 17), 0);
    EXPECT_EQ(HistSaga_ReadDescr(b.data(), static_cast<u32>(b.size()), 1, out, 17), 0);
    EXPECT_EQ(HistSaga_ReadDescr(b.data(), static_cast<u32>(b.size()), 0, out, 3), 0);
    ModeMenuDescr bad = ok;
    // The record has three lines, so delay[5] would never be used, but a negative value there
    // still refuses the file.
    bad.delay[5] = -1;
    b = DescrBlock({ok, ok, bad, ok});
    // The earlier successful read left good records in out; the pattern makes any write by the
    // refused read visible.
    std::memset(out, 0x5A, sizeof out);
    EXPECT_EQ(HistSaga_ReadDescr(b.data(), static_cast<u32>(b.size()), 0, out, 17), 0);
    // Nothing of a refused file reaches the menu, not even its good first records.
    EXPECT_EQ(out[0].count, 0x5A5A5A5A);
    // Saga 7's first record narrates two lines.
    b = DescrBlock({ok, ok, ok, ok, ok});
    ASSERT_EQ(HistSaga_ReadDescr(b.data(), static_cast<u32>(b.size()), 7, out, 17), 5);
    // The file says 3 lines for both records, and only the first is cut to 2.
    EXPECT_EQ(out[0].count, 2);
    EXPECT_EQ(out[1].count, 3);
}

HistReward NoRewards() {
    HistReward r;
    // Bytes of 0xFF make the entries -1, which the builder takes as no reward, so a test fills in
    // just what it wants granted.
    std::memset(&r, 0xFF, sizeof r);
    return r;
}

TEST_F(StoryRulesTest, PointsDoubleWithItem136) {
    HistReward r = NoRewards();
    // One amount per level: level 1 pays 50, or 100 with the item owned. Level 7 is taken as 2,
    // and the item still doubles 90 to 180.
    r.points[0] = 10, r.points[1] = 50, r.points[2] = 90;
    HistResultReward out[kHistRewardMax];
    s32 total = 0;
    EXPECT_EQ(HistResult_BuildRewards(&sSave, &r, 1, 0, out, &total), 0);
    EXPECT_EQ(total, 50);
    sSave.item[kItemDoublePoints] = 1;
    HistResult_BuildRewards(&sSave, &r, 1, 0, out, &total);
    EXPECT_EQ(total, 100);
    // A level outside 0..2 from the progress record is clamped.
    HistResult_BuildRewards(&sSave, &r, 7, 0, out, &total);
    EXPECT_EQ(total, 180);
}

TEST_F(StoryRulesTest, HundredPointsPayThirtyThreeThreeTimesThenOne) {
    // So close to the limit that the full 100 does not fit: the money stops at its maximum while
    // the points are still taken down to 0 in the usual steps.
    sSave.money = 9999990;
    s32 points = 100;
    std::vector<s32> paid;
    for (int frame = 0; frame < 10; frame++) {
        const s32 before = points;
        const int done = HistResult_PayStep(&points);
        paid.push_back(before - points);
        if (done) break;
    }
    EXPECT_EQ(paid, (std::vector<s32>{33, 33, 33, 1}));
    EXPECT_EQ(sSave.money, kSaveMoneyMax);
}

TEST_F(StoryRulesTest, TwoEpisodesOfOneUnopenedSagaGiveOneSagaEntry) {
    HistReward r = NoRewards();
    r.episode[0] = 35;  // saga 5, episode 0
    r.episode[1] = 36;  // saga 5, episode 1
    r.episode[2] = 1;   // saga 0, already open
    sSave.slot[0].flags = kSagaOpen;
    sSave.slot[0].val[0] = 3;
    r.item[0] = 12;
    r.chara[0] = 4;
    r.stage[0] = 12;
    HistResultReward out[kHistRewardMax];
    s32 total;
    const int n = HistResult_BuildRewards(&sSave, &r, 0, 5, out, &total);
    std::vector<std::pair<s32, s32>> got;
    for (int k = 0; k < n; k++) got.push_back({out[k].kind, out[k].id});
    // The saga entry comes once, ahead of both its episodes, and episode id 1 is missing because
    // its bit was already set. The unlock argument counts from 1, so 5 is reported as 4 and sets
    // bit 4, which is 0x10.
    EXPECT_EQ(got, (std::vector<std::pair<s32, s32>>{{kRewardItem, 12},
                                                     {kRewardChara, 4},
                                                     {kRewardStage, 12},
                                                     {kRewardSaga, 5},
                                                     {kRewardEpisode, 35},
                                                     {kRewardEpisode, 36},
                                                     {kRewardUnlock, 4}}));
    EXPECT_EQ(sSave.slot[5].flags, kSagaOpen | kSagaNew | kSagaNewEpisodes);
    EXPECT_EQ(sSave.slot[5].val[0], 3);
    EXPECT_EQ(sSave.slot[5].val[2], 3);
    EXPECT_TRUE(sSave.item[12] & 1);
    EXPECT_TRUE(sSave.charaBits[0] & (1u << 4));
    EXPECT_TRUE(sSave.stageBits & (1u << 12));
    EXPECT_TRUE(sSave.unlockFlags & 0x10);
    // Everything owned: nothing more.
    EXPECT_EQ(HistResult_BuildRewards(&sSave, &r, 0, 0, out, &total), 0);
}

TEST_F(StoryRulesTest, RewardIdsPastTheSaveAreSkipped) {
    HistReward r = NoRewards();
    // Each id is the first value past its range, which catches a limit that is off by one.
    r.item[0] = kSaveItemCount;
    r.chara[0] = kSaveCharaCount;
    r.stage[0] = 64;
    r.episode[0] = 48;  // no saga of the story
    SaveData before;
    std::memcpy(&before, &sSave, sizeof before);
    HistResultReward out[kHistRewardMax];
    s32 total;
    for (s32 unlock : {33, 1000, -3}) {
        // Comparing the save byte for byte shows that a refused id changes nothing at all,
        // including memory next to the field it was meant for.
        EXPECT_EQ(HistResult_BuildRewards(&sSave, &r, 0, unlock, out, &total), 0) << unlock;
        EXPECT_EQ(std::memcmp(&before, &sSave, sizeof before), 0) << unlock;
    }
    // Unlock 32 is the last valid one and maps to bit 31. The bad ids are still in r, so the count
    // of 1 comes from the unlock alone.
    EXPECT_EQ(HistResult_BuildRewards(&sSave, &r, 0, 32, out, &total), 1);
    EXPECT_EQ(static_cast<u32>(sSave.unlockFlags), 0x80000000u);
}

TEST_F(StoryRulesTest, WinsClearEpisodesAndTheLastCompletesTheSagaOnce) {
    EXPECT_EQ(HistResult_Decide(&sSave, 0, 0, 0), 0);
    EXPECT_EQ(sSave.slot[0].val[1], 0);
    EXPECT_EQ(HistResult_Decide(&sSave, 0, 0, 1), 1);
    EXPECT_EQ(HistResult_Decide(&sSave, 0, 2, 1), 1);
    // The result is 0 for a loss, 1 for a win and 2 for the win that completes the saga. Episodes
    // 0 and 2 are already cleared, so the middle one completes it whatever the order of play.
    EXPECT_EQ(HistResult_Decide(&sSave, 0, 1, 1), 2);
    HistOutro_Begin(&sSave, 0);
    // HistOutro_Begin marked the saga complete, so winning the same episode again gives 1 and the
    // outro is not asked for a second time.
    EXPECT_EQ(HistResult_Decide(&sSave, 0, 1, 1), 1);
    // An episode past the saga from the progress record marks nothing.
    EXPECT_EQ(HistResult_Decide(&sSave, 1, 9, 1), 1);
    EXPECT_EQ(sSave.slot[1].val[1], 0);
}

TEST_F(StoryRulesTest, StockRisesOnlyOnFirstCompletionsOfSagasOneFourFiveSeven) {
    for (int s = 0; s < kHistSagaCount; s++) {
        HistOutro_Begin(&sSave, s);
        // The second call finds the saga already complete and must not raise the stock again;
        // otherwise the total would be 8 instead of 4.
        HistOutro_Begin(&sSave, s);
        EXPECT_TRUE(sSave.slot[s].flags & kSagaComplete);
    }
    EXPECT_EQ(Hist_SaveWord(&sSave, kShopStockOffset), 4);
    // The news word stays at 1 after four rises in stock, so it works as a mark and not as a
    // count.
    EXPECT_EQ(Hist_SaveWord(&sSave, kShopNewsOffset), 1);
}

TEST_F(StoryRulesTest, OnlySagaSixAsksForTheEndingUntilWatched) {
    for (int s = 0; s < kHistSagaCount; s++) EXPECT_EQ(HistOutro_WantsEnding(&sSave, s), s == 6) << s;
    sSave.slot[kSaveSlotEnding].flags = kEndingWatched;
    EXPECT_EQ(HistOutro_WantsEnding(&sSave, 6), 0);
}

}  // namespace

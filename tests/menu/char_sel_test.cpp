// The versus select on a record built by the test (empty clips with pad input on) and recording
// neighbours: the hand-off to the battle setup, the stage and music lists with added stages and
// songs, the random stage, one-pad picking, and the two loaders sharing the file queue.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle_work.h"
#include "maths/rand.h"
#include "menu/core/chr_tbl.h"
#include "menu/core/progress.h"
#include "menu/select/char_sel.h"
#include "port/core/extras.h"
#include "port/core/menu_phase.h"
#include "support/byte_pair_file.h"
#include "support/menu_pack_file.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/pad.h"
#include "sys/save.h"

namespace {

// Drives the versus select on a hand-built CharSel record and on one built by CharSel_Init from a
// synthetic archive. Its outside calls go through a CharSelNeighbours table to fakes, which log
// most of them in the Fakes that sF points to; battle setup calls become Call values that compare
// by name and arguments. CharSelTest sends pad frames with Press and loader frames with Loaders,
// while FakeRequest and FakeUpdate stand in for the one file queue both loaders share. sF must be
// set before a logging fake runs, and the module is reset before sF is cleared.
struct Call {
    std::string name;
    std::vector<int> args;
    bool operator==(const Call &o) const { return name == o.name && args == o.args; }
};
// gtest prints a mismatch through this operator, as in SetRule(0, 0, 3, 3, 1, 7, 1), so a failed
// hand-off shows its arguments and not raw bytes.
std::ostream &operator<<(std::ostream &os, const Call &c) {
    os << c.name << "(";
    for (size_t i = 0; i < c.args.size(); i++) os << (i ? ", " : "") << c.args[i];
    return os << ")";
}

// The recording neighbours: battle setup calls, sounds, and a file queue whose reads finish after
// `readSteps` update steps.
struct Fakes {
    std::vector<Call> setup;
    std::vector<std::pair<int, int>> sounds;
    std::vector<int> requested, completed;
    int pending = -1;  // file id being read, -1 none
    int steps = 0;
    int readSteps = 3;
    // The highest number of requests open at once; 2 would mean a request was made before the
    // previous one had finished or been cancelled.
    int maxOutstanding = 0, outstanding = 0;
    // Cancels that came while gCharSel was still set, which lets a test tell that the cancel
    // preceded the record's release.
    int cancelsWithRecord = 0;
    GAddr pendingBuf = 0;
};
Fakes *sF;

// A packed (byte-pair, stored literally) empty texture file: unpacks and relocates cleanly.
void WritePicture(GAddr buf) {
    u8 raw[32] = {};
    raw[4] = 4;  // entry table right after the head, no entries
    u8 *p = Port_Ptr<u8>(buf);
    // Length of what follows the eight-byte head: 5 bytes of table and 32 of data, so 37. The
    // unpacked size, 32, goes in the first head word.
    const u32 blocks = 5 + sizeof raw;
    const u32 head[2] = {sizeof raw, blocks};
    memcpy(p, head, 8);
    const u8 table[5] = {0xFF, 0x80, 0xFE, 0, sizeof raw};
    memcpy(p + 8, table, 5);
    memcpy(p + 13, raw, sizeof raw);
}

// A second request replaces the pending one yet still raises outstanding, so overlapping reads
// show up in maxOutstanding instead of being hidden.
GAddr FakeRequest(int id, GAddr buf, int) {
    sF->requested.push_back(id);
    sF->pending = id;
    sF->pendingBuf = buf;
    sF->steps = 0;
    sF->outstanding++;
    if (sF->outstanding > sF->maxOutstanding) sF->maxOutstanding = sF->outstanding;
    return buf;
}
// Returns 1 when the queue is empty or a read has just finished, 0 while one runs. With readSteps
// 3 the first two calls give 0 and the third fills the buffer.
int FakeUpdate() {
    if (sF->pending < 0) return 1;
    if (++sF->steps < sF->readSteps) return 0;
    // The picture appears in the buffer when the read ends, so a read that was cancelled on the
    // way leaves nothing behind.
    WritePicture(sF->pendingBuf);
    sF->completed.push_back(sF->pending);
    sF->pending = -1;
    sF->outstanding--;
    return 1;
}
// Dropped reads are not added to completed, which is how a test tells a face that was passed over
// from one read to the end.
void FakeCancel() {
    if (gCharSel) sF->cancelsWithRecord++;
    sF->pending = -1;
    sF->outstanding = 0;
}
int FakeSize(int) { return 4096; }
void FakeClear() { sF->setup.push_back({"ClearWork", {}}); }
void FakeRule(int a, int b, int c, int d, int e, int f, int g) { sF->setup.push_back({"SetRule", {a, b, c, d, e, f, g}}); }
void FakeSide(int a, int b, int c, int d, int e, int f, int g, const BattleCharaBits *bits) {
    sF->setup.push_back({"SetSide", {a, b, c, d, e, f, g, bits ? 1 : 0}});
}
void FakeMember(int side, int idx, int chara, int costume, int variant, int level, f32 health, const BattleItemSet *items) {
    // Health is kept as its raw bits, which makes the comparison exact and lets it sit among the
    // int arguments; a null item set is logged as -1, distinct from item 0.
    sF->setup.push_back({"SetMember", {side, idx, chara, costume, variant, level, static_cast<int>(health.bits),
                                       items ? items->id[0] : -1}});
}
void FakeFinish() { sF->setup.push_back({"Finish", {}}); }
int FakeSe(int mask, int id) {
    sF->sounds.push_back({mask, id});
    return 0;
}
std::vector<int> sMusic;
void FakeBgm(int file) { sMusic.push_back(file); }
int NoFile(int) { return -1; }

class CharSelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_ClearSwitches();
        sF = &fakes;
        const CharSelNeighbours n = {FakeRequest, FakeUpdate, FakeCancel, FakeSize,   FakeClear, FakeRule,
                                     FakeSide,    FakeMember, FakeFinish, FakeSe,     FakeBgm};
        CharSel_ResetForTest();
        CharSel_SetNeighboursForTest(&n);
        savedProgress = gProgress;
        savedSave = gSaveData;
        gProgress.addr = Heap_Alloc(sizeof(ViewProgress), 32, 0, 2);
        memset(gProgress.get(), 0, sizeof(ViewProgress));
        gSaveData.addr = Heap_Alloc(sizeof(SaveData), 32, 0, 2);
        memset(gSaveData.get(), 0, sizeof(SaveData));
        // The record and its buffers are allocated once, so that Build can run several times in a
        // test without using more heap.
        record = Heap_Alloc(sizeof(CharSel), 32, 0, 2);
        buffers[0] = Heap_Alloc(kCharSelFaceFileBytes, 64, 0, 2);
        buffers[1] = Heap_Alloc(kCharSelFaceFileBytes, 64, 0, 2);
        buffers[2] = Heap_Alloc(kCharSelFaceResBytes, 32, 0, 2);
        buffers[3] = Heap_Alloc(kCharSelFaceResBytes, 32, 0, 2);
        buffers[4] = Heap_Alloc(kCharSelStageFileBytes, 64, 0, 2);
        buffers[5] = Heap_Alloc(kCharSelStageResBytes, 32, 0, 2);
        buffers[6] = Heap_Alloc(kCharSelStageResBytes, 32, 0, 2);
        Build();
    }
    // A fresh record over the same buffers.
    void Build() {
        // Assigned in place, so sF stays valid; readSteps returns to 3 as well, so a test that
        // changes it must do so after Build.
        fakes = Fakes{};
        gCharSel.addr = record;
        CharSel *c = gCharSel.get();
        memset(c, 0, sizeof *c);
        c->flash[0].flags = kFlashInput;
        c->faceState = c->stageState = kCharSelLoadIdle;
        c->faceFile[0] = buffers[0];
        c->faceFile[1] = buffers[1];
        c->faceRes[0] = buffers[2];
        c->faceRes[1] = buffers[3];
        c->stageFile = buffers[4];
        c->stageRes[0] = buffers[5];
        c->stageRes[1] = buffers[6];
        // Two rows: fighters 1, 2, a cell with forms 10/11/12, random, custom, 6, 7; then 8..14.
        for (int side = 0; side < 2; side++) {
            ChrGridCell *g = c->grid[side];
            for (int i = 0; i < 14; i++) g[i] = ChrGridCell{i + 1, 0, {}};
            g[2] = ChrGridCell{3, 3, {10, 11, 12}};
            g[3].id = kChrCellRandom;
            g[4].id = kChrCellCustom;
            c->cellCount[side] = 14;
            c->rows[side] = 2;
            for (int i = 0; i < 14; i++) c->custom[side][i] = ChrGridCell{i < 2 ? 40 + i : kChrCellEmpty, 0, {}};
            c->customCount[side] = 2;
            // The grid must be filled first: this sets the chip values that the next line reads.
            CharSel_SetRowChips(side);
            c->sideData[side].chara = c->sideData[side].chip[0];
        }
        // Position and stage id are equal here, which keeps the expectations simple; 66 stages
        // make the 11 rows of six set below, and the rest of the array is empty.
        for (int i = 0; i < 132; i++) stages[i] = i < 66 ? i : kStgEmpty;
        c->stageIds = Port_Addr(stages);
        c->stageCount = 66;
        c->stageRows = 11;
        // Track 3 is the one real entry and 24 the random one, so random music can resolve to
        // nothing but 3.
        bgm[0] = 3;
        bgm[1] = 24;
        c->bgmIds = Port_Addr(bgm);
        c->bgmCount = 2;
        memset(gPad, 0, sizeof gPad);
    }
    void TearDown() override {
        CharSel_ResetForTest();
        gProgress = savedProgress;
        gSaveData = savedSave;
        memset(gPad, 0, sizeof gPad);
        sF = nullptr;
    }
    static CharSel *C() { return gCharSel.get(); }
    static CharSelSide &Side(int i) { return C()->sideData[i]; }
    // One input frame of pad 0 (or `pad`).
    static void Press(u32 repeat, u32 pressed, int pad = 0) {
        // The pads are cleared before and after the frame, so a press lasts for one CharSel_Input
        // and does not leak into the next.
        memset(gPad, 0, sizeof gPad);
        gPad[pad].gameRepeat = repeat;
        gPad[pad].gamePressed = pressed;
        int running = 1;
        CharSel_Input(&running);
        memset(gPad, 0, sizeof gPad);
    }
    static void Loaders(int frames) {
        for (int i = 0; i < frames; i++) {
            CharSel_UpdateFaceLoad();
            CharSel_UpdateStageLoad();
        }
    }

    Fakes fakes;
    GAddr record = 0, buffers[7] = {};
    alignas(16) static inline s32 stages[132];
    alignas(16) static inline s32 bgm[8];
    GamePtr<ViewProgress> savedProgress;
    GamePtr<SaveData> savedSave;
};

// ---- hand-off ----

struct HandOffCase {
    int players;
    int mode;
    s32 rule[6];
    // Counting SetRule arguments from 0, rule[0] becomes argument 3, where 0 gives 1, 2 gives 3, 4
    // gives 0, and 7 or -1 give 5; rule[2] is argument 4 unchanged, and argument 6 is rule[5]
    // inverted. Mode 45 expects 0 for arguments 3 and 6, and 6 for argument 1.
    std::vector<int> rule7;  // SetRule arguments
    // Players 0 expects controls 0 and 2, players 1 expects 0 and 0, players 2 expects 2 and 2. An
    // unk value is 0 where the side's control is 2 and its own rule, rule[3] or rule[4], is set;
    // in the second case rule[3] is set but side 0 has control 0, so unk0 stays 1.
    int control0, unk0, control1, unk1;
    bool training;
};

TEST_F(CharSelTest, HandOffFillsTheBattleSetupFromPlayersRulesAndMode) {
    const HandOffCase cases[] = {
        {0, 39, {2, 1, 1, 0, 1, 0}, {0, 0, 3, 3, 1, 7, 1}, 0, 1, 2, 0, false},
        {0, 39, {4, 1, 0, 1, 0, 1}, {0, 0, 3, 0, 0, 7, 0}, 0, 1, 2, 1, false},
        {1, 39, {0, 2, 1, 0, 0, 0}, {1, 0, 3, 1, 1, 7, 1}, 0, 1, 0, 1, false},
        {2, 39, {7, 0, 1, 0, 1, 1}, {0, 0, 3, 5, 1, 7, 0}, 2, 1, 2, 0, false},
        {2, 39, {-1, 0, 1, 1, 0, 0}, {0, 0, 3, 5, 1, 7, 1}, 2, 0, 2, 1, false},
        {0, 45, {2, 1, 1, 0, 0, 0}, {0, 6, 3, 0, 1, 7, 0}, 0, 1, 2, 1, true},
    };
    for (const HandOffCase &k : cases) {
        SCOPED_TRACE(testing::Message() << "players " << k.players << " mode " << k.mode << " rule0 " << k.rule[0]);
        fakes.setup.clear();
        gProgress->mode = k.mode;
        memcpy(gSaveData->rule, k.rule, sizeof k.rule);
        C()->players = k.players;
        C()->stageData.stage = 7;
        // An index into bgmIds, not a track: position 0 holds 3, the third SetRule argument in
        // every case.
        C()->stageData.bgmPlaying = 0;
        Side(0).picked = 21;
        Side(0).colorPlate = 1;
        Side(1).picked = 33;
        Side(1).colorPlate = 2;
        Side(0).items.id[0] = 5;
        Side(1).items.id[0] = 0;
        CharSel_HandOff();
        const int level = k.training ? -1 : CpuLevel_FromSetting(k.rule[1]);
        const int health = static_cast<int>(F32(0x42C80000).bits);
        const std::vector<Call> want = {
            {"ClearWork", {}},
            {"SetRule", k.rule7},
            {"SetSide", {0, k.control0, 0, 1, k.unk0, 1, 0, 0}},
            {"SetSide", {1, k.control1, 1, 1, k.unk1, 1, 0, 0}},
            {"SetMember", {0, 0, 21, 1, 0, level, health, 5}},
            {"SetMember", {1, 0, 33, 2, 0, level, health, 0}},
            {"Finish", {}},
        };
        EXPECT_EQ(fakes.setup, want);
    }
}

TEST_F(CharSelTest, HandOffResolvesRandomStageAndMusic) {
    C()->stageData.stage = kStgRandom;
    C()->stageData.bgmPlaying = 1;  // 24: random music
    Rand_Seed(5);
    CharSel_HandOff();
    ASSERT_GE(fakes.setup.size(), 2u);
    const std::vector<int> &rule = fakes.setup[1].args;
    EXPECT_EQ(rule[2], 3) << "the only track of the list";
    // The gap from 35 to 38 holds the marker ids, which must not reach the battle setup as a
    // stage.
    EXPECT_TRUE((rule[5] >= 0 && rule[5] <= 34) || (rule[5] >= 39 && rule[5] <= 98)) << rule[5];
}

// ---- lists ----

TEST(CharSelLists, AddedStagesAndASwapArePaddedToWholeRows) {
    s32 ids[66];
    for (int i = 0; i < 66; i++) ids[i] = i;
    const int extra[3] = {99, 100, 101};
    const int oldIds[1] = {7}, newIds[1] = {100};
    s32 out[132];
    // A pattern that is not a list value, so that a write past the padding can be seen at out[72].
    memset(out, 0xAA, sizeof out);
    // 66 and 3 give 69 entries, padded to 72, twelve rows of six. The swap alters base entry 7 in
    // place, while 100 is also appended as an added stage.
    const int n = CharSel_BuildStageList(ids, 66, extra, 3, oldIds, newIds, 1, out);
    EXPECT_EQ(n, 69);
    EXPECT_EQ(out[7], 100);
    EXPECT_EQ(out[66], 99);
    EXPECT_EQ(out[67], 100);
    EXPECT_EQ(out[68], 101);
    for (int i = 69; i < 72; i++) EXPECT_EQ(out[i], kStgEmpty) << i;
    EXPECT_EQ(out[72], static_cast<s32>(0xAAAAAAAA)) << "nothing written past the last row";
    EXPECT_EQ(CharSel_StageRows(n, 1), 12);
    EXPECT_EQ(CharSel_StageRows(66, 0), 11);
    EXPECT_EQ(CharSel_StageRows(69, 0), 11);
}

TEST(CharSelLists, LongListsKeepTheirFirst99AndStopAddingAt125) {
    s32 ids[120];
    for (int i = 0; i < 120; i++) ids[i] = i % 35;
    int extra[26];
    for (int i = 0; i < 26; i++) extra[i] = 99 + i;
    s32 out[132];
    // 99 base entries are kept and 26 added, which gives 125; one empty cell completes row 21,
    // since 21 times 6 is 126.
    const int n = CharSel_BuildStageList(ids, 120, extra, 26, nullptr, nullptr, 0, out);
    EXPECT_EQ(n, 125);
    EXPECT_EQ(out[98], 98 % 35);
    EXPECT_EQ(out[99], 99);
    EXPECT_EQ(out[124], 124);
    EXPECT_EQ(out[125], kStgEmpty);
    EXPECT_EQ(CharSel_StageRows(n, 1), 21);
}

TEST(CharSelLists, RandomStageNeverResolvesToMarkersOrAddedStages) {
    struct Case {
        std::vector<s32> ids;
        int added;
        std::vector<s32> allowed;
    };
    // Ids 35 to 38 are markers and those from 99 up count as added, so neither may come out. With
    // added 0 the last entry is skipped, which rules out 12; with added 1 it takes part, so 60 at
    // the end is found.
    const Case cases[] = {
        {{35, 36, 37, 38, 120, 5, 99}, 1, {5}},
        {{35, 36, 37, 38, 40, 12}, 0, {40}},   // the last entry is left out without added stages
        {{35, 36, 37, 38, 99, 130}, 1, {0}},   // none acceptable: bounded, then stage 0
        {{35, 35, 35, 35, 35, 35, 35, 60}, 1, {60}},
    };
    for (const Case &k : cases) {
        for (u32 seed = 1; seed < 40; seed++) {
            Rand_Seed(seed);
            const int s = CharSel_ResolveRandomStage(k.ids.data(), static_cast<int>(k.ids.size()), k.added);
            EXPECT_NE(std::find(k.allowed.begin(), k.allowed.end(), s), k.allowed.end()) << s << " seed " << seed;
        }
    }
}

TEST(CharSelLists, FortyOfFortyFiveAddedSongsEnterAndRandomStaysLast) {
    const s32 base[4] = {1, 2, 3, kBgmRandom};
    int songs[45];
    for (int i = 0; i < 45; i++) songs[i] = 256 + i;
    s32 out[297];
    // Three tracks, then songs 256 to 295 at positions 3 to 42, then random at 43; the last five
    // songs are left out.
    const int n = CharSel_BuildBgmList(base, 4, songs, 45, out);
    EXPECT_EQ(n, 4 + 40);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 256);
    EXPECT_EQ(out[42], 295);
    EXPECT_EQ(out[n - 1], kBgmRandom);
}

TEST(CharSelLists, RememberedMusicTakesItsLastPositionAndUnknownMusicTheFirst) {
    const s32 ids[5] = {4, 9, 4, 7, kBgmRandom};
    EXPECT_EQ(CharSel_BgmPosition(ids, 5, 4), 2);
    EXPECT_EQ(CharSel_BgmPosition(ids, 5, 7), 3);
    EXPECT_EQ(CharSel_BgmPosition(ids, 5, 300), 0);
    EXPECT_EQ(CharSel_BgmPosition(ids, 5, -5), 0);
}

// ---- picking ----

// With one pad, cancelling on side 1's grid hands the pad back to side 0 at the level of its pick,
// and side 0's pick stays recorded.
TEST_F(CharSelTest, OnePadCancelOnSide1ReturnsToSide0AtItsPickLevel) {
    struct Case {
        const char *what;
        std::vector<std::pair<u32, u32>> steps;  // repeat, pressed
        int level;
        s32 picked;
    };
    const std::pair<u32, u32> right{kGameRight, 0}, cross{0, kGameCross};
    // Three crosses complete a pick from a fighter cell. The form and custom cells need one more,
    // which opens their row or grid, and the right after it moves to the second entry: 11 of 10,
    // 11, 12, or 41 of 40, 41.
    const Case cases[] = {
        {"grid", {right, cross, cross, cross}, kCharSelGrid, 2},
        {"form", {right, right, cross, right, cross, cross, cross}, kCharSelFormRow, 11},
        {"custom", {right, right, right, right, cross, right, cross, cross, cross}, kCharSelCustomGrid, 41},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Build();
        C()->players = 0;
        for (auto [rep, press] : k.steps) Press(rep, press);
        ASSERT_EQ(Side(0).state, kCharSelDone);
        EXPECT_EQ(Side(0).picked, k.picked);
        EXPECT_EQ(C()->turn, 1);
        EXPECT_EQ(Side(1).state, kCharSelGrid);

        fakes.sounds.clear();
        Press(0, kGameTriangle);
        EXPECT_EQ(C()->turn, 0);
        EXPECT_EQ(Side(0).state, k.level);
        EXPECT_EQ(Side(0).picked, k.picked) << "the pick stays until it is confirmed again";
        EXPECT_EQ(fakes.sounds, (std::vector<std::pair<int, int>>{{1, 2}}));
    }
}

TEST_F(CharSelTest, OnePadBothPicksOpenTheStageSelectAndItsCancelReopensSide1Only) {
    C()->players = 0;
    for (int side = 0; side < 2; side++)
        for (int i = 0; i < 3; i++) Press(0, kGameCross);
    EXPECT_EQ(Side(0).state, kCharSelDone);
    EXPECT_EQ(Side(1).state, kCharSelDone);
    Press(0, 0);  // side 1's done frame opens the stage select
    EXPECT_TRUE(C()->flags & kCharSelStageOpen);
    EXPECT_EQ(C()->stageData.stage, kStgRandom);
    // Ids equal positions in the built list, so the random entry stands at 35: row 5, column 5.
    EXPECT_EQ(C()->stageData.row * 6 + C()->stageData.col, 35);
    Press(0, kGameTriangle);
    EXPECT_FALSE(C()->flags & kCharSelStageOpen);
    EXPECT_EQ(Side(0).state, kCharSelDone);
    EXPECT_EQ(Side(1).state, kCharSelGrid);
}

TEST_F(CharSelTest, RefusedChoicesChangeNothing) {
    C()->customCount[0] = 0;
    Side(0).col = 4;  // the custom-fighters cell without custom fighters
    Press(0, kGameCross);
    EXPECT_EQ(Side(0).state, kCharSelGrid);
    EXPECT_EQ(fakes.sounds.back(), (std::pair<int, int>{1, 7}));
    C()->rows[0] = 1;
    fakes.sounds.clear();
    Press(kGameUp, 0);
    EXPECT_EQ(Side(0).row, 0);
    EXPECT_TRUE(fakes.sounds.empty()) << "no row to move to, no sound";
}

TEST_F(CharSelTest, PassingSeveralFightersLoadsOnlyTheLastFace) {
    C()->players = 1;
    for (int i = 0; i < 5; i++) {
        Press(kGameRight, 0);
        Loaders(3);  // each move finds the previous read under way
    }
    Loaders(40);
    ASSERT_FALSE(fakes.completed.empty());
    // Without this the test could pass with no read having been interrupted.
    EXPECT_GT(fakes.requested.size(), 1u) << "running loads were restarted";
    const int last = kCharSelFaceFile + Side(0).chara;
    EXPECT_EQ(Side(0).chara, 6);
    EXPECT_EQ(fakes.completed.back(), last);
    for (int id : fakes.completed) EXPECT_EQ(id, last) << "a passed face was read to the end";
    EXPECT_TRUE(Side(0).flags & kCharSelSideFaceShown);
    EXPECT_EQ(C()->faceState, kCharSelLoadIdle);
}

TEST_F(CharSelTest, LoadersNeverHaveTwoRequestsOutstanding) {
    C()->players = 1;
    fakes.readSteps = 4;
    Rand_Seed(11);
    static const u32 kMoves[] = {kGameRight, kGameLeft, kGameDown, kGameUp};
    for (int frame = 0; frame < 400; frame++) {
        Loaders(1);
        // The range test relies on the load states from wait to unpack being consecutive. A loader
        // in that span is using the shared queue, so both may not be there in one frame.
        ASSERT_FALSE(C()->faceState >= kCharSelLoadWait && C()->faceState <= kCharSelLoadUnpack &&
                     C()->stageState >= kCharSelLoadWait && C()->stageState <= kCharSelLoadUnpack)
            << "frame " << frame;
        // 0 to 3 move a cursor on a random pad, 5 and 6 ask for a new stage picture, and 4 and 7
        // leave the frame without input, which gives reads time to go on.
        const u32 r = Rand_Range(8);
        if (r < 4) Press(kMoves[r], 0, static_cast<int>(Rand_Range(2)));
        if (r == 5 || r == 6) {
            C()->stageData.stage = static_cast<int>(Rand_Range(30));
            CharSel_RequestStage();
        }
    }
    EXPECT_LE(fakes.maxOutstanding, 1);
    Loaders(60);
    EXPECT_EQ(C()->faceState, kCharSelLoadIdle);
    EXPECT_EQ(C()->stageState, kCharSelLoadIdle);
    EXPECT_FALSE(fakes.completed.empty());
}

// The screen ends once either loader is idle; the other's request is cancelled before the buffers go.
TEST_F(CharSelTest, TearDownCancelsAnOutstandingRequestBeforeFreeing) {
    C()->players = 1;
    Press(kGameRight, 0);
    // Three frames bring the face loader to its wait with the read still unfinished, which the two
    // assertions confirm; otherwise CharSel_Term would have nothing to cancel.
    Loaders(3);
    ASSERT_EQ(C()->faceState, kCharSelLoadWait);
    ASSERT_EQ(fakes.outstanding, 1);
    CharSel_Term();
    EXPECT_EQ(fakes.outstanding, 0);
    EXPECT_GE(fakes.cancelsWithRecord, 1);
    EXPECT_FALSE(gCharSel);
}

TEST_F(CharSelTest, PicturesWhoseSizesLeaveTheirBuffersAreRefused) {
    const GAddr file = C()->faceFile[0], res = C()->faceRes[0];
    WritePicture(file);
    EXPECT_EQ(CharSel_UnpackPicture(file, kCharSelFaceFileBytes, res, kCharSelFaceResBytes), res);
    u32 *head = Port_Ptr<u32>(file);
    // One byte more than the result buffer holds, so unpacking would run past its end; the answer
    // must be 0.
    head[0] = kCharSelFaceResBytes + 1;
    EXPECT_EQ(CharSel_UnpackPicture(file, kCharSelFaceFileBytes, res, kCharSelFaceResBytes), 0u);
    WritePicture(file);
    // The packed length equals the file buffer, but the data starts after the eight-byte head, so
    // it would end eight bytes past the buffer.
    head[1] = kCharSelFaceFileBytes;
    EXPECT_EQ(CharSel_UnpackPicture(file, kCharSelFaceFileBytes, res, kCharSelFaceResBytes), 0u);
}

// ---- set-up from an archive section ----

std::string Words(const std::vector<int32_t> &ids) {
    // A 16-byte head with the count in its first word, then the ids as 32-bit words.
    std::string b(16, '\0');
    const uint32_t n = static_cast<uint32_t>(ids.size());
    memcpy(b.data(), &n, 4);
    for (int32_t v : ids) b.append(reinterpret_cast<const char *>(&v), 4);
    return b;
}

class CharSelInit : public ::testing::Test {
  protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_ClearSwitches();
        CharSel_ResetForTest();
        const CharSelNeighbours n = {nullptr, nullptr, nullptr, NoFile, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, FakeSe, FakeBgm};
        sF = &fakes;
        CharSel_SetNeighboursForTest(&n);
        sMusic.clear();
        savedProgress = gProgress;
        savedSave = gSaveData;
        savedArc = gMenuArc5;
        savedExtra = gPortExtraStageCount;
        savedSwaps = gPortStageReplaceCount;
        gProgress.addr = Heap_Alloc(sizeof(ViewProgress), 32, 0, 2);
        memset(gProgress.get(), 0, sizeof(ViewProgress));
        gSaveData.addr = Heap_Alloc(sizeof(SaveData), 32, 0, 2);
        SaveData *save = gSaveData.get();
        memset(save, 0, sizeof *save);
        for (u64 &w : save->charaBits) w = ~0ull;
        save->stageBits = ~0ull;
        save->bgmBits = ~0u;
        for (SaveRec &r : save->rec) r.chara = -1;
    }
    void TearDown() override {
        // Runs while the test's own progress and save blocks are still in place, so that whatever
        // the screen touches on its way out is not the saved globals.
        CharSel_Term();
        CharSel_ResetForTest();
        gProgress = savedProgress;
        gSaveData = savedSave;
        gMenuArc5 = savedArc;
        gPortExtraStageCount = savedExtra;
        gPortStageReplaceCount = savedSwaps;
        sF = nullptr;
    }
    // Archive 5 with word 2 leading to the packed section: the stage list (0..65), a roster of 14
    // plain fighters with cell 10 empty, and a music list.
    void Archive() {
        // Entries the screen hands to its neighbours get a block of zeros of their own.
        std::vector<std::string> entries(58, std::string(64, '\0'));
        std::vector<int32_t> stages;
        for (int i = 0; i < 66; i++) stages.push_back(i);
        entries[39] = Words(stages);
        std::string roster(16, '\0');
        const uint32_t cells = 14;
        memcpy(roster.data(), &cells, 4);
        for (int i = 0; i < 14; i++) {
            ChrGridCell c{i == 10 ? kChrCellEmpty : i + 1, 0, {}};
            roster.append(reinterpret_cast<const char *>(&c), sizeof c);
        }
        entries[42] = roster;
        // The last four words are dropped when the list is built, so the zeros here are filler and
        // five tracks remain.
        entries[56] = Words({5, 9, 12, 30, 40, 0, 0, 0, 0});
        std::vector<menupack::Bytes> raw;
        for (const std::string &e : entries) raw.emplace_back(e.begin(), e.end());
        const menupack::Bytes pack = menupack::Pack(raw);
        const std::string section = Test_StoredBytePairs(std::string(pack.begin(), pack.end()));
        std::string arc(64, '\0');
        // Word 2 starts at byte 8 and holds the section's offset, 64, the size of this head; the
        // other bytes of the word are already 0.
        arc[8] = 64;
        arc += section;
        arc.resize((arc.size() + 63) & ~size_t(63), '\0');
        const GAddr a = Heap_Alloc(static_cast<int>(arc.size()), 64, 0, 2);
        memcpy(Port_Ptr<u8>(a), arc.data(), arc.size());
        gMenuArc5 = a;
    }

    Fakes fakes;
    GamePtr<ViewProgress> savedProgress;
    GamePtr<SaveData> savedSave;
    GAddr savedArc = 0;
    int savedExtra = 0, savedSwaps = 0;
};

TEST_F(CharSelInit, BuildsListsAndClampsWhatTheCardRemembers) {
    Archive();
    ViewProgress *p = gProgress.get();
    p->mode = 39;
    p->unk620 = 1;
    // The pick is laid over the progress record's raw bytes. Its values lie outside the grid on
    // purpose: column 9 becomes 6, row 50 becomes 1, custom column 12 becomes 6, and the negative
    // ones become 0.
    CharSelPick *side0 = reinterpret_cast<CharSelPick *>(&p->unk440[0]);
    *side0 = CharSelPick{9, 50, 0, 12, -4, 9, -3, 0, {}};
    // Row 1, column 3 is cell 1 * 7 + 3 = 10, the one the roster leaves unselectable.
    CharSelPick *side1 = reinterpret_cast<CharSelPick *>(&p->unk530[0]);
    *side1 = CharSelPick{3, 1, 0, 0, 0, 2, 1, 77, {}};  // cell 10: empty
    p->unk628[0] = 200;  // stage index past the list
    p->unk628[1] = 999;  // music the list lacks
    gPortExtraStageCount = 3;
    gPortExtraStages[0] = 99, gPortExtraStages[1] = 100, gPortExtraStages[2] = 101;
    gPortStageReplaceCount = 1;
    gPortReplaceOld[0] = 7, gPortReplaceNew[0] = 100;

    CharSel_Init(2);
    CharSel *c = gCharSel.get();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->players, 1);
    EXPECT_EQ(c->stageCount, 69);
    EXPECT_EQ(c->stageRows, 12);
    const s32 *ids = Port_Ptr<s32>(c->stageIds);
    EXPECT_EQ(ids[7], 100);
    EXPECT_EQ(ids[66], 99);
    EXPECT_EQ(ids[70], kStgEmpty);
    EXPECT_EQ(c->stageData.row * 6 + c->stageData.col, 0);
    EXPECT_EQ(p->unk628[0], 0);
    EXPECT_EQ(c->rows[0], 2);
    const CharSelSide &s0 = c->sideData[0];
    EXPECT_EQ(s0.col, 6);
    EXPECT_EQ(s0.row, 1);
    EXPECT_EQ(s0.customCol, 6);
    EXPECT_EQ(s0.customRow, 0);
    EXPECT_EQ(s0.customPlate, 3);
    EXPECT_EQ(s0.colorPlate, 0);
    // Follows from the clamped cell: 1 * 7 + 6 = 13, which holds fighter 14.
    EXPECT_EQ(s0.chara, 14);
    const CharSelSide &s1 = c->sideData[1];
    EXPECT_EQ(s1.col, 1) << "an unselectable remembered cell starts over at the side's column";
    EXPECT_EQ(s1.row, 0);
    EXPECT_EQ(s1.picked, 0);
    EXPECT_EQ(side1->col, 1) << "and is written back";
    // Music: the list less its last four, cleaned, with random appended; one track playing.
    const s32 *bgm = Port_Ptr<s32>(c->bgmIds);
    // Nine words less four leave five tracks, and random makes six.
    ASSERT_EQ(c->bgmCount, 6);
    EXPECT_EQ(bgm[0], 5);
    EXPECT_EQ(bgm[5], kBgmRandom);
    ASSERT_EQ(sMusic.size(), 1u);
    // Music file ids are the track plus 2070, so track 5 would be file 2075. The test leaves open
    // which track plays, as long as it is not the random entry.
    EXPECT_EQ(sMusic[0], bgm[c->stageData.bgmPlaying] + 2070);
    EXPECT_NE(bgm[c->stageData.bgmPlaying], kBgmRandom);
    EXPECT_EQ(c->faceState, kCharSelLoadIdle);
    EXPECT_EQ(c->stageState, kCharSelLoadIdle);
}

TEST_F(CharSelInit, NoAddedStagesKeepElevenRows) {
    Archive();
    gProgress->mode = 39;
    gPortExtraStageCount = 0;
    gPortStageReplaceCount = 0;
    CharSel_Init(2);
    ASSERT_TRUE(gCharSel);
    EXPECT_EQ(gCharSel->stageCount, 66);
    EXPECT_EQ(gCharSel->stageRows, 11);
}
}  // namespace

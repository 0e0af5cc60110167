// The replay record: recording and playing tracks, stored blobs and shared clips coming in (and
// refused when a field is out of range), the ranked accessors and the generators a clip restores.
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "battle/flow/battle.h"
#include "battle_fixture.h"
#include "maths/rand.h"
#include "port/core/memory.h"
#include "port/core/platform_random.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/startup.h"

namespace {

// Follows a battle's inputs through the replay record: recorded frame by frame, played back, and
// taken in from a stored blob or a shared clip. Duel builds the small valid setup that most tests
// start from, with one or more fighters on side 0 and one on side 1, and finishes it. The loading
// tests make valid data, change it, and compare the return value and the battle's setup with a
// copy taken beforehand. The last test follows the random generators' state from a ranked battle
// into a clip and back.
void Duel(int members0 = 1, int mode = 0) {
    BattleSetup_Clear();
    BattleSetup_SetRule(0, mode, 1, 2, 0, 7, 0);
    BattleSetup_SetSide(0, 0, 0, members0, 0, 0, 0, nullptr);
    BattleSetup_SetSide(1, 0, 1, 1, 0, 0, 0, nullptr);
    for (int i = 0; i < members0; i++) BattleSetup_SetMember(0, i, 10 + i, 1, 0, 0, kOne, nullptr);
    BattleSetup_SetMember(1, 0, 20, 2, 0, 0, kOne, nullptr);
    BattleSetup_Finish();
}

TEST_F(BattleFixture, RecordingKeepsNineThousandFrames) {
    Duel();
    const BtlReplayChr p0{0}, p5{5};
    BtlReplay_Rewind(&p0);
    const u8 stick[2] = {1, 2};
    // The frame number is stored as the button word, so entry 8999 must read 8999. That shows both
    // the position and that nothing was overwritten.
    for (int f = 0; f < 9000; f++) BtlReplay_Record(&p0, static_cast<u32>(f), 0, stick);
    EXPECT_EQ(BattleReplay_Record()->flags & 1, 0u);
    const u8 last[2] = {9, 9};
    // The 9001st frame finds the track full: it is dropped, the count stays at 9000 and bit 0 of
    // the flags goes up. Filling the last free entry did not set that bit.
    BtlReplay_Record(&p0, 0xFFFFFFFF, 0, last);
    BtlReplay_Record(&p5, 1, 0, last);  // no track: ignored
    const BtlReplayTrack &t = BattleReplay_Record()->track[0];
    EXPECT_EQ(t.count, 9000);
    EXPECT_EQ(t.buttons[8999], 8999u);
    EXPECT_EQ(t.stick[8999][0], 1);
    EXPECT_EQ(BattleReplay_Record()->flags & 1, 1u);
    EXPECT_EQ(BattleReplay_Record()->track[1].count, 0);
}

TEST_F(BattleFixture, PlaybackEndsWithNeutralInputAndTheDataFlag) {
    struct Case {
        int viewer, otherCount, flagAt101;
    };
    // Under the clip viewer the flag waits until the other track is spent too.
    const Case cases[] = {{0, 0, 1}, {0, 500, 1}, {1, 500, 0}, {1, 100, 1}};
    for (const Case &c : cases) {
        BattleReplay_SetOnlineForTest(0, c.viewer);
        Duel();
        BtlReplay &r = *BattleReplay_Record();
        r.track[0].count = 100;
        for (int f = 0; f < 100; f++) {
            r.track[0].buttons[f] = 0x100u + f;
            r.track[0].stick[f][0] = static_cast<u8>(f);
        }
        r.track[1].count = c.otherCount;
        // The other track already stands at frame 100. A count of 500 leaves it 400 frames to play
        // and holds the flag back under the clip viewer, while a count of 100 means it is spent.
        r.track[1].pos = 100;
        // Playback is switched on before the rewind, which must then go back to the first frame
        // and keep the count of 100. A rewind that emptied the track would leave nothing to play.
        BattleReplay_SetActive(1);
        const BtlReplayChr p0{0};
        BtlReplay_Rewind(&p0);
        EXPECT_EQ(r.track[0].count, 100);
        u32 buttons = 0;
        u8 stick[2] = {};
        for (int f = 0; f < 100; f++) {
            BtlReplay_Play(&p0, &buttons, stick);
            ASSERT_EQ(buttons, 0x100u + f);
            ASSERT_EQ(stick[0], f);
        }
        // Playing the hundredth and last frame does not raise the flag yet. It takes one more
        // call, which finds no frame left.
        EXPECT_EQ(BattleReplay_TestDataFlag(), 0);
        BtlReplay_Play(&p0, &buttons, stick);
        EXPECT_EQ(buttons, 0u);
        // Both stick bytes rest at 0x7F, the neutral value. A zero would be a real deflection, and
        // frame 0 of this track carried just that.
        EXPECT_EQ(stick[0], 0x7F);
        EXPECT_EQ(stick[1], 0x7F);
        EXPECT_EQ(BattleReplay_TestDataFlag(), c.flagAt101) << "viewer " << c.viewer << " other " << c.otherCount;
    }
}

TEST_F(BattleFixture, RankedInputsOnlyForAFinishedOneOnOneDuel) {
    struct Case {
        int members0, mode, active;
        bool given;
    };
    // The first row meets the three conditions together: one fighter on side 0, mode 0 and no
    // replay playing. The others break one condition each and must get nothing.
    const Case cases[] = {{1, 0, 0, true}, {2, 0, 0, false}, {1, 0, 1, false}, {1, 5, 0, false}};
    for (const Case &c : cases) {
        Duel(c.members0, c.mode);
        BattleReplay_SetActive(c.active);
        EXPECT_EQ(BattleReplay_RankedInputs() != 0, c.given) << c.members0 << " " << c.mode << " " << c.active;
    }
    Duel();
    // Fields 0 to 5 give back what Duel set: 7 from the rule, fighter 10 in costume 1, fighter 20
    // in costume 2, and 2 from the rule. The loop then asks for 6 and, in place of 7, for -1; both
    // are outside the range and give -1.
    const int fields[] = {7, 10, 1, 20, 2, 2, -1, -1};
    for (int n = 0; n < 8; n++) EXPECT_EQ(BattleReplay_RankedField(n == 7 ? -1 : n), fields[n]) << n;
}

TEST_F(BattleFixture, RankedStatisticsCountOnlyWhileRanked) {
    Duel();
    BattleReplay_RankedHit(5);
    s32 stats[3];
    BattleReplay_RankedStats(stats);
    EXPECT_EQ(stats[0], 0);
}

// Game code addresses only memory below 4 GB: the blob lives in the program's data.
BtlReplay sBlob;

// A valid stored replay, changed by one field.
void Blob(const std::function<void(BtlReplay &)> &change) {
    // The duel is built afresh on each call, so a field changed for one case cannot reach the
    // next.
    Duel();
    BtlReplay &r = *BattleReplay_Record();
    // The two counts differ, so the 60 checked after a load can be told from track 0's 50.
    r.track[0].count = 50;
    r.track[1].count = 60;
    // The change is made to the copy, which leaves the record itself valid. The copy includes the
    // setup, the part most cases alter.
    std::memcpy(&sBlob, &r, sizeof r);
    change(sBlob);
}

// The size is kept apart from the change so that a blob with sound contents can still be offered
// one byte short. The accepted field is the value the load must return.
struct BlobCase {
    const char *name;
    std::function<void(BtlReplay &)> change;
    int size;
    s32 accepted;
};

// The fighter table that outfits are checked against, for one test.
struct FighterTable {
    // The second number of a pair is how many costumes the fighter has, so {20, 3} allows costumes
    // 0 to 2 and fighter 20's costume 2 passes.
    explicit FighterTable(std::initializer_list<std::pair<int, int>> costumes) { Test_UseFighterTable(costumes); }
    // Dropping the table in the destructor also covers a test that is left early by a failed
    // assertion.
    ~FighterTable() { Test_DropFighterTable(); }
};

TEST_F(BattleFixture, StoredReplaysAreCheckedBeforeTheyAreTaken) {
    // The blob's fighters 10.. wear costume 1 and fighter 20 costume 2.
    const FighterTable table({{10, 2}, {11, 2}, {12, 2}, {13, 2}, {14, 2}, {20, 3}});
    // Pairs of rows fix the limits: a track of 9000 frames is taken and 9001 refused. The lead is
    // an index, so 1 is already too high for a side with one member. Script 3 is refused in mode 0
    // and taken in mode 1.
    const BlobCase cases[] = {
        {"valid", [](BtlReplay &) {}, kReplayBlobSize, 1},
        {"short", [](BtlReplay &) {}, kReplayBlobSize - 1, 0},
        {"version 6", [](BtlReplay &r) { r.setup.version = 6; }, kReplayBlobSize, 0},
        {"magic", [](BtlReplay &r) { r.setup.magic[0] = 'B'; }, kReplayBlobSize, 0},
        {"track 9001", [](BtlReplay &r) { r.track[1].count = 9001; }, kReplayBlobSize, 0},
        {"track -1", [](BtlReplay &r) { r.track[0].count = -1; }, kReplayBlobSize, 0},
        {"track 9000", [](BtlReplay &r) { r.track[0].count = 9000; }, kReplayBlobSize, 1},
        {"mode 10", [](BtlReplay &r) { r.setup.rule.mode = 10; }, kReplayBlobSize, 0},
        {"time 8", [](BtlReplay &r) { r.setup.rule.timeLimit = 8; }, kReplayBlobSize, 0},
        {"members 0", [](BtlReplay &r) { r.setup.sides[0].memberCount = 0; }, kReplayBlobSize, 0},
        {"members 6", [](BtlReplay &r) { r.setup.sides[1].memberCount = 6; }, kReplayBlobSize, 0},
        {"lead 1 of 1", [](BtlReplay &r) { r.setup.sides[0].lead = 1; }, kReplayBlobSize, 0},
        {"pad 2", [](BtlReplay &r) { r.setup.sides[1].pad = 2; }, kReplayBlobSize, 0},
        {"chara 162", [](BtlReplay &r) { r.setup.sides[0].members[0].chara = 162; }, kReplayBlobSize, 0},
        {"costume -1", [](BtlReplay &r) { r.setup.sides[1].members[0].costume = -1; }, kReplayBlobSize, 0},
        {"stage -1", [](BtlReplay &r) { r.setup.rule.stage = -1; }, kReplayBlobSize, 0},
        {"script in mode 0", [](BtlReplay &r) { r.setup.script = 3; }, kReplayBlobSize, 0},
        {"script in mode 1",
         [](BtlReplay &r) {
             // Mode and script have to change together here, because the script is accepted on
             // account of the mode.
             r.setup.rule.mode = 1;
             r.setup.script = 3;
         },
         kReplayBlobSize, 1},
    };
    for (const BlobCase &c : cases) {
        Blob(c.change);
        // The battle's own setup before the load: a different duel.
        Duel(2);
        // The setup and the whole record are copied before the load. A refused blob must leave
        // both byte for byte as they were, so no field may be written before the checks have
        // passed.
        std::vector<u8> before(sizeof(BattleSetup));
        std::memcpy(before.data(), &gBattleWork.setup, before.size());
        std::vector<u8> recBefore(sizeof(BtlReplay));
        std::memcpy(recBefore.data(), BattleReplay_Record(), recBefore.size());
        EXPECT_EQ(BattleReplay_Load(Port_Addr(&sBlob), c.size), c.accepted) << c.name;
        if (c.accepted) {
            // The battle was set up with two fighters on side 0 and the blob has one, so equal
            // setups mean the load really replaced it.
            EXPECT_EQ(std::memcmp(&gBattleWork.setup, &sBlob.setup, sizeof(BattleSetup)), 0) << c.name;
            EXPECT_EQ(BattleReplay_IsActive(), 1);
            EXPECT_EQ(BattleReplay_IsLoaded(), 1);
            EXPECT_EQ(BattleReplay_Record()->track[1].count, 60);
        } else {
            EXPECT_EQ(std::memcmp(&gBattleWork.setup, before.data(), before.size()), 0) << c.name;
            EXPECT_EQ(std::memcmp(BattleReplay_Record(), recBefore.data(), recBefore.size()), 0) << c.name;
        }
    }
    // The size is right here, so the refusal comes from the zero address.
    EXPECT_EQ(BattleReplay_Load(0, kReplayBlobSize), 0);
}

// Adds a fresh heap and the fighter table that clips are checked against, and builds a valid clip
// for each test to change. The table is global, so it is dropped again before the base fixture is
// torn down.
class ClipTest : public BattleFixture {
protected:
    void SetUp() override {
        BattleFixture::SetUp();
        // The heap is rebuilt for each test: other suites of this binary reset it too.
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_UseFighterTable({{4, 2}, {9, 1}});  // the clip's fighter 4 wears costume 1
    }
    void TearDown() override {
        Test_DropFighterTable();
        BattleFixture::TearDown();
    }
    static std::unique_ptr<KrvQuelmReplay> Clip(int frames = 9000, int t0 = 30, int t1 = 9000) {
        auto c = std::make_unique<KrvQuelmReplay>();
        // Zeroing also ends the name strings and says that no random state is carried, which a
        // valid clip relies on.
        std::memset(c.get(), 0, sizeof *c);
        c->stage = 12;
        c->fighters[0][0] = 4;
        c->fighters[0][1] = 1;
        c->fighters[1][0] = 9;
        c->fighters[1][1] = 0;
        c->frames = frames;
        c->trackFrames[0] = t0;
        c->trackFrames[1] = t1;
        c->time = 3;
        for (int side = 0; side < 2; side++) {
            // Each side's block is 6 bytes a frame: the sticks at 2 bytes each, then the buttons
            // at 4. Offsets use the clip's frame count, not the side's own track length. With 200
            // frames, side 1 starts at byte 1200, its buttons at 1600, and its frame 199 is at
            // 2396.
            u8 *sticks = c->inputs + side * frames * 6;
            u8 *buttons = sticks + frames * 2;
            for (int f = 0; f < (side ? t1 : t0); f++) {
                // The sum is cut to a byte: side 1's frame 5 gives 105, while its frame 156 gives
                // 256 and is stored as 0.
                sticks[f * 2] = static_cast<u8>(side * 100 + f);
                const u32 b = 0x1000u * (side + 1) + f;
                // The button words lie in a byte array, so they are copied in as bytes and not
                // written through a wider pointer.
                std::memcpy(buttons + f * 4, &b, 4);
            }
        }
        return c;
    }
};

TEST_F(ClipTest, ClipsAreCheckedInRange) {
    struct Case {
        const char *name;
        std::function<void(KrvQuelmReplay &)> change;
        int accepted;
    };
    // The shortest clip and track have 30 frames, as 29 is refused for both. A track may not
    // outrun the clip, so 101 of 100 fails. The generator index in word 624 is checked when the
    // clip says it carries random state. A name of 97 letters has no terminating zero left.
    const Case cases[] = {
        {"valid", [](KrvQuelmReplay &) {}, 1},
        {"frames 29", [](KrvQuelmReplay &c) { c.frames = 29; }, 0},
        {"frames 9001", [](KrvQuelmReplay &c) { c.frames = 9001; }, 0},
        {"stage 35", [](KrvQuelmReplay &c) { c.stage = 35; }, 0},
        {"stage -1", [](KrvQuelmReplay &c) { c.stage = -1; }, 0},
        {"time 8", [](KrvQuelmReplay &c) { c.time = 8; }, 0},
        {"track 29", [](KrvQuelmReplay &c) { c.trackFrames[0] = 29; }, 0},
        {"track beyond frames", [](KrvQuelmReplay &c) { c.frames = 100; c.trackFrames[1] = 101; }, 0},
        {"chara 163", [](KrvQuelmReplay &c) { c.fighters[1][0] = 163; }, 0},
        {"random index 625", [](KrvQuelmReplay &c) { c.hasRandom = 1; c.random[624] = 625; }, 0},
        {"random index ignored without state", [](KrvQuelmReplay &c) { c.random[624] = 625; }, 1},
        {"name not ended", [](KrvQuelmReplay &c) { std::memset(c.hud.names[1], 'a', 97); }, 0},
    };
    for (const Case &c : cases) {
        auto clip = Clip();
        c.change(*clip);
        Duel(2);
        std::vector<u8> before(sizeof(BattleSetup));
        std::memcpy(before.data(), &gBattleWork.setup, before.size());
        EXPECT_EQ(Krv_QuelmTubePrepareReplay(clip.get()), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(std::memcmp(&gBattleWork.setup, before.data(), before.size()), 0) << c.name;
        }
    }
}

TEST_F(ClipTest, PreparedClipBecomesAPlayableDuel) {
    // The tracks are of unequal length on purpose: 30 frames against the clip's full 200 shows
    // that each side keeps its own count.
    auto clip = Clip(200, 30, 200);
    ASSERT_EQ(Krv_QuelmTubePrepareReplay(clip.get()), 1);
    EXPECT_EQ(Battle_GetMode(), 0);
    EXPECT_EQ(Battle_GetStartStage(), 12);
    EXPECT_EQ(gBattleWork.setup.rule.timeLimit, 3);
    EXPECT_EQ(BattleSide_GetStartChara(0), 4);
    EXPECT_EQ(BattleSide_GetStartCostume(0), 1);
    EXPECT_EQ(BattleSide_GetStartChara(1), 9);
    EXPECT_EQ(BattleSide_GetPad(1), 1);
    EXPECT_EQ(BattleSide_GetControl(1), 0);
    const BtlReplay &r = *BattleReplay_Record();
    EXPECT_EQ(r.track[0].count, 30);
    EXPECT_EQ(r.track[1].count, 200);
    // The last frame of side 1 sits at the far end of the input data, so a wrong block size or
    // offset would bring back another value than 0x2000 + 199.
    EXPECT_EQ(r.track[1].buttons[199], 0x2000u + 199);
    EXPECT_EQ(r.track[1].stick[5][0], 105);
    EXPECT_EQ(std::memcmp(&r.setup, &gBattleWork.setup, sizeof(BattleSetup)), 0);
    EXPECT_EQ(BattleReplay_IsActive(), 1);
    EXPECT_EQ(BattleReplay_IsLoaded(), 1);
}

TEST_F(ClipTest, RankedGeneratorStateRepeatsThroughAClip) {
    // A ranked battle's load saves both generators.
    Rand_Seed(4242);
    Port_Srand(99);
    for (int i = 0; i < 700; i++) Rand_Range(1000);  // past a regeneration
    BattleReplay_SetOnlineForTest(1, 0);
    // In a ranked battle this call saves the state of both generators. The draws that follow are
    // therefore the sequence a restored state must repeat.
    BattleReplay_QuelmRandomAtLoad();
    std::vector<u32> mtDraws, portDraws;
    for (int i = 0; i < 50; i++) mtDraws.push_back(Rand_Range(1000));
    for (int i = 0; i < 50; i++) portDraws.push_back(Port_Rand());
    // Ranked mode is left so that the next call at load restores the clip's state and does not
    // save a new one.
    BattleReplay_SetOnlineForTest(0, 0);

    // The clip carries the saved state; preparing and loading restores it.
    auto clip = Clip();
    clip->hasRandom = 1;
    std::memcpy(clip->random, BattleReplay_QuelmRandom(), sizeof clip->random);
    // Both generators are moved to another seed, so the old draws cannot come back unless the
    // restore takes place.
    Rand_Seed(1);
    Port_Srand(1);
    ASSERT_EQ(Krv_QuelmTubePrepareReplay(clip.get()), 1);
    // Preparing the clip just marks the restore as pending. The generators are set at load, and
    // that clears the mark.
    EXPECT_EQ(BattleReplay_QuelmRestorePending(), 1);
    BattleReplay_QuelmRandomAtLoad();
    EXPECT_EQ(BattleReplay_QuelmRestorePending(), 0);
    for (int i = 0; i < 50; i++) EXPECT_EQ(Rand_Range(1000), mtDraws[i]) << i;
    for (int i = 0; i < 50; i++) EXPECT_EQ(Port_Rand(), portDraws[i]) << i;
}

}  // namespace

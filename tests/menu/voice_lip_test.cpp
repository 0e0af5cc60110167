// Voice lines with lip sync through a recording stream library: which voice file plays, when the
// track starts and ends, which key is current, damaged lip data; and the small menu utilities.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/core/menu_util.h"
#include "sys/save.h"
#include "sys/stream.h"

namespace {
// The fake stream library below writes each voice start as "start channel file" and each stop as
// "stop channel" into this list, so a test reads the latest action from its back. The voice
// channel's status is whatever sVoiceStat holds; the other channels report 0.
std::vector<std::string> sStarts;
int sVoiceStat;

// Undoes the handle numbering of SetUp, 0x1000 + 0x10 * channel: handle 0x1040 gives (0x1040 -
// 0x1000) / 0x10 = 4.
int Ch(ADXT h) { return static_cast<int>(reinterpret_cast<uintptr_t>(h) - 0x1000) / 0x10; }

// The entries are matched to the struct's fields by position alone. Several share a signature, so
// swapping two of those would still compile and record the wrong action.
const StreamNeighbours kFake = {
    [](ADXT, int, int) {},
    [](ADXT, int) {},
    [](ADXT) { return 0; },
    [](ADXT, int) {},
    [](ADXT h) { sStarts.push_back("stop " + std::to_string(Ch(h))); },
    [](ADXT h) { return Ch(h) == kAdxChVoice ? sVoiceStat : 0; },
    [](int) {},
    [](ADXT, const char *) {},
    [](ADXT h, int id) { sStarts.push_back("start " + std::to_string(Ch(h)) + " " + std::to_string(id)); },
    [] {},
    [](int) {},
    [](int, int) { return 0; },
    [] { return 0; },
};

SaveData sSave;

// Lip data: 8 bytes, the key count, 4 bytes, the keys (time, mouth).
std::vector<u8> Lip(const std::vector<std::pair<u16, u16>> &keys, u32 countWord = 0xFFFFFFFF) {
    std::vector<u8> b(16 + 4 * keys.size(), 0);
    // 0xFFFFFFFF means "write the true count"; any other countWord is stored as given, which lets
    // a test claim more keys than the data holds.
    const u32 count = countWord == 0xFFFFFFFF ? static_cast<u32>(keys.size()) : countWord;
    memcpy(&b[8], &count, 4);
    for (size_t i = 0; i < keys.size(); i++) {
        // Key i starts at byte 16 + 4 * i, its mouth value two bytes later, so two keys make 24
        // bytes.
        memcpy(&b[16 + 4 * i], &keys[i].first, 2);
        memcpy(&b[18 + 4 * i], &keys[i].second, 2);
    }
    return b;
}

// Game-addressable room for packs and lip data.
alignas(16) u8 sArea[4096];

// Blocks placed at the same offset overwrite each other, so an address is good only until the next
// Place there. The offset plus the size must stay within the 4096 bytes of sArea.
GAddr Place(const std::vector<u8> &b, u32 at = 0) {
    memcpy(sArea + at, b.data(), b.size());
    return Port_Addr(sArea + at);
}

class VoiceLipTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = gSaveData;
        memset(&sSave, 0, sizeof sSave);
        gSaveData = GamePtr<SaveData>::of(&sSave);
        for (int ch = 0; ch < kAdxPlayerCount; ch++) gAdxPlayerTbl[ch].adxt.addr = 0x1000 + 0x10 * ch;
        sStarts.clear();
        // With status 3 the track runs from the first update; a test that wants it to wait sets 2.
        sVoiceStat = 3;
        memset(sArea, 0, sizeof sArea);
        LipSync_Clear();
        gLipSyncOpen = gLipSyncWaiting = 0;
        Stream_SetNeighboursForTest(&kFake);
    }
    void TearDown() override {
        Stream_SetNeighboursForTest(nullptr);
        gSaveData = saved;
        for (AdxPlayer &p : gAdxPlayerTbl) p.adxt.addr = 0;
        LipSync_Clear();
    }
    // The mouth over n updates.
    static std::string Mouth(int n) {
        // One character per update, read after the update: the first shows the mouth at time 0.
        std::string s;
        for (int i = 0; i < n; i++) {
            LipSync_Update();
            s += LipSync_IsOpen() ? 'O' : '.';
        }
        return s;
    }
    GamePtr<SaveData> saved;
};

TEST_F(VoiceLipTest, KeysDecideTheMouthFrameByFrameAndTheTrackEndsAfterTheLast) {
    struct Case {
        const char *what;
        std::vector<std::pair<u16, u16>> keys;
        const char *mouth;  // eight updates
        bool activeAfter;
    };
    // In the first case the keys at 0 and 3 open the mouth for frames 0, 1 and 3, 4, and the key
    // at 5 is the last, so reaching it ends the track. A lone key is also the last one, so its
    // open mouth is never shown. In the fourth case time 20 lies beyond eight updates and the
    // track stays active.
    const Case cases[] = {
        {"a key whose time equals the frame's is current", {{0, 1}, {2, 0}, {3, 1}, {5, 0}}, "OO.OO...", false},
        {"a first key after time 0 ends the track at once", {{2, 1}, {6, 0}}, "........", false},
        {"one key spans nothing", {{0, 1}}, "........", false},
        {"still running", {{0, 0}, {3, 1}, {20, 0}}, "...OOOOO", true},
    };
    for (const Case &c : cases) {
        const std::vector<u8> data = Lip(c.keys);
        LipSync_StartSized(Place(data), static_cast<u32>(data.size()));
        EXPECT_EQ(Mouth(8), c.mouth) << c.what;
        EXPECT_EQ(gLipSync.active != 0, c.activeAfter) << c.what;
    }
}

TEST_F(VoiceLipTest, AVoiceThatNeverPlaysKeepsTheTrackWaiting) {
    const std::vector<u8> data = Lip({{0, 1}, {9, 0}});
    LipSync_StartSized(Place(data), static_cast<u32>(data.size()));
    sVoiceStat = 2;
    EXPECT_EQ(Mouth(5), ".....");
    EXPECT_EQ(gLipSyncWaiting, 1);
    EXPECT_EQ(gLipSync.active, 1);
    EXPECT_EQ(gLipSync.time.bits, kZero.bits) << "time stands while waiting";
    sVoiceStat = 3;
    // The wait used up no time, so the key at time 0 is current on the first update after the
    // voice plays.
    EXPECT_EQ(Mouth(2), "OO");
    EXPECT_EQ(gLipSyncWaiting, 0);
    Voice_StopWithLip();
    EXPECT_EQ(sStarts.back(), "stop 4");
    EXPECT_EQ(gLipSync.active, 0);
}

TEST_F(VoiceLipTest, DamagedLipDataStartsNoTrack) {
    struct Case {
        const char *what;
        std::vector<u8> data;
        u32 size;
    };
    const std::vector<u8> good = Lip({{0, 1}, {4, 0}});
    // Two keys need 16 + 4 * 2 = 24 bytes. A count of 3 would need 28, sizes 12 and 22 cut the
    // head and the second key, and 0x10000 has a zero low half, so the whole word must be read.
    const Case cases[] = {
        {"no keys", Lip({}), 16},
        {"a count past the data", Lip({{0, 1}, {4, 0}}, 3), 24},
        {"only the high half of the count word", Lip({{0, 1}, {4, 0}}, 0x10000), 24},
        {"cut inside the head", good, 12},
        {"cut inside the keys", good, 22},
    };
    for (const Case &c : cases) {
        const std::vector<u8> old = Lip({{0, 1}, {50, 0}});
        // A sound track runs first, placed at 1024 clear of the damaged data, so the check below
        // shows that a refused start also ends the track before it.
        LipSync_StartSized(Place(old, 1024), static_cast<u32>(old.size()));
        ASSERT_EQ(gLipSync.active, 1);
        LipSync_StartSized(Place(c.data), c.size);
        EXPECT_EQ(gLipSync.active, 0) << c.what << ": the old track does not run on either";
        EXPECT_EQ(LipSync_CheckData(c.data.data(), c.size), 0) << c.what;
        EXPECT_EQ(Mouth(3), "...") << c.what;
    }
    // The uncut data passes, so the cut cases are refused for their size alone.
    EXPECT_EQ(LipSync_CheckData(good.data(), static_cast<u32>(good.size())), 1);
}

TEST_F(VoiceLipTest, VoiceLinesPickTheirFileAndTheLipDataOfTheVoiceSet) {
    // Pack: a word, then per line (normal, alternative); line 1's normal data opens at time 0,
    // its alternative data keeps the mouth shut.
    const std::vector<u8> normal = Lip({{0, 1}, {10, 0}}), alt = Lip({{0, 0}, {10, 0}});
    std::vector<u8> pack(4 + 8 * 2, 0);
    const u32 at[2] = {64, 128};
    memcpy(&pack[4 + 8 + 0], &at[0], 4);
    memcpy(&pack[4 + 8 + 4], &at[1], 4);
    const GAddr p = Place(pack);
    Place(normal, 64);
    Place(alt, 128);
    Voice_PlayWithSubtitleSized(p, 256, 34618, 1);
    // The file is the base plus the line: 34618 + 1. With the save flag set below, 1372 is added
    // and the second offset of the pair is used.
    EXPECT_EQ(sStarts.back(), "start 4 34619");
    EXPECT_EQ(Mouth(2), "OO");
    sSave.flags = 1;
    Voice_PlayWithSubtitleSized(p, 256, 34618, 1);
    EXPECT_EQ(sStarts.back(), "start 4 " + std::to_string(34619 + 1372));
    // A shut mouth alone would look the same as no track, so the track's activity is checked too.
    EXPECT_EQ(gLipSync.active, 1);
    EXPECT_EQ(Mouth(2), "..");
    // A line past the pack plays its voice with no track; no pack leaves the track alone.
    Voice_PlayWithSubtitleSized(p, 24, 34618, 5);
    EXPECT_EQ(sStarts.back(), "start 4 " + std::to_string(34623 + 1372));
    EXPECT_EQ(gLipSync.active, 0);
    Voice_PlayWithSubtitleSized(p, 256, 34618, -1);
    EXPECT_EQ(gLipSync.active, 0);
    Voice_PlayWithSubtitle(0, 100, 2);
    EXPECT_EQ(sStarts.back(), "start 4 " + std::to_string(102 + 1372));
}

TEST_F(VoiceLipTest, MenuIdClassesNumbersAndBullets) {
    // Ids such as 20101 and 20110 have a class of their own inside a run that otherwise gives 0,
    // so neighbours on both sides are listed.
    const std::pair<int, int> ids[] = {{20100, 5}, {20101, 1}, {20102, 0}, {20109, 0}, {20110, 2}, {20111, 0},
                                       {20999, 0}, {21000, 7}, {23000, 1}, {23999, 1}, {29000, 3}, {29001, 4},
                                       {50000, 5}, {59999, 5}, {80430, 6}, {-1, 7}};
    for (auto [id, cls] : ids) EXPECT_EQ(MenuUtil_ClassifyId(id), cls) << id;

    // The sixth unit is a guard: the number takes exactly five units and must leave it untouched.
    u16 out[6] = {0, 0, 0, 0, 0, 0xEEEE};
    Text_PutNumber(out, 123456);
    // Each digit d is stored as 0x10FF + d * 0x100. 123456 does not fit five digits and shows as
    // 99999, while 407 is padded to 00407.
    EXPECT_EQ(std::vector<u16>(out, out + 6), (std::vector<u16>{0x19FF, 0x19FF, 0x19FF, 0x19FF, 0x19FF, 0xEEEE}));
    Text_PutNumber(out, 407);
    EXPECT_EQ(std::vector<u16>(out, out + 5), (std::vector<u16>{0x10FF, 0x10FF, 0x14FF, 0x10FF, 0x17FF}));
}
}  // namespace

// The memory-card flows on the emulated card, with a recording message box and player.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/console/memory_card.h"
#include "port/core/env.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/mccard.h"
#include "sys/mcflow.h"
#include "sys/save.h"

namespace {
// What the flows showed and called, and how the player answers.
struct World {
    int opened, drawn, closing;
    std::vector<int> msgs;
    std::vector<int> saving;
    std::vector<std::string> notices;
    int answer = 1;       // every question: 1 yes, -2 no
    u32 pressed = 0x200;  // confirm held
    int online = 0;
    int quick = 1;
    s32 progressFlags = 0;
    s32 replayMenu = 0;
    ProgressReplaySlot slots[7];
    std::vector<int> callbacks;  // index * 100 + mode
    int replayLoads = 0;
    GAddr replayBlob = 0;
};
World w;

void SetLayout(int) {}
void SetMsg(int m) {
    if (w.msgs.empty() || w.msgs.back() != m) w.msgs.push_back(m);
}
void SetTitle(int) {}
void SetChoices(int) {}
void SetCursor(int) {}
void Start(int cmd) {
    if (cmd == 0) w.opened++;
    if (cmd == 1) w.closing = 1;
}
int Input(int) { return w.answer; }
void Draw(int) { w.drawn++; }
int IsOpen() { return 1; }
int IsClosed() { return w.closing; }
u32 Pressed(int) { return w.pressed; }
int PlaySe(int, int) { return 0; }
void UiSaving(s32 s) { w.saving.push_back(s); }
void UiNotice(const char *t) { w.notices.push_back(t); }
int NetActive() { return w.online; }
int Setting(const char *name, int def) { return std::string(name) == "save_quick" ? w.quick : def; }
void Nothing() {}
void ClearTeams() {
    for (auto &s : w.slots) {
        s.flags = 0;
        for (s32 &c : s.chara) c = 164;
    }
}
s32 BaseFile() { return 449; }
s32 *Flags() { return &w.progressFlags; }
s32 *ReplayMenu() { return &w.replayMenu; }
ProgressReplaySlot *Slots() { return w.slots; }

// The flow's resource file: a table whose entries 1 and 2 are the two icons.
constexpr u32 kGameIconAt = 16, kReplayIconAt = 16 + 40092;
GAddr LoadFile(int id) {
    EXPECT_EQ(id, 449 + 29);
    return Heap_Alloc(64, 32, 0, kHeapAny);
}
GAddr Unpack(GAddr, u32 *size) {
    u32 total = kReplayIconAt + kMcReplayIconSize;
    GAddr a = Heap_Alloc(static_cast<int>(total), 32, 0, kHeapAny);
    u8 *p = Port_Ptr<u8>(a);
    memset(p, 0, total);
    u32 table[3] = {0, kGameIconAt, kReplayIconAt};
    memcpy(p, table, sizeof table);
    for (u32 i = 0; i < kMcGameIconSize; i++) p[kGameIconAt + i] = static_cast<u8>(i);
    for (u32 i = 0; i < kMcReplayIconSize; i++) p[kReplayIconAt + i] = static_cast<u8>(i * 3);
    *size = total;
    return a;
}
GAddr ReplayBuffer(s32 *size) {
    if (size) *size = kMcReplayBlobSize;
    return w.replayBlob;
}
s32 ReplayLoad(GAddr, s32) {
    w.replayLoads++;
    return 1;
}

const McFlowNeighbours kFake = {
    SetLayout, SetMsg,     SetTitle, SetChoices, SetCursor, Start,        Input,      Draw,    IsOpen,     IsClosed,
    Pressed,   PlaySe,     UiSaving, UiNotice,   NetActive, Setting,      Nothing,    Nothing, ClearTeams, BaseFile,
    Flags,     ReplayMenu, Slots,    LoadFile,   Unpack,    ReplayBuffer, ReplayLoad, Nothing,
};

void OnEnd(s32 arg) { w.callbacks.push_back(arg); }

// A screen that closes the driver from its callback; the freed record is reused at once.
GAddr sReused;
void EndDriver(s32) {
    McFlow_Term();
    sReused = Heap_Alloc(sizeof(McFlow), 32, 0, kHeapAny);
    memset(Port_Ptr(sReused), 0x7F, sizeof(McFlow));
}

class McFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Test_ClearSwitches();
        card = Test_TempDir("mcflow") + "/saves";
        setenv("QOR_SAVES", card.c_str(), 1);
        card += "/card1";
        Port_EnvResetForTest();
        Port_McResetForTest();
        McCard_ResetForTest();
        McFlow_ResetForTest();
        w = World{};
        ClearTeams();
        // A replay record of two fighters against three.
        w.replayBlob = Heap_Alloc(kMcReplayBlobSize, 32, 0, kHeapAny);
        u8 *blob = Port_Ptr<u8>(w.replayBlob);
        memset(blob, 0x3C, kMcReplayBlobSize);
        for (int t = 0; t < 2; t++) {
            s32 count = 2 + t;
            memcpy(blob + 192 + 624 * t, &count, 4);
            for (s32 i = 0; i < 5; i++) {
                s32 chara = 10 * t + i;
                memcpy(blob + 196 + 624 * t + 100 * i, &chara, 4);
            }
        }
        McFlow_SetNeighboursForTest(&kFake);
        Save_Init();
        McCard_Init();
        McFlow_Init();
        ASSERT_TRUE(gMcFlow);
        for (int mode = 0; mode < 12; mode++)
            for (int idx = 0; idx < 4; idx++) McFlow_SetModeCb(mode, idx, OnEnd, idx * 100 + mode);
        for (int idx = 0; idx < 3; idx++) McFlow_SetDoneCb(idx, OnEnd, idx * 100);
    }
    void TearDown() override {
        Save_DropSessionUnlocks();
        McFlow_SetNeighboursForTest(nullptr);
        McFlow_ResetForTest();
        Port_McResetForTest();
        Test_ClearSwitches();
    }
    // Runs a flow to its end; the frames it took, or -1 when it is still running.
    int Run(s32 mode, int frames = 5000) {
        w.closing = 0;
        w.msgs.clear();
        McFlow_Start(mode);
        for (int i = 0; i < frames; i++)
            if (McFlow_Update() == 0) return i + 1;
        return -1;
    }
    // Runs until the flow shows `msg`; true when it did.
    bool RunTo(s32 mode, int msg) {
        w.closing = 0;
        w.msgs.clear();
        McFlow_Start(mode);
        for (int i = 0; i < 5000 && McFlow_Update() != 0; i++)
            if (!w.msgs.empty() && w.msgs.back() == msg) return true;
        return false;
    }
    bool Saw(int msg) const { return std::find(w.msgs.begin(), w.msgs.end(), msg) != w.msgs.end(); }
    std::string GameFile() const { return card + "/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3"; }
    SaveData &Save() { return *gSaveData; }
    std::string card;
};

TEST_F(McFlowTest, UpdateWithoutARecordIsIdle) {
    McFlow_ResetForTest();
    EXPECT_EQ(McFlow_Update(), 0);
}

TEST_F(McFlowTest, QuickSaveOnAnEmptyCardShowsNoBoxAndLoadsBackEqual) {
    Save().money = 1234;
    Save().item[3] = 3;
    EXPECT_GT(Run(kMcFlowSave), 0);
    EXPECT_EQ(w.opened, 0);
    EXPECT_EQ(w.drawn, 0);
    EXPECT_EQ(w.saving, (std::vector<int>{1, 0}));
    EXPECT_EQ(w.callbacks, std::vector<int>{0});
    std::string file = Test_ReadFile(GameFile());
    ASSERT_EQ(file.size(), 16384u);
    EXPECT_EQ(memcmp(file.data(), gSaveData.get(), 16384), 0);
    std::string sys = Test_ReadFile(card + "/BAKVRL-83016KLXM3/icon.sys");
    ASSERT_EQ(sys.size(), 964u);
    EXPECT_EQ(sys.substr(0, 4), "PS2D");
    EXPECT_EQ(sys.substr(192, 4), "\x82\x6a\x82\x6b");  // full-width K, L
    EXPECT_EQ(Test_ReadFile(card + "/BAKVRL-83016KLXM3/klxsm.ico").size(), static_cast<size_t>(kMcGameIconSize));

    std::vector<u8> saved(file.begin(), file.end());
    Save_SetDefaults(gSaveData.get());
    w.callbacks.clear();
    EXPECT_GT(Run(kMcFlowLoad), 0);
    EXPECT_EQ(w.callbacks, std::vector<int>{0});
    EXPECT_EQ(memcmp(gSaveData.get(), saved.data(), 16384), 0);
    EXPECT_EQ(Save().money, 1234);
}

// A save made while a session's unlocks stand in memory (online rules, a test sub-menu) writes
// the player's own fields with a checksum that holds; memory keeps the session's until it ends,
// and a load then brings back exactly the player's save.
TEST_F(McFlowTest, ASessionsUnlocksNeverReachTheCard) {
    Save().money = 1234;
    Save().charaBits[0] = 0x5;
    Save().item[7] = 0;
    Save_UnlockAllForSession(gSaveData.get());
    ASSERT_NE(Save().charaBits[0], 0x5u);
    std::vector<u8> unlocked(16384);
    memcpy(unlocked.data(), gSaveData.get(), 16384);

    for (s32 mode : {kMcFlowSave, kMcFlowOptionSave}) {
        SCOPED_TRACE(mode);
        w.callbacks.clear();
        ASSERT_GT(Run(mode), 0);
        ASSERT_EQ(w.callbacks.size(), 1u);
        std::string file = Test_ReadFile(GameFile());
        ASSERT_EQ(file.size(), 16384u);
        SaveData onCard;
        memcpy(&onCard, file.data(), sizeof onCard);
        EXPECT_EQ(onCard.charaBits[0], 0x5u);
        EXPECT_EQ(onCard.money, 1234);
        EXPECT_EQ(onCard.item[7], 0);
        EXPECT_EQ(onCard.unk208 & 1, 0);
        EXPECT_EQ(McCard_Checksum(reinterpret_cast<u32 *>(&onCard), kSaveDataSize, 0), 0);
        // The rest of the image is memory's (here: the rules up to the records), and memory stays
        // unlocked for the session.
        const size_t from = offsetof(SaveData, rule), to = offsetof(SaveData, rec);
        EXPECT_EQ(
            memcmp(reinterpret_cast<u8 *>(&onCard) + from, reinterpret_cast<u8 *>(gSaveData.get()) + from, to - from),
            0);
        EXPECT_EQ(memcmp(reinterpret_cast<u8 *>(gSaveData.get()) + 8, unlocked.data() + 8, 16384 - 8), 0);
        EXPECT_TRUE(Save_SessionUnlocked());
    }

    // A load replaces the image: the session's kept fields are dropped, never put over it later.
    w.callbacks.clear();
    ASSERT_GT(Run(kMcFlowLoad), 0);
    EXPECT_EQ(w.callbacks, std::vector<int>{0});
    EXPECT_EQ(Save().charaBits[0], 0x5u);
    EXPECT_FALSE(Save_SessionUnlocked());
    Save().money = 99;
    Save_EndSessionUnlocks(gSaveData.get());
    EXPECT_EQ(Save().money, 99);
}

TEST_F(McFlowTest, AutomaticSaveWithAFailingCardOnlyNotifies) {
    Port_McFailForTest(1);  // the save's folder can't be made
    McFlow_StartAutoSave();
    int frames = 0;
    while (McFlow_Update() != 0 && frames < 5000) frames++;
    EXPECT_EQ(w.saving, (std::vector<int>{1, -1}));
    ASSERT_EQ(w.notices.size(), 1u);
    EXPECT_NE(w.notices[0].find("progress could not be saved. Check your memory card."), std::string::npos);
    EXPECT_TRUE(w.callbacks.empty());
    EXPECT_EQ(w.opened, 0);
}

TEST_F(McFlowTest, OnlineSessionTurnsQuickSavingOff) {
    w.online = 1;
    EXPECT_GT(Run(kMcFlowSave), 0);
    EXPECT_GT(w.opened, 0);
    EXPECT_TRUE(Saw(13));  // the save question shown
    EXPECT_TRUE(w.saving.empty());
    EXPECT_EQ(w.callbacks, std::vector<int>{0});
}

TEST_F(McFlowTest, ACallbackMayEndTheDriver) {
    for (s32 mode : {kMcFlowSave, kMcFlowBootLoad, kMcFlowReplayScan}) {
        SCOPED_TRACE(mode);
        if (!gMcFlow) McFlow_Init();
        McFlow_SetDoneCb(0, EndDriver, 0);
        McFlow_SetModeCb(kMcFlowReplayScan, 0, EndDriver, 0);
        McFlow_Start(mode);
        s32 state = 1;
        for (int i = 0; i < 5000 && state != 0; i++) state = McFlow_Update();
        EXPECT_EQ(state, 0);
        EXPECT_FALSE(gMcFlow);
        Heap_Free(sReused);
    }
}

struct BootCase {
    const char *name;
    int quick;
};
void PrintTo(const BootCase &c, std::ostream *os) { *os << c.name; }
class BootLoad : public McFlowTest, public ::testing::WithParamInterface<BootCase> {};

TEST_P(BootLoad, EmptyFormattedCardEndsWithoutAQuestion) {
    w.quick = GetParam().quick;
    w.answer = 0;  // a question would never be answered
    EXPECT_GT(Run(kMcFlowBootLoad), 0);
    EXPECT_EQ(w.callbacks, std::vector<int>{0});
    EXPECT_FALSE(Saw(6));
    EXPECT_FALSE(Saw(7));
    EXPECT_EQ(w.progressFlags & kProgressSaveLoaded, 0);
    EXPECT_TRUE(w.saving.empty());
}

INSTANTIATE_TEST_SUITE_P(Quick, BootLoad, ::testing::Values(BootCase{"box", 0}, BootCase{"quick", 1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(McFlowTest, BootLoadTakesAWholeSaveAndRefusesADamagedOne) {
    Save().money = 777;
    ASSERT_GT(Run(kMcFlowSave), 0);
    std::vector<u8> good(16384);
    memcpy(good.data(), gSaveData.get(), 16384);

    struct Case {
        const char *name;
        int cut;   // bytes dropped from the end
        int flip;  // byte whose low bit is flipped (-1 none)
        bool loaded;
    } cases[] = {
        {"whole", 0, -1, true}, {"short", 1, -1, false}, {"low_sum_byte", 0, 4, false}, {"body", 0, 9000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes(good.begin(), good.end() - c.cut);
        if (c.flip >= 0) bytes[static_cast<size_t>(c.flip)] ^= 1;
        Test_WriteFile(GameFile(), bytes);
        Save_SetDefaults(gSaveData.get());
        std::vector<u8> before(16384);
        memcpy(before.data(), gSaveData.get(), 16384);
        w.progressFlags = 0;
        w.answer = 1;
        w.callbacks.clear();
        EXPECT_GT(Run(kMcFlowBootLoad), 0);
        EXPECT_EQ(w.callbacks, std::vector<int>{0});
        if (c.loaded) {
            EXPECT_EQ(memcmp(gSaveData.get(), good.data(), 16384), 0);
            EXPECT_NE(w.progressFlags & kProgressSaveLoaded, 0);
        } else {
            EXPECT_TRUE(Saw(30));  // the damaged-save message
            EXPECT_EQ(memcmp(gSaveData.get(), before.data(), 16384), 0);
            EXPECT_EQ(w.progressFlags & kProgressSaveLoaded, 0);
        }
    }
}

TEST_F(McFlowTest, ReplayScanOfEmptySlotsFindsEmptySlots) {
    EXPECT_GT(Run(kMcFlowReplayScan), 0);
    McFlow *f = gMcFlow.get();
    EXPECT_NE(f->flags & kMcFlowFoundEmpty, 0);
    EXPECT_EQ(f->flags & (kMcFlowFoundReplay | kMcFlowFoundDamaged), 0);
    EXPECT_EQ(w.callbacks, std::vector<int>{kMcFlowReplayScan});
    EXPECT_EQ(f->index, 7);
    EXPECT_EQ(w.opened, 0);  // quick: no box
}

TEST_F(McFlowTest, ReplaySaveWithTooLittleRoomEndsAtTheRoomMessage) {
    Port_McSetFreeForTest(159);
    McFlow_SetSlot(2);
    w.pressed = 0;  // the message stays up
    ASSERT_TRUE(RunTo(kMcFlowReplaySave, 60));
    for (int i = 0; i < 10; i++) McFlow_Update();
    EXPECT_EQ(gMcFlow->state, 30);
    EXPECT_FALSE(Saw(44));  // nothing was made
    EXPECT_FALSE(Test_FileExists(card + "/BAKVRL-83016KLXM3R02"));
}

TEST_F(McFlowTest, ReplaySaveScanAndLoad) {
    McFlow_SetSlot(4);
    EXPECT_GT(Run(kMcFlowReplaySave), 0);
    EXPECT_EQ(w.callbacks, std::vector<int>{kMcFlowReplaySave});
    std::string dir = card + "/BAKVRL-83016KLXM3R04";
    std::string file = Test_ReadFile(dir + "/BAKVRL-83016KLXM3R04");
    ASSERT_EQ(file.size(), static_cast<size_t>(kMcReplayFileSize));
    EXPECT_EQ(Test_ReadFile(dir + "/klxsmr.ico").size(), static_cast<size_t>(kMcReplayIconSize));
    const s32 want[10] = {0, 1, 164, 164, 164, 10, 11, 12, 164, 164};
    EXPECT_EQ(memcmp(w.slots[4].chara, want, sizeof want), 0);
    std::string sys = Test_ReadFile(dir + "/icon.sys");
    EXPECT_EQ(static_cast<u8>(sys[192 + 40]), 0x82);
    EXPECT_EQ(static_cast<u8>(sys[192 + 41]), 0x4F + 5);  // slot 4 shows the digit 5

    // A slot whose folder is there without its files reads as damaged.
    Test_WriteFile(card + "/BAKVRL-83016KLXM3R01/icon.sys", "x");
    w.callbacks.clear();
    EXPECT_GT(Run(kMcFlowReplayScan), 0);
    McFlow *f = gMcFlow.get();
    EXPECT_EQ(f->flags & (kMcFlowFoundReplay | kMcFlowFoundDamaged | kMcFlowFoundEmpty),
              kMcFlowFoundReplay | kMcFlowFoundDamaged | kMcFlowFoundEmpty);
    EXPECT_EQ(memcmp(w.slots[4].chara, want, sizeof want), 0);
    EXPECT_EQ(w.slots[1].flags & 1, 1);

    // Loading: the whole-file checksum decides; a changed body is refused before playback.
    McFlow_SetSlot(4);
    w.callbacks.clear();
    EXPECT_GT(Run(kMcFlowReplayLoad), 0);
    EXPECT_EQ(w.replayLoads, 1);
    EXPECT_EQ(w.callbacks, std::vector<int>{kMcFlowReplayLoad});
    file[5000] ^= 0x40;
    Test_WriteFile(dir + "/BAKVRL-83016KLXM3R04", file);
    w.answer = 1;
    ASSERT_TRUE(RunTo(kMcFlowReplayLoad, 59));
    EXPECT_EQ(w.replayLoads, 1);
}

TEST_F(McFlowTest, DecliningTheReplaySaveCancels) {
    w.answer = -2;
    EXPECT_GT(Run(kMcFlowReplaySave), 0);
    EXPECT_EQ(w.callbacks, std::vector<int>{200 + kMcFlowReplaySave});
}

// A save cut off at any host step: the flow reports the failure, the memory copy keeps the
// unsaved state, and the card still holds a save that loads (the old one, or the new one when
// only the icon's rewrite failed).
TEST_F(McFlowTest, SaveInterruptedAtAnyWriteStepLeavesALoadableSave) {
    Save().money = 111;
    ASSERT_GT(Run(kMcFlowSave), 0);
    std::vector<u8> oldImage(16384), newImage(16384);
    memcpy(oldImage.data(), gSaveData.get(), 16384);
    // An icon cut short on the card, so that each save rewrites it too.
    std::string iconPath = card + "/BAKVRL-83016KLXM3/klxsm.ico";

    int failures = 0, keptOld = 0;
    for (int step = 1; step < 200; step++) {
        SCOPED_TRACE(step);
        Test_WriteFile(iconPath, "short");
        Save().money = 222;
        w.callbacks.clear();
        w.answer = 1;  // after a failure: give up saving
        Port_McFailForTest(step);
        ASSERT_GT(Run(kMcFlowSave), 0);
        bool hit = !Port_McFaultArmedForTest();
        Port_McFailForTest(0);
        memcpy(newImage.data(), gSaveData.get(), 16384);
        EXPECT_EQ(Save().money, 222);
        ASSERT_EQ(w.callbacks.size(), 1u);
        std::string onCard = Test_ReadFile(GameFile());
        if (w.callbacks[0] == 0) {  // saved all the same (the step's failure did no harm)
            EXPECT_EQ(onCard, std::string(newImage.begin(), newImage.end()));
            if (!hit) break;
            Test_WriteFile(GameFile(), std::string(oldImage.begin(), oldImage.end()));
            continue;
        }
        failures++;
        EXPECT_EQ(w.callbacks[0], 100);  // reported as not saved
        EXPECT_TRUE(Saw(18));

        ASSERT_EQ(onCard.size(), 16384u);
        bool isOld = memcmp(onCard.data(), oldImage.data(), 16384) == 0;
        bool isNew = memcmp(onCard.data(), newImage.data(), 16384) == 0;
        EXPECT_TRUE(isOld || isNew);
        keptOld += isOld;

        // It loads: through the options screen's load flow.
        Save_SetDefaults(gSaveData.get());
        w.callbacks.clear();
        ASSERT_GT(Run(kMcFlowLoad), 0);
        EXPECT_EQ(w.callbacks, std::vector<int>{0});
        EXPECT_EQ(memcmp(gSaveData.get(), onCard.data(), 16384), 0);
        // The next attempt starts from the old save again.
        Test_WriteFile(GameFile(), std::string(oldImage.begin(), oldImage.end()));
    }
    EXPECT_GE(failures, 5);
    EXPECT_GE(keptOld, 3);
}
}  // namespace

// A save folder the player copied by hand may hold only the data file. Both loads end without
// an answer from the player, take the data when it is whole and leave the file as it was; damaged
// data is still refused, and the next save writes the missing files again.
TEST_F(McFlowTest, LoadOfASaveWithoutItsIconFiles) {
    Save().money = 555;
    ASSERT_GT(Run(kMcFlowSave), 0);
    const std::string dir = card + "/BAKVRL-83016KLXM3";
    const std::string saved = Test_ReadFile(GameFile());
    ASSERT_EQ(saved.size(), 16384u);
    std::string damaged = saved;
    damaged[9000] ^= 1;

    struct Case {
        const char *name;
        s32 mode;
        std::vector<const char *> removed;
        bool whole;
    } cases[] = {
        {"boot_no_icon_sys", kMcFlowBootLoad, {"icon.sys"}, true},
        {"boot_no_icon", kMcFlowBootLoad, {"klxsm.ico"}, true},
        {"boot_data_only", kMcFlowBootLoad, {"icon.sys", "klxsm.ico"}, true},
        {"boot_data_only_damaged", kMcFlowBootLoad, {"icon.sys", "klxsm.ico"}, false},
        {"options_data_only", kMcFlowLoad, {"icon.sys", "klxsm.ico"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string &data = c.whole ? saved : damaged;
        Test_WriteFile(GameFile(), data);
        for (const char *name : c.removed) std::remove((dir + "/" + name).c_str());
        Save_SetDefaults(gSaveData.get());
        w.progressFlags = 0;
        w.answer = 1;                     // load; after the damage message, go on without it
        w.pressed = c.whole ? 0 : 0x200;  // only the damage message waits for a press
        w.callbacks.clear();
        testing::internal::CaptureStderr();
        const int frames = Run(c.mode);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_GT(frames, 0);
        EXPECT_NE(err.find("qor: the card save \"BAKVRL-83016KLXM3\" lacks its icon files"), std::string::npos) << err;
        EXPECT_EQ(Test_ReadFile(GameFile()), data);
        if (c.whole) {
            EXPECT_EQ(w.callbacks, std::vector<int>{0});
            EXPECT_EQ(Save().money, 555);
            EXPECT_EQ(w.progressFlags & kProgressSaveLoaded, c.mode == kMcFlowBootLoad ? kProgressSaveLoaded : 0);
        } else {
            EXPECT_TRUE(Saw(30));  // the damaged-save message
            EXPECT_EQ(Save().money, 0);
            EXPECT_EQ(w.progressFlags & kProgressSaveLoaded, 0);
        }
    }

    // The next save makes the folder whole again.
    Save().money = 556;
    w.answer = 1;
    ASSERT_GT(Run(kMcFlowSave), 0);
    EXPECT_EQ(Test_ReadFile(dir + "/icon.sys").size(), static_cast<size_t>(kMcIconSysSize));
    EXPECT_EQ(Test_ReadFile(dir + "/klxsm.ico").size(), static_cast<size_t>(kMcGameIconSize));
    const std::string resaved = Test_ReadFile(GameFile());
    ASSERT_EQ(resaved.size(), 16384u);
    EXPECT_EQ(McCard_GameSaveValid(reinterpret_cast<const u8 *>(resaved.data()), 16384), 1);
    EXPECT_EQ(memcmp(resaved.data(), gSaveData.get(), 16384), 0);
}

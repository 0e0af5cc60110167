// Sound-effect banks and the sound command queue, seen through a recording sound-effect driver.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/snd_bank_file.h"
#include "support/test_support.h"
#include "sys/heap.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/spu_heap.h"
#include "sys/stream.h"

namespace {
struct Rpc {
    unsigned fn;
    int size;
    std::vector<u8> data;
    // Copies the bytes out instead of casting, since the data has no promised alignment for a u32.
    u32 word(int i) const {
        u32 v;
        memcpy(&v, data.data() + 4 * i, 4);
        return v;
    }
};
struct Transfer {
    int command, mode;
    u32 addr;
    int size;
    // Filled only for command 0x80D0, the one that copies a body.
    std::string bytes;
};
std::vector<Rpc> sRpcs;
std::vector<Transfer> sTransfers;
std::vector<std::pair<int, int>> sBinds;
// What the fake returns for command 0x80F0: 1 confirms the copy, 0 means that it is not finished
// yet.
int sStatusAnswer;
int sSlotBusy[2];
int sLoops[2];

const SndNeighbours kFake = {
    [](sceSifClientData *client, unsigned fn, unsigned, void *send, int size, void *receive, int receiveSize,
       void (*)(void *), void *) {
        // A call may go out only after the client has been bound to a server.
        EXPECT_NE(client->server, 0u);
        auto *p = static_cast<u8 *>(send);
        // The bytes are copied now because the sender clears its command list after the call, and
        // a kept pointer would show only zeros.
        sRpcs.push_back({fn, size, std::vector<u8>(p, p + size)});
        if (receive && receiveSize >= 4) memset(receive, 0, 4);
        return 0;
    },
    [](int, int command, int, int mode, const void *source, u32 addr, int size) {
        // The source is read only for a body copy; for other commands it need not point at size
        // bytes.
        std::string bytes;
        if (command == 0x80D0) bytes.assign(static_cast<const char *>(source), static_cast<size_t>(size));
        sTransfers.push_back({command, mode, addr, size, bytes});
        return command == 0x80F0 ? sStatusAnswer : 0;
    },
    [](int handle, int actor) {
        sBinds.push_back({handle, actor});
    },
    [](int side, int) { return sSlotBusy[side]; },
    [](int side) { return sLoops[side]; },
    [](int side, int index, s32 *value, s32 *, s32 *) { *value = 0x10000 * (side + 1) + 0x100 * side + index; },
};
// -1 means that no mono switch has arrived, so it differs from both real values.
int sMono = -1;
// Only the mono switch is supplied; a case that led to another stream function would call a null
// pointer.
const StreamNeighbours kStreamFake = {
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, [](int m) { sMono = m; },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

SaveData sSave;

class SndTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Snd_ResetForTest();
        saved = gSaveData;
        memset(&sSave, 0, sizeof sSave);
        // Effect volume 9 together with bank volume 128 leaves a requested volume unscaled, so 64
        // arrives as 64.
        sSave.seVolume = 9;
        gSaveData = GamePtr<SaveData>::of(&sSave);
        for (s32 &v : gSndBankVolume) v = 128;
        sStatusAnswer = 1;
        sSlotBusy[0] = sSlotBusy[1] = 0;
        sLoops[0] = sLoops[1] = 0;
        // The fakes have to be in place before Snd_Init, which already sends driver calls. Those
        // calls are then cleared, so that a case sees just its own.
        Snd_SetNeighboursForTest(&kFake);
        Stream_SetNeighboursForTest(&kStreamFake);
        Snd_Init();
        Clear();
    }
    void TearDown() override {
        // Shut down while the fakes are still installed, so that whatever it calls still reaches
        // them.
        Snd_Term();
        Snd_SetNeighboursForTest(nullptr);
        Stream_SetNeighboursForTest(nullptr);
        gSaveData = saved;
    }
    static void Clear() {
        sRpcs.clear();
        sTransfers.clear();
        sBinds.clear();
    }
    // A bank file in its own game-heap block.
    static GAddr Bank(const TestBank &b) {
        std::string bytes = TestBank_Build(b);
        GAddr at = Heap_Alloc(static_cast<int>(bytes.size()), 64, 0, kHeapAny);
        memcpy(Port_Ptr(at), bytes.data(), bytes.size());
        return at;
    }
    static std::vector<unsigned> Fns() {
        std::vector<unsigned> f;
        for (const Rpc &r : sRpcs) f.push_back(r.fn);
        return f;
    }
    static SndBank &Slot(int i) { return gSndMgr->banks[i]; }
    // Reads command i of a sent list: a 4-byte count comes first, then 12 bytes for each command.
    static SndCmd Cmd(const Rpc &list, int i) {
        SndCmd c;
        memcpy(&c, list.data.data() + 4 + 12 * i, 12);
        return c;
    }
    GamePtr<SaveData> saved;
};

TEST_F(SndTest, StartUpBindsTheDriverAndSetsFullVolume) {
    // SetUp has already started the sound system and discarded its calls, so it is taken down and
    // started again to record them.
    Snd_Term();
    Snd_ResetForTest();
    Heap_ResetForTest();
    Clear();
    Snd_Init();
    ASSERT_EQ(Fns(), (std::vector<unsigned>{0, 7}));
    EXPECT_EQ(sRpcs[1].word(0), 255u);
    EXPECT_EQ(sRpcs[1].word(1), 127u);
    EXPECT_EQ(SpuHeap_GetFreeSize(), kSpuHeapSize);
    EXPECT_NE(gSndMgr->staging, 0u);
}

TEST_F(SndTest, UpdateSendsTheFrameCallAndTheListOnlyWhenPlaysWereQueued) {
    Snd_LoadBank(1, Bank(TestBank()), 1);
    Clear();
    Snd_Update();
    EXPECT_EQ(Fns(), (std::vector<unsigned>{9}));

    Clear();
    for (int i = 0; i < 32; i++) EXPECT_EQ(Snd_PlaySe(1, i % 4), i) << i;
    EXPECT_EQ(Snd_PlaySe(1, 0), -1);  // the 33rd of the frame
    EXPECT_TRUE(sRpcs.empty());       // plays only queue
    Snd_Update();
    ASSERT_EQ(Fns(), (std::vector<unsigned>{9, 13}));
    const Rpc &list = sRpcs[1];
    // 4 bytes of count and 32 commands of 12 bytes make 388.
    EXPECT_EQ(list.size, 388);
    EXPECT_EQ(list.word(0), 32u);
    SndCmd c = Cmd(list, 5);
    EXPECT_EQ(c.type, kSndCmdPlay);
    EXPECT_EQ(c.bank, 1);
    // The sixth play of the loop used id 5 % 4 = 1, and its handle is its place in the order.
    EXPECT_EQ(c.id, 1);
    EXPECT_EQ(c.handle, 5);
    EXPECT_EQ(c.volume, 64);
    EXPECT_EQ(c.pan, 64);
    EXPECT_EQ(c.pitch, 0);
    SndCmdList zero{};
    EXPECT_EQ(memcmp(&gSndRpc->list, &zero, sizeof zero), 0);  // cleared after the send
    EXPECT_EQ(sBinds.size(), 32u);
    EXPECT_EQ(sBinds[0], (std::pair{0, -1}));

    Clear();
    // The refused 33rd play used up no handle, so the numbering goes on at 32.
    EXPECT_EQ(Snd_PlaySe(1, 0), 32);  // room again in the next frame
    Snd_Update();
    EXPECT_EQ(Fns(), (std::vector<unsigned>{9, 13}));
    EXPECT_EQ(sRpcs[1].word(0), 1u);
}

struct PlayCase {
    int volume, pan, pitch, seVolume, silent;
    int wantVolume, wantPan, wantPitch;
};
class SndPlayScaleTest : public SndTest, public ::testing::WithParamInterface<PlayCase> {};

// Pan has 64 added and is limited to 0 to 127. Pitch is limited to -64 to 64, and 64 units become
// 1200, so 1 gives 18 (18.75 cut) and -3 gives -56. Volume is scaled by the effect setting out of
// 9: 64 at setting 4 gives 28, and the result is limited to 0 to 127.
TEST_P(SndPlayScaleTest, GameScalesBecomeDriverUnits) {
    const PlayCase &p = GetParam();
    Snd_LoadBank(2, Bank(TestBank()), 1);
    sSave.seVolume = p.seVolume;
    gPortSeSilent = p.silent;
    EXPECT_GE(Snd_PlaySeEx(2, 3, p.volume, p.pan, p.pitch), 0);  // silent plays still get a handle
    Clear();
    Snd_Update();
    ASSERT_EQ(sRpcs.size(), 2u);
    SndCmd c = Cmd(sRpcs[1], 0);
    EXPECT_EQ(c.volume, p.wantVolume);
    EXPECT_EQ(c.pan, p.wantPan);
    EXPECT_EQ(c.pitch, p.wantPitch);
    EXPECT_EQ(c.bank, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SndPlayScaleTest,
    ::testing::Values(PlayCase{64, -100, 0, 9, 0, 64, 0, 0}, PlayCase{64, 100, 64, 9, 0, 64, 127, 1200},
                      PlayCase{64, 0, -100, 9, 0, 64, 64, -1200}, PlayCase{64, -64, 1, 9, 0, 64, 0, 18},
                      PlayCase{64, 63, -3, 9, 0, 64, 127, -56}, PlayCase{128, 0, 0, 9, 0, 127, 64, 0},
                      PlayCase{64, 0, 0, 4, 0, 28, 64, 0}, PlayCase{64, 0, 0, 0, 0, 0, 64, 0},
                      PlayCase{64, 0, 0, 9, 1, 0, 64, 0}, PlayCase{-10, 0, 0, 9, 0, 0, 64, 0}));

TEST_F(SndTest, PlaysNeedALoadedSlotAnIdBelow256AndAFreeVoiceSide) {
    EXPECT_EQ(Snd_PlaySe(1, 0), -1);  // nothing loaded
    Snd_LoadBank(1, Bank(TestBank()), 1);
    EXPECT_GE(Snd_PlaySe(1, 255), 0);
    EXPECT_EQ(Snd_PlaySe(1, 256), -1);
    EXPECT_EQ(Snd_PlaySe(1, -1), -1);
    EXPECT_GE(Snd_PlaySe(0, 1), 0);  // no slot bit: slot 0

    Snd_LoadBank(16, Bank(TestBank()), 1);
    Snd_LoadBank(32, Bank(TestBank()), 1);
    // Side 0 goes with bank mask 16 and side 1 with mask 32, so only plays on 16 are refused.
    sSlotBusy[0] = 1;
    EXPECT_EQ(Snd_PlaySe(16, 1), -1);
    EXPECT_GE(Snd_PlaySe(32, 1), 0);
    EXPECT_GE(Snd_PlaySe(16 | 32, 1), 0);  // only exactly a voice mask is checked
}

TEST_F(SndTest, HandlesWrapAfter65535) {
    Snd_LoadBank(1, Bank(TestBank()), 1);
    // Handles are kept within 16 bits, so the one after 65535 is 0 and not 65536.
    gSndSerial = 65535;
    EXPECT_EQ(Snd_PlaySe(1, 0), 65535);
    EXPECT_EQ(Snd_PlaySe(1, 0), 0);
}

TEST_F(SndTest, QueuedPlaysAreCheckedInDriverUnits) {
    // The upper limits themselves are accepted: volume and pan 127, pitch 1200. Values outside the
    // limits are refused here, not cut down as in Snd_PlaySeEx.
    EXPECT_EQ(Snd_QueuePlay(4, 0, 127, 127, 1200, 1), 0);  // no loaded test
    for (auto [vol, pan, pitch, id] : {std::tuple{128, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 1201, 0}, {0, 0, 0, 256}})
        EXPECT_EQ(Snd_QueuePlay(4, id, vol, pan, pitch, 0), -1);
    Snd_Update();
    SndCmd c = Cmd(sRpcs.back(), 0);
    EXPECT_EQ(c.loop, 1);
    EXPECT_EQ(c.volume, 127);
    EXPECT_EQ(c.pitch, 1200);
}

TEST_F(SndTest, StopsQueueByBankOrHandle) {
    Snd_StopSe(1, 5);  // nothing loaded: dropped
    Snd_LoadBank(1, Bank(TestBank()), 1);
    Snd_StopSe(1, 5);
    Snd_QueueStopId(64, 7);
    Snd_StopHandle(-1);
    Snd_StopHandle(300);
    Clear();
    Snd_Update();
    ASSERT_EQ(sRpcs.size(), 2u);
    // Five stops were asked for and three queued: the one made before the load and the one for
    // handle -1 are dropped. Snd_QueueStopId takes bank 64 although nothing is loaded there.
    EXPECT_EQ(sRpcs[1].word(0), 3u);
    SndCmd a = Cmd(sRpcs[1], 0), b = Cmd(sRpcs[1], 1), c = Cmd(sRpcs[1], 2);
    EXPECT_EQ(a.type, kSndCmdStopId);
    EXPECT_EQ(a.bank, 1);
    EXPECT_EQ(a.id, 5);
    EXPECT_EQ(b.bank, 64);
    EXPECT_EQ(c.type, kSndCmdStopHandle);
    EXPECT_EQ(c.handle, 300);
}

// Follows a load that does not wait. The header call goes out at once, the next update starts the
// copy, and later updates ask for its state. Until it is confirmed the bank counts as loaded, but
// its plays are refused.
TEST_F(SndTest, ALaterBodyMovesInTheFramesAfterTheLoad) {
    GAddr file = Bank(TestBank().Body(300));
    Snd_LoadBank(4, file, 0);
    ASSERT_TRUE(Snd_IsBankLoaded(4));
    EXPECT_EQ(Fns(), (std::vector<unsigned>{3}));
    EXPECT_EQ(sRpcs[0].word(0), 4u);
    EXPECT_EQ(sRpcs[0].word(1), static_cast<u32>(Slot(2).spuAddr));
    EXPECT_TRUE(sTransfers.empty());
    EXPECT_EQ(Snd_IsUploadDone(), 0);
    EXPECT_EQ(Snd_PlaySe(4, 0), -1);

    Clear();
    Snd_Update();  // starts the body
    ASSERT_EQ(sTransfers.size(), 1u);
    EXPECT_EQ(sTransfers[0].command, 0x80D0);
    EXPECT_EQ(sTransfers[0].addr, static_cast<u32>(Slot(2).spuAddr));
    // In the test file the body starts at byte 32.
    EXPECT_EQ(sTransfers[0].bytes, TestBank_Build(TestBank().Body(300)).substr(32, 300));
    EXPECT_EQ(Snd_PlaySe(4, 0), -1);

    Clear();
    sStatusAnswer = 0;
    Snd_Update();  // not confirmed yet
    EXPECT_EQ(Snd_IsUploadDone(), 0);
    sStatusAnswer = 1;
    Snd_Update();
    EXPECT_EQ(Snd_IsUploadDone(), 1);
    EXPECT_GE(Snd_PlaySe(4, 0), 0);
}

TEST_F(SndTest, ASynchronousLoadSendsTheBodyAndWaits) {
    Snd_LoadBank(1, Bank(TestBank().Body(40)), 1);
    ASSERT_EQ(sTransfers.size(), 2u);
    EXPECT_EQ(sTransfers[0].command, 0x80D0);
    EXPECT_EQ(sTransfers[0].size, 40);
    EXPECT_EQ(sTransfers[1].command, 0x80F0);
    // Mode 1 on the status command marks the waiting form, so the load returns with the body in
    // place.
    EXPECT_EQ(sTransfers[1].mode, 1);
    EXPECT_EQ(Snd_IsUploadDone(), 1);
    // The header follows the 40-byte body, at 32 + 40 = 72. It is compared with the slot's copy,
    // which lies apart from the file.
    std::string hd = TestBank_Build(TestBank().Body(40)).substr(72, 80 + 4 * 12);
    EXPECT_EQ(std::string(Port_Ptr<char>(Slot(0).hdIop), hd.size()), hd);  // header in its own memory
}

TEST_F(SndTest, LoopFlagsStayInsideTheirFieldAndFollowTheNewBank) {
    // Samples past 127 looping: the flags must not run into the next slot's record.
    Snd_LoadBank(1, Bank(TestBank().Max(200).Loops({0, 9, 127, 128, 150, 200})), 1);
    EXPECT_EQ(Snd_GetVagMax(1), 200);
    for (auto [id, loops] : {std::pair{0, 1}, {9, 1}, {127, 1}, {1, 0}, {128, 0}, {200, 0}, {-1, 0}})
        EXPECT_EQ(Snd_IsLoopSe(1, id), loops) << id;
    // 16 bytes hold the flags of samples 0 to 127. Without the limit, sample 128 would set a bit
    // in byte 16 and sample 150 one in byte 18.
    EXPECT_EQ(Slot(0).loopBits[16] | Slot(0).loopBits[17] | Slot(0).loopBits[18], 0);
    SndBank empty{};
    EXPECT_EQ(memcmp(&Slot(1), &empty, sizeof empty), 0);

    Snd_PlaySe(1, 9);
    Clear();
    Snd_Update();
    EXPECT_EQ(Cmd(sRpcs[1], 0).loop, 1);

    Snd_LoadBank(8, Bank(TestBank().Loops({1})), 1);
    EXPECT_EQ(Snd_IsLoopSe(8, 1), 1);
    Snd_ReloadBank(8, Bank(TestBank().Loops({2})), 0);
    EXPECT_EQ(Snd_IsLoopSe(8, 1), 0);  // no flag of the replaced bank is kept
    EXPECT_EQ(Snd_IsLoopSe(8, 2), 1);
}

TEST_F(SndTest, ReloadOnlyReplacesALoadedReloadableSlotInPlace) {
    Snd_LoadBank(4, Bank(TestBank()), 1);
    Clear();
    Snd_ReloadBank(4, Bank(TestBank()), 1);  // slot 2 is not reloadable
    Snd_ReloadBank(8, Bank(TestBank()), 1);  // slot 3 is empty
    EXPECT_TRUE(sRpcs.empty());
    EXPECT_TRUE(sTransfers.empty());

    Snd_LoadBank(8, Bank(TestBank()), 1);
    SndBank before = Slot(3);
    // The slot reserves a fixed room, whatever the size of its first bank, so that a later bank
    // can take its place at the same address.
    EXPECT_EQ(before.spuSize, 0x13800);
    EXPECT_EQ(before.hdIopSize, 2048);
    int freeBefore = SpuHeap_GetFreeSize();
    Clear();
    Snd_ReloadBank(8, Bank(TestBank().Body(0x13800).Max(100)), 0);
    // Call 10 for the old bank has to go out before call 3 announces the new header, because both
    // banks use the same sound memory.
    ASSERT_EQ(Fns(), (std::vector<unsigned>{10, 3}));
    EXPECT_EQ(sRpcs[0].word(0), 8u);
    EXPECT_EQ(sRpcs[1].word(1), static_cast<u32>(before.spuAddr));
    EXPECT_EQ(Slot(3).spuAddr, before.spuAddr);
    EXPECT_EQ(Slot(3).hdIop, before.hdIop);
    EXPECT_EQ(Slot(3).bodySize, 0x13800);
    EXPECT_EQ(Slot(3).pending, 1);
    EXPECT_EQ(SpuHeap_GetFreeSize(), freeBefore);
}

struct BadBank {
    const char *name;
    int mask;
    void (*damage)(std::string &f);
};
class SndBadBankTest : public SndTest, public ::testing::WithParamInterface<BadBank> {};

TEST_P(SndBadBankTest, ADamagedBankIsRefusedAndTheSlotStaysEmpty) {
    // Each case starts from a good file and damages one thing, so the refusal has one cause.
    std::string f = TestBank_Build(TestBank().Max(10));
    GetParam().damage(f);
    GAddr at = Heap_Alloc(static_cast<int>(f.size()), 64, 0, kHeapAny);
    memcpy(Port_Ptr(at), f.data(), f.size());
    ::testing::internal::CaptureStderr();
    Snd_LoadBank(GetParam().mask, at, 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("qor: sound: the bank file at"), std::string::npos) << err;
    EXPECT_FALSE(Snd_IsBankLoaded(GetParam().mask));
    // The refusal has to come before any driver call and before sound memory is taken, or a failed
    // load would leave traces behind.
    EXPECT_TRUE(sRpcs.empty());
    EXPECT_EQ(SpuHeap_GetFreeSize(), kSpuHeapSize);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SndBadBankTest,
    ::testing::Values(
        BadBank{"out-of-order", 1, [](std::string &f) { TestBank_Put32(f, 8, 8); }},
        BadBank{"past-the-end", 1, [](std::string &f) { TestBank_Put32(f, 16, static_cast<u32>(f.size() + 1)); }},
        BadBank{"short-header", 1, [](std::string &f) { TestBank_Put32(f, 12, 32 + 64 + 40); }},
        BadBank{"chunk-outside", 1, [](std::string &f) { TestBank_Put32(f, 96 + 48, 0xFFFFFFF0u); }},
        BadBank{"samples-outside", 1, [](std::string &f) { TestBank_Put32(f, 96 + 76, 0xFFFFFFFFu); }},
        BadBank{"body-too-big-for-slot-3", 8, [](std::string &f) { f = TestBank_Build(TestBank().Body(0x13804)); }},
        BadBank{"header-too-big-for-slot-3", 8, [](std::string &f) { f = TestBank_Build(TestBank().HdExtra(2048)); }},
        BadBank{"body-past-the-staging-buffer", 1,
                [](std::string &f) { f = TestBank_Build(TestBank().Body(kSndStagingSize + 4)); }}),
    [](const auto &info) {
        std::string n = info.param.name;
        // Test names may hold only letters, digits and underscores, so the hyphens are replaced.
        for (char &c : n)
            if (c == '-') c = '_';
        return n;
    });

TEST_F(SndTest, UnloadGivesTheRoomBackAndDropsAWaitingBody) {
    Snd_PushSpuMark();
    Snd_LoadBank(32, Bank(TestBank()), 0);
    // The whole room of the slot is taken at the load, although the body has not been copied yet.
    EXPECT_EQ(SpuHeap_GetFreeSize(), kSpuHeapSize - 0x8F000);
    Clear();
    Snd_UnloadBank(32);
    ASSERT_EQ(Fns(), (std::vector<unsigned>{4}));
    EXPECT_EQ(sRpcs[0].word(0), 32u);
    EXPECT_EQ(Snd_PopSpuMark(), kSpuHeapSize);
    // The waiting body is dropped with its bank; if it stayed pending, the upload would never
    // count as done.
    EXPECT_EQ(Snd_IsUploadDone(), 1);
    Snd_Update();
    EXPECT_TRUE(sTransfers.empty());  // nothing is copied for the unloaded slot
    Clear();
    Snd_UnloadBank(32);  // nothing loaded: nothing sent
    EXPECT_TRUE(sRpcs.empty());
}

TEST_F(SndTest, LoadingIntoALoadedSlotKeepsTheFirstBank) {
    Snd_LoadBank(2, Bank(TestBank().Max(5)), 1);
    Clear();
    Snd_LoadBank(2, Bank(TestBank().Max(9)), 1);
    // Still 5 from the first bank: a loaded slot has to be unloaded, or reloaded where that is
    // allowed, before it takes another.
    EXPECT_EQ(Snd_GetVagMax(2), 5);
    EXPECT_TRUE(sRpcs.empty());
}

TEST_F(SndTest, ResetDropsPendingBodiesAndTheList) {
    Snd_LoadBank(4, Bank(TestBank()), 0);
    Snd_LoadBank(8, Bank(TestBank()), 0);
    Snd_QueueStopHandle(3);
    Clear();
    Snd_Reset();
    EXPECT_EQ(Fns(), (std::vector<unsigned>{2}));
    EXPECT_EQ(Snd_IsUploadDone(), 1);
    Clear();
    Snd_Update();
    // Just the frame call: the queued stop and both waiting bodies are gone.
    EXPECT_EQ(Fns(), (std::vector<unsigned>{9}));
    EXPECT_TRUE(sTransfers.empty());
}

TEST_F(SndTest, SwitchesGoToTheDriverAtOnce) {
    Snd_SetStereo(0);
    EXPECT_EQ(sMono, 1);
    Snd_SetStereo(1);
    EXPECT_EQ(sMono, 0);
    Snd_StopBankAndResume(0x3C);
    Snd_SetPause(4, 1);
    Snd_CmdB(1, 2);
    Snd_CmdE();
    // The resume is two calls: 10 for the stop, then 6 with 0 as its second word. The next 6 is
    // the pause, with 1 there.
    ASSERT_EQ(Fns(), (std::vector<unsigned>{5, 5, 10, 6, 6, 11, 14}));
    EXPECT_EQ(sRpcs[0].word(0), 1u);
    EXPECT_EQ(sRpcs[3].word(0), 0x3Cu);
    EXPECT_EQ(sRpcs[3].word(1), 0u);
    EXPECT_EQ(sRpcs[4].size, 8);
    EXPECT_EQ(sRpcs[4].word(1), 1u);
    EXPECT_EQ(sRpcs[5].word(1), 2u);
}

TEST_F(SndTest, FighterLoopHandlesGoAsSixteenBitValuesFourASide) {
    sLoops[0] = 2;
    sLoops[1] = 6;
    Snd_SendFighters();
    ASSERT_EQ(Fns(), (std::vector<unsigned>{15}));
    const Rpc &r = sRpcs[0];
    EXPECT_EQ(r.size, 24);
    std::vector<u16> got(r.data.size() / 2);
    memcpy(got.data(), r.data.data(), r.data.size());
    // The count comes first: 2 handles from side 0 and 4 of the 6 from side 1 make 6. Only the low
    // 16 bits are sent, so handle 2 of side 1, 0x20102, goes out as 0x0102. Unused places stay 0.
    EXPECT_EQ(got, (std::vector<u16>{6, 0x0000, 0x0001, 0x0100, 0x0101, 0x0102, 0x0103, 0, 0, 0, 0, 0}));
}
}  // namespace

// Fighters over a sound-effect driver whose command list the tests read: banks 4, 8, 16 and 32
// hold samples 0..20, sample 9 looping; stream starts are recorded by file id.
#pragma once
#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_char_snd.h"
#include "battle/object/btl_obj.h"
#include "btl_char_fixture.h"
#include "support/quiet_stream.h"
#include "support/snd_bank_file.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

inline constexpr int kLoop = 9;  // looping sample of every bank below

// Stands in for the sound driver's transport. The first entry clears the first word of any receive
// buffer of at least four bytes, so a caller reads 0 there and not leftover memory. The command
// entry answers 1 to 0x80F0 and 0 to any other command.
inline const SndNeighbours kDriver = {
    [](sceSifClientData *, unsigned, unsigned, void *, int, void *receive, int receiveSize, void (*)(void *), void *) {
        if (receive && receiveSize >= 4) memset(receive, 0, 4);
        return 0;
    },
    [](int, int command, int, int, const void *, u32, int) { return command == 0x80F0 ? 1 : 0; },
    [](int, int) {},
    [](int, int) { return 0; },
    [](int) { return 0; },
    [](int, int, s32 *, s32 *, s32 *) {},
};

inline std::vector<int> gStreams;
inline const StreamNeighbours kStream = QuietStream([](ADXT, int id) { gStreams.push_back(id); });

class BtlCharSndTest : public BtlCharTest {
protected:
    // The fakes go in before Snd_Init and the bank loads, so sound start-up already talks to them.
    // The closing Snd_Update and gStreams.clear leave a test to start from what it causes itself.
    void SetUp() override {
        BtlCharTest::SetUp();
        // Sounds pan from no camera here unless a test sets its view.
        BtlCam_ResetForTest();
        Snd_ResetForTest();
        saved = gSaveData;
        memset(&sSave, 0, sizeof sSave);
        sSave.seVolume = 9;
        gSaveData = GamePtr<SaveData>::of(&sSave);
        for (s32 &v : gSndBankVolume) v = 128;
        Snd_SetNeighboursForTest(&kDriver);
        Stream_SetNeighboursForTest(&kStream);
        Snd_Init();
        // Each mask gets its own heap copy of the same bank, so an id alone does not tell which
        // bank played.
        for (int mask : {4, 8, 16, 32}) Snd_LoadBank(mask, Bank(TestBank().Max(20).Loops({kLoop})), 1);
        Snd_Update();
        gStreams.clear();
        BtlCharSnd_SetViewForTest(nullptr);
    }
    // Snd_Term runs while the fakes are still installed; only then are the neighbours reset and
    // the earlier save pointer put back.
    void TearDown() override {
        BtlCharSnd_SetViewForTest(nullptr);
        BtlChar_FreeAll();
        Snd_Term();
        Snd_SetNeighboursForTest(nullptr);
        Stream_SetNeighboursForTest(nullptr);
        gSaveData = saved;
        BtlCharTest::TearDown();
    }
    // The built bytes live in a local string, so they are copied to the game heap, where the bank
    // outlasts this call.
    static GAddr Bank(const TestBank &b) {
        std::string bytes = TestBank_Build(b);
        GAddr at = Heap_Alloc(static_cast<int>(bytes.size()), 64, 0, kHeapAny);
        memcpy(Port_Ptr(at), bytes.data(), bytes.size());
        return at;
    }
    static void Fighters(int n) {
        SetUpDuel();
        BtlChar_AllocAll(n);
    }
    // The commands the frame queued for the driver, then sent.
    static std::vector<SndCmd> Send() {
        // The list is copied before Snd_Update sends it; read afterwards, it would no longer be
        // this frame's queue.
        std::vector<SndCmd> out(gSndRpc->list.cmd, gSndRpc->list.cmd + gSndRpc->list.count);
        Snd_Update();
        return out;
    }
    static int Plays(const std::vector<SndCmd> &c, int id) {
        int n = 0;
        for (const SndCmd &k : c) n += k.type == kSndCmdPlay && k.id == id;
        return n;
    }
    static int Stops(const std::vector<SndCmd> &c) {
        int n = 0;
        for (const SndCmd &k : c) n += k.type == kSndCmdStopHandle;
        return n;
    }
    // Places the request at the origin. Mind the order: id comes before kind here, but after it in
    // BtlCharSnd_Request.
    static void Ask(int owner, int id, int kind = 0) {
        Vec4 at{kZero, kZero, kZero, kOne};
        BtlCharSnd_Request(&at, owner, kind, kBtlSndNear, kBtlSndFar, id);
    }
    GamePtr<SaveData> saved;
    // Shared by the tests of the class, hence the memset in SetUp.
    static inline SaveData sSave;
};

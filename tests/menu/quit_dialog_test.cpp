// The quit dialog: its states over a scripted box (online play, the wait for the menu data, actions
// kept while the box opens, the OK flash and the quit request), its message and the UTF-8 it takes,
// and the game's own message box made from the synthetic archive 0, released down to the heap's
// start.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/dma.h"
#include "gfx/flash.h"
#include "menu/core/progress.h"
#include "port/hub/quit_box.h"
#include "port/hub/quit_dialog.h"
#include "support/boot_files.h"
#include "support/test_support.h"
#include "sys/dialog.h"
#include "sys/heap.h"

namespace {

// ---- the states over a scripted box ----

struct Box {
    int net = 0, menuData = 1, openOk = 1;
    int readyAfter = 0;  // draws the opening lasts before the box takes input
    int closeAfter = 2;  // draws the closing animation lasts
    int draws = 0, closingSince = -1, cursor = 1;
    const char *translation = nullptr;
    int quits = 0, releases = 0;
    std::vector<std::string> calls;
};
Box b;

void Call(const std::string &s) { b.calls.push_back(s); }
const PortQuitNeighbours kScripted = {
    [] { return b.net; },
    [](const char *) { return b.translation; },
    [] { b.quits++; },
    [] { return b.menuData; },
    [](GAddr) {
        Call("open");
        return b.openOk;
    },
    [] { return b.closingSince < 0 && b.draws >= b.readyAfter ? 1 : 0; },
    [] { return b.cursor; },
    [] {
        Call("move");
        b.cursor ^= 1;
    },
    [] { Call("ok"); },
    [](int sound) {
        Call("close " + std::to_string(sound));
        b.closingSince = b.draws;
    },
    [](int vsyncs) {
        b.draws++;
        Call("draw " + std::to_string(vsyncs));
    },
    [] { return b.closingSince >= 0 && b.draws - b.closingSince >= b.closeAfter ? 1 : 0; },
    [] {
        b.releases++;
        Call("release");
    },
};

class QuitStates : public ::testing::Test {
protected:
    void SetUp() override {
        b = Box{};
        PortQuit_ResetForTest();
        PortQuit_SetNeighboursForTest(&kScripted);
    }
    void TearDown() override {
        PortQuit_SetNeighboursForTest(nullptr);
        PortQuit_ResetForTest();
    }
    // Draws until the state is `state` (at most `limit` draws); the draws it took.
    static int DrawUntil(int state, int vsyncs = 1, int limit = 100) {
        for (int i = 1; i <= limit; i++) {
            PortQuit_Draw(vsyncs);
            if (PortQuit_StateForTest() == state) return i;
        }
        return -1;
    }
};

TEST_F(QuitStates, OnlinePlayFailsAtTheNextDrawAndDismissGoesBackToIdle) {
    b.net = 1;
    PortQuit_Request();
    EXPECT_EQ(PortQuit_Active(), 1);  // asked: the overlay routes its keys here until the draw
    EXPECT_EQ(PortQuit_Failed(), 0);
    PortQuit_Draw(2);
    EXPECT_EQ(PortQuit_Failed(), 1);
    EXPECT_EQ(PortQuit_Active(), 0);
    EXPECT_EQ(b.releases, 1);
    EXPECT_EQ(std::count(b.calls.begin(), b.calls.end(), "open"), 0);
    PortQuit_Request();  // one question at a time: still failed
    EXPECT_EQ(PortQuit_Failed(), 1);
    PortQuit_Dismiss();
    EXPECT_EQ(PortQuit_StateForTest(), 0);
    EXPECT_EQ(PortQuit_Cursor(), 1);
}

// At boot the menu data is not there yet: the request waits 600 frames, then fails; data that
// comes in time opens the box.
TEST_F(QuitStates, ARequestWithoutMenuDataWaits600FramesThenFails) {
    b.menuData = 0;
    PortQuit_Request();
    for (int i = 0; i < 599; i++) PortQuit_Draw(1);
    EXPECT_EQ(PortQuit_StateForTest(), 1);
    EXPECT_EQ(b.draws, 0);
    PortQuit_Draw(1);
    EXPECT_EQ(PortQuit_Failed(), 1);

    PortQuit_Dismiss();
    PortQuit_Request();  // the wait starts again
    for (int i = 0; i < 300; i++) PortQuit_Draw(1);
    b.menuData = 1;
    PortQuit_Draw(1);
    EXPECT_EQ(PortQuit_StateForTest(), 2);
    EXPECT_EQ(b.draws, 1) << "the box draws in the call that opens it";
}

TEST_F(QuitStates, AFailedOpenReleasesAndFails) {
    b.openOk = 0;
    PortQuit_Request();
    PortQuit_Draw(1);
    EXPECT_EQ(PortQuit_Failed(), 1);
    EXPECT_EQ(b.releases, 1);
}

// A move sent while the box opens waits for it to take input, then applies once; confirm on yes
// flashes for 12 blanks (six frames of two), closes and posts the quit request, after which the
// dialog stays active (the overlay keeps the keys) until the process ends.
TEST_F(QuitStates, ActionsWaitForInputAndYesFlashesThenRequestsTheQuit) {
    b.readyAfter = 3;
    PortQuit_Request();
    PortQuit_Key(kQuitKeyPrev);
    PortQuit_Draw(2);
    PortQuit_Draw(2);
    EXPECT_EQ(PortQuit_Ready(), 0);
    EXPECT_EQ(std::count(b.calls.begin(), b.calls.end(), "move"), 0);
    PortQuit_Draw(2);  // the third draw ends the opening
    PortQuit_Draw(2);  // the first that takes input: the move
    EXPECT_EQ(std::count(b.calls.begin(), b.calls.end(), "move"), 1);
    EXPECT_EQ(PortQuit_Cursor(), 0);
    EXPECT_EQ(PortQuit_Waiting(), 1);
    EXPECT_EQ(PortQuit_Key(kQuitKeyNext), 1) << "the cursor the next draw leaves";
    PortQuit_Draw(2);
    EXPECT_EQ(PortQuit_Cursor(), 1);
    PortQuit_Key(kQuitKeyPrev);
    PortQuit_Draw(2);
    PortQuit_Key(kQuitKeyConfirm);
    PortQuit_Draw(2);
    EXPECT_EQ(PortQuit_StateForTest(), 4);
    EXPECT_EQ(b.calls.back(), "draw 2");
    EXPECT_EQ(b.calls[b.calls.size() - 2], "ok");
    EXPECT_EQ(DrawUntil(6, 2), 5) << "12 flash blanks: the confirming frame and five more, two blanks each";
    EXPECT_EQ(b.calls.back(), "close -1");
    EXPECT_EQ(DrawUntil(8, 2), 2);
    EXPECT_EQ(b.quits, 0);
    PortQuit_Draw(2);
    EXPECT_EQ(b.quits, 1);
    EXPECT_EQ(b.releases, 1);
    EXPECT_EQ(PortQuit_Active(), 1);
}

// Confirm with the cursor left on "no" and cancel both close, go back to idle and release.
TEST_F(QuitStates, NoAndCancelCloseAndReturnToIdle) {
    struct Case {
        int key;
        const char *close;
    } const cases[] = {{kQuitKeyConfirm, "close 1"}, {kQuitKeyCancel, "close 2"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.close);
        b = Box{};
        PortQuit_Request();
        PortQuit_Draw(1);
        PortQuit_Draw(1);
        ASSERT_EQ(PortQuit_Ready(), 1);
        PortQuit_Key(c.key);
        PortQuit_Draw(1);
        EXPECT_EQ(PortQuit_StateForTest(), 3);
        EXPECT_NE(std::find(b.calls.begin(), b.calls.end(), c.close), b.calls.end());
        EXPECT_EQ(DrawUntil(0), 2);
        EXPECT_EQ(b.releases, 1);
        EXPECT_EQ(b.quits, 0);
        EXPECT_EQ(PortQuit_Active(), 0);
        EXPECT_EQ(PortQuit_Failed(), 0);
    }
}

// ---- the message ----

std::u16string Text(const PortQuitMsg &m) { return std::u16string(reinterpret_cast<const char16_t *>(m.text)); }

// A translation is taken only when it is strict UTF-8 that fits 255 units; else the English.
TEST_F(QuitStates, TheMessageTakesOnlyAStrictTranslationThatFits) {
    const std::u16string english = u"Close the game?\nUnsaved progress will be lost.";
    const std::string fits(255, 'a'), tooLong(256, 'a');
    const std::string pairFits = std::string(253, 'a') + "\xF0\x9F\x98\x80";  // 253 + 2 units
    const std::string pairLong = std::string(254, 'a') + "\xF0\x9F\x98\x80";
    struct Case {
        const char *what;
        const char *tr;
        std::u16string want;
    } const cases[] = {
        {"none", nullptr, english},
        {"accents",
         "\xC2\xBF"
         "Cerrar el juego?",
         u"\u00BFCerrar el juego?"},
        {"astral", "\xF0\x9F\x98\x80!", u"\U0001F600!"},
        {"overlong", "\xC0\xAF quit", english},
        {"overlong three", "\xE0\x80\xAF", english},
        {"surrogate", "\xED\xA0\x80", english},
        {"above the range", "\xF4\x90\x80\x80", english},
        {"cut", "quit \xE2\x82", english},
        {"stray continuation", "\x80", english},
        {"255 units", fits.c_str(), std::u16string(255, u'a')},
        {"256 units", tooLong.c_str(), english},
        {"pair at the end", pairFits.c_str(), std::u16string(253, u'a') + u"\U0001F600"},
        {"pair past the end", pairLong.c_str(), english},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PortQuit_ResetForTest();
        b = Box{};
        b.translation = c.tr;
        PortQuit_Request();
        PortQuit_Draw(1);
        const PortQuitMsg &m = *PortQuit_MessageForTest();
        EXPECT_EQ(m.head[0], 0u);
        EXPECT_EQ(m.head[1], 8u);
        EXPECT_EQ(Text(m), c.want);
    }
}

// ---- the game's message box ----

ViewProgress sProgress;
std::string sArchive;
int sPartition = 1;
std::vector<int> sSounds, sLoads;

GAddr LoadFile(int file) {
    sLoads.push_back(file);
    const GAddr a = Heap_Alloc(static_cast<int>(sArchive.size()), 64, 0, kHeapAny);
    memcpy(Port_Ptr<u8>(a), sArchive.data(), sArchive.size());
    return a;
}
const PortQuitBoxNeighbours kBoxFakes = {
    LoadFile,
    [](int partition) { return partition == 1 ? sPartition : 0; },
    [] { return 0; },
    [](int mask, int id) {
        sSounds.push_back(id);
        return 0;
    },
};

class QuitBox : public ::testing::Test {
protected:
    void SetUp() override {
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Flash_ResetForTest();
        Dialog_ResetForTest();
        Dma_InitBuffers();
        saved = gProgress;
        memset(&sProgress, 0, sizeof sProgress);
        sProgress.unk4 = 449;
        gProgress.set(&sProgress);
        sArchive = bootfile::BootArchive();
        sPartition = 1;
        sSounds.clear();
        sLoads.clear();
        PortQuitBox_ResetForTest();
        PortQuitBox_SetNeighboursForTest(&kBoxFakes);
        PortQuit_ResetForTest();
        PortQuitNeighbours n = PortQuit_Neighbours();
        n.netActive = [] { return 0; };
        n.translation = [](const char *) -> const char * { return nullptr; };
        n.quitRequest = [] {};
        PortQuit_SetNeighboursForTest(&n);
    }
    void TearDown() override {
        PortQuitBox_Release();
        PortQuitBox_SetNeighboursForTest(nullptr);
        PortQuit_SetNeighboursForTest(nullptr);
        PortQuit_ResetForTest();
        gProgress = saved;
    }
    GamePtr<ViewProgress> saved;
};

TEST_F(QuitBox, TheMenuDataNeedsTheRecordItsBaseFileAndPartitionOne) {
    EXPECT_EQ(PortQuitBox_MenuData(), 1);
    sPartition = 0;
    EXPECT_EQ(PortQuitBox_MenuData(), 0);
    sPartition = 1;
    sProgress.unk4 = 0;
    EXPECT_EQ(PortQuitBox_MenuData(), 0);
    gProgress = {};
    EXPECT_EQ(PortQuitBox_MenuData(), 0);
}

// The box opens from archive 474 over a card question of the game's own, leaves that question
// current, takes input, and confirming with the cursor left on "no" closes it, back to idle with
// the game heap as it was before the request.
TEST_F(QuitBox, NoClosesTheGamesOwnBoxAndFreesEverything) {
    const GAddr gameDialog = Heap_Alloc(sizeof(Dialog), 16, 0, kHeapAny);
    gDialog = GamePtr<Dialog>{gameDialog};
    const u32 freeBefore = Heap_GetFreeSize();
    PortQuit_Request();
    int frames = 0;
    while (!PortQuit_Ready() && frames < 60) {
        PortQuit_Draw(1);
        frames++;
        ASSERT_EQ(gDialog.addr, gameDialog) << "the game's own dialog stays current";
    }
    ASSERT_EQ(PortQuit_Ready(), 1) << "state " << PortQuit_StateForTest();
    EXPECT_EQ(sLoads, std::vector<int>{474});
    EXPECT_EQ(PortQuit_Cursor(), 1);
    EXPECT_LT(Heap_GetFreeSize(), freeBefore);
    PortQuit_Key(kQuitKeyConfirm);
    for (frames = 0; PortQuit_Active() && frames < 60; frames++) PortQuit_Draw(1);
    EXPECT_EQ(PortQuit_StateForTest(), 0);
    EXPECT_EQ(Heap_GetFreeSize(), freeBefore);
    EXPECT_EQ(gDialog.addr, gameDialog);
    EXPECT_EQ(sSounds, std::vector<int>{1}) << "the accept sound (the box plays its opening and closing)";
    Heap_Free(gameDialog);
    gDialog = {};
}

// An archive whose resource word leads outside it, or a resource that does not unpack: the
// request fails with nothing left on the heap.
TEST_F(QuitBox, ADamagedArchiveFailsWithNothingLeft) {
    const u32 freeBefore = Heap_GetFreeSize();
    for (const char *what : {"word", "unpack"}) {
        SCOPED_TRACE(what);
        sArchive = bootfile::BootArchive();
        if (std::string(what) == "word") {
            const u32 far = 0x7FFFFFF0u;
            memcpy(&sArchive[8], &far, 4);
        } else {
            u32 at;
            memcpy(&at, &sArchive[8], 4);
            memset(&sArchive[at & ~3u], 0xFF, 16);
        }
        PortQuit_ResetForTest();
        PortQuit_Request();
        PortQuit_Draw(1);
        EXPECT_EQ(PortQuit_Failed(), 1);
        EXPECT_EQ(Heap_GetFreeSize(), freeBefore);
    }
}

}  // namespace

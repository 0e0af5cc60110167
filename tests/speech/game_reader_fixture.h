// The game-state reader's test fixture: fake game records in static storage (the program image is
// part of the memory image), the reader's phrases and notes recorded in order, and the game's
// globals put back after each test.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "a11y/a11y_game_private.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/options/option.h"
#include "menu/select/duel.h"
#include "menu/title/main_menu.h"
#include "port/a11y/a11y_game.h"
#include "speech_support.h"
#include "sys/dialog.h"
#include "sys/save.h"

// Fake records live in static storage: the program image is part of the memory image.
alignas(16) inline ViewProgress sProgress;
alignas(16) inline Dialog sDialog;
alignas(16) inline MsgWin sMsgWin;
alignas(16) inline MainMenu sMainMenu;
alignas(16) inline DuelMenu sDuel;
alignas(16) inline Option sOption;
alignas(16) inline SaveData sSave;
alignas(4) inline u8 sTable[4096];
alignas(4) inline u8 sNameTable[4096];
alignas(4) inline char16_t sTexts[4][128];

inline std::vector<std::string> sSaid;
// The prefix keeps the kind of each line visible in sSaid: negative flags mark a note ("# "), zero
// marks speech queued behind the current one ("+ "), and positive flags, such as an interrupting
// line, get no prefix.
inline void Record(const char *text, int flags) {
    sSaid.push_back(std::string(flags < 0 ? "# " : flags == 0 ? "+ " : "") + text);
}

// A game text table of `entries` (each with its byte-order mark).
inline GAddr Table(const std::vector<std::u16string> &entries, u8 *t = sTable) {
    // Clearing the whole buffer leaves the word before the offsets at zero and wipes a longer
    // earlier table. Offsets and texts together must fit in the 4096 bytes, and a second table in
    // the same buffer replaces the first.
    memset(t, 0, 4096);
    u32 at = 4 * static_cast<u32>(entries.size() + 1);
    u32 first = at;
    // The loop writes this same offset again for entry 0, so this copy matters only when `entries`
    // is empty.
    memcpy(t + 4, &first, 4);
    for (size_t i = 0; i < entries.size(); i++) {
        memcpy(t + 4 * (i + 1), &at, 4);
        std::u16string s = u"\uFEFF" + entries[i];
        memcpy(t + at, s.c_str(), 2 * (s.size() + 1));
        // Rounds up to four bytes so that each text starts aligned. With two entries the first
        // text starts at 12; "Save the game?" takes 2 * (15 + 1) = 32 bytes with its mark and
        // terminator, so the second starts at 44.
        at = (at + 2 * static_cast<u32>(s.size() + 1) + 3) & ~3u;
    }
    return Port_Addr(t);
}

// Unlike Table, this adds no byte-order mark; a caller that wants one puts it in `s`. The
// terminator comes from the cleared slot, so `s` must be shorter than 128 units, and reusing a
// slot changes the text behind addresses handed out earlier.
inline GAddr Text(int slot, const std::u16string &s) {
    memset(sTexts[slot], 0, sizeof sTexts[slot]);
    memcpy(sTexts[slot], s.c_str(), 2 * s.size());
    return Port_Addr(sTexts[slot]);
}

class GameReader : public SpeechTest {
protected:
    GamePtr<ViewProgress> keptProgress{};
    GamePtr<Dialog> keptDialog{};
    GamePtr<MsgWin> keptMsgWin{};
    GamePtr<MainMenu> keptMainMenu{};
    GamePtr<Option> keptOption{};
    GamePtr<SaveData> keptSave{};

    void SetUp() override {
        SpeechTest::SetUp();
        keptProgress = gProgress;
        keptDialog = gDialog;
        keptMsgWin = gMsgWin;
        keptMainMenu = gMainMenu;
        keptOption = gOption;
        keptSave = gSaveData;
        // Null records keep the reader quiet about a screen until the test points the global at
        // its own fake.
        gProgress = {};
        gDialog = {};
        gMsgWin = {};
        gMainMenu = {};
        gOption = {};
        gSaveData = {};
        DuelMenu_UseForTest(nullptr);
        memset(&sProgress, 0, sizeof sProgress);
        memset(&sDialog, 0, sizeof sDialog);
        memset(&sMsgWin, 0, sizeof sMsgWin);
        memset(&sMainMenu, 0, sizeof sMainMenu);
        memset(&sDuel, 0, sizeof sDuel);
        memset(&sOption, 0, sizeof sOption);
        memset(&sSave, 0, sizeof sSave);
        PortA11y_GameResetForTest();
        // The tests compare the complete list, so it has to be empty before the recorder goes in.
        sSaid.clear();
        PortA11y_GameRecordForTest(Record);
        StartLogged();
    }
    void TearDown() override {
        // The recorder comes off first, so nothing done during the teardown is added to sSaid; the
        // base class is torn down last, mirroring SetUp.
        PortA11y_GameRecordForTest(nullptr);
        PortA11y_GameResetForTest();
        gProgress = keptProgress;
        gDialog = keptDialog;
        gMsgWin = keptMsgWin;
        gMainMenu = keptMainMenu;
        gOption = keptOption;
        gSaveData = keptSave;
        DuelMenu_UseForTest(nullptr);
        SpeechTest::TearDown();
    }
    static void Tick(int n = 1) {
        for (int i = 0; i < n; i++) PortA11y_GameTick();
    }
    // What was said, notes left out.
    static std::vector<std::string> Said() {
        std::vector<std::string> out;
        // Tests only for the prefix at position 0, so a "# " inside a sentence does not drop the
        // line.
        for (const std::string &s : sSaid)
            if (s.rfind("# ", 0) != 0) out.push_back(s);
        return out;
    }
    static bool Noted(const std::string &note) {
        for (const std::string &s : sSaid)
            if (s == "# " + note) return true;
        return false;
    }
    // Can be called again in the middle of a test to move to another mode, since the record is
    // shared and only its mode changes.
    void InMode(int mode) {
        sProgress.mode = mode;
        gProgress = GamePtr<ViewProgress>::of(&sProgress);
    }
};

using Lines = std::vector<std::string>;

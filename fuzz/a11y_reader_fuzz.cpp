// The game-state speech reader over records made of the input: the input (cut to whole 16-byte
// lines) lies at the game heap's very end (nothing mapped after it), and every screen's record the readers walk starts
// inside it at an offset its own byte of the input's head picks (byte k: offset 16 x byte k). Texts offered by the font
// engine start inside it too. Three blanks are read; no read may leave the memory image, and every phrase the reader
// hands on is a NUL-terminated text.
#include <cstdlib>
#include <cstring>

#include "a11y/a11y_game_private.h"
#include "battle/hud/btl_menu.h"
#include "battle/hud/hud.h"
#include "fuzz_support.h"
#include "menu/challenge/sim_screens.h"
#include "menu/challenge/solo_sel.h"
#include "menu/challenge/ub_menu.h"
#include "menu/collection/dc_family.h"
#include "menu/collection/shop.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/options/option.h"
#include "menu/select/char_sel.h"
#include "menu/select/duel.h"
#include "menu/select/team_sel.h"
#include "menu/story/story.h"
#include "menu/story/training.h"
#include "menu/title/main_menu.h"
#include "menu/title/title.h"
#include "menu/viewer/char_ref.h"
#include "port/a11y/a11y_game.h"
#include "port/core/memory.h"
#include "sys/dialog.h"
#include "sys/save.h"

namespace {
constexpr u32 kMaxInput = 1 << 16;
constexpr int kRecords = 20, kTexts = 4, kBlanks = 3;
constexpr size_t kPhraseMax = 1 << 16;

void Check(const char *text, int) { FUZZ_CHECK(strnlen(text, kPhraseMax) < kPhraseMax, "a phrase without its end"); }

void Clear() {
    gProgress = {};
    gDialog = {};
    gMsgWin = {};
    gTitle = {};
    gMainMenu = {};
    gOption = {};
    gCharSel = {};
    gTeamSel = {};
    gTrain = {};
    gShop = {};
    gCharRef = {};
    gSoloSel = {};
    gUbMenu = {};
    gSaveData = {};
    gBtlMenu = 0;
    gHud = 0;
    DuelMenu_UseForTest(nullptr);
    SimTop_UseForTest(nullptr);
    HistSel_UseStateForTest(nullptr);
    ReplayMenu_UseStateForTest(nullptr);
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_Map(kPortHeapBase, kPortHeapSize);
    setenv("QOR_A11Y_LOG", "/dev/null", 1);
    setenv("QOR_A11Y_LANG", "en", 1);
    PortA11y_GameRecordForTest(Check);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    // Whole 16-byte lines, so records start aligned as the game's do (misaligned ones are
    // refused, which the reader's tests cover).
    size &= ~size_t{15};
    if (size < kRecords + kTexts || size > kMaxInput) return 0;
    const u32 n = static_cast<u32>(size);
    const GAddr base = FuzzWindow_Place(kPortHeapBase, kPortHeapSize, data, n);
    auto at = [&](int k) { return base + (16u * data[k]) % n; };
    PortA11y_GameResetForTest();
    Clear();
    gProgress = GamePtr<ViewProgress>{at(0)};
    gDialog = GamePtr<Dialog>{at(1)};
    gMsgWin = GamePtr<MsgWin>{at(2)};
    gTitle = GamePtr<Title>{at(3)};
    gMainMenu = GamePtr<MainMenu>{at(4)};
    gOption = GamePtr<Option>{at(5)};
    gCharSel = GamePtr<CharSel>{at(6)};
    gTeamSel = GamePtr<TeamSel>{at(7)};
    gTrain = GamePtr<Train>{at(8)};
    gShop = GamePtr<Shop>{at(9)};
    gCharRef = GamePtr<CharRef>{at(10)};
    gSoloSel = GamePtr<SoloSel>{at(11)};
    gUbMenu = GamePtr<UbMenu>{at(12)};
    gSaveData = GamePtr<SaveData>{at(13)};
    gBtlMenu = at(14);
    gHud = at(15);
    DuelMenu_UseForTest(Port_Ptr<DuelMenu>(at(16)));
    SimTop_UseForTest(Port_Ptr<SimTop>(at(17)));
    HistSel_UseStateForTest(Port_Ptr<HistSelState>(at(18)));
    ReplayMenu_UseStateForTest(Port_Ptr<ReplayMenuState>(at(19)));
    for (int blank = 0; blank < kBlanks; blank++) {
        for (int t = 0; t < kTexts; t++)
            PortA11y_FontText(0, static_cast<int>(at(kRecords + t)), data[kRecords + t] & 1);
        PortA11y_GameTick();
    }
    Clear();
    FuzzWindow_CheckGuard(base, "reader records");
    return 0;
}

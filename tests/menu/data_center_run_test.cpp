// The data center in the whole program over a synthetic install with a generated data-center
// archive, started on its menu: password entry, a fighter's password typed key by key on the
// on-screen keyboard, stored into the first empty record; leaving the menu writes the card's save.
// Started again over the same card, the character list shows the stored fighter. Both screens are
// pictured.
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "menu/collection/dc_family.h"
#include "support/dc_files.h"
#include "support/game_run.h"
#include "support/pad_script.h"
#include "support/test_display.h"
#include "support/test_support.h"
#include "support/title_menu_files.h"
#include "support/window_run.h"
#include "sys/password.h"

namespace {

constexpr int kFighter = 4;  // a fighter of the synthetic data
constexpr int kLead = 110;   // the first boot's card check
constexpr int kPressFrames = 12;
constexpr size_t kRecCharaAt = 11584 + 24;

void Write(const std::string &path, const std::string &bytes) { Test_WriteFile(path, bytes); }
std::string ReadIfThere(const std::string &path) { return Test_FileExists(path) ? Test_ReadFile(path) : ""; }

std::string CardSave(const std::string &dir) {
    return ReadIfThere(dir + "/saves/card1/BAKVRL-83016KLXM3/BAKVRL-83016KLXM3");
}

// The presses that take the keyboard from `from` to a key typing `c` (or doing code `c`) and press
// it: a breadth-first search over the moves, and Cross on a page key to change page.
std::vector<std::string> TypeKey(DcKeyPos *from, int c) {
    using Pos = std::tuple<int, int, int>;
    auto key = [](const DcKeyPos &p) { return Pos{p.page, p.row, p.col}; };
    std::map<Pos, std::pair<Pos, std::string>> seen;
    std::deque<DcKeyPos> queue = {*from};
    seen[key(*from)] = {key(*from), ""};
    const struct {
        const char *name;
        int dr, dc;
    } moves[] = {{"up", -1, 0}, {"down", 1, 0}, {"left", 0, -1}, {"right", 0, 1}};
    while (!queue.empty()) {
        const DcKeyPos p = queue.front();
        queue.pop_front();
        if (DcPass_GetKey(&p) == c) {
            std::vector<std::string> path = {"cross"};
            for (Pos at = key(p); at != key(*from); at = seen[at].first) path.insert(path.begin(), seen[at].second);
            *from = p;
            return path;
        }
        std::vector<std::pair<DcKeyPos, std::string>> next;
        for (const auto &m : moves) {
            DcKeyPos q = p;
            DcPass_MoveKey(&q, m.dr, m.dc);
            next.push_back({q, m.name});
        }
        if (DcPass_GetKey(&p) == kDcKeyPage) {
            DcKeyPos q = p;
            q.page = 1 - q.page;
            next.push_back({q, "cross"});
        }
        for (const auto &[q, name] : next)
            if (!seen.count(key(q))) {
                seen[key(q)] = {key(p), name};
                queue.push_back(q);
            }
    }
    ADD_FAILURE() << "no key types " << c;
    return {};
}

std::vector<std::string> Env(const std::string &dir, const std::string &pad, const std::string &shots) {
    return {"QOR_DATA",
            "QOR_SETTINGS=" + dir + "/settings.txt",
            "QOR_SAVES=" + dir + "/saves",
            "KRV_RENDER_TEST=1",
            "QOR_PAD_PLAY=" + pad,
            "QOR_PAD",
            "QOR_MENU_MODE=53",
            "QOR_MKO",
            "QOR_DEMO",
            "QOR_REPLAY",
            "QOR_GS",
            "QOR_GPU_API=gl",
            "QOR_SCALE=1",
            "QOR_UNCAPPED=1",
            "QOR_UI_SHOT=" + shots};
}

TEST(DataCenterRun, AFighterTypedByPasswordIsSavedAndListedAfterARestart) {
    pid_t display = -1;
    Test_StartPrivateDisplay(&display);
    const std::string dir = Test_InstallGame("data-center-run");
    menufile::WriteTitleMenuFiles(dir + "/gamedata", Write);
    dcfile::WriteDcFiles(dir + "/gamedata", Write, {2, kFighter, 9});
    Test_WriteFile(dir + "/settings.txt", "skip_copyright=1\nskip_logos=1\nskip_intro=1\n");

    ChrPassData fighter = {};
    fighter.charId = kFighter;
    ASSERT_EQ(ChrPass_Encode(&fighter), 1);
    const std::string line = ChrPass_GetText();
    ASSERT_EQ(line.size(), static_cast<size_t>(kDcPassChars));

    // The menu's first plate, then the line key by key and the enter key.
    std::vector<std::string> presses = {"cross"};
    for (int k = 0; k < 12; k++) presses.push_back("wait");  // the menu's fade, the screen's start
    DcKeyPos at = {0, 0, 0};
    for (char c : line)
        for (const std::string &p : TypeKey(&at, static_cast<unsigned char>(c))) presses.push_back(p);
    const int typedAt = kLead + kPressFrames * static_cast<int>(presses.size());
    // The full line has put the keys on the enter button.
    presses.push_back("cross");
    // The fighter shown, the list, the first (empty) record, the stored line; back on the menu
    // Triangle leaves and saves.
    for (const char *p : {"wait", "wait", "cross", "wait", "wait", "cross", "wait", "wait", "cross", "wait", "wait",
                          "wait", "wait", "wait", "triangle"})
        presses.push_back(p);
    Test_WriteFile(dir + "/pad.bin", Test_PadScript(presses, kLead, 200));
    const std::string typed = dir + "/password_typed.png";
    const std::string err = dir + "/run.err";
    const std::string stored = "krv: data center stored fighter " + std::to_string(kFighter) + " in record 0\n";
    const bool saved = Test_RunUntil(dir + "/Zarnoth", Env(dir, dir + "/pad.bin", std::to_string(typedAt) + ":" + typed),
                                     dir, dir + "/run.out", err, 150, [&] {
                                         const std::string s = CardSave(dir);
                                         return s.size() == 16384 && ReadIfThere(err).find(stored) != std::string::npos;
                                     });
    const std::string e = ReadIfThere(err);
    ASSERT_TRUE(saved) << "typed " << line << "\n" << e;
    EXPECT_NE(e.find("krv: data center screen password entry\n"), std::string::npos) << e;
    const std::string save = CardSave(dir);
    s32 chara = -1;
    std::memcpy(&chara, save.data() + kRecCharaAt, 4);
    EXPECT_EQ(chara, kFighter);
    const double typedShare = Test_DrawnShare(typed);
    EXPECT_GT(typedShare, 0.001) << e;

    // Again over the same card: the second plate opens the character list with the fighter.
    Test_WriteFile(dir + "/pad2.bin", Test_PadScript(std::vector<std::string>{"down", "cross"}, kLead, 200));
    const std::string listed = dir + "/character_list.png";
    const std::string listLine = "krv: data center list record 0 holds fighter " + std::to_string(kFighter) + "\n";
    const int listFrame = kLead + 2 * kPressFrames + 60;
    const bool shown = Test_RunUntil(dir + "/Zarnoth", Env(dir, dir + "/pad2.bin", std::to_string(listFrame) + ":" + listed),
                                     dir, dir + "/run2.out", err, 120, [&] {
                                         return ReadIfThere(err).find(listLine) != std::string::npos &&
                                                Test_FileExists(listed);
                                     });
    const std::string e2 = ReadIfThere(err);
    EXPECT_TRUE(shown) << e2;
    EXPECT_GT(Test_DrawnShare(listed), 0.001) << e2;
}

}  // namespace

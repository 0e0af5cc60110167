// The character reference as a whole program: the model test fixture shows a fighter's model in the
// viewer over the synthetic install and reports it.
#include <string>

#include <gtest/gtest.h>

#include "support/game_run.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace {
TEST(CharRefRun, TheModelTestShowsTheFighterInTheViewer) {
    const std::string dir = Test_InstallGame("charref-run");
    const std::string zeros(2048, '\0');
    // The reference's archive (file 464), the first fighter picture (1820), the viewer stage (1561)
    // and fighter 4's viewer motion (3904).
    for (const char *f : {"phnvus1/00463.bin", "phnvus1/01819.bin", "phnvus1/01560.bin", "phnvus2/00504.bin"})
        Test_WriteFile(dir + "/gamedata/" + f, zeros);
    // The first boot's logos and movie are skipped.
    Test_WriteFile(dir + "/settings.txt", "skip_logos=1\nskip_intro=1\n");
    const TestRunResult r = Test_Run({dir + "/Zarnoth"},
                                     {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "KRV_RENDER_TEST=1", "QOR_GS", "QOR_PAD_PLAY",
                                      "QOR_DEMO", "QOR_REPLAY", "QOR_MENU_MODE=60", "KRV_CHARREF_MODEL_TEST=4", "KRV_CHARREF_VIEW_SIDE=1"},
                                     dir, 120);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const std::string probe = "model viewer probe: chara=4 costume=0 visible=1\n";
    const size_t first = r.out.find(probe);
    ASSERT_NE(first, std::string::npos) << r.out << r.err;
    EXPECT_NE(r.out.find(probe, first + 1), std::string::npos) << "the 60th and the 90th visible frames both report";

    // The fighter picture replaced in the mods folder by one twice its buffer: each read is refused
    // with one line, and the reference shows the model as before.
    Test_WriteFile(dir + "/gamedata/mods/phnvus1/01819.bin", std::string(200000, '\x7F'));
    const TestRunResult modded = Test_Run({dir + "/Zarnoth"},
                                          {"QOR_DATA", "QOR_SETTINGS=" + dir + "/settings.txt", "KRV_RENDER_TEST=1", "QOR_GS",
                                           "QOR_PAD_PLAY", "QOR_DEMO", "QOR_REPLAY", "QOR_MENU_MODE=60",
                                           "KRV_CHARREF_MODEL_TEST=4", "KRV_CHARREF_VIEW_SIDE=1"},
                                          dir, 120);
    EXPECT_EQ(modded.status, 0) << modded.out << modded.err;
    const std::string line = "qor: the game file 1820 (phnvus1/01819.bin) is 200704 bytes, more than its 92160-byte "
                             "buffer; it is not loaded\n";
    EXPECT_NE(modded.err.find(line), std::string::npos) << modded.err;
    EXPECT_NE(modded.out.find(probe), std::string::npos) << modded.out << modded.err;
}
}  // namespace

// The optional packs as a user gets them, under a private X server: the test setup program in a
// release folder with a fake game and small pack tables, its packs served by a loopback TLS server.
// Texture maintenance ("--update-textures", as the game starts it over the superseded pack) fetches
// the two parts, shows the progress and done pages and starts the game with maintenance off; an
// install of the English synthetic disc with the Portuguese card adds the translation.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/loop_server.h"
#include "support/optional_pack_files.h"
#include "support/test_display.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "synth_disc.h"

namespace {
void StartDisplay() {
    static bool started;
    if (started) return;
    started = true;
    pid_t pid;
    Test_StartPrivateDisplay(&pid);
    if (::testing::Test::HasFatalFailure()) return;
    std::string runtime = Test_TempDir("optional-packs-xdg");
    chmod(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

// The test setup program beside a game that passes the self-test (QOR_DEMO) and, started normally,
// writes its environment.
std::string Release(const std::string &name, const std::string &profile) {
    const std::string root = Test_TempDir(name) + "/";
    Test_WriteFile(root + "Zarnoth-setup", Test_ReadFile(ZARNOTH_SETUP_TEST_HOST));
    chmod((root + "Zarnoth-setup").c_str(), 0755);
    Test_WriteFile(root + "Zarnoth",
                   "#!/bin/sh\nif [ -n \"$QOR_DEMO\" ]; then echo 'qor: battle finished'; exit 0; fi\n"
                   "env > played-env.txt\necho done > played-end.txt\n");
    chmod((root + "Zarnoth").c_str(), 0755);
    Test_WriteFile(root + "Zarnoth.dat", Synth_StartupList());
    Test_WriteFile(root + "test-profile.txt", profile);
    return root;
}

// The window's screenshots in order (SDL GPU writes one on each change of page or rows).
std::vector<TestPicture> Shots(const std::string &prefix) {
    std::vector<TestPicture> shots;
    for (int i = 0;; i++) {
        TestPicture p = Test_ReadPpm(prefix + "_" + std::to_string(i) + ".ppm");
        if (p.w == 0) break;
        shots.push_back(p);
    }
    return shots;
}

bool SavePng(const TestPicture &p, const std::string &path) {
    std::vector<u8> rgba;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
        rgba.insert(rgba.end(), {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2], 255});
    return Test_WritePng(path, p.w, p.h, rgba.data());
}

// Pixels of text or widgets on the page's dark background.
int Lit(const TestPicture &p) {
    int n = 0;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) n += p.rgb[i] > 90 || p.rgb[i + 1] > 90 || p.rgb[i + 2] > 90;
    return n;
}

std::vector<std::string> RunEnv(const std::string &root) {
    return {"KRV_RENDER_TEST=1",        "QOR_SETUP_SHOT=" + root + "shot",     "QOR_SETUP_QUIT=1", "QOR_GPU_API",
            "KRV_SETUP_UI_LANGUAGE=en", "QOR_A11Y_LOG=" + root + "speech.log", "QOR_SETTINGS="};
}

bool WaitForFile(const std::string &path) {
    for (int i = 0; i < 1000 && !Test_FileExists(path); i++) usleep(10000);
    return Test_FileExists(path);
}

TEST(OptionalPacksRun, TextureMaintenanceFetchesThePackAndStartsTheGame) {
    StartDisplay();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    // An archive of a few MiB, so that the progress page has something to show.
    const std::vector<relzip::Member> members = optpack::TextureMembers(3u << 20);
    const std::string archive = relzip::Build(members);
    ASSERT_FALSE(archive.empty());
    const std::string legacy = "the superseded pack's bytes";
    const TexturePackTable table = optpack::TextureTable(archive, members, legacy);
    loopkit::TestPki pki(Test_TempDir("optional-packs-ca"), "ca.pem");
    loopkit::LoopServer server(loopkit::LoopServer::Kind::Http, &pki);
    const std::string tag = "/repo/releases/download/krv-hd-textures-v1.0-light/";
    const size_t cut = table.pieceSize[0];
    server.SetReply(tag + "KRV-HD-Light-v1.0.zip.001", {200, archive.substr(0, cut), "", -1, 200, "application/zip"});
    server.SetReply(tag + "KRV-HD-Light-v1.0.zip.002", {200, archive.substr(cut), "", -1, 200, "application/zip"});
    const std::string root =
        Release("optional-packs-textures",
                optpack::TextureLine(table) + "server " + server.Url("https", "/repo") + " " + pki.CaPath() + "\n");
    // What the game finds when it starts maintenance: the superseded pack and not the current one.
    Test_WriteFile(root + "textures/KRV-HD-v1.07.zip", legacy);

    TestRunResult r = Test_Run({root + "Zarnoth-setup", "--update-textures", "--ui-language", "1"}, RunEnv(root), root);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Test_ReadFile(root + "textures/KRV-HD-Light-v1.0.zip"), archive);
    EXPECT_FALSE(Test_FileExists(root + "textures/KRV-HD-v1.07.zip")) << "the superseded pack is retired";
    for (const char *f : {"KRV-HD-Light-v1.0.zip", "KRV-HD-Light-v1.0.zip.part", "KRV-HD-Light-v1.0.zip.001",
                          "KRV-HD-Light-v1.0.zip.002"})
        EXPECT_FALSE(Test_FileExists(root + "mko/setup/cache/" + f)) << f;
    std::vector<loopkit::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, tag + "KRV-HD-Light-v1.0.zip.001");
    EXPECT_EQ(requests[1].path, tag + "KRV-HD-Light-v1.0.zip.002");

    // The pages as seen and heard: the progress page with its one step, then the done page.
    const std::string said = Test_ReadFile(root + "speech.log");
    const size_t step = said.find("Texture pack, step 1 of 1"), done = said.find("Textures updated");
    EXPECT_NE(step, std::string::npos) << said;
    EXPECT_NE(done, std::string::npos) << said;
    EXPECT_LT(step, done) << said;
    std::vector<TestPicture> shots = Shots(root + "shot");
    ASSERT_GE(shots.size(), 2u);
    const TestPicture &progress = shots.front(), &last = shots.back();
    ASSERT_EQ(last.w, 820);
    ASSERT_EQ(last.h, 720);
    EXPECT_TRUE(SavePng(progress, root + "progress-page.png"));
    EXPECT_TRUE(SavePng(last, root + "done-page.png"));
    EXPECT_GT(Lit(last), 2000) << root << "done-page.png";
    EXPECT_NE(progress.rgb, last.rgb) << "the done page looks like the progress page";

    // The game starts at once, told not to start maintenance again.
    ASSERT_TRUE(WaitForFile(root + "played-end.txt"));
    const std::string env = "\n" + Test_ReadFile(root + "played-env.txt");
    EXPECT_NE(env.find("\nKRV_TEXTURE_UPDATE_SKIP=1\n"), std::string::npos) << env;
    EXPECT_EQ(env.find("\nKRV_RENDER_TEST="), std::string::npos) << env;
}

TEST(OptionalPacksRun, TheEnglishDiscWithThePortugueseCardAddsTheTranslation) {
    StartDisplay();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    SynthDisc disc = Synth_MakeDisc(Test_TempDir("optional-packs-disc"), true);
    const std::string pack = optpack::RodaPack(relzip::Build(optpack::RodaMembers()));
    loopkit::TestPki pki(Test_TempDir("optional-packs-roda-ca"), "ca.pem");
    loopkit::LoopServer server(loopkit::LoopServer::Kind::Http, &pki);
    const std::string asset = "/repo/releases/download/krv-language-packs-b14rev2-v1/portuguese-b14rev2.krvlang";
    // A slow answer keeps the pack's step running for a second: the window says a step when it
    // draws a frame during it, and a busy machine could otherwise bring the step and the end in one.
    server.SetReply(asset, {200, pack, "", -1, 1000, "application/octet-stream"});
    const std::string root =
        Release("optional-packs-roda", Synth_ProfileText(disc) + optpack::RodaLine(optpack::RodaTable(pack)) +
                                           "server " + server.Url("https", "/repo") + " " + pki.CaPath() + "\n");

    std::vector<std::string> env = RunEnv(root);
    env.insert(env.end(), {"QOR_SETUP_ISO=" + disc.iso, "KRV_SETUP_UI_RODA=1"});
    TestRunResult r = Test_Run({root + "Zarnoth-setup"}, env, root);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Test_ReadFile(root + "RODA/fonts/a.ttf"), "font a");
    EXPECT_EQ(Test_ReadFile(root + "RODA/textures/x.png"), "texture x");
    EXPECT_EQ(Test_ReadFile(root + "RODA/gamedata/mods/menu.lua"), "return {}");
    EXPECT_EQ(Test_ReadFile(root + "mko/setup/RODA_v1.2.native-installed").size(), 110u);
    EXPECT_EQ(Test_ReadFile(root + "mko/languages.ini"), "6\n");
    EXPECT_EQ(Test_ReadFile(root + "mko/setup/selected-game-language"), "pt-BR");
    EXPECT_FALSE(Test_FileExists(root + "mko/setup/cache/portuguese-b14rev2.krvlang"));
    EXPECT_TRUE(Test_FileExists(root + "gamedata/.installed-krv-b14rev2"));
    EXPECT_EQ(server.Requests().size(), 1u);
    const std::string said = Test_ReadFile(root + "speech.log");
    const size_t step = said.find("Portuguese (Brazil) language pack, step 7 of 7"),
                 done = said.find("Portuguese (Brazil) installed.");
    EXPECT_NE(step, std::string::npos) << said;
    EXPECT_NE(done, std::string::npos) << said;
    EXPECT_LT(step, done) << said;
    std::vector<TestPicture> shots = Shots(root + "shot");
    ASSERT_FALSE(shots.empty());
    EXPECT_TRUE(SavePng(shots.back(), root + "done-page.png"));
    EXPECT_GT(Lit(shots.back()), 2000) << root << "done-page.png";
    EXPECT_FALSE(Test_FileExists(root + "played-end.txt")) << "a normal install waits for Play";
}
}  // namespace

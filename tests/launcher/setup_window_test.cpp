// The setup window on a private X server with Mesa's software drivers: in this process through a
// harness that steps frames, finds widgets through the UI library's item hooks and clicks them
// with synthetic SDL events; and the real program run as a user would, with its screenshots.
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/base_data.h"
#include "launcher/extract.h"
#include "launcher/language_pack.h"
#include "launcher/profile.h"
#include "launcher/setup_ui.h"
#include "launcher/setup_window.h"
#include "port/a11y/speech.h"
#include "port/a11y/ui_a11y.h"
#include "port/core/env.h"
#include "support/test_display.h"
#include "support/test_png.h"
#include "support/test_support.h"
#include "support/ui_harness.h"
#include "synth_disc.h"

namespace {
using namespace setup;

// One Xvfb for the test binary, started by the first window test; the programs it runs inherit it.
void StartDisplay() {
    static bool started;
    if (started) return;
    started = true;
    pid_t pid;
    Test_StartPrivateDisplay(&pid);
    if (::testing::Test::HasFatalFailure()) return;
    std::string runtime = Test_TempDir("setup-xdg");
    chmod(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
}

// --- the harness (support/ui_harness.h) over the setup window's frames ---

using uiharness::Click;
using uiharness::Find;
using uiharness::Step;

void Push(SDL_Event e) { ASSERT_TRUE(SDL_PushEvent(&e)) << SDL_GetError(); }

// Steps until the page shows, for at most a minute (an install runs a self-test in between).
bool StepUntil(int page) {
    Uint64 end = SDL_GetTicks() + 60000;
    while (ui.page != page && SDL_GetTicks() < end)
        if (!Step()) break;
    return ui.page == page;
}

// The window in this process: OpenGL, hidden, English, with a speech log.
class SetupWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartDisplay();
        log = Test_TempDir("setup-window-speech") + "/" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        for (const char *v : kVars) unsetenv(v);
        setenv("QOR_GPU_API", "gl", 1);
        setenv("KRV_RENDER_TEST", "1", 1);
        setenv("KRV_SETUP_UI_LANGUAGE", "en", 1);
        setenv("QOR_A11Y_LOG", log.c_str(), 1);
        setenv("QOR_SETTINGS", "", 1);
        Port_EnvResetForTest();
        PortA11y_ResetForTest();
        uiharness::Attach(SetupWindow_Frame, SetupWindow_Sdl);
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    }
    void TearDown() override {
        SetupWindow_Close();
        uiharness::Detach();
        PortA11y_ResetForTest();
        SDL_Quit();
        for (const char *v : kVars) unsetenv(v);
        Port_EnvResetForTest();
        BaseData_SetProgramsForTest(nullptr);
        Profile_ResetForTest();
        Extract_ResetForTest();
    }
    int Open(const std::string &root, bool release, SetupCommand command = {}) {
        int status = SetupWindow_Open(root, release, command);
        Step(3);
        return status;
    }
    std::string Speech() {
        PortA11y_ResetForTest();  // speaks what is queued and closes the log
        return Test_ReadFile(log);
    }
    static constexpr const char *kVars[] = {
        "QOR_GPU_API",   "KRV_RENDER_TEST",   "KRV_SETUP_UI_LANGUAGE", "QOR_A11Y_LOG",   "QOR_SETTINGS",
        "QOR_SETUP_ISO", "KRV_SETUP_UI_MASK", "KRV_SETUP_UI_RODA",     "QOR_SETUP_SHOT", "QOR_SETUP_QUIT",
        "KRV_SETUP_PROGRESS_PREVIEW"};
    std::string log;
};

// Only what this build can install is offered: no Portuguese card and no texture pack (a pack
// chosen by the test switch is dropped), and "both" once the other language is installed.
TEST_F(SetupWindowTest, CardsOfferOnlyWhatThisBuildCanInstall) {
    setenv("KRV_SETUP_UI_RODA", "1", 1);
    Port_EnvResetForTest();
    std::string root = Test_TempDir("setup-window-cards") + "/";
    ASSERT_EQ(Open(root, true), 0);
    ASSERT_EQ(ui.page, kPagePick);
    EXPECT_FALSE(ui.installRodaPack);
    for (const char *absent : {"roda", "both", "KRV HD v1.0 Light (2.54 GB)"})
        EXPECT_EQ(Find(absent), nullptr) << absent;
    struct {
        const char *card;
        int mask;
    } const clicks[] = {{"spanish", 1}, {"english", 2}, {"spanish", 1}};
    for (const auto &c : clicks) {
        ASSERT_TRUE(Click(c.card)) << c.card;
        Step();
        EXPECT_EQ(ui.installMask, c.mask) << c.card;
    }
    // English installed: "both" is offered and, with no disc image, uses the installation.
    Test_WriteFile(root + "gamedata/.installed-krv-b14rev2", "KRV B14 Rev2 ENG; MDRV_512.40; native profile 7\n");
    Test_WriteFile(root + "gamedata/disc/MDRV_512.40", "x");
    Test_WriteFile(root + "gamedata/disc/BIN/KLXP.BIN", "x");
    ui.root.clear();  // what is installed is asked again for another folder
    Step();
    ui.root = root;
    Step();
    ASSERT_TRUE(Click("both"));
    Step();
    EXPECT_EQ(ui.installMask, 3);
    EXPECT_FALSE(Find("Install")->disabled);
    EXPECT_EQ(Find("roda"), nullptr);
    EXPECT_NE(Speech().find("1 KRV. Installation\n"), std::string::npos);
}

// With a language pack this build knows (its row and its language's table), "both" is offered
// before anything is installed: the pack brings the other language.
TEST_F(SetupWindowTest, BothIsOfferedWhenALanguagePackIsKnown) {
    std::string root = Test_TempDir("setup-window-pack-card") + "/";
    DiscProfile english;
    english.name = "English";
    english.marker = "ENG";
    english.english = true;
    english.imageSha1 = english.overlaySha1 = english.indexSha1 = std::string(40, 'a');
    english.verify.assign(kVerifyLooseCount, {1, 1});
    Profile_ResetForTest();
    ASSERT_TRUE(Profile_Add(english));
    ASSERT_TRUE(LanguagePack_SetRowForTest(true, {"english.krvlang", 100, std::string(64, 'b')}));
    ASSERT_EQ(Open(root, true), 0);
    ASSERT_EQ(ui.page, kPagePick);
    ASSERT_TRUE(Click("both"));
    Step();
    EXPECT_EQ(ui.installMask, 3);
    LanguagePack_ResetForTest();
    Profile_ResetForTest();
    Step();
    EXPECT_EQ(Find("both"), nullptr);
    EXPECT_EQ(ui.installMask, 1);
}

TEST_F(SetupWindowTest, DroppedFilesFillTheDiscImages) {
    std::string dir = Test_TempDir("setup-window-drop");
    Test_WriteFile(dir + "/disc.iso", "x");
    Test_WriteFile(dir + "/eu.iso", "x");
    ASSERT_EQ(Open("", false), 0);
    static std::string paths[4];
    paths[0] = dir + "/disc.iso";
    paths[1] = dir + "/disc.iso";
    paths[2] = dir + "/eu.iso";
    paths[3] = dir + "/late.iso";
    struct {
        int page;
        const char *iso, *eu;
    } const drops[] = {{kPagePick, "/disc.iso", ""},
                       {kPagePick, "/disc.iso", ""},
                       {kPagePick, "/disc.iso", "/eu.iso"},
                       {kPageProgress, "/disc.iso", "/eu.iso"}};
    for (int i = 0; i < 4; i++) {
        ui.page = drops[i].page;
        SDL_Event e = {};
        e.drop.type = SDL_EVENT_DROP_FILE;
        e.drop.windowID = SDL_GetWindowID(SetupWindow_Sdl());
        e.drop.data = paths[i].c_str();
        Push(e);
        Step();
        EXPECT_EQ(std::string(ui.iso), dir + drops[i].iso) << i;
        EXPECT_EQ(std::string(ui.isoEu), drops[i].eu[0] ? dir + drops[i].eu : "") << i;
    }
    ui.page = kPagePick;
    std::string said = Speech();
    EXPECT_NE(said.find("+ Disc image: disc.iso\n"), std::string::npos) << said;
    EXPECT_NE(said.find("+ European disc image: eu.iso\n"), std::string::npos) << said;
    EXPECT_EQ(said.find("late.iso"), std::string::npos) << said;
}

// A release folder whose game passes the self-test and, started normally, notes how it started.
std::string GameRelease(const std::string &name) {
    std::string root = Test_TempDir(name) + "/";
    Test_WriteFile(root + "Zarnoth",
                   "#!/bin/sh\nif [ -n \"$QOR_DEMO\" ]; then echo 'qor: battle finished'; exit 0; fi\n"
                   "env > played-env.txt\npwd > played-pwd.txt\necho done > played-end.txt\n");
    chmod((root + "Zarnoth").c_str(), 0755);
    Test_WriteFile(root + "Zarnoth.dat", Synth_StartupList());
    return root;
}

TEST_F(SetupWindowTest, StartUpInstallThenPlay) {
    SynthDisc disc = Synth_MakeDisc(Test_TempDir("setup-window-e2e-disc"), true);
    Synth_Register(disc);
    std::string root = GameRelease("setup-window-e2e");
    setenv("QOR_SETUP_ISO", disc.iso.c_str(), 1);
    setenv("KRV_SETUP_UI_MASK", "2", 1);
    setenv("QOR_DATA", "/elsewhere", 1);
    Port_EnvResetForTest();
    ASSERT_EQ(SetupWindow_Open(root, true, {}), 0);
    EXPECT_EQ(ui.page, kPageProgress);
    ASSERT_TRUE(StepUntil(kPageDone)) << ui.error;
    Step(2);
    EXPECT_EQ(ui.pageWords, "KRV is ready. English installed.");
    EXPECT_EQ(ui.launcher, root + "Zarnoth");
    ASSERT_TRUE(Click("Play"));
    unsetenv("QOR_DATA");
    EXPECT_TRUE(ui.quit);
    EXPECT_FALSE(Step());
    for (int i = 0; i < 500 && !Test_FileExists(root + "played-end.txt"); i++) SDL_Delay(10);
    std::string env = "\n" + Test_ReadFile(root + "played-env.txt");
    EXPECT_NE(env.find("\nQOR_GS=gpu\n"), std::string::npos);
    for (const char *gone : {"QOR_DATA=", "KRV_RENDER_TEST=", "QOR_DEMO="})
        EXPECT_EQ(env.find(std::string("\n") + gone), std::string::npos) << gone;
    char *real = realpath(root.c_str(), nullptr);
    EXPECT_EQ(Test_ReadFile(root + "played-pwd.txt"), std::string(real) + "\n");
    free(real);
    // Which steps are heard depends on how many frames the worker's run spans (news left when the page
    // turns is dropped); the page words are always heard.
    std::string said = Speech();
    EXPECT_NE(said.find(" Installing KRV.\n"), std::string::npos) << said;
    EXPECT_NE(said.find(" KRV is ready. English installed.\n"), std::string::npos) << said;
}

// Steps reported before a frame are heard after the page's words, in the order they came.
TEST_F(SetupWindowTest, StepsAreAnnouncedAfterThePage) {
    setenv("KRV_SETUP_PROGRESS_PREVIEW", "50", 1);
    Port_EnvResetForTest();
    ASSERT_EQ(Open("", false), 0);
    ASSERT_EQ(ui.page, kPageProgress);
    std::string said = Speech();
    size_t page = said.find("1 Installing KRV.\n"), first = said.find("+ Disc image, step 1 of 4"),
           second = said.find("Game data, step 2 of 4");
    ASSERT_NE(page, std::string::npos) << said;
    ASSERT_NE(first, std::string::npos) << said;
    ASSERT_NE(second, std::string::npos) << said;
    EXPECT_LT(page, first);
    EXPECT_LT(first, second);
}

TEST_F(SetupWindowTest, WrongLanguageEndsOnTheMismatchText) {
    SynthDisc disc = Synth_MakeDisc(Test_TempDir("setup-window-mismatch-disc"), true);
    Synth_Register(disc);
    std::string root = GameRelease("setup-window-mismatch");
    setenv("QOR_SETUP_ISO", disc.iso.c_str(), 1);
    setenv("KRV_SETUP_UI_MASK", "1", 1);
    Port_EnvResetForTest();
    ASSERT_EQ(SetupWindow_Open(root, true, {}), 0);
    ASSERT_TRUE(StepUntil(kPageError));
    Step(2);
    EXPECT_EQ(ui.error, "LANGUAGE_ISO_MISMATCH");
    EXPECT_EQ(ui.pageWords,
              "Installation stopped. The ISO does not match the selected language. Choose the matching "
              "Spanish or English ISO.");
    EXPECT_EQ(ui.rows[0].state, 2);
    for (size_t i = 1; i < ui.rows.size(); i++) EXPECT_NE(ui.rows[i].state, 1) << i;
    ASSERT_TRUE(Click("Back"));
    Step();
    EXPECT_EQ(ui.page, kPagePick);
    EXPECT_EQ(std::string(ui.iso), disc.iso);
}

// Texture maintenance: this build cannot install the pack, so the run stops and says so; "Play
// without updating" starts the release's game, told not to ask for the textures again.
TEST_F(SetupWindowTest, TextureMaintenanceCanPlayWithoutUpdating) {
    std::string root = GameRelease("setup-window-textures");
    Test_WriteFile(root + "Zarnoth.exe", "#!/bin/sh\ntouch exe-started\n");
    chmod((root + "Zarnoth.exe").c_str(), 0755);
    SetupCommand command;
    command.mode = SetupMode::TextureMaintenance;
    command.uiLanguage = 2;
    unsetenv("KRV_SETUP_UI_LANGUAGE");
    Port_EnvResetForTest();
    ASSERT_EQ(SetupWindow_Open(root, true, command), 0);
    EXPECT_EQ(ui.page, kPageProgress);
    EXPECT_EQ(ui.rows.size(), 1u);
    ASSERT_TRUE(StepUntil(kPageError));
    Step(2);
    EXPECT_EQ(ui.rows[0].state, 4);
    EXPECT_EQ(ui.pageWords, "Instalação interrompida. Este instalador não pode instalar o pacote de texturas HD.");
    ASSERT_NE(Find("Tentar novamente"), nullptr);
    ASSERT_TRUE(Click("Jogar sem atualizar"));
    EXPECT_TRUE(ui.quit);
    for (int i = 0; i < 500 && !Test_FileExists(root + "played-end.txt"); i++) SDL_Delay(10);
    std::string env = "\n" + Test_ReadFile(root + "played-env.txt");
    EXPECT_NE(env.find("\nKRV_TEXTURE_UPDATE_SKIP=1\n"), std::string::npos);
    EXPECT_FALSE(Test_FileExists(root + "exe-started"));
}

TEST_F(SetupWindowTest, AuthorisationViewUntilThePackage) {
    ASSERT_EQ(Open("", true), 0);
    ui.page = kPageProgress;
    reset_rows();
    event("@step 1 4 Disc image");
    struct {
        const char *line;
        const char *words;
        bool button;
    } const lines[] = {
        {"@github ABCD-1234", "Connect to GitHub. Authorize your account to download the language.", true},
        {"@github login", "Connect to GitHub. Authorize your account to download the language.", false},
        {"@package 10", "Installing language pack.", false}};
    for (const auto &l : lines) {
        event(l.line);
        Step();
        EXPECT_EQ(ui.pageWords, l.words) << l.line;
        EXPECT_EQ(Find("Open GitHub") != nullptr, l.button) << l.line;
    }
}

// The texture pack's download reports package percentages as a language pack's does; the heading
// still says what is being installed.
TEST_F(SetupWindowTest, TheTexturePackDownloadIsNoLanguagePack) {
    ASSERT_EQ(Open("", true), 0);
    ui.page = kPageProgress;
    ui.rows.clear();
    for (const auto &[step, words] :
         {std::pair{"@step 1 2 Texture pack", "Installing KRV."},
          std::pair{"@step 2 2 Portuguese (Brazil) language pack", "Installing language pack."}}) {
        event(step);
        event("@package 10");
        Step();
        EXPECT_EQ(ui.pageWords, words) << step;
        event("@ok done");
    }
}

// --- the program as a user runs it ---

struct Picture {
    int w = 0, h = 0;
    std::string header;
    std::vector<unsigned char> rgb;
};

Picture ReadPpm(const std::string &path) {
    Picture p;
    std::string bytes = Test_ReadFile(path);
    size_t a = bytes.find('\n'), b = bytes.find('\n', a + 1), c = bytes.find('\n', b + 1);
    if (c == std::string::npos) return p;
    p.header = bytes.substr(0, c + 1);
    if (sscanf(bytes.c_str() + a + 1, "%d %d", &p.w, &p.h) != 2) return p;
    p.rgb.assign(bytes.begin() + static_cast<long>(c + 1), bytes.end());
    return p;
}

void SavePng(const Picture &p, const std::string &path) {
    std::vector<u8> rgba;
    for (size_t i = 0; i + 2 < p.rgb.size(); i += 3)
        rgba.insert(rgba.end(), {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2], 255});
    Test_WritePng(path, p.w, p.h, rgba.data());
}

bool Accent(const Picture &p, int x, int y) {
    const unsigned char *px = &p.rgb[(static_cast<size_t>(y) * p.w + x) * 3];
    return px[0] == 245 && px[1] == 140 && px[2] == 33;
}

std::string ProgramRelease(const std::string &name) {
    std::string root = Test_TempDir(name) + "/";
    Test_WriteFile(root + "Zarnoth-setup", Test_ReadFile(ZARNOTH_SETUP_EXE));
    chmod((root + "Zarnoth-setup").c_str(), 0755);
    Test_WriteFile(root + "Zarnoth", "#!/bin/sh\n");
    chmod((root + "Zarnoth").c_str(), 0755);
    Test_WriteFile(root + "Zarnoth.dat", "x");
    return root;
}

// kNoFolder: the choice page's red line saying why Install is greyed (no start-up list beside the game).
enum Look { kBar47, kLeftCard, kRightCard, kNoFolder, kAny };

struct ShotCase {
    const char *name;
    std::vector<std::string> env;
    const char *file;  // written after the prefix
    Look look;
};

// The warning colour of the choice page's red lines.
bool Warning(const Picture &p, int x, int y) {
    const unsigned char *px = &p.rgb[(static_cast<size_t>(y) * p.w + x) * 3];
    return px[0] >= 236 && px[0] <= 238 && px[1] >= 91 && px[1] <= 93 && px[2] >= 83 && px[2] <= 85;
}

class SetupShots : public ::testing::TestWithParam<ShotCase> {};

TEST_P(SetupShots, WriteThePicture) {
    const ShotCase &c = GetParam();
    StartDisplay();
    std::string root = ProgramRelease(std::string("setup-shot-") + c.name);
    if (c.look == kNoFolder) remove((root + "Zarnoth.dat").c_str());
    std::vector<std::string> env = c.env;
    env.insert(env.end(), {"KRV_RENDER_TEST=1", "QOR_SETUP_SHOT=" + root + "shot", "QOR_SETUP_QUIT=1",
                           "QOR_A11Y_LOG=" + root + "speech.log", "QOR_SETTINGS="});
    TestRunResult r = Test_Run({root + "Zarnoth-setup"}, env, root);
    EXPECT_EQ(r.status, 0) << r.err;
    Picture p = ReadPpm(root + "shot" + c.file);
    ASSERT_EQ(p.header, "P6\n820 720\n255\n");
    ASSERT_EQ(p.rgb.size(), 820u * 720 * 3);
    SavePng(p, root + "shot.png");
    if (c.look == kBar47) {
        // The bar's row: the one with the most accent pixels; its fill ends at 47 % of its width.
        int best = -1, bestCount = 0;
        for (int y = 0; y < p.h; y++) {
            int n = 0;
            for (int x = 0; x < p.w; x++) n += Accent(p, x, y);
            if (n > bestCount) best = y, bestCount = n;
        }
        ASSERT_GE(best, 0);
        int first = 0;
        while (!Accent(p, first, best)) first++;
        int end = p.w - 1;
        auto background = [&](int x) { return p.rgb[(static_cast<size_t>(best) * p.w + x) * 3 + 2] > 40; };
        while (end > first && !background(end)) end--;
        double fill = static_cast<double>(bestCount) / (end + 1 - first);
        EXPECT_NEAR(fill, 0.47, 0.01);
        std::string said = Test_ReadFile(root + "speech.log");
        EXPECT_EQ(said.substr(0, said.find('\n', said.find('\n') + 1) + 1),
                  "1 Installing KRV.\n1 + Disc image, step 1 of 4. Disc image done: verified. Game data, step 2 of "
                  "4\n");
    } else if (c.look == kNoFolder || c.look == kLeftCard || c.look == kRightCard) {
        // Red lines only where Install cannot work: with no game folder, the reason under the row.
        int red = 0, first = p.h;
        for (int y = 0; y < p.h; y++)
            for (int x = 0; x < p.w; x++)
                if (Warning(p, x, y)) red++, first = std::min(first, y);
        if (c.look == kNoFolder) {
            EXPECT_GT(red, 100);
            EXPECT_GT(first, 300) << "the reason is under the disc image row";
            return;
        }
        EXPECT_EQ(red, 0);
        int left = 0, right = 0;
        for (int y = 100; y < 340; y++)
            for (int x = 0; x < p.w; x++) (x < p.w / 2 ? left : right) += Accent(p, x, y);
        EXPECT_GT(c.look == kLeftCard ? left : right, 5000);
        EXPECT_EQ(c.look == kLeftCard ? right : left, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SetupShots,
    ::testing::Values(ShotCase{"GlPreview",
                               {"QOR_GPU_API=gl", "KRV_SETUP_PROGRESS_PREVIEW=50", "KRV_SETUP_UI_LANGUAGE=en"},
                               "_gl.ppm",
                               kBar47},
                      ShotCase{"GlSpanishCard", {"QOR_GPU_API=gl"}, "_gl.ppm", kLeftCard},
                      ShotCase{"GlEnglishCard", {"QOR_GPU_API=opengl", "KRV_SETUP_UI_MASK=2"}, "_gl.ppm", kRightCard},
                      ShotCase{"GlNoGameFolder", {"QOR_GPU_API=gl", "KRV_SETUP_UI_LANGUAGE=en"}, "_gl.ppm", kNoFolder},
                      ShotCase{"GpuPreview", {"QOR_GPU_API", "KRV_SETUP_PROGRESS_PREVIEW=50"}, "_0.ppm", kAny}),
    [](const auto &info) { return std::string(info.param.name); });

// --- the error page's reasons, as the user sees them ---

// The setup program with the synthetic disc's profile in a release folder whose game runs `game`.
std::string HostRelease(const std::string &name, const SynthDisc &disc, const std::string &game) {
    std::string root = Test_TempDir(name) + "/";
    Test_WriteFile(root + "Zarnoth-setup", Test_ReadFile(ZARNOTH_SETUP_TEST_HOST));
    chmod((root + "Zarnoth-setup").c_str(), 0755);
    Test_WriteFile(root + "Zarnoth", "#!/bin/sh\n" + game);
    chmod((root + "Zarnoth").c_str(), 0755);
    Test_WriteFile(root + "Zarnoth.dat", Synth_StartupList());
    Test_WriteFile(root + "test-profile.txt", Synth_ProfileText(disc));
    return root;
}

bool Lit(const Picture &p, int x, int y) {
    const unsigned char *px = &p.rgb[(static_cast<size_t>(y) * p.w + x) * 3];
    return px[0] > 90 || px[1] > 90 || px[2] > 90;
}

struct ReasonCase {
    const char *name;
    std::vector<std::string> args, env;
    const char *game;    // the fake game's script
    const char *reason;  // the page's text under its title
    int lines;           // lines the reason takes at least (its own line breaks)
};

const ReasonCase kReasons[] = {
    {"WrongLanguage",
     {},
     {"KRV_SETUP_UI_MASK=1"},
     "exit 0\n",
     "The ISO does not match the selected language. Choose the matching Spanish or English ISO.",
     1},
    {"BothWithoutTheOther",
     {},
     {"KRV_SETUP_UI_MASK=3"},
     "exit 0\n",
     "This setup program cannot download the other language. Install the other language's ISO first, then choose "
     "both.",
     1},
    {"Portuguese", {}, {"KRV_SETUP_UI_RODA=1"}, "exit 0\n", "This setup program cannot install Português (Brasil).", 1},
    {"Textures", {"--update-textures"}, {}, "exit 0\n", "This setup program cannot install the HD texture pack.", 1},
    {"GameFails",
     {},
     {"KRV_SETUP_UI_MASK=2"},
     "echo 'qor: no title data in gamedata'\necho '     run the setup again'\nexit 2\n",
     "Installation could not complete.\nThe game's demo fight did not finish. Its last line was:\nqor: no title data "
     "in gamedata\n",
     4},
};

struct ReasonShot {
    Picture picture;
    int top = -1, bottom = -1;  // the first and last row with text above the buttons
};

// Runs the real program to the error page of `c`; its last screenshot, kept as a PNG beside it.
ReasonShot RunToTheErrorPage(const ReasonCase &c) {
    ReasonShot shot;
    SynthDisc disc = Synth_MakeDisc(Test_TempDir(std::string("setup-reason-disc-") + c.name), true);
    std::string root = HostRelease(std::string("setup-reason-") + c.name, disc, c.game);
    std::vector<std::string> argv = {root + "Zarnoth-setup"}, env = c.env;
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    if (c.args.empty()) env.push_back("QOR_SETUP_ISO=" + disc.iso);
    env.insert(env.end(), {"KRV_RENDER_TEST=1", "QOR_SETUP_SHOT=" + root + "shot", "QOR_SETUP_QUIT=1", "QOR_GPU_API",
                           "KRV_SETUP_UI_LANGUAGE=en", "QOR_A11Y_LOG=" + root + "speech.log", "QOR_SETTINGS="});
    TestRunResult r = Test_Run(argv, env, root);
    EXPECT_EQ(r.status, 0) << r.err;

    // The words: the page's summary is its title and the reason, as the heading draws them.
    const std::string reason = c.reason, said = Test_ReadFile(root + "speech.log");
    EXPECT_NE(said.find("Installation stopped. " + reason.substr(0, reason.find('\n'))), std::string::npos) << said;
    for (size_t at = 0, next; (next = reason.find('\n', at)) != std::string::npos; at = next + 1)
        EXPECT_NE(said.find(reason.substr(at, next - at)), std::string::npos) << said;
    EXPECT_EQ(said.find("Check the ISO, your connection"), std::string::npos) << said;

    // The picture: the last shot is the error page.
    int last = 0;
    while (Test_FileExists(root + "shot_" + std::to_string(last + 1) + ".ppm")) last++;
    shot.picture = ReadPpm(root + "shot_" + std::to_string(last) + ".ppm");
    const Picture &p = shot.picture;
    EXPECT_EQ(p.header, "P6\n820 720\n255\n");
    if (p.rgb.size() != 820u * 720 * 3) {
        ADD_FAILURE() << "no picture of the error page in " << root;
        return shot;
    }
    SavePng(p, root + "error-page.png");
    // Title and reason fill the page above the buttons (the bottom 80 rows): the title's 30 px and
    // 18 px for each line of the reason, at least.
    for (int y = 0; y < p.h - 80; y++)
        for (int x = 0; x < p.w; x++)
            if (Lit(p, x, y)) {
                if (shot.top < 0) shot.top = y;
                shot.bottom = y;
                break;
            }
    EXPECT_GE(shot.top, 0) << "no text on " << root << "error-page.png";
    EXPECT_GE(shot.bottom - shot.top, 20 + 18 * c.lines) << root << "error-page.png";
    return shot;
}

// Five failures, each ending on the error page with its own reason in words: spoken as the page's
// summary and drawn, every picture different from the others where the reason is.
TEST(ErrorPageShots, EachFailureShowsItsRealReason) {
    StartDisplay();
    std::vector<ReasonShot> shots;
    for (const ReasonCase &c : kReasons) {
        SCOPED_TRACE(c.name);
        shots.push_back(RunToTheErrorPage(c));
    }
    for (size_t i = 0; i < shots.size(); i++)
        for (size_t j = 0; j < i; j++) {
            const ReasonShot &a = shots[i], &b = shots[j];
            if (a.top < 0 || b.top < 0) continue;
            bool same = a.top == b.top && a.bottom == b.bottom;
            for (int y = a.top; same && y <= a.bottom; y++) {
                const size_t row = static_cast<size_t>(y) * a.picture.w * 3;
                same = memcmp(&a.picture.rgb[row], &b.picture.rgb[row], static_cast<size_t>(a.picture.w) * 3) == 0;
            }
            EXPECT_FALSE(same) << kReasons[i].name << " looks like " << kReasons[j].name;
        }
}

// A source checkout's setup script, run by the real program (a developer build) from its own folder.
struct ScriptCase {
    const char *name;
    bool allowed;
    int exitCode;
    int page;
};

class SetupScriptRun : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(SetupScriptRun, FollowsTheScript) {
    const ScriptCase &c = GetParam();
    StartDisplay();
    std::string root = Test_TempDir(std::string("setup-script-") + c.name) + "/";
    Test_WriteFile(root + "Zarnoth-setup", Test_ReadFile(ZARNOTH_SETUP_EXE));
    chmod((root + "Zarnoth-setup").c_str(), 0755);
    Test_WriteFile(root + "disc.iso", "x");
    Test_WriteFile(root + "install.py",
                   "import sys\nopen('args.txt', 'w').write(' '.join(sys.argv[1:]))\n"
                   "print('@step 1 6 Requirements', flush=True)\nprint('@note ' + 'x' * 100000)\n"
                   "print('@ok fine\\r')\nsys.stdout.write('@done /bin/sh')\nsys.exit(" +
                       std::to_string(c.exitCode) + ")\n");
    TestRunResult r = Test_Run({root + "Zarnoth-setup"},
                               {"KRV_RENDER_TEST=1", "QOR_SETUP_SHOT=" + root + "shot", "QOR_SETUP_QUIT=1",
                                "QOR_SETUP_ISO=" + root + "disc.iso", "QOR_SETUP_ARGS=--fast run",
                                std::string("QOR_SETUP_SCRIPT=") + (c.allowed ? "1" : "0"), "QOR_GPU_API",
                                "QOR_A11Y_LOG=" + root + "speech.log", "QOR_SETTINGS=", "KRV_SETUP_UI_LANGUAGE=en"},
                               root);
    EXPECT_EQ(r.status, 0) << r.err;
    std::string said = Test_ReadFile(root + "speech.log");
    if (c.allowed) {
        EXPECT_EQ(Test_ReadFile(root + "args.txt"), "--machine --iso " + root + "disc.iso --fast run");
        // What the script's last lines say is dropped: the end page is announced in the same frame. On a
        // slow machine the step's start and end can reach the reader in one queued line.
        EXPECT_NE(said.find("+ Requirements, step 1 of 6"), std::string::npos) << said;
        EXPECT_EQ(said.find("xxxxxxxxxx"), std::string::npos);
    } else {
        EXPECT_FALSE(Test_FileExists(root + "args.txt"));
    }
    EXPECT_NE(said.find(c.page == kPageDone ? " KRV is ready." : " Installation stopped."), std::string::npos) << said;
}

INSTANTIATE_TEST_SUITE_P(Checkout, SetupScriptRun,
                         ::testing::Values(ScriptCase{"Done", true, 0, kPageDone},
                                           ScriptCase{"DoneButFailed", true, 1, kPageError},
                                           ScriptCase{"NotAsked", false, 0, kPageError}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(SetupNoWindow, SaysWhyAndStops) {
    StartDisplay();
    std::string root = ProgramRelease("setup-no-window");
    TestRunResult r = Test_Run({root + "Zarnoth-setup"}, {"QOR_GPU_API=gl", "SDL_VIDEO_DRIVER=dummy"}, root);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("Zarnoth-setup: no window: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find("; OpenGL: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\nThe same setup runs without a window: Zarnoth-setup --install <disc image>\n"),
              std::string::npos);
}

}  // namespace

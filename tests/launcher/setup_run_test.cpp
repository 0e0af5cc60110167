// The setup window's install runs without a window: progress lines into step rows and speech,
// the predicted rows, the progress page's percentage and caption, the error texts, the choice
// page's readiness, and the game start with its cleaned environment.
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "launcher/setup_failures.h"
#include "launcher/setup_steps.h"
#include "launcher/setup_ui.h"
#include "port/core/env.h"
#include "support/test_support.h"

namespace {
using namespace setup;

void Rows(const std::vector<std::string> &names) {
    ui.rows.assign(names.size(), StepRow());
    for (size_t i = 0; i < names.size(); i++) ui.rows[i].name = names[i];
}

const std::vector<std::string> kSix = {"Requirements",    "Imagen ISO", "Datos del juego",
                                       "Executable data", "Build",      "Prueba del juego"};
const std::vector<std::string> kFour = {"Disc image", "Game data", "Native data tables", "Self-test"};

// Expectations left unset are not checked.
struct EventCase {
    const char *name = "";
    std::vector<std::string> rows = {};
    int running = -1;     // row running before the lines
    double fraction = 0;  // its fraction before
    std::vector<std::string> lines = {};
    size_t rowCount = 0;
    std::vector<int> states = {};
    int row = -1;  // the row whose fields are checked below
    std::optional<std::string> rowName = {}, note = {};
    std::optional<double> rowFraction = {};
    std::optional<std::uint64_t> bytesDone = {}, bytesTotal = {};
    std::optional<std::uint32_t> filesDone = {}, filesTotal = {};
    std::string news = {};
    std::optional<std::string> error = {}, launcher = {}, activity = {}, githubCode = {};
    std::optional<bool> package = {};
};

class Event : public ::testing::TestWithParam<EventCase> {};

TEST_P(Event, ChangesRowsAndSpeech) {
    const EventCase &c = GetParam();
    reset_state();
    Rows(c.rows);
    if (c.running >= 0) {
        ui.rows[static_cast<size_t>(c.running)].state = 1;
        ui.rows[static_cast<size_t>(c.running)].fraction = c.fraction;
    }
    for (const std::string &line : c.lines) event(line);
    EXPECT_EQ(ui.rows.size(), c.rowCount);
    if (!c.states.empty()) {
        std::vector<int> states;
        for (const StepRow &r : ui.rows) states.push_back(r.state);
        EXPECT_EQ(states, c.states);
    }
    if (c.row >= 0) {
        ASSERT_LT(static_cast<size_t>(c.row), ui.rows.size());
        const StepRow &r = ui.rows[static_cast<size_t>(c.row)];
        if (c.rowName) {
            EXPECT_EQ(r.name, *c.rowName);
        }
        if (c.note) {
            EXPECT_EQ(r.note, *c.note);
        }
        if (c.rowFraction) {
            EXPECT_DOUBLE_EQ(r.fraction, *c.rowFraction);
        }
        if (c.bytesDone) {
            EXPECT_EQ(r.bytesDone, *c.bytesDone);
        }
        if (c.bytesTotal) {
            EXPECT_EQ(r.bytesTotal, *c.bytesTotal);
        }
        if (c.filesDone) {
            EXPECT_EQ(r.filesDone, *c.filesDone);
        }
        if (c.filesTotal) {
            EXPECT_EQ(r.filesTotal, *c.filesTotal);
        }
    }
    EXPECT_EQ(ui.news, c.news);
    if (c.error) {
        EXPECT_EQ(ui.error, *c.error);
    }
    if (c.launcher) {
        EXPECT_EQ(ui.launcher, *c.launcher);
    }
    if (c.activity) {
        EXPECT_EQ(ui.activity, *c.activity);
    }
    if (c.githubCode) {
        EXPECT_EQ(ui.githubCode, *c.githubCode);
    }
    if (c.package) {
        EXPECT_EQ(ui.package, *c.package);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Event,
    ::testing::Values(EventCase{.name = "BytesAboveTotal",
                                .rows = kFour,
                                .running = 1,
                                .fraction = 0.3,
                                .lines = {"@progress 101 100 1 10"},
                                .rowCount = 4,
                                .row = 1,
                                .rowFraction = 0.3,
                                .bytesDone = 0,
                                .bytesTotal = 0,
                                .filesDone = 0,
                                .filesTotal = 0},
                      EventCase{.name = "FifthNumber",
                                .rows = kFour,
                                .running = 1,
                                .fraction = 0.3,
                                .lines = {"@progress 50 100 1 10 7"},
                                .rowCount = 4,
                                .row = 1,
                                .rowFraction = 0.3,
                                .bytesDone = 0,
                                .filesTotal = 0},
                      EventCase{.name = "NotANumber",
                                .rows = kFour,
                                .running = 1,
                                .lines = {"@progress 5 -100 1 10", "@progress 5 1e3 1 10"},
                                .rowCount = 4,
                                .row = 1,
                                .bytesTotal = 0},
                      EventCase{.name = "ZeroOfHundredKeepsHigherFraction",
                                .rows = kFour,
                                .running = 1,
                                .fraction = 0.3,
                                .lines = {"@progress 0 100 0 10"},
                                .rowCount = 4,
                                .row = 1,
                                .rowFraction = 0.3,
                                .bytesDone = 0,
                                .bytesTotal = 100,
                                .filesDone = 0,
                                .filesTotal = 10},
                      EventCase{.name = "ProgressRaises",
                                .rows = kFour,
                                .running = 1,
                                .lines = {"@progress 2000000000 4000000000 12500 25000"},
                                .rowCount = 4,
                                .row = 1,
                                .rowFraction = 0.5,
                                .bytesDone = 2000000000,
                                .bytesTotal = 4000000000,
                                .filesDone = 12500,
                                .filesTotal = 25000},
                      EventCase{.name = "ProgressWithoutRunningRow",
                                .rows = kFour,
                                .lines = {"@progress 1 2 1 2", "@note x", "@ok y"},
                                .rowCount = 4,
                                .states = {0, 0, 0, 0}},
                      EventCase{.name = "FilesLeaveFraction",
                                .rows = kFour,
                                .running = 0,
                                .fraction = 0.25,
                                .lines = {"@files 3 10", "@files 11 10", "@files 1 0"},
                                .rowCount = 4,
                                .row = 0,
                                .rowFraction = 0.25,
                                .filesDone = 3,
                                .filesTotal = 10},
                      EventCase{.name = "StepShrinksAndRenames",
                                .rows = kSix,
                                .running = 0,
                                .lines = {"@step 2 4 Game data", "@ok"},
                                .rowCount = 4,
                                .states = {2, 1, 0, 0},
                                .row = 1,
                                .rowName = "Game data",
                                .news = "Game data, step 2 of 4. Requirements done"},
                      EventCase{.name = "StepBeyondThirtyTwoStartsWithoutResize",
                                .rows = kSix,
                                .lines = {"@step 3 40 x"},
                                .rowCount = 6,
                                .states = {0, 0, 1, 0, 0, 0},
                                .row = 2,
                                .rowName = "Datos del juego",
                                .news = "Datos del juego, step 3 of 6"},
                      EventCase{.name = "StepGrowsWithNewRow",
                                .rows = kFour,
                                .lines = {"@step 5 5 Texture pack"},
                                .rowCount = 5,
                                .states = {0, 0, 0, 0, 1},
                                .row = 4,
                                .rowName = "Texture pack",
                                .news = "Texture pack, step 5 of 5"},
                      EventCase{.name = "StepIndexOnly",
                                .rows = kFour,
                                .lines = {"@step 2"},
                                .rowCount = 4,
                                .states = {0, 1, 0, 0},
                                .news = "Game data, step 2 of 4"},
                      EventCase{.name = "StepBelowOneOrPastTheRows",
                                .rows = kFour,
                                .lines = {"@step 0 4 x", "@step -1", "@step 9", "@step"},
                                .rowCount = 4,
                                .states = {0, 0, 0, 0}},
                      EventCase{.name = "StepResetsTheRowAndThePackage",
                                .rows = kFour,
                                .running = 1,
                                .fraction = 0.8,
                                .lines = {"@package 50", "@activity extract", "@step 2 4 Game data"},
                                .rowCount = 4,
                                .row = 1,
                                .rowFraction = 0,
                                .news = "Game data, step 2 of 4",
                                .activity = "",
                                .package = false},
                      EventCase{.name = "PercentNotesOncePerTen",
                                .rows = kFour,
                                .running = 1,
                                .lines = {"@note 45% extracted", "@note 47% extracted", "@note 50% extracted"},
                                .rowCount = 4,
                                .row = 1,
                                .note = "50% extracted",
                                .news = "45% extracted. 50% extracted"},
                      EventCase{.name = "NotesWithoutPercentOrNegative",
                                .rows = kFour,
                                .running = 0,
                                .lines = {"@note checking", "@note -3% left", "@note 5% done"},
                                .rowCount = 4,
                                .news = "checking. -3% left"},
                      EventCase{.name = "OkNoteWithNewline",
                                .rows = kFour,
                                .running = 0,
                                .lines = {"@ok a\\n   b"},
                                .rowCount = 4,
                                .states = {2, 0, 0, 0},
                                .row = 0,
                                .note = "a\nb",
                                .news = "Disc image done: a\nb"},
                      EventCase{.name = "SkipWithoutText",
                                .rows = kFour,
                                .running = 3,
                                .lines = {"@skip"},
                                .rowCount = 4,
                                .states = {0, 0, 0, 3},
                                .news = "Self-test skipped"},
                      EventCase{.name = "FailThenStopped",
                                .rows = kFour,
                                .running = 0,
                                .lines = {"@note x", "@fail whatever", "@stopped LANGUAGE_VERIFY_FAILED"},
                                .rowCount = 4,
                                .states = {4, 0, 0, 0},
                                .row = 0,
                                .note = "",
                                .news = "x",
                                .error = "LANGUAGE_VERIFY_FAILED"},
                      EventCase{.name = "PackageClamps",
                                .rows = kFour,
                                .running = 1,
                                .lines = {"@github ABCD-1234", "@package 150"},
                                .rowCount = 4,
                                .row = 1,
                                .rowFraction = 1.0,
                                .githubCode = "",
                                .package = true},
                      EventCase{.name = "PackageNeverLowers",
                                .rows = kFour,
                                .running = 1,
                                .fraction = 0.4,
                                .lines = {"@package -5"},
                                .rowCount = 4,
                                .row = 1,
                                .rowFraction = 0.4,
                                .package = true},
                      EventCase{.name = "PackageNeedsANumber",
                                .rows = kFour,
                                .running = 1,
                                .lines = {"@github login", "@package x"},
                                .rowCount = 4,
                                .row = 1,
                                .rowFraction = 0,
                                .githubCode = "login",
                                .package = false},
                      EventCase{
                          .name = "RunWords",
                          .rows = kFour,
                          .lines = {"@activity download", "@done /r/Zarnoth", "@stopped PUBLIC_DOWNLOAD_FAILED: x\\ny"},
                          .rowCount = 4,
                          .error = "PUBLIC_DOWNLOAD_FAILED: x\ny",
                          .launcher = "/r/Zarnoth",
                          .activity = "download"},
                      EventCase{.name = "NotALine",
                                .rows = kFour,
                                .running = 0,
                                .lines = {"", "ok done", "@", "@bogus 1", "@OK x", " @ok x"},
                                .rowCount = 4,
                                .states = {1, 0, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

struct RowsCase {
    const char *name;
    bool release;
    const char *isoEu;
    int mask;
    bool roda, textures;
    std::vector<std::string> names;
};

class PredictedRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(PredictedRows, FollowTheChoices) {
    const RowsCase &c = GetParam();
    reset_state();
    ui.release = c.release;
    snprintf(ui.isoEu, sizeof ui.isoEu, "%s", c.isoEu);
    ui.installMask = c.mask;
    ui.installRodaPack = c.roda;
    ui.installTexturePack = c.textures;
    ui.githubCode = "X";
    ui.package = true;
    ui.activity = "extract";
    reset_rows();
    std::vector<std::string> names;
    for (const StepRow &r : ui.rows) {
        names.push_back(r.name);
        EXPECT_EQ(r.state, 0);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(ui.githubCode, "");
    EXPECT_FALSE(ui.package);
    EXPECT_EQ(ui.activity, "");
}

INSTANTIATE_TEST_SUITE_P(Choices, PredictedRows,
                         ::testing::Values(RowsCase{"Release", true, "", 1, false, false, kFour},
                                           RowsCase{"Source", false, "", 3, true, true, kSix},
                                           RowsCase{"SourceEuropean",
                                                    false,
                                                    "/eu.iso",
                                                    1,
                                                    false,
                                                    false,
                                                    {"Requirements", "Imagen ISO", "Datos del juego", "Executable data",
                                                     "Build", "European languages", "Prueba del juego"}},
                                           RowsCase{"BothLanguages",
                                                    true,
                                                    "",
                                                    3,
                                                    false,
                                                    false,
                                                    {"Disc image", "Game data", "Native data tables", "Self-test",
                                                     "Language package", "Self-test"}},
                                           RowsCase{"EveryPack",
                                                    true,
                                                    "/eu.iso",
                                                    2,
                                                    true,
                                                    true,
                                                    {"Disc image", "Game data", "Native data tables",
                                                     "European languages", "Self-test", "Language package", "Self-test",
                                                     "Texture pack", "Portuguese (Brazil) language pack"}}),
                         [](const auto &info) { return std::string(info.param.name); });

// Every listed step and failure is found again by its word; anything else is Other.
TEST(SetupIds, StepsAndFailuresRoundTripThroughTheirWords) {
    const SetupStep steps[] = {
#define STEP_ID(id, name) SetupStep::id,
        SETUP_STEP_LIST(STEP_ID)
#undef STEP_ID
    };
    for (SetupStep s : steps) EXPECT_EQ(SetupStep_Of(SetupStep_Name(s)), s) << SetupStep_Name(s);
    const SetupFailure failures[] = {
#define FAILURE_ID(id, code) SetupFailure::id,
        SETUP_FAILURE_LIST(FAILURE_ID)
#undef FAILURE_ID
    };
    for (SetupFailure f : failures) EXPECT_EQ(SetupFailure_Of(SetupFailure_Code(f)), f) << SetupFailure_Code(f);

    struct Case {
        const char *word;
        SetupStep step;
        SetupFailure failure;
    } cases[] = {
        {"", SetupStep::Other, SetupFailure::Other},
        {"game data", SetupStep::Other, SetupFailure::Other},
        {"Self-test ", SetupStep::Other, SetupFailure::Other},
        {"ISO_REQUIRED now", SetupStep::Other, SetupFailure::Other},
        {"PUBLIC_DOWNLOAD_FAILED: HTTP 404", SetupStep::Other, SetupFailure::PublicDownloadFailed},
        {"PUBLIC_DOWNLOAD", SetupStep::Other, SetupFailure::Other},
        {"Could not save the language profile.", SetupStep::Other, SetupFailure::Other},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(SetupStep_Of(c.word), c.step) << c.word;
        EXPECT_EQ(SetupFailure_Of(c.word), c.failure) << c.word;
    }
    EXPECT_STREQ(SetupStep_Name(SetupStep::Other), "");
    EXPECT_STREQ(SetupFailure_Code(SetupFailure::Other), "");
}

struct PercentCase {
    const char *name;
    std::vector<std::string> rows;
    std::vector<int> states;
    std::vector<double> fractions;
    const char *launcher;
    double percent;
};

class Percent : public ::testing::TestWithParam<PercentCase> {};

TEST_P(Percent, WeighsTheRows) {
    const PercentCase &c = GetParam();
    reset_state();
    Rows(c.rows);
    for (size_t i = 0; i < c.states.size(); i++) {
        ui.rows[i].state = c.states[i];
        ui.rows[i].fraction = c.fractions[i];
    }
    ui.launcher = c.launcher;
    EXPECT_NEAR(overall_percent(), c.percent, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Percent,
    ::testing::Values(
        PercentCase{"Preview", kFour, {2, 1, 0, 0}, {0, 0.5, 0, 0}, "", 47.0},
        PercentCase{"SourceWeights", kSix, {2, 2, 1, 0, 0, 0}, {0, 0, 0.5, 0, 0, 0}, "", (5 + 2 + 45) * 100.0 / 135},
        PercentCase{"SkippedCountsDone", {"Language package", "x"}, {3, 0}, {0, 0}, "", 90 * 100.0 / 95},
        PercentCase{"AllDoneWithoutDoneLine", kFour, {2, 2, 2, 2}, {0, 0, 0, 0}, "", 99.9},
        PercentCase{"DoneLine", kFour, {2, 4, 0, 0}, {0, 0, 0, 0}, "/r/Zarnoth", 100},
        PercentCase{"NoRows", {}, {}, {}, "", 0}),
    [](const auto &info) { return std::string(info.param.name); });

struct TextCase {
    const char *name;
    int language;
    const char *activity;
    const char *row;  // running row, "" none
    const char *error;
    const char *caption;
    const char *message;
};

class PageTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(PageTexts, FollowLanguageAndRun) {
    const TextCase &c = GetParam();
    reset_state();
    ui.uiLanguage = c.language;
    ui.activity = c.activity;
    if (c.row[0]) {
        Rows({"Disc image", c.row});
        ui.rows[1].state = 1;
    }
    ui.error = c.error;
    EXPECT_STREQ(caption(), c.caption);
    EXPECT_STREQ(error_message(), c.message);
}

const char kGeneralEn[] = "Installation could not complete. Check the ISO, your connection and available disk space.";
const char kGeneralEs[] =
    "No se pudo completar la instalación. Revisá el archivo ISO, la conexión y el espacio disponible.";

INSTANTIATE_TEST_SUITE_P(
    Languages, PageTexts,
    ::testing::Values(
        TextCase{"ExtractEnglish", 1, "extract", "Game data", "INSTALL_FAILED", "Extracting and verifying files",
                 "The installation stopped. The reason is in the log (View log)."},
        TextCase{"DownloadTextures", 1, "download", "Texture pack", "PUBLIC_DOWNLOAD_FAILED: x",
                 "Downloading HD textures",
                 "The package could not be downloaded. Check your connection or choose a local file."},
        TextCase{"DownloadLanguage", 2, "download", "", "PUBLIC_DOWNLOAD_FAILED", "Baixando o pacote de idioma",
                 "Não foi possível baixar o pacote. Confira a conexão ou selecione um arquivo local."},
        TextCase{"RowWhenActivityUnknown", 1, "other", "Native data tables", "LANGUAGE_ISO_MISMATCH",
                 "Preparing game data",
                 "The ISO does not match the selected language. Choose the matching Spanish or English ISO."},
        TextCase{"SpanishForOtherLanguages", 7, "", "Prueba del juego", "", "Comprobando que el juego funcione",
                 kGeneralEs},
        // A stop said in a sentence is the real reason: shown as it is, not the general text.
        TextCase{"NoRunningRow", 0, "", "", "A whole sentence.", "Preparando instalación",
                 "No se pudo completar la instalación.\nA whole sentence."},
        TextCase{"UnknownCodeWord", 1, "", "", "SOME_NEWER_CODE", "Preparing installation", kGeneralEn},
        TextCase{"Cancelled", 2, "finalize", "Build", "INSTALL_CANCELLED", "Salvando a instalação",
                 "Instalação cancelada."}),
    [](const auto &info) { return std::string(info.param.name); });

// Every failure code a run can stop with, in the window's languages and on the command line.
struct CodeCase {
    SetupFailure failure;
    const char *code;
};

class FailureWords : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FailureWords, SayTheReasonInEachLanguage) {
    const CodeCase &c = GetParam();
    const char *general[] = {kGeneralEs, kGeneralEn};
    std::string said[2];
    for (int language : {0, 1}) {
        reset_state();
        ui.uiLanguage = language;
        ui.error = c.code;
        said[language] = error_message();
        const std::string &text = said[language];
        EXPECT_EQ(text, stop_text(c.code, language));
        ASSERT_NE(failure_text(c.failure, language), nullptr) << c.code;
        EXPECT_EQ(text, failure_text(c.failure, language));
        EXPECT_NE(text, general[language]) << c.code;
        EXPECT_EQ(text.find(c.code), std::string::npos) << text;
        EXPECT_EQ(text.find('_'), std::string::npos) << "no code word: " << text;
        // This build runs on Linux from an unpacked folder.
        for (const char *foreign : {".exe", "ZIP completo", "entire ZIP"})
            EXPECT_EQ(text.find(foreign), std::string::npos) << text;
    }
    EXPECT_NE(said[0], said[1]) << "Spanish and English differ for " << c.code;
}

const CodeCase kCodeCases[] = {
#define FAILURE_CASE(id, code) CodeCase{SetupFailure::id, code},
    SETUP_FAILURE_LIST(FAILURE_CASE)
#undef FAILURE_CASE
        CodeCase{SetupFailure::PublicDownloadFailed, "PUBLIC_DOWNLOAD_FAILED: curl: (6) no host"},
};

INSTANTIATE_TEST_SUITE_P(EveryCode, FailureWords, ::testing::ValuesIn(kCodeCases), [](const auto &info) {
    std::string name = SetupFailure_Code(info.param.failure);
    return name + (std::string(info.param.code) == name ? "" : "_WithDetails");
});

TEST(StopText, SentencesAsTheyAreAndCodesNever) {
    EXPECT_EQ(stop_text("Cannot write /x/y.part", 1), "Installation could not complete.\nCannot write /x/y.part");
    EXPECT_EQ(stop_text("Cannot write /x/y.part", 0), "No se pudo completar la instalación.\nCannot write /x/y.part");
    EXPECT_EQ(stop_text("Cannot write /x/y.part", 2), "Não foi possível concluir a instalação.\nCannot write /x/y.part");
    EXPECT_EQ(stop_text("", 1), kGeneralEn);
    EXPECT_EQ(stop_text("", 0), kGeneralEs);
    EXPECT_EQ(stop_text("NOT_A_CODE_YET", 0), kGeneralEs);
    EXPECT_EQ(failure_text(SetupFailure::Other, 1), nullptr);
}

enum Iso { kEmpty, kMissing, kPresent };

struct ReadyCase {
    const char *name;
    bool roda;
    int mask;
    Iso iso;
    bool installed, chosenInstalled;
    bool ready, missingSource, missingFile, existingNote;
    Blocked blocked = Blocked::None;  // the greyed Install's reason
    bool noFolder = false;            // the program's folder is neither a release nor a checkout
};

class ChoiceReadiness : public ::testing::TestWithParam<ReadyCase> {};

TEST_P(ChoiceReadiness, ReadyAndMessages) {
    const ReadyCase &c = GetParam();
    reset_state();
    std::string dir = Test_TempDir("setup-ready");
    Test_WriteFile(dir + "/disc.iso", "x");
    const std::string iso = c.iso == kEmpty ? "" : c.iso == kMissing ? dir + "/none.iso" : dir + "/disc.iso";
    snprintf(ui.iso, sizeof ui.iso, "%s", iso.c_str());
    ui.installRodaPack = c.roda;
    ui.installMask = c.mask;
    ui.root = c.noFolder ? "" : dir + "/";
    Readiness r = readiness(c.installed, c.chosenInstalled);
    EXPECT_EQ(r.ready, c.ready);
    EXPECT_EQ(r.missingSource, c.missingSource);
    EXPECT_EQ(r.missingFile, c.missingFile);
    EXPECT_EQ(r.existingNote, c.existingNote);
    EXPECT_EQ(r.blocked, c.blocked);
    // Greyed, Install is always explained: by a red line, the missing file or its own reason.
    EXPECT_TRUE(r.ready || r.missingSource || r.missingFile || blocked_text(r.blocked) != nullptr);
}

TEST(GreyedInstall, EveryReasonHasItsWordsInEachLanguage) {
    reset_state();
    for (Blocked b : {Blocked::NoFolder, Blocked::NoImage, Blocked::LanguageMissing}) {
        std::string words[3];
        for (int language = 0; language < 3; language++) {
            ui.uiLanguage = language;
            ASSERT_NE(blocked_text(b), nullptr);
            words[language] = blocked_text(b);
        }
        EXPECT_NE(words[0], words[1]);
        EXPECT_NE(words[1], words[2]);
    }
    EXPECT_EQ(blocked_text(Blocked::None), nullptr);
    ui.uiLanguage = 1;
    EXPECT_STREQ(blocked_text(Blocked::NoFolder),
                 "To install, the game has to be beside this program: Zarnoth and Zarnoth.dat in the same folder.");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChoiceReadiness,
    ::testing::Values(ReadyCase{"PackNothingAtAll", true, 2, kEmpty, false, false, false, true, false, false},
                      ReadyCase{"PackBothRedMessages", true, 2, kMissing, false, false, false, true, true, false},
                      ReadyCase{"MissingFile", false, 1, kMissing, true, true, false, false, true, false},
                      ReadyCase{"File", false, 1, kPresent, false, false, true, false, false, false},
                      ReadyCase{"PackFile", true, 2, kPresent, false, false, true, false, false, false},
                      ReadyCase{"PackExisting", true, 2, kEmpty, true, false, true, false, false, true},
                      ReadyCase{"BothExisting", false, 3, kEmpty, true, false, true, false, false, true},
                      ReadyCase{"BothNothing", false, 3, kEmpty, false, false, false, false, false, false,
                                Blocked::NoImage},
                      ReadyCase{"OtherLanguageInstalled", false, 2, kEmpty, true, false, false, false, false, true,
                                Blocked::LanguageMissing},
                      ReadyCase{"ChosenInstalled", false, 1, kEmpty, true, true, true, false, false, true},
                      ReadyCase{"SingleNothing", false, 2, kEmpty, false, false, false, false, false, false,
                                Blocked::NoImage},
                      ReadyCase{"FileButNoFolder", false, 1, kPresent, false, false, false, false, false, false,
                                Blocked::NoFolder, true},
                      ReadyCase{"InstalledButNoFolder", false, 1, kEmpty, true, true, false, false, false, true,
                                Blocked::NoFolder, true}),
    [](const auto &info) { return std::string(info.param.name); });

// --- Starting the game ---

// A release folder whose game writes its environment, folder and open descriptors 42 and 43.
std::string GameFolder(const std::string &name) {
    std::string root = Test_TempDir(name) + "/";
    Test_WriteFile(root + "Zarnoth",
                   "#!/bin/sh\nenv > played-env.txt\npwd > played-pwd.txt\n"
                   "[ -e /proc/$$/fd/42 ] && echo leaked > played-fd.txt\necho done > played-end.txt\n");
    chmod((root + "Zarnoth").c_str(), 0755);
    Test_WriteFile(root + "Zarnoth.exe", "not a program");
    Test_WriteFile(root + "Zarnoth.dat", "x");
    return root;
}

// Until the started program has written `path`; five seconds an idle machine needs at most, times
// the guard factor.
bool WaitFor(const std::string &path) {
    for (int i = 0; i < 500 * kTestRunGuardFactor && !Test_FileExists(path); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Test_FileExists(path);
}

struct PlayCase {
    const char *name;
    bool textures;
    const char *launcher;  // what the run reported
};

class PlayGame : public ::testing::TestWithParam<PlayCase> {
protected:
    void TearDown() override {
        for (const char *v : kSet) unsetenv(v);
        Port_EnvResetForTest();
        close(42);
    }
    static constexpr const char *kSet[] = {"QOR_DEMO",
                                           "QOR_REPLAY",
                                           "QOR_DATA",
                                           "QOR_SETTINGS",
                                           "QOR_SAVES",
                                           "QOR_PAD_PLAY",
                                           "QOR_PAD_REC",
                                           "QOR_NET_SESSION",
                                           "QOR_NET_HOST",
                                           "QOR_NET_JOIN",
                                           "QOR_LOBBY",
                                           "QOR_NET_SCRIPT",
                                           "KRV_TEST_MODE",
                                           "KRV_TEST_TECH",
                                           "KRV_RENDER_TEST",
                                           "QOR_GS",
                                           "KRV_TEXTURE_UPDATE_SKIP"};
};

TEST_P(PlayGame, StartsTheReleasesGameCleaned) {
    const PlayCase &c = GetParam();
    reset_state();
    std::string root = GameFolder(std::string("setup-play-") + c.name);
    for (const char *v : kSet) setenv(v, "1", 1);
    setenv("QOR_GS", "none", 1);
    setenv("KRV_TEXTURE_UPDATE_SKIP", "0", 1);
    setenv("SETUP_TEST_KEPT", "yes", 1);
    Port_EnvResetForTest();
    int fd = open("/dev/null", O_RDONLY);  // no close-on-exec: the game must not get it
    ASSERT_EQ(dup2(fd, 42), 42);
    close(fd);
    ui.root = root;
    ui.release = true;
    ui.textureMaintenance = c.textures;
    ui.launcher = std::string(c.launcher).empty() ? "" : root + c.launcher;
    play_game();
    unsetenv("SETUP_TEST_KEPT");
    EXPECT_TRUE(ui.quit);
    ASSERT_TRUE(WaitFor(root + "played-end.txt"));
    std::string env = "\n" + Test_ReadFile(root + "played-env.txt");
    EXPECT_NE(env.find("\nQOR_GS=gpu\n"), std::string::npos) << env;
    EXPECT_NE(env.find("\nSETUP_TEST_KEPT=yes\n"), std::string::npos);
    for (const char *v : kSet) {
        std::string name = v;
        if (name == "QOR_GS" || name == "KRV_TEXTURE_UPDATE_SKIP") continue;
        EXPECT_EQ(env.find("\n" + name + "="), std::string::npos) << name;
    }
    EXPECT_EQ(env.find("\nKRV_TEXTURE_UPDATE_SKIP=1\n") != std::string::npos, c.textures);
    EXPECT_EQ(env.find("\nKRV_TEXTURE_UPDATE_SKIP=0\n") != std::string::npos, !c.textures);
    char *real = realpath(root.c_str(), nullptr);
    EXPECT_EQ(Test_ReadFile(root + "played-pwd.txt"), std::string(real) + "\n");
    free(real);
    EXPECT_FALSE(Test_FileExists(root + "played-fd.txt"));
}

INSTANTIATE_TEST_SUITE_P(Runs, PlayGame,
                         ::testing::Values(PlayCase{"Install", false, "Zarnoth"},
                                           PlayCase{"TextureMaintenance", true, "Zarnoth.exe"},
                                           PlayCase{"ForeignDonePath", false, "../../bin/sh"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PlayGame, WithoutTheGameOpensTheErrorPage) {
    reset_state();
    std::string root = Test_TempDir("setup-play-missing") + "/";
    Test_WriteFile(root + "Zarnoth.exe", "#!/bin/sh\ntouch started\n");
    chmod((root + "Zarnoth.exe").c_str(), 0755);
    ui.root = root;
    ui.uiLanguage = 1;
    ui.launcher = root + "Zarnoth.exe";
    play_game();
    EXPECT_FALSE(ui.quit);
    EXPECT_EQ(ui.page, kPageError);
    EXPECT_EQ(ui.error.rfind("Could not start KRV: ", 0), 0u) << ui.error;
    EXPECT_EQ(error_message(), "Installation could not complete.\n" + ui.error);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(Test_FileExists(root + "started"));
}

// A source checkout's script runs only when the developer switch asks for it and the checkout is
// the program's own folder; otherwise the run ends on the error page at once.
TEST(SetupScript, NotRunFromAnotherFolder) {
    reset_state();
    std::string root = Test_TempDir("setup-script-elsewhere") + "/";
    Test_WriteFile(root + "install.py", "open('ran', 'w').write('yes')\n");
    Test_WriteFile(root + "disc.iso", "x");
    for (const char *on : {"0", "1"}) {
        setenv("QOR_SETUP_SCRIPT", on, 1);
        Port_EnvResetForTest();
        ui.root = root;
        snprintf(ui.iso, sizeof ui.iso, "%s", (root + "disc.iso").c_str());
        start_install();
        EXPECT_EQ(ui.page, kPageError) << on;
        EXPECT_EQ(ui.proc, 0) << on;
        std::vector<std::string> names;
        for (const StepRow &r : ui.rows) names.push_back(r.name);
        EXPECT_EQ(names, kSix);
    }
    unsetenv("QOR_SETUP_SCRIPT");
    Port_EnvResetForTest();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(Test_FileExists(root + "ran"));
}

}  // namespace

namespace {
TEST(UserCode, OnlyTheShortCodeIsShown) {
    struct {
        const char *code;
        bool shown;
    } const cases[] = {{"ABCD-1234", true},
                       {"WDJB-MJHT", true},
                       {"", false},
                       {"login", false},
                       {"3584d83530557fdd1f46af8289938c8ef79f9dc5", false},
                       {"gho_16C7e42F292c6912E7710c838347Ae178B4a", false},
                       {"ABCD-1234-EFGH-5678", false},
                       {"ABCD 1234", false}};
    for (const auto &c : cases) EXPECT_EQ(setup::shown_user_code(c.code), c.shown) << c.code;
}
}  // namespace

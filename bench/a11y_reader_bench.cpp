// The game-state speech reader's blank: without any screen record (budget 20 us, as other work of
// every blank), and on an unchanged options screen (its record, the save image, a message window
// and four texts the font engine draws every blank, all said already), whose budget is 1.5 times
// the first measured in the same run, plus the texts' registrations. Those run in the font
// engine's queueing, not in the blank, and have their own budget (0.1 us a text: a menu frame of
// 200 text commands spends 20 us; measured on their own too). "tick_over_empty" is the blank
// without the registrations over the blank without screen records (at most 1.5). None allocates.
#include <chrono>
#include <cstdlib>
#include <cstring>

#include <benchmark/benchmark.h>

#include "alloc_count.h"
#include "bench_budget.h"
#include "menu/core/menu_win.h"
#include "menu/core/progress.h"
#include "menu/options/option.h"
#include "port/a11y/a11y_game.h"
#include "port/a11y/speech.h"
#include "sys/save.h"

namespace {

constexpr int kWarmBlanks = 200, kBaselineBlanks = 20000;
constexpr double kAllowed = 1.5;
constexpr double kBlankBudgetUs = 20;  // every vertical blank, as the other per-blank work
constexpr double kTextBudgetUs = 0.1;

alignas(16) ViewProgress sProgress;
alignas(16) Option sOption;
alignas(16) SaveData sSave;
alignas(16) MsgWin sMsgWin;
alignas(4) const
    char16_t sTexts[4][40] = {u"\uFEFFOptions", u"Save / Load", u"Change the screen settings.", u"\uE001 Back"};
alignas(4) const char16_t sLine[] = u"\uFEFFChange how the game looks and sounds.";

void Start() {
    static bool started;
    if (started) return;
    started = true;
    setenv("QOR_A11Y_LOG", "/dev/null", 1);
    setenv("QOR_A11Y_LANG", "en", 1);
    sProgress.mode = 62;
    gProgress = GamePtr<ViewProgress>::of(&sProgress);
}

void NoScreen() {
    gOption = {};
    gSaveData = {};
    gMsgWin = {};
}

void OptionsScreen() {
    sOption.state = kOptTop;
    sOption.cursor = 2;
    gOption = GamePtr<Option>::of(&sOption);
    sSave.bgmVolume = 5;
    gSaveData = GamePtr<SaveData>::of(&sSave);
    sMsgWin.text = 1;
    sMsgWin.box.draw.str = Port_Addr(sLine);
    gMsgWin = GamePtr<MsgWin>::of(&sMsgWin);
}

void DrawTexts() {
    for (const auto &t : sTexts) PortA11y_FontText(0, static_cast<int>(Port_Addr(t)), 0);
}

void Blank(bool texts) {
    if (texts) DrawTexts();
    PortA11y_GameTick();
}

// Seconds per blank over `n` blanks.
double Time(bool texts, int n) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; i++) Blank(texts);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

void BM_BlankWithoutScreen(benchmark::State &state) {
    Start();
    PortA11y_GameResetForTest();
    NoScreen();
    for (int i = 0; i < kWarmBlanks; i++) Blank(false);
    RunFramesCountingAllocs(state, [] { Blank(false); });
    Bench_Budget(state, kBlankBudgetUs);
}
BENCHMARK(BM_BlankWithoutScreen);

void BM_BlankOnUnchangedScreen(benchmark::State &state) {
    Start();
    PortA11y_GameResetForTest();
    NoScreen();
    const double baseline = Time(false, kBaselineBlanks);
    OptionsScreen();
    for (int i = 0; i < kWarmBlanks; i++) Blank(true);
    double texts = 0;
    {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kBaselineBlanks; i++) DrawTexts();
        texts = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kBaselineBlanks;
    }
    auto t0 = std::chrono::steady_clock::now();
    RunFramesCountingAllocs(state, [] { Blank(true); });
    const double blank = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                         static_cast<double>(state.iterations());
    state.counters["tick_over_empty"] = (blank - texts) / baseline;
    Bench_Budget(state, baseline * kAllowed * 1e6 + kTextBudgetUs * 4);
    NoScreen();
}
BENCHMARK(BM_BlankOnUnchangedScreen);

// The four texts registered again (each hashed and found), as the font engine's queueing does
// every frame for the texts it draws.
void BM_TextsRegisteredAgain(benchmark::State &state) {
    Start();
    PortA11y_GameResetForTest();
    OptionsScreen();
    for (int i = 0; i < kWarmBlanks; i++) Blank(true);
    RunFramesCountingAllocs(state, [] { DrawTexts(); });
    Bench_Budget(state, kTextBudgetUs * 4);
    NoScreen();
}
BENCHMARK(BM_TextsRegisteredAgain);

}  // namespace

BENCHMARK_MAIN();

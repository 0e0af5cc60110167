// The first boot over recording neighbours: the order of its steps, the skip settings against a
// fixed-start session, the bounded pad and partition waits, the card check's timing, the six logos
// and their skips, and the language picker's layouts, speech, choice and cancel.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/fade.h"
#include "gfx/sprite.h"
#include "menu/core/menu_families.h"
#include "menu/core/menu_pack.h"
#include "menu/core/progress.h"
#include "menu/font/font_text.h"
#include "menu/title/first_run.h"
#include "port/core/env.h"
#include "support/boot_files.h"
#include "support/test_support.h"
#include "sys/dialog.h"
#include "sys/heap.h"
#include "sys/mcflow.h"

namespace {

// Runs the first boot and the language picker against fake neighbours that share one `World`. A
// test fills in when the pad, partition, card flow and player answer; the fakes look these up by
// frame and note milestones in `calls`. Time is `w.frame`, which moves only when the code ends a
// frame or waits for a blank, so scheduled input is met only if the code reaches that frame. The
// fades are the real ones, and two helpers measure them to work out expected frame counts. SetUp
// starts a new World and clears shared state, and tests with several phases call it again.
struct World {
    std::vector<std::string> calls;  // milestones, not per-frame work
    int frame = 0;
    std::map<int, u32> gamePress;  // frame -> game-side presses
    std::map<int, u32> rawPress;   // frame -> raw presses
    int padReadyAt = 0;            // frame from which pad 0 answers (-1 never)
    int partitionAt = 0;           // frame from which partition 2 is loaded (-1 never)
    bool arriveWithLoadScreen = false;  // it arrives 10 frames after its loading screen shows
    std::map<std::string, int> settings;
    int fixedStart = 0;
    int flowDoneAfter = 3;  // frames after the start before the card flow calls back
    int flowStartedAt = -1;
    std::vector<GAddr> pictures;  // one per drawn frame
    // the picker
    int profile = 0;
    bool installed[3] = {true, false, false};
    int prompt = 0;
    // How many choices fail before one succeeds; Choose counts it down.
    int chooseFails = 0;
    int dialogResult = 0;
    // Besides real answers, 100 and 101 mean that the player moves the box's cursor to 0 or 1 on
    // that frame.
    std::map<int, int> dialogAnswer;  // frame -> Dialog_Input result
    int cursor = 0;
    int closedAfter = 5;
    // Frame at which the box began to close, or -1 when it has not been asked to.
    int closingSince = -1;
    std::vector<std::pair<int, std::string>> lines;  // drawn picker lines of the last frame: x, text
    std::vector<std::pair<int, u32>> lineColours;
    std::vector<std::string> said;
};
World w;

void Note(const std::string &s) { w.calls.push_back(s); }
std::string N(const char *name, int v) { return std::string(name) + " " + std::to_string(v); }

struct Exited {
    int status;
};

void BeginFrame() {}
// VBlank moves the same counter. A loop that ends a frame and also waits for a blank therefore
// uses two counts per pass, which is where the factor 2 in the partition test comes from.
void EndFrame() { w.frame++; }
void VBlank() { w.frame++; }
void Drain() {}
void ResetBuffers() { Note("reset buffers"); }
void Nop() {}
// 0 means that the pad answers, 255 that it does not yet.
int PadStatus() { return w.padReadyAt >= 0 && w.frame >= w.padReadyAt ? 0 : 255; }
// Only an exact match of the frame counts, so a press lasts a single frame and is lost if the code
// does not read the pad on it.
u32 GamePressed() {
    auto it = w.gamePress.find(w.frame);
    return it == w.gamePress.end() ? 0 : it->second;
}
u32 RawPressed() {
    auto it = w.rawPress.find(w.frame);
    return it == w.rawPress.end() ? 0 : it->second;
}
void LoadNw(int pt) { Note(N("partition load", pt)); }
int Loaded(int) { return w.partitionAt >= 0 && w.frame >= w.partitionAt; }
void PartitionWait(int) {}
GAddr sArchive;
// Allocates and copies the boot archive only while no handle is set, so a second load returns the
// same block. The block belongs to the handle until FreeArchive0.
GAddr LoadArchive0() {
    Note("archive 0 load");
    if (!MenuArc_Handle(0)) {
        const std::string arc = bootfile::BootArchive();
        sArchive = Heap_Alloc(static_cast<int>(arc.size()), 64, 0, kHeapAny);
        std::memcpy(Port_Ptr<u8>(sArchive), arc.data(), arc.size());
        MenuArc_Handle(0) = sArchive;
    }
    return MenuArc_Handle(0);
}
void FreeArchive0() {
    Note("archive 0 free");
    Heap_Free(MenuArc_Handle(0));
    // Cleared so that a later load makes a new copy instead of handing out the freed block.
    MenuArc_Handle(0) = 0;
}
int PadWatch(int on) { return Note(N("pad watch", on)), 0; }
// A setting the test did not write falls back to the caller's default, as it would for a player
// who never changed it.
int Setting(const char *name, int def) {
    auto it = w.settings.find(name);
    return it == w.settings.end() ? def : it->second;
}
int FixedStart() { return w.fixedStart; }
void Movie() { Note("movie"); }
int DrawPicture(GAddr pic) { return w.pictures.push_back(pic), 1; }
// The caller relies on this never returning, so it throws. The test catches Exited and reads the
// status, and the test program goes on running.
[[noreturn]] void Exit(ExitStatus status) { throw Exited{ExitCode(status)}; }
void LoadInit() {
    Note("loading screen");
    // Sets the arrival only now, so the partition cannot be there before the loading screen has
    // been shown.
    if (w.arriveWithLoadScreen) w.partitionAt = w.frame + 10;
}
void McInit() { Note("card flow init"); }
void McTerm() { Note("card flow end"); }
void McSetDone(int slot) { Note(N("card flow done slot", slot)); }
void McStart(int mode) {
    Note(N("card flow start", mode));
    w.flowStartedAt = w.frame;
}
// Calls back on exactly the frame `flowDoneAfter` after the start. The start mark is cleared
// first, so the callback comes once; an update that skipped that frame would leave the flow
// running for good. Returns 1 while running, 0 when done or not started.
int McUpdate() {
    if (w.flowStartedAt >= 0 && w.frame - w.flowStartedAt == w.flowDoneAfter) {
        w.flowStartedAt = -1;
        BootCard_OnFlowDone(0);
        Note("card flow done");
        return 0;
    }
    return w.flowStartedAt >= 0;
}
void DialogInit(GAddr file) { Note(file ? "box over the card pack" : "box without a file"); }
void DialogTerm() { Note("box end"); }
int Profile() { return w.profile; }
// The range is tested before the array is read, since callers may ask about a profile number such
// as 9.
int Available(int p) { return p >= 0 && p < 3 && w.installed[p]; }
int Prompt() { return w.prompt; }
// Notes a call only when `active` differs from the call before; a new `p` alone leaves no
// milestone. `last` is not part of World, so SetUp does not reset it.
void MenuSet(int active, int p, int) {
    static int last = -1;
    if (active != last) Note("profile menu " + std::to_string(active) + " " + std::to_string(p));
    last = active;
}
// A planned failure is used up and returns 0, which makes the picker ask again. A profile other
// than the running one notes a restart and still returns, so the steps that follow can be checked
// too.
int Choose(int p) {
    Note(N("choose", p));
    if (w.chooseFails > 0) return w.chooseFails--, 0;
    if (p != w.profile) Note("restart");
    return 1;
}
void SaveTranslation(const char *locale) { Note(std::string("translation ") + locale); }
// The 7 is a marker that comes back as the result of PortLanguage_Run.
int BootLanguage() { return Note("boot language chosen"), 7; }
void UiLanguage(const char *locale) { Note(std::string("overlay told ") + locale); }
void Say(const char *text) { w.said.push_back(text); }
void PlaySe(int mask, int id) { Note("se " + std::to_string(mask) + " " + std::to_string(id)); }
int OverlayOpen() { return 0; }
void PickerDialog(int choices, int cursor) {
    Note("picker box choices " + std::to_string(choices) + " cursor " + std::to_string(cursor));
    w.cursor = cursor;
}
// Moves are applied to the cursor and reported as no answer; any other planned value is returned
// as the box's result.
int DialogInput() {
    auto it = w.dialogAnswer.find(w.frame);
    if (it == w.dialogAnswer.end()) return 0;
    if (it->second == 100 || it->second == 101) {  // moves
        w.cursor = it->second - 100;
        return 0;
    }
    return it->second;
}
int DialogCursor() { return w.cursor; }
void DialogClose() {
    Note("box close");
    w.closingSince = w.frame;
}
void DialogRefuse(int cursor) {
    Note(N("box refuses, cursor", cursor));
    w.cursor = cursor;
}
// The box takes `closedAfter` frames to close, so the picker has to keep running frames until
// then.
int DialogClosed() { return w.closingSince >= 0 && w.frame - w.closingSince >= w.closedAfter; }
// This 128 is the 0x80 in the top byte of the text colours expected below.
int TextAlpha() { return 128; }
void MenuPage(int) {}
// Stands in for drawing: copies the position, text and colour of the queued commands, then empties
// the queue. Clearing both lists first means they hold the last flushed frame only, and the texts
// are copied because the commands just point at them.
void FontFlush() {
    w.lines.clear();
    w.lineColours.clear();
    for (int i = 0; i < Font_GetCmdCount(); i++) {
        const FontCmd *c = Font_GetCmd(i);
        w.lines.push_back({c->x, Port_Ptr<const char>(static_cast<GAddr>(c->arg))});
        w.lineColours.push_back({c->x, c->color});
    }
    Font_SetCmdCount(0);
}
void Capture(int n) { Note(N("capture", n)); }

// Filled by position and with several Nop entries, so a member added to FirstRunNeighbours needs
// its fake at the same place here.
const FirstRunNeighbours kFake = {
    BeginFrame, EndFrame, VBlank, Drain, ResetBuffers, Nop, Nop, PadStatus, GamePressed, RawPressed, Nop,
    LoadNw, Loaded, PartitionWait, LoadArchive0, FreeArchive0, PadWatch, Setting, FixedStart, Movie, DrawPicture,
    Exit, LoadInit, Nop, Nop, Nop, McInit, McTerm, McSetDone, McStart, McUpdate, DialogInit, DialogTerm, Profile,
    Available, Prompt, MenuSet, Choose, SaveTranslation, BootLanguage, UiLanguage, Say, PlaySe, OverlayOpen,
    PickerDialog, DialogInput, DialogCursor, DialogClose, DialogRefuse, DialogClosed, Nop, TextAlpha, MenuPage,
    FontFlush, Capture, [] { Note("box settings cleared"); },
};

// Frames a colour fade in over `frames` takes until it reports done.
int FadeInFrames(int frames) {
    // Uses the game's own fade state, so measure only before or after a run, not during one. The
    // update that reports the end is counted.
    ColorFade_StartIn(0, 0, 0, frames);
    int n = 0;
    do {
        ColorFade_Update();
        n++;
    } while (!ColorFade_IsInDone());
    return n;
}

// The same for a fade out.
int FadeFrames(int frames) {
    ColorFade_StartOut(0, 0, 0, frames);
    int n = 0;
    do {
        ColorFade_Update();
        n++;
    } while (!ColorFade_IsOutDone());
    return n;
}

class FirstRunTest : public ::testing::Test {
protected:
    // Also called inside tests to begin a new phase. It replaces `w`, so pad times, settings and
    // answers have to be written after it.
    void SetUp() override {
        Test_ClearSwitches();
        TestMem_MapGameRegions();
        Heap_ResetForTest();
        Fade_ResetForTest();
        Progress_ResetForTest();
        FirstRun_ResetForTest();
        w = World{};
        FirstRun_SetNeighboursForTest(&kFake);
        Font_InitEx(0, 64);
    }
    void TearDown() override {
        FirstRun_SetNeighboursForTest(nullptr);
        Progress_ResetForTest();
        Test_ClearSwitches();
    }
    static bool Has(const std::string &call) {
        for (const std::string &c : w.calls)
            if (c == call) return true;
        return false;
    }
    // The milestones in the order given, each after the previous one.
    static void ExpectInOrder(const std::vector<std::string> &want) {
        // Looks for a subsequence: other milestones may lie between. Moving past each match makes
        // a repeated entry, such as "choose 1" twice, need two separate calls. The ASSERT leaves
        // only this helper, not the test that called it.
        size_t at = 0;
        for (const std::string &s : want) {
            while (at < w.calls.size() && w.calls[at] != s) at++;
            ASSERT_LT(at, w.calls.size()) << "missing or out of order: " << s;
            at++;
        }
    }
    // Runs of frames that drew the same picture.
    static std::vector<std::pair<GAddr, int>> Spans() {
        // Turns the frames A A B into (A, 2), (B, 1). Frames without a picture are not in the
        // list, and the same picture shown twice in a row would merge into one span.
        std::vector<std::pair<GAddr, int>> spans;
        for (GAddr p : w.pictures) {
            if (spans.empty() || spans.back().first != p) spans.push_back({p, 0});
            spans.back().second++;
        }
        return spans;
    }
};

TEST_F(FirstRunTest, RunsItsStepsInOrderAndShowsTheSixLogosInTheTablesOrder) {
    w.padReadyAt = 4;
    w.partitionAt = -1;  // still loading after the logos: the loading screen shows
    w.arriveWithLoadScreen = true;
    w.prompt = 1;
    w.installed[1] = true;
    // With profiles 0 and 1 installed the picker uses the two-choice box, and this answer picks
    // the profile already running, so no restart may follow.
    w.dialogAnswer[30] = kDialogFirst;
    EXPECT_EQ(FirstRun_Main(), 1);
    ExpectInOrder({"partition load 2", "pad watch 0", "archive 0 load", "box over the card pack", "card flow init",
                   "card flow done slot 0", "card flow done slot 1", "picker box choices 1 cursor 0", "box close",
                   "choose 0", "card flow start 2", "card flow done", "box end", "card flow end", "archive 0 free",
                   "loading screen", "movie", "pad watch 1"});
    EXPECT_FALSE(Has("restart"));
    // The card check's record and archive 0 must both be released by the time the boot returns.
    EXPECT_EQ(gBootCard.addr, 0u);
    EXPECT_EQ(MenuArc_Handle(0), 0u);
    // Six pictures: entries 6, 7, 8, 3, 4, 5 of the logo pack, which lie in entry order.
    const auto spans = Spans();
    ASSERT_EQ(spans.size(), 6u);
    std::vector<GAddr> sorted;
    for (const auto &s : spans) sorted.push_back(s.first);
    std::sort(sorted.begin(), sorted.end());
    // Sorted by address, the pictures are entries 3 to 8 at places 0 to 5. The order shown, 6, 7,
    // 8, 3, 4, 5, is therefore 3, 4, 5, 0, 1, 2.
    const int want[6] = {3, 4, 5, 0, 1, 2};
    for (int i = 0; i < 6; i++) EXPECT_EQ(spans[i].first, sorted[want[i]]) << "logo " << i;
}

TEST_F(FirstRunTest, SkipSettingsHoldOnlyOutsideAFixedStartSession) {
    struct Case {
        int skipLogos, skipIntro, fixed;
        bool logos, movie;
    };
    // The last two cases have a fixed start: logos and movie both appear even though the first of
    // them asks to skip both.
    const Case cases[] = {
        {0, 0, 0, true, true},  {1, 0, 0, false, true}, {0, 1, 0, true, false},
        {1, 1, 0, false, false}, {1, 1, 1, true, true},  {0, 0, 1, true, true},
    };
    for (const Case &c : cases) {
        // A whole boot runs in each case, so each one needs its own fresh heap, progress and
        // World.
        SetUp();
        w.settings["skip_logos"] = c.skipLogos;
        w.settings["skip_intro"] = c.skipIntro;
        w.fixedStart = c.fixed;
        FirstRun_Main();
        const std::string what = "skip_logos " + std::to_string(c.skipLogos) + " skip_intro " +
                                 std::to_string(c.skipIntro) + " fixed " + std::to_string(c.fixed);
        EXPECT_EQ(!w.pictures.empty(), c.logos) << what;
        EXPECT_EQ(Has("movie"), c.movie) << what;
        // Skipping the logos must not skip the release of the archive.
        EXPECT_TRUE(Has("archive 0 free")) << what;
    }
}

TEST_F(FirstRunTest, WaitsForThePadOnlyForAWhile) {
    w.padReadyAt = 7;
    FirstRun_WaitPad();
    EXPECT_EQ(w.frame, 7);

    SetUp();
    w.padReadyAt = -1;
    testing::internal::CaptureStderr();
    FirstRun_WaitPad();
    const std::string err = testing::internal::GetCapturedStderr();
    // A pad that never answers costs a bounded number of frames and a message, and the boot goes
    // on.
    EXPECT_EQ(w.frame, kFirstRunPadFrames);
    EXPECT_EQ(err, "qor: no controller answered; going on without one\n");
}

TEST_F(FirstRunTest, ThePartitionWaitShowsTheLoadingScreenAndGivesUpWithStatusTwo) {
    w.partitionAt = 0;
    FirstRun_WaitPartition(2);
    // A partition that is already there costs no frame and shows no loading screen.
    EXPECT_EQ(w.frame, 0);
    EXPECT_TRUE(w.calls.empty());

    SetUp();
    w.partitionAt = 40;
    FirstRun_WaitPartition(2);
    // Two blanks a frame: the partition is there on frame 20, after the fade in, and the fade out
    // of 15 frames begins on it.
    EXPECT_EQ(w.frame, 2 * (21 + FadeFrames(15)));
    ExpectInOrder({"reset buffers", "loading screen", "reset buffers"});

    SetUp();
    w.partitionAt = -1;
    testing::internal::CaptureStderr();
    // -1 is no status the code reports here, so a wait that returned normally would fail the check
    // as well.
    int status = -1;
    try {
        FirstRun_WaitPartition(2);
    } catch (const Exited &e) {
        status = e.status;
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2);
    EXPECT_EQ(w.frame, 2 * kFirstRunPartitionFrames);
    EXPECT_NE(err.find("qor: the game data's partition 2 did not load; the game cannot go on\n"), std::string::npos);
}

TEST_F(FirstRunTest, TheCardCheckStartsAfterItsFadeInAndEndsFifteenFramesAfterTheFlow) {
    // The card check takes its pack from archive 0, so that has to be loaded before BootCard_Init;
    // `res` being set shows it was found.
    LoadArchive0();
    BootCard_Init(2);
    ASSERT_NE(gBootCard.addr, 0u);
    EXPECT_NE(gBootCard->res, 0u);
    w.flowDoneAfter = 10;
    EXPECT_EQ(BootCard_Run(2), 1);
    // the flow's callback 10 frames after its start, then 15 frames of the timer and the fade out
    EXPECT_EQ(w.frame, FadeInFrames(20) + 10 + 16 + FadeFrames(20));
    ExpectInOrder({"card flow start 2", "card flow done", "box end", "card flow end", "reset buffers"});
    EXPECT_EQ(gBootCard.addr, 0u);
    // a callback after the record is gone changes nothing
    BootCard_OnFlowDone(0);
}

TEST_F(FirstRunTest, OnlyTheLastLogoIgnoresAPressAndTheOthersEndThirtyFramesAfterIt) {
    // the timer counts from the frame the fade in ends and reaches 122 on its 121st frame after
    const int full = FadeInFrames(60) + 121 + FadeFrames(60), skipped = FadeFrames(30);
    const int fadeOut = FadeFrames(60);
    ASSERT_NE(skipped, fadeOut);
    // the untouched run
    LoadArchive0();
    // Unpacked once and shown many times, so the test owns this block and frees it at the end.
    const GAddr logos = Sprite_Unpack(MenuPack_Entry(MenuArc_Handle(0), 3), 0, 0, nullptr);
    Logo_ShowAll(logos);
    auto spans = Spans();
    ASSERT_EQ(spans.size(), 6u);
    for (const auto &s : spans) EXPECT_EQ(s.second, full);
    // A press of start (then of cross) 100 frames into logo i.
    for (int i = 0; i < 6; i++) {
        for (u32 button : {0x1000u, 0x200u}) {
            w.pictures.clear();
            w.gamePress.clear();
            w.frame = 0;
            // Logos before i run their full time, so logo i begins at i * full and the press lands
            // 100 frames into it.
            w.gamePress[i * full + 100] = button;
            Logo_ShowAll(logos);
            spans = Spans();
            ASSERT_EQ(spans.size(), 6u);
            for (int k = 0; k < 6; k++) {
                // A pressed logo lasts the 100 frames before the press plus the short fade out.
                // Logo 5 is the last and keeps its full length.
                const int want = k == i && i < 5 ? 100 + skipped : full;
                EXPECT_EQ(spans[k].second, k < i ? full : want) << "logo " << k << " press in " << i;
                if (k == i) break;  // later logos start earlier
            }
        }
    }
    // A press during the fade in ends the logo too; other buttons do nothing.
    w.pictures.clear();
    w.gamePress = {{5, 0x1000u}};
    w.frame = 0;
    Logo_Show(logos, 6, 120, 60, kLogoSkipAtOnce, 1, 0, 0);
    // Pressed on frame 5, the fade in is not finished first: five frames, then the short fade out.
    EXPECT_EQ(static_cast<int>(w.pictures.size()), 5 + skipped);
    w.pictures.clear();
    w.gamePress = {{100, 0x400u | 0x1u}};
    w.frame = 0;
    Logo_Show(logos, 6, 120, 60, kLogoSkipAtOnce, 1, 0, 0);
    EXPECT_EQ(static_cast<int>(w.pictures.size()), full);
    // The logo's own record is gone after each showing; only the unpacked pack is left to free.
    EXPECT_EQ(gLogo.addr, 0u);
    Heap_Free(logos);
}

TEST_F(FirstRunTest, ALogoOfADamagedPackDrawsNothingButKeepsItsTime) {
    const std::string junk(256, '\x7F');
    const GAddr pack = Heap_Alloc(256, 16, 0, kHeapAny);
    std::memcpy(Port_Ptr<u8>(pack), junk.data(), junk.size());
    Logo_Show(pack, 6, 10, 8, kLogoNoSkip, 1, 1, 0);
    EXPECT_TRUE(w.pictures.empty());
    // The time is kept without a picture, so a bad pack does not shorten the sequence.
    EXPECT_GT(w.frame, 10);
    Heap_Free(pack);
}

// ---- the language picker ----

TEST_F(FirstRunTest, ThePickerReturnsAtOnceWhenNoChoiceIsNeeded) {
    w.prompt = 0;
    EXPECT_EQ(PortLanguage_Run(), 0);
    // Not even one frame passes, and neither the box nor speech is started.
    EXPECT_EQ(w.frame, 0);
    EXPECT_TRUE(w.calls.empty());
    EXPECT_TRUE(w.said.empty());
}

TEST_F(FirstRunTest, WithSpanishAndPortugueseTheNamesStandAtTheTwoPlacesAndLeftRightSkipTheMissingOne) {
    w.prompt = 1;
    w.installed[0] = w.installed[2] = true;
    w.installed[1] = false;
    w.profile = 0;
    const int in = FadeFrames(20);
    // Input begins after the opening fade. The presses are two frames apart, with an empty frame
    // between them.
    w.rawPress = {{in + 1, 0x20}, {in + 3, 0x20}, {in + 5, 0x80}, {in + 7, 0x10000}, {in + 9, 0x4000}};
    EXPECT_EQ(PortLanguage_Run(), 7);
    // 0 -> 2 -> 0 -> 2 -> 0 (right, right, left, stick left), then confirmed: the active profile
    const std::vector<std::string> said = {
        "Selecciona el idioma del juego. Español.", "Português. Textos em português, vozes em inglês.",
        "Español. Textos y voces.", "Português. Textos em português, vozes em inglês.", "Español. Textos y voces."};
    // The first text joins the prompt and the current name; after that each move speaks the
    // profile it lands on, so four moves make five texts.
    EXPECT_EQ(w.said, said);
    ExpectInOrder({"picker box choices 0 cursor 0", "se 1 0", "se 1 0", "se 1 0", "se 1 0", "box close",
                   "profile menu 0 0", "box settings cleared", "choose 0", "translation en", "boot language chosen", "overlay told en"});
    EXPECT_FALSE(Has("restart"));
    // the last frame's lines: the title, then the two names at 176 and 336, Spanish highlighted
    ASSERT_EQ(w.lines.size(), 3u);
    EXPECT_EQ(w.lines[0], (std::pair<int, std::string>{256, "Selecciona el idioma"}));
    // Drawn text uses one byte for an accented letter, while the spoken texts above are ordinary
    // source strings.
    EXPECT_EQ(w.lines[1], (std::pair<int, std::string>{176, "Espa\xF1ol"}));
    EXPECT_EQ(w.lines[2], (std::pair<int, std::string>{336, "Portugu\xEAs"}));
    // Red is the lowest byte: 0xFF = 255, 0xE6 = 230, 0x60 = 96, and alpha 0x80 = 128 on top.
    EXPECT_EQ(w.lineColours[1].second, 0x8060E6FFu);  // (255, 230, 96, 128)
    EXPECT_EQ(w.lineColours[2].second, 0x80FFFFFFu);
}

TEST_F(FirstRunTest, AllThreeProfilesStandAtTheirOwnPlacesAndAnotherChoiceRestarts) {
    w.prompt = 1;
    w.installed[0] = w.installed[1] = w.installed[2] = true;
    w.profile = 1;
    const int in = FadeFrames(20);
    // Left from 1 goes to 0, and left again wraps to 2, which is confirmed. As profile 1 is
    // running, this choice restarts.
    w.rawPress = {{in + 1, 0x80}, {in + 3, 0x80}, {in + 5, 0x4000}};
    PortLanguage_Run();
    ASSERT_EQ(w.lines.size(), 4u);
    // The title follows the highlighted profile, while the first spoken text is in the language of
    // the running one.
    EXPECT_EQ(w.lines[0], (std::pair<int, std::string>{256, "Selecione o idioma"}));
    EXPECT_EQ(w.lines[1].first, 128);
    EXPECT_EQ(w.lines[2].first, 256);
    EXPECT_EQ(w.lines[3].first, 384);
    ExpectInOrder({"choose 2", "restart", "translation pt-BR", "overlay told pt-BR"});
    EXPECT_EQ(w.said.front(), "Select the game language. English.");
}

TEST_F(FirstRunTest, TheTwoProfileLayoutAnswersThroughTheBoxAndAFailedChoiceAsksAgain) {
    w.prompt = 1;
    w.installed[0] = w.installed[1] = true;
    w.profile = 0;
    // The first choice of profile 1 fails, so the box opens again with the cursor kept on 1 and
    // not back on the running profile.
    w.chooseFails = 1;
    const int in = FadeFrames(20);
    // 101 moves to the second name without answering; the answer itself comes two frames later.
    w.dialogAnswer = {{in + 2, 101}, {in + 4, kDialogSecond}};
    // the second pass: the box opens again; its frames count on
    w.dialogAnswer[2 * in + 30] = kDialogSecond;
    PortLanguage_Run();
    ExpectInOrder({"picker box choices 1 cursor 0", "box close", "choose 1", "picker box choices 1 cursor 1",
                   "box close", "choose 1", "restart", "translation en"});
    EXPECT_EQ(w.said[0], "Selecciona el idioma del juego. Español.");
    EXPECT_EQ(w.said[1], "English. Text and voices.");
    ASSERT_EQ(w.lines.size(), 3u);
    EXPECT_EQ(w.lines[0], (std::pair<int, std::string>{256, "Select language"}));
    EXPECT_EQ(w.lines[1], (std::pair<int, std::string>{156, "Spanish"}));
    EXPECT_EQ(w.lines[2], (std::pair<int, std::string>{357, "English"}));
}

TEST_F(FirstRunTest, CancelEndsTheProgramWithStatusZero) {
    // Either of the two cancel buttons has to end the program, each tried in a fresh World.
    for (u32 cancel : {0x1000u, 0x2000u}) {
        SetUp();
        w.prompt = 1;
        w.installed[0] = w.installed[2] = true;
        w.rawPress = {{FadeFrames(20) + 2, cancel}};
        int status = -1;
        try {
            PortLanguage_Run();
        } catch (const Exited &e) {
            status = e.status;
        }
        EXPECT_EQ(status, 0);
        // Cancelling must not go through the choice of the running profile.
        EXPECT_FALSE(Has("choose 0"));
    }
}

TEST_F(FirstRunTest, TheFixtureHoversAndChoosesAndAMissingProfileIsRefused) {
    Test_SetSwitches({"KRV_RENDER_TEST=1", "KRV_PROFILE_PICKER_TEST=1", "KRV_PROFILE_TEST_HOVER=9",
                      "KRV_PROFILE_TEST_CHOOSE=1"});
    w.prompt = 1;
    w.installed[0] = w.installed[2] = true;
    // Profile 2 is running, so the final choice of 0 is a change and restarts.
    w.profile = 2;
    w.rawPress = {{120, 0x4000}};
    PortLanguage_Run();
    // hover 9 is out of range: profile 0 at frame 45; profile 1 is missing: refused at frame 90,
    // the highlight stays on 0, which the press at frame 120 chooses
    ExpectInOrder({"capture 1", "box refuses, cursor 0", "se 1 2", "box close", "choose 0", "restart"});
    EXPECT_EQ(w.said[1], "Español. Textos y voces.");
}

TEST_F(FirstRunTest, APickerLineKeepsAtMost127Characters) {
    const std::string longText(300, 'x');
    original_line(3, longText.c_str(), 10, 20, kOne, kOne, 1000, 128);
    // 300 characters are cut to the line's limit, and the stored text still ends properly.
    EXPECT_EQ(std::string(PortLanguage_Line(3)), std::string(kPickerLineChars, 'x'));
    original_line(kPickerLines, "no such line", 0, 0, kOne, kOne, 10, 128);
    // kPickerLines is the first index out of range. That call queues nothing, so only the line
    // before it is counted.
    EXPECT_EQ(Font_GetCmdCount(), 1);
    const FontCmd *c = Font_GetCmd(0);
    EXPECT_EQ(c->align, 1u);
    EXPECT_EQ(c->shadowMode, 2u);
    // The shadow's alpha 0x40 is half of the 128 passed for the text, whose own colour keeps 0x80.
    EXPECT_EQ(c->shadowColor, 0x40202020u);
    EXPECT_EQ(c->color, 0x80FFFFFFu);
}
}  // namespace

// The speech layer: start-up, backend choice through the stand-in library, the queue, the
// remembered text, frames and the speech log.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/a11y/speech.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/pacing/vblank.h"
#include "speech_support.h"
#include "support/test_support.h"

namespace {
// The registry string lists the backends on offer, split by semicolons. The second field of an
// entry is the name that comes back in the calls log and in the "speaking through" message.
struct ChoiceCase {
    const char *name;
    const char *registry;
    bool noSpeak;       // the library lacks prism_backend_speak
    // Looked for as a part of the captured text, so other messages around it do not fail the case.
    const char *err;    // expected in standard error
    const char *calls;  // the stand-in's log of calls
    // Stays 1 when the library loads but no backend starts, as in empty_registry and
    // no_usable_backend; a library that is refused, as in missing_entry_point, gives 0.
    int on;             // the on flag without a speech log
};

// The calls column shows the order of the attempts as well as the result: a rejected backend
// leaves a create and a free, the chosen one a create alone. In
// second_preferred_beats_index_order, plain stands first in the registry and is still never
// created.
const ChoiceCase kChoices[] = {
    {"preferred_without_speech_bits", "89CC19C5C4AC1A56:first:01;20:second:20", false,
     "a11y: speaking through second\n", "create first\nfree first\ncreate second\n", 1},
    {"second_preferred_beats_index_order", "1:plain:04;AC3D60E9BD84B53E:pref:04", false,
     "a11y: speaking through pref\n", "create pref\n", 1},
    {"failed_initialize_is_freed", "1:a:24:5;2:b:04", false, "a11y: speaking through b\n",
     "create a\nfree a\ncreate b\n", 1},
    {"empty_registry", "", false, "a11y: no screen reader or voice started\n", "", 1},
    {"no_usable_backend", "1:a:03;2:b:18", false, "a11y: no screen reader or voice started\n",
     "create a\nfree a\ncreate b\nfree b\n", 1},
    {"missing_entry_point", "1:a:04", true, "has no prism_backend_speak\n", "", 0},
};

class SpeechChoice : public SpeechTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(SpeechChoice, PicksTheFirstUsableBackend) {
    const ChoiceCase &c = GetParam();
    InstallLibrary(c.noSpeak);
    setenv("PRISM_STANDIN_REGISTRY", c.registry, 1);
    testing::internal::CaptureStderr();
    int on = PortA11y_Begin();
    // Speech is shut down before the messages and the calls log are read, so that neither is
    // compared half written.
    PortA11y_ResetForTest();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(on, c.on);
    EXPECT_NE(err.find(c.err), std::string::npos) << err;
    // The message names the library by its full path, which lies in this test's own folder and so
    // cannot stand in the static table.
    if (c.noSpeak) {
        EXPECT_NE(err.find("a11y: " + dir + "/libprism.so has no"), std::string::npos) << err;
    }
    // Compared whole, so an extra call fails too. Calls() also gives "" when the log file was
    // never made, which is what the cases without a create expect.
    EXPECT_EQ(Calls(), c.calls);
}

// The case names become part of the test names, so they must be unique and hold letters, digits
// and underscores alone.
INSTANTIATE_TEST_SUITE_P(Registries, SpeechChoice, ::testing::ValuesIn(kChoices),
                         [](const auto &info) { return std::string(info.param.name); });

// What reaches the backend: the interrupt flag, the 1,023-byte cut, the fall-back to speak.
TEST_F(SpeechTest, BackendGetsEachPhraseWithItsInterruptFlag) {
    InstallLibrary(false);
    setenv("PRISM_STANDIN_REGISTRY", "1:a:04;2:b:04:0:1", 1);
    testing::internal::CaptureStderr();
    ASSERT_EQ(PortA11y_Begin(), 1);
    PortA11y_Say("Title", kA11yInterrupt);
    PortA11y_ResetForTest();
    testing::internal::GetCapturedStderr();
    // An output line holds the backend, the interrupt flag, the length in bytes and the text.
    // Entry b is not touched, because a started first.
    EXPECT_EQ(Calls(), "create a\noutput a 1 5 Title\n");

    setenv("PRISM_STANDIN_REGISTRY", "2:b:04:0:1", 1);
    // Restart deletes the calls log, so the expectation below covers the second run alone; the
    // linked library stays in the folder.
    Restart();
    ASSERT_EQ(PortA11y_Begin(), 1);
    // With the thread held, both phrases are waiting before the first is spoken, so "next" has to
    // survive behind a phrase that is being cut.
    PortA11y_HoldForTest(true);
    PortA11y_Say(std::string(1500, 'x').c_str(), kA11yInterrupt);
    PortA11y_Say("next", 0);
    PortA11y_HoldForTest(false);
    PortA11y_ResetForTest();
    std::string x1023(1023, 'x');
    // Backend b gets both calls for each phrase, and the speak repeats the flag, the length and
    // the cut text of the output before it.
    EXPECT_EQ(Calls(), "create b\noutput b 1 1023 " + x1023 + "\nspeak b 1 1023 " + x1023 +
                           "\noutput b 0 4 next\nspeak b 0 4 next\n");
}

TEST_F(SpeechTest, WithoutLibraryTheLogKeepsSpeechOn) {
    setenv("QOR_A11Y_LOG", log.c_str(), 1);
    // SetUp has already had the environment read, so a variable set after it needs this second
    // reading to count.
    Port_EnvResetForTest();
    ASSERT_EQ(PortA11y_Begin(), 1);
    // Each Begin counts one frame, and the frame number leads every log line: the second call
    // turns the "1" seen after a single Begin into "2".
    PortA11y_Begin();
    PortA11y_Say("Main menu", kA11yInterrupt);
    PortA11y_Say("Start", 0);
    // Empty and null text must leave no line in the log, the null one even with the interrupt
    // flag.
    PortA11y_Say("", 0);
    PortA11y_Say(nullptr, kA11yInterrupt);
    PortA11y_ResetForTest();
    // An interrupting phrase is logged bare, a queued one with "+" before its text.
    EXPECT_EQ(Test_ReadFile(log), "2 Main menu\n2 + Start\n");
}

struct OffCase {
    const char *name;
    int setting;  // "a11y"
    bool library;
    bool log;
};
// The first case shows that the setting wins over both a library and a log; the second, that the
// setting alone starts nothing when there is nowhere to speak or log to.
const OffCase kOff[] = {
    {"setting_off_with_library_and_log", 0, true, true},
    {"no_library_no_log", 1, false, false},
};
class SpeechOff : public SpeechTest, public ::testing::WithParamInterface<OffCase> {};

TEST_P(SpeechOff, NothingRunsAndNothingIsLoaded) {
    const OffCase &c = GetParam();
    Port_SettingSave("a11y", c.setting);
    if (c.library) InstallLibrary(false);
    if (c.log) setenv("QOR_A11Y_LOG", log.c_str(), 1);
    Port_EnvResetForTest();
    setenv("PRISM_STANDIN_REGISTRY", "1:a:04", 1);
    EXPECT_EQ(PortA11y_Begin(), 0);
    // Say and Note are called after a refused start on purpose: they must neither start speech nor
    // write anything.
    PortA11y_Say("x", kA11yInterrupt);
    PortA11y_Note("n");
    EXPECT_EQ(PortA11y_On(), 0);
    PortA11y_ResetForTest();
    EXPECT_EQ(Calls(), "");
    // The log may be missing or present but empty; text in it is what fails.
    EXPECT_FALSE(Test_FileExists(log) && !Test_ReadFile(log).empty());
}
INSTANTIATE_TEST_SUITE_P(Starts, SpeechOff, ::testing::ValuesIn(kOff),
                         [](const auto &info) { return std::string(info.param.name); });

struct QueueCase {
    const char *name;
    int queued;
    bool interruptAfter;
    const char *expect;
};
// With ten phrases, q8 and q9 are lost: a full queue turns away the newest and keeps the oldest.
// An interrupting phrase is still accepted then, and it clears the eight that wait.
const QueueCase kQueue[] = {
    {"ten_queued_keep_eight", 10, false, "1 + q0\n1 + q1\n1 + q2\n1 + q3\n1 + q4\n1 + q5\n1 + q6\n1 + q7\n"},
    {"interrupt_drops_the_queue", 10, true, "1 stop\n"},
    {"three_queued", 3, false, "1 + q0\n1 + q1\n1 + q2\n"},
};
class SpeechQueue : public SpeechTest, public ::testing::WithParamInterface<QueueCase> {};

TEST_P(SpeechQueue, HoldsEightRequests) {
    const QueueCase &c = GetParam();
    StartLogged();
    // Without the hold the thread could take phrases while the loop adds them, and the number
    // dropped would depend on timing.
    PortA11y_HoldForTest(true);
    for (int i = 0; i < c.queued; i++) PortA11y_Say(("q" + std::to_string(i)).c_str(), 0);
    if (c.interruptAfter) PortA11y_Say("stop", kA11yInterrupt);
    PortA11y_HoldForTest(false);
    PortA11y_ResetForTest();
    EXPECT_EQ(Test_ReadFile(log), c.expect);
}
INSTANTIATE_TEST_SUITE_P(Queues, SpeechQueue, ::testing::ValuesIn(kQueue),
                         [](const auto &info) { return std::string(info.param.name); });

struct RepeatCase {
    const char *name;
    // Each text with the flags passed to PortA11y_Say.
    std::vector<std::pair<std::string, int>> said;
    std::string repeated;  // "" when the repeat says nothing
};
// Joining adds ". " after a text without closing punctuation and a single space after one that has
// it. The limit for the joined text shows in two cases: 2 + 2 + 2042 = 2046 bytes are kept, 2047
// are not. What is then spoken is cut to 1,023 bytes: "Hi. " and 1,019 letters.
const RepeatCase kRepeat[] = {
    {"joins_by_punctuation",
     {{"Options", 1}, {"Sound", 0}, {"Music on.", 0}, {"Back", 0}},
     "Options. Sound. Music on. Back"},
    {"interrupt_starts_again", {{"Old", 1}, {"more", 0}, {"New!", 1}, {"Item", 0}}, "New! Item"},
    {"nothing_said", {}, ""},
    {"too_long_to_join_is_left_out", {{"Hi", 1}, {std::string(2043, 'c'), 0}}, "Hi"},
    {"just_fits_is_joined", {{"Hi", 1}, {std::string(2042, 'c'), 0}}, "Hi. " + std::string(1019, 'c')},
    {"long_interrupt_is_remembered_whole_but_spoken_cut", {{std::string(1500, 'b'), 1}}, std::string(1023, 'b')},
};
class SpeechRepeat : public SpeechTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(SpeechRepeat, SpeaksTheRememberedText) {
    const RepeatCase &c = GetParam();
    StartLogged();
    for (const auto &[text, flags] : c.said) PortA11y_Say(text.c_str(), flags);
    PortA11y_Repeat();
    PortA11y_ResetForTest();
    std::string got = Test_ReadFile(log);
    // The repeat is logged without "+", so it interrupts and may drop phrases still waiting. Which
    // earlier lines reached the log depends on timing, hence the look at the last line alone.
    if (c.repeated.empty()) EXPECT_EQ(got, "");
    else EXPECT_EQ(LastLine(got), "1 " + c.repeated);
}
INSTANTIATE_TEST_SUITE_P(Repeats, SpeechRepeat, ::testing::ValuesIn(kRepeat),
                         [](const auto &info) { return std::string(info.param.name); });

// The vertical-blank hook starts speech and counts its frames.
TEST_F(SpeechTest, BlankHookStartsSpeechAndCountsFrames) {
    setenv("QOR_A11Y_LOG", log.c_str(), 1);
    Port_EnvResetForTest();
    PortBlankHooks h = QuietBlankHooks();
    Port_BlankSetHooksForTest(&h);
    Port_VBlankResetForTest();
    // Installing the hooks starts nothing; speech comes on with the blanks that follow.
    EXPECT_EQ(PortA11y_On(), 0);
    for (int i = 0; i < 3; i++) Port_VBlank();
    EXPECT_EQ(PortA11y_On(), 1);
    PortA11y_Note("x");
    // The hooks are taken out while h, a local, still exists.
    Port_BlankSetHooksForTest(nullptr);
    Port_VBlankResetForTest();
    PortA11y_ResetForTest();
    // Three blanks give frame 3, and "#" marks a note as opposed to a spoken phrase.
    EXPECT_EQ(Test_ReadFile(log), "3 # x\n");
}
}  // namespace

namespace {
// A process that ends with phrases still queued speaks and logs them before it exits: the exit
// wakes and joins the speech thread.
TEST_F(SpeechTest, ExitJoinsTheThreadAfterTheQueue) {
    setenv("QOR_A11Y_LOG", log.c_str(), 1);
    Port_EnvResetForTest();
    // Output still buffered at the fork would be written twice, once by the parent and once by the
    // child's exit.
    fflush(nullptr);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // Both ways out of this block end the process, so the child never goes on to run the remaining
    // tests. Speech starts after the fork because a thread of the parent would not exist in the
    // child.
    if (child == 0) {
        if (PortA11y_Begin() != 1) _exit(3);
        PortA11y_HoldForTest(true);
        for (const char *text : {"one", "two", "three"}) PortA11y_Say(text, 0);
        // This must be exit and not _exit, which would skip the exit handlers under test.
        exit(0);  // the hold is released by the exit's stop
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False when a signal killed the child, so a crash during the exit is told apart from the code
    // 3 of a failed start.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Test_ReadFile(log), "1 + one\n1 + two\n1 + three\n");
}
}  // namespace

namespace {
// The separator counts towards the size and also follows the last sentence: Sentences(20, 100) is
// 20 times 98 letters and ". ", 2,000 bytes ending in a space.
std::string Sentences(int count, int bytes) {  // sentences of `bytes` bytes each, ". " between them
    std::string s;
    for (int i = 0; i < count; i++) s += std::string(bytes - 2, static_cast<char>('a' + i % 26)) + ". ";
    return s;
}

struct ChunkCase {
    const char *name;
    std::string text;
    std::vector<size_t> lengths;  // of the spoken chunks
};
// The space after a cut is dropped: 899 bytes, a space, 899, a space, and the last 200 whole. The
// accented text is 1,401 bytes with its two-byte characters at odd offsets, so a cut at 900 would
// split one; it falls at 899 and leaves 502.
const ChunkCase kChunks[] = {
    // 20 sentences of 100 bytes: the last ". " starting within 900 bytes is at 898.
    {"tooltip_of_2000_bytes_at_sentences", Sentences(20, 100), {899, 899, 200}},
    {"no_sentence_cut_on_a_character",
     "a" +
         [] {
             std::string s;
             for (int i = 0; i < 700; i++) s += "\xC3\xA9";
             return s;
         }(),
     {899, 502}},
    {"short_text_whole", "One. Two.", {9}},
    {"leading_spaces_skipped", "   Hi", {2}},
};
class SpeechChunks : public SpeechTest, public ::testing::WithParamInterface<ChunkCase> {};

TEST_P(SpeechChunks, QueuesAtSentences) {
    const ChunkCase &c = GetParam();
    StartLogged();
    PortA11y_HoldForTest(true);
    EXPECT_EQ(PortA11y_SayChunks(c.text.c_str()), static_cast<int>(c.lengths.size()));
    PortA11y_HoldForTest(false);
    PortA11y_ResetForTest();
    std::string got = Test_ReadFile(log);
    std::vector<size_t> lengths;
    std::string joined;
    for (size_t at = 0; at < got.size();) {
        size_t nl = got.find('\n', at);
        // The first chunk carries the "+" as well: chunks are queued and do not interrupt.
        ASSERT_EQ(got.compare(at, 4, "1 + "), 0) << got.substr(at, 20);
        lengths.push_back(nl - at - 4);
        joined += got.substr(at + 4, nl - at - 4);
        at = nl + 1;
    }
    EXPECT_EQ(lengths, c.lengths);
    // Chunking loses the spaces at its cuts, so both texts have each ". " shortened to "." before
    // they are compared. A case needs at least one character that is not a space, since
    // expect.back() reads the last one.
    std::string expect = c.text;
    expect.erase(0, expect.find_first_not_of(' '));
    for (size_t p; (p = expect.find(". ")) != std::string::npos;) expect.replace(p, 2, ".");
    for (size_t p; (p = joined.find(". ")) != std::string::npos;) joined.replace(p, 2, ".");
    EXPECT_EQ(joined, expect.back() == ' ' ? expect.substr(0, expect.size() - 1) : expect);
}
INSTANTIATE_TEST_SUITE_P(Tooltips, SpeechChunks, ::testing::ValuesIn(kChunks),
                         [](const auto &info) { return std::string(info.param.name); });
}  // namespace

// The test line registry: each line on its own stream and the source check on small trees.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/core/test_lines.h"
#include "support/check_script.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace {

// Both streams are captured together, so a line sent to the wrong one is missing from its own text
// and extra in the other.
TEST(TestLines, EachLineGoesOutOnItsRegisteredStreamWithItsText) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    TEST_LINE(MainMenuChoseMode, 38);
    TEST_LINE(HudFixtureComplete);
    // The text argument brings its own leading space, the only one between "teams" and "4,11" in
    // the expected line.
    TEST_LINE(TeamSelectHandedOff, " 4,11 and 11,4", 12);
    // The sample count is passed as unsigned long long and the gain as a double, which comes out
    // with four decimals: 0.5 becomes "0.5000".
    TEST_LINE(StoryAudioProbe, 1, 2, 3, 4ull, 5, 0.5, 0);
    // Both captures end before the first check, because googletest prints its failures to stdout
    // and they would be swallowed.
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(out,
              "HUD fixture: complete\n"
              "story-audio ch=1 part=2 file=3 samples=4 peak=5 gain=0.5000 paused=0\n");
    EXPECT_EQ(err,
              "krv: main menu chose mode 38\n"
              "krv: team select handed off teams 4,11 and 11,4 on stage 12\n");
}

TEST(TestLines, TheStreamFollowsTheRegistry) {
    struct Case {
        TestLine id;
        TestStream stream;
    };
    // The stream is read from the registry entry without printing anything, so lines can be
    // checked here without arguments to fill their text.
    const Case cases[] = {{TestLine::MainMenuChoseMode, TestStream::Err},
                          {TestLine::HudFixtureComplete, TestStream::Out},
                          {TestLine::KrvRule, TestStream::Out},
                          {TestLine::TagOfflineHealed, TestStream::Err}};
    for (const Case &c : cases) EXPECT_EQ(Port_TestLine(c.id).stream, c.stream) << Port_TestLine(c.id).text;
}

// The switch list of the small trees spells its names (see support/check_script.h).
using ScriptCase = CheckScriptCase;

// Only the switch list has its names spelled out. The other files hold printf conversions such as
// %d, which must reach the script as written.
TestRunResult RunScript(std::map<std::string, std::string> tree, const ScriptCase &c) {
    return Test_RunCheckScript("check-test-lines.sh", std::move(tree), c,
                               [](const std::string &path) { return path.ends_with("switches.inc"); });
}

class CheckTestLinesScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(CheckTestLinesScript, FindsTestLinesOutsideTheRegistry) {
    const ScriptCase &c = GetParam();
    // The base tree has to pass by itself, with both lines printed through TEST_LINE. Beta's text
    // is split into two literals, which the script must join. Of the three switches, the cases
    // below treat RenderTest and MenuWalk as test switches and BgmDebug as a developer's;
    // MenuWalk's meaning names the render test, BgmDebug's does not.
    const std::map<std::string, std::string> base = {
        {"port/include/port/core/test_lines.inc",
         "// one line each\n"
         "ZARNOTH_TEST_LINE(Alpha, Err, \"krv: alpha opened %d\\n\")\n"
         "ZARNOTH_TEST_LINE(Beta, Out,\n"
         "                  \"beta fixture: \"\n"
         "                  \"complete\\n\")\n"},
        {"port/include/port/core/switches.inc",
         "ZARNOTH_SWITCH(RenderTest, \"%RENDER_TEST\", \"frame test\", Flag, \"headless test run\")\n"
         "ZARNOTH_SWITCH(MenuWalk, \"%MENU_WALK\", \"menus\", Flag,\n"
         "               \"with %RENDER_TEST: the menus walk by themselves\")\n"
         "ZARNOTH_SWITCH(BgmDebug, \"@BGM_DEBUG\", \"music\", Flag, \"when set, logs each track\")\n"},
        {"src/a.cpp", "void A(int n) {\n    TEST_LINE(Alpha, n);\n    TEST_LINE(Beta);\n}\n"},
    };
    TestRunResult r = RunScript(base, c);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // The expected texts use Sw names and not environment names, so they are compared unspelled.
    // An empty one matches any output and leaves the status as the real check.
    EXPECT_NE(r.out.find(c.output), std::string::npos) << r.out << r.err;
}

// A registered line is recognised by less than its full text: "krv: alpha opened twice" shares
// only the part before %d and is still Alpha, and Beta is found without its final newline. A krv
// prefix alone does not decide, as "krv: corrupt heap %d" passes unregistered. Lines starting with
// "qor:" pass in test code and under a test switch. The reach of a test switch is tried on the
// same line, inside a braced block and on the next line without braces. A TEST_LINE in a comment
// does not count as printing.
INSTANTIATE_TEST_SUITE_P(
    Trees, CheckTestLinesScript,
    ::testing::Values(
        ScriptCase{"clean", {}, 0, ""},
        ScriptCase{"registered_line_printed_by_its_text",
                   {{"src/b.cpp", "void B() { fprintf(stderr, \"krv: alpha opened %d\\n\", 2); }\n"}},
                   1,
                   "src/b.cpp:1: \"krv: alpha opened %d\\n\" is the registered line Alpha"},
        ScriptCase{"registered_line_with_another_ending",
                   {{"port/src/c.cpp", "\nvoid C() { printf(\"krv: alpha opened twice\\n\"); }\n"}},
                   1,
                   "port/src/c.cpp:2: \"krv: alpha opened twice\\n\" is the registered line Alpha"},
        ScriptCase{"registered_line_split_in_pieces",
                   {{"src/b.cpp", "void B() { puts(\"beta fixture: \" \"complete\"); }\n"}},
                   1,
                   "is the registered line Beta"},
        ScriptCase{"unregistered_krv_line",
                   {{"launcher/d.cpp", "void D() { puts(\"krv: planted\"); }\n"}},
                   1,
                   "launcher/d.cpp:1: \"krv: planted\" is a krv line that is not registered"},
        ScriptCase{"krv_diagnostic", {{"src/b.cpp", "void B() { printf(\"krv: corrupt heap %d\\n\", 1); }\n"}}, 0, ""},
        ScriptCase{
            "test_code_prints_itself",
            {{"src/devtest/t.cpp", "void T() { std::printf(\"qor: fine\\n\"); std::printf(\"fixture %d\\n\", 1); }\n"}},
            1,
            "src/devtest/t.cpp:1: test code prints a line itself"},
        ScriptCase{"test_code_player_message",
                   {{"src/devtest/t.cpp", "void T() { std::printf(\"qor: fine\\n\"); }\n"}},
                   0,
                   ""},
        ScriptCase{"printed_under_the_render_test",
                   {{"src/b.cpp", "void B() { if (Port_EnvOn(Sw::RenderTest)) fprintf(stderr, \"opened\\n\"); }\n"}},
                   1,
                   "src/b.cpp:1: a line printed under Sw::RenderTest is a test line"},
        ScriptCase{"printed_in_a_test_switch_block",
                   {{"src/b.cpp",
                     "void B() {\n    if (Port_EnvOn(Sw::MenuWalk) && x) {\n        Step();\n"
                     "        std::fprintf(stderr, \"walked %d\\n\", 1);\n    }\n}\n"}},
                   1,
                   "src/b.cpp:4: a line printed under Sw::MenuWalk is a test line"},
        ScriptCase{
            "printed_under_a_test_switch_on_the_line_before",
            {{"src/b.cpp", "void B() {\n    if (Port_EnvOn(Sw::RenderTest))\n        printf(\"walked\\n\");\n}\n"}},
            1,
            "src/b.cpp:3: a line printed under Sw::RenderTest is a test line"},
        ScriptCase{"player_message_under_a_test_switch",
                   {{"src/b.cpp", "void B() { if (Port_EnvOn(Sw::RenderTest)) printf(\"qor: fine\\n\"); }\n"}},
                   0,
                   ""},
        ScriptCase{
            "trace_under_a_developer_switch",
            {{"src/b.cpp", "void B() {\n    if (Port_EnvOn(Sw::BgmDebug))\n        printf(\"bgm %d\\n\", 1);\n}\n"}},
            0,
            ""},
        ScriptCase{
            "only_in_comments",
            {{"src/b.cpp", "// printf(\"krv: alpha opened %d\\n\", 1);\n/* puts(\"krv: planted\"); */ int B();\n"}},
            0,
            ""},
        ScriptCase{"registered_line_printed_nowhere",
                   {{"src/a.cpp", "void A(int n) { TEST_LINE(Alpha, n); }  // TEST_LINE(Beta)\n"}},
                   1,
                   "Beta is registered but printed nowhere"}),
    [](const ::testing::TestParamInfo<ScriptCase> &info) { return info.param.name; });

}  // namespace

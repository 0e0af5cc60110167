// The switch registry: the cached lookup, the test reset, the README's list and the source check.
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/core/env.h"
#include "support/check_script.h"
#include "support/test_support.h"
#include "test_paths.h"

namespace {

// Saves every switch's environment value and puts it back, so that a test may set them all.
class SwitchEnv : public ::testing::Test {
protected:
    // Values are stored in kSwitches order, so saved_[i] belongs to kSwitches[i] in TearDown. An
    // unset switch is kept as nullopt, apart from one set to the empty string.
    void SetUp() override {
        for (const SwitchInfo &s : kSwitches) {
            const char *v = getenv(s.name);
            // The text is copied, since the pointer getenv returns need not stay valid once setenv
            // changes the same name.
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
        }
    }
    // The cache is dropped once the environment is back, so that the next lookup reads the
    // restored values and not those this test left behind.
    void TearDown() override {
        for (int i = 0; i < kSwitchCount; i++) {
            if (saved_[i]) setenv(kSwitches[i].name, saved_[i]->c_str(), 1);
            else unsetenv(kSwitches[i].name);
        }
        Port_EnvResetForTest();
    }
    // Holds only while the Sw values count from 0 in the order of kSwitches.
    static Sw Id(int i) { return static_cast<Sw>(i); }
    std::vector<std::optional<std::string>> saved_;
};

TEST_F(SwitchEnv, EverySwitchKeepsItsFirstValueUntilTheCacheIsDropped) {
    Port_EnvResetForTest();
    // Each switch gets a value of its own, such as "first3" for index 3, so a lookup that answers
    // from another switch's slot fails.
    for (int i = 0; i < kSwitchCount; i++) setenv(kSwitches[i].name, ("first" + std::to_string(i)).c_str(), 1);
    for (int i = 0; i < kSwitchCount; i++) EXPECT_STREQ(Port_GetEnv(Id(i)), ("first" + std::to_string(i)).c_str());
    for (int i = 0; i < kSwitchCount; i++) setenv(kSwitches[i].name, "later", 1);
    for (int i = 0; i < kSwitchCount; i++)  // all cached, none read again
        EXPECT_STREQ(Port_GetEnv(Id(i)), ("first" + std::to_string(i)).c_str()) << kSwitches[i].name;
    Port_EnvResetForTest();
    for (int i = 0; i < kSwitchCount; i++) EXPECT_STREQ(Port_GetEnv(Id(i)), "later") << kSwitches[i].name;
}

TEST_F(SwitchEnv, OnMeansSetNotEmptyAndNotZero) {
    struct Case {
        const char *value;  // null: unset
        bool on;
    };
    // "00" counts as on: the text "0" is off, but not every text whose number is zero.
    const Case cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"00", true}, {"yes", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) setenv(Port_SwitchName(Sw::RenderTest), c.value, 1);
        else unsetenv(Port_SwitchName(Sw::RenderTest));
        Port_EnvResetForTest();
        EXPECT_EQ(Port_EnvOn(Sw::RenderTest), c.on);
    }
}

TEST_F(SwitchEnv, ClearingUnsetsEverySwitchButTheFloatRulesAndDropsTheCache) {
    for (const SwitchInfo &s : kSwitches) setenv(s.name, "1", 1);
    Port_EnvResetForTest();
    // This lookup also puts "1" in the cache. Without it the last check would pass even if
    // Test_ClearSwitches left the cache alone.
    ASSERT_STREQ(Port_GetEnv(Sw::Gs), "1");
    Test_ClearSwitches();
    const std::set<std::string> kept = {Port_SwitchName(Sw::FpuNearest), Port_SwitchName(Sw::FpuNoAddHack),
                                        Port_SwitchName(Sw::VuNearest), Port_SwitchName(Sw::VuAddHack)};
    for (const SwitchInfo &s : kSwitches) EXPECT_EQ(getenv(s.name) != nullptr, kept.count(s.name) == 1) << s.name;
    EXPECT_EQ(Port_GetEnv(Sw::Gs), nullptr);
}

// kSwitchCount is one past the last valid id. The lookup ends the program, so googletest runs it
// in a child process, and a suite whose name ends in DeathTest runs ahead of the ordinary ones.
TEST(SwitchEnvDeathTest, AnIdOutsideTheRegistryStopsTheProgram) {
    EXPECT_DEATH(Port_GetEnv(static_cast<Sw>(kSwitchCount)), "switch [0-9]+ is not in port/core/switches.inc");
}

const char *KindName(SwKind k) {
    switch (k) {
    case SwKind::Flag: return "flag";
    case SwKind::Number: return "number";
    case SwKind::Text: return "text";
    case SwKind::Path: return "path";
    }
    return "?";
}

// The README's switch list: each "- `NAME` (kind, owner): meaning." entry, continuation lines joined.
std::map<std::string, std::string> ReadmeSwitches(const std::string &readme, std::vector<std::string> *others) {
    std::map<std::string, std::string> list;
    std::istringstream in(readme);
    std::string line, current;
    bool inSection = false;
    const std::regex entry(R"(^- `((?:QOR|KRV)_[A-Z0-9_]+)` (.*)$)");
    const std::regex name(R"(\b(?:QOR|KRV)_[A-Z0-9_]+)");
    while (std::getline(in, line)) {
        // Each "## " heading decides anew, so the next one of that level closes the section. A
        // "### " heading does not match and leaves the section open.
        if (line.rfind("## ", 0) == 0) inSection = line == "## Environment switches";
        std::smatch m;
        if (inSection && std::regex_match(line, m, entry)) {
            current = m[1];
            list[current] = m[2];
            continue;
        }
        // The indent of two is cut and one space put in, so "(flag, x): one" followed by "  two."
        // becomes "(flag, x): one two.". Switch names on such lines are not added to others.
        if (inSection && !current.empty() && line.rfind("  ", 0) == 0) {
            list[current] += " " + line.substr(2);
            continue;
        }
        // Other lines end the entry, a blank one included, so indented text after them is not
        // joined. Their switch names are collected both inside and outside the section.
        current.clear();
        for (std::sregex_iterator it(line.begin(), line.end(), name), end; it != end; ++it)
            others->push_back(it->str());
    }
    return list;
}

TEST(SwitchRegistry, TheReadmeListsExactlyTheRegisteredSwitches) {
    std::string readme = Test_ReadFile(std::string(ZARNOTH_SOURCE_DIR) + "/README.md");
    ASSERT_FALSE(readme.empty());
    std::vector<std::string> mentioned;
    std::map<std::string, std::string> listed = ReadmeSwitches(readme, &mentioned);
    std::set<std::string> registered;
    for (const SwitchInfo &s : kSwitches) {
        registered.insert(s.name);
        auto it = listed.find(s.name);
        if (it == listed.end()) {
            ADD_FAILURE() << s.name << " is registered but missing from README.md's switch list";
            // Here it is the end iterator, which must not be dereferenced below.
            continue;
        }
        // The registry's meaning carries no final period, so it is added here: Flag, owner "menus"
        // and meaning "x" give "(flag, menus): x.".
        std::string want = std::string("(") + KindName(s.kind) + ", " + s.owner + "): " + s.meaning + ".";
        EXPECT_EQ(it->second, want) << s.name << ": README.md and port/core/switches.inc differ";
    }
    for (const auto &[name, text] : listed)
        EXPECT_EQ(registered.count(name), 1u) << name << " is in README.md's switch list but not registered";
    for (const std::string &name : mentioned)
        EXPECT_EQ(registered.count(name), 1u) << name << " is named in README.md but not registered";
}

// tools/check-switches.sh on a small tree (names spelled, see support/check_script.h).
using ScriptCase = CheckScriptCase;

class CheckSwitchesScript : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(CheckSwitchesScript, FindsNamesMissingFromTheRegistry) {
    const ScriptCase &c = GetParam();
    // The base tree has to pass by itself: both switches are registered and read through Sw.
    // Beta's entry runs over two lines, so the script must read an entry across a line break.
    const std::map<std::string, std::string> tree = {
        {"port/include/port/core/switches.inc",
         "// one line per switch\n"
         "ZARNOTH_SWITCH(Alpha, \"@ALPHA\", \"a\", Flag, \"first\")\n"
         "ZARNOTH_SWITCH(Beta, \"%BETA\", \"b\", Number,\n"
         "               \"second\")\n"},
        {"src/a.cpp", "int A() { return Port_EnvOn(Sw::Alpha) + Port_EnvOn(Sw::Beta); }\n"},
    };
    // The predicate picks the files whose @ and % names are spelled out, here all of them, so the
    // expected output has to go through Test_SpellSwitchNames as well.
    TestRunResult r = Test_RunCheckScript("check-switches.sh", tree, c, [](const std::string &) { return true; });
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // An empty output is found in any text, so for those cases only the status is tested.
    EXPECT_NE(r.out.find(Test_SpellSwitchNames(c.output)), std::string::npos) << r.out << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Trees, CheckSwitchesScript,
    ::testing::Values(
        ScriptCase{"clean", {}, 0, ""},
        ScriptCase{"unknown_read_in_game_code",
                   {{"src/b.cpp", "const char *B() { return getenv(\"@PLANTED\"); }\n"}},
                   1,
                   "src/b.cpp:1: @PLANTED is not registered"},
        ScriptCase{"unknown_in_the_launcher",
                   {{"launcher/main.cpp", "\nauto v = getenv(\"%PLANTED\");\n"}},
                   1,
                   "launcher/main.cpp:2: %PLANTED is not registered"},
        ScriptCase{"unknown_in_a_message",
                   {{"port/src/c.cpp", "void C() { puts(\"set @PLANTED=1 to trace\"); }\n"}},
                   1,
                   "@PLANTED is not registered"},
        ScriptCase{"unknown_set_by_a_test",
                   {{"tests/x/y_test.cpp", "void T() { setenv(\"@PLANTED\", \"1\", 1); }\n"}},
                   1,
                   "tests/x/y_test.cpp:1: @PLANTED is not registered"},
        ScriptCase{"unknown_only_in_comments",
                   {{"src/b.cpp", "// @PLANTED is read later\n/* \"@PLANTED\" */ int B();\n"}},
                   0,
                   ""},
        ScriptCase{"registered_read_by_its_text",
                   {{"port/src/c.cpp", "const char *C() { return getenv(\"@ALPHA\"); }\n"}},
                   1,
                   "@ALPHA named by its text; use Sw::Alpha"},
        ScriptCase{"registered_set_by_a_test", {{"tests/x/y_test.cpp", "void T() { setenv(\"@ALPHA=1\"); }\n"}}, 0, ""},
        ScriptCase{"registered_read_nowhere",
                   {{"src/a.cpp", "int A() { return Port_EnvOn(Sw::Alpha); }  // not Sw::Beta\n"}},
                   1,
                   "Sw::Beta is registered but read nowhere"}),
    [](const ::testing::TestParamInfo<ScriptCase> &info) { return info.param.name; });

}  // namespace

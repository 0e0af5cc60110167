// tools/check-platform-includes.sh on small trees: the platform, the setup program and their shared
// code include no game header.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/check_script.h"

namespace {

using ScriptCase = CheckScriptCase;

class CheckPlatformIncludesScript : public ::testing::TestWithParam<ScriptCase> {};

// Each case lays its own files over a base tree that passes by itself. The base holds three game
// headers for the cases to include, and two includes that must not be reported: the system's
// sys/stat.h, which shares a folder name with the game's sys/heap.h, and maths/mathf.h in
// host_trig.cpp, the one permitted use.
TEST_P(CheckPlatformIncludesScript, FindsGameHeadersOutsideTheGame) {
    const ScriptCase &c = GetParam();
    const std::map<std::string, std::string> base = {
        {"include/sys/heap.h", "#pragma once\n"},
        {"include/maths/mathf.h", "#pragma once\n"},
        {"src/battle/fighter/btl_char.h", "#pragma once\n"},
        {"port/include/port/core/env.h", "#pragma once\n"},
        {"port/src/core/env.cpp", "#include <sys/stat.h>\n#include \"port/core/env.h\"\n"},
        {"port/src/fpu/host_trig.cpp", "#include \"maths/mathf.h\"\n"},
    };
    TestRunResult r = Test_RunCheckScript("check-platform-includes.sh", base, c);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // The output is searched for the expected report and not compared whole, so other text around
    // it does no harm; the exit status is compared exactly.
    EXPECT_NE(r.out.find(c.output), std::string::npos) << r.out << r.err;
}

// A report gives the file, the line and the header. The cases cover both quote and angle brackets,
// spaces around the # sign, and includes inside comments, which do not count. The permission for
// host_trig.cpp belongs to one header and not to the file: sys/heap.h on its second line is still
// reported. Names feed the test names, so they hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Trees, CheckPlatformIncludesScript,
    ::testing::Values(
        ScriptCase{"clean", {}, 0, ""},
        ScriptCase{"game_header_in_the_platform",
                   {{"port/src/gs/input.cpp", "#include <cstdio>\n#include \"sys/heap.h\"\n"}},
                   1,
                   "port/src/gs/input.cpp:2: includes the game header sys/heap.h"},
        ScriptCase{"game_header_in_a_platform_header",
                   {{"port/include/port/gs/x.h", "#pragma once\n#include \"battle/fighter/btl_char.h\"\n"}},
                   1,
                   "port/include/port/gs/x.h:2: includes the game header battle/fighter/btl_char.h"},
        ScriptCase{"game_header_in_speech",
                   {{"port/speech/s.cpp", "#include <maths/mathf.h>\n"}},
                   1,
                   "port/speech/s.cpp:1: includes the game header maths/mathf.h"},
        ScriptCase{"game_header_in_the_launcher",
                   {{"launcher/l.cpp", "#include \"sys/heap.h\"\n"}},
                   1,
                   "launcher/l.cpp:1: includes the game header sys/heap.h"},
        ScriptCase{"game_header_in_common",
                   {{"common/c.cpp", "  #  include \"sys/heap.h\"\n"}},
                   1,
                   "common/c.cpp:1: includes the game header sys/heap.h"},
        ScriptCase{"allowed_file_with_another_game_header",
                   {{"port/src/fpu/host_trig.cpp", "#include \"maths/mathf.h\"\n#include \"sys/heap.h\"\n"}},
                   1,
                   "port/src/fpu/host_trig.cpp:2: includes the game header sys/heap.h"},
        ScriptCase{"only_in_comments",
                   {{"port/src/a.cpp", "// #include \"sys/heap.h\"\n/*\n#include \"sys/heap.h\"\n*/\n"}},
                   0,
                   ""}),
    [](const ::testing::TestParamInfo<ScriptCase> &info) { return info.param.name; });

}  // namespace

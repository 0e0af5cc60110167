// The self-test's reading of the game's output: the first input byte says how the run ended
// (bit 0 exited, bit 1 timed out, bits 2-7 the exit status), the rest is the output. The last line
// shown to the user is one line of the output without line ends (or "no output" when it has no
// other byte), and a run passes only when it exited with 0 in time and printed the finish line.
#include <string>

#include "fuzz_support.h"
#include "launcher/self_test.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size == 0) return 0;
    SelfTestEnd end;
    end.exited = data[0] & 1;
    end.timedOut = (data[0] & 2) != 0;
    end.status = data[0] >> 2;
    std::string output(reinterpret_cast<const char *>(data + 1), size - 1);

    std::string last = SelfTest_LastLine(output);
    bool blank = output.find_first_not_of("\r\n") == std::string::npos;
    if (blank) {
        FUZZ_CHECK(last == "no output", "blank output gave '%s'", last.c_str());
    } else {
        FUZZ_CHECK(!last.empty() && last.find('\n') == std::string::npos && last.back() != '\r',
                   "the last line keeps a line end");
        // The quoted line may sit above indented ones: it starts a line somewhere in the output.
        FUZZ_CHECK(output.compare(0, last.size(), last) == 0 || output.find("\n" + last) != std::string::npos,
                   "the quoted line is no line of it");
        const bool indented = last[0] == ' ' || last[0] == '\t';
        FUZZ_CHECK(!indented || output.find_first_not_of("\r\n") == output.find(last),
                   "an indented line quoted below a message");
    }
    if (SelfTest_Finished(output, end)) {
        FUZZ_CHECK(end.exited && !end.timedOut && end.status == 0, "passed a run that did not end with 0 in time");
        FUZZ_CHECK(output.find("qor: battle finished") != std::string::npos, "passed without the finish line");
    }
    return 0;
}

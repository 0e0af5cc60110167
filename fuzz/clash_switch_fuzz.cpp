// The clash scene test's switch value, read as a decimal int. The text is the input up to its
// first zero byte; a non-zero answer must come from a text of only blanks, one sign and digits.
#include <cctype>
#include <string>

#include "fuzz_support.h"
#include "port/core/menu_phase.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();
    const int v = PortTrace_DecimalSwitch(text.c_str());
    if (v != 0) {
        size_t i = 0;
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        FUZZ_CHECK(i < text.size(), "%d from a text without digits", v);
        for (; i < text.size(); ++i)
            FUZZ_CHECK(std::isdigit(static_cast<unsigned char>(text[i])), "%d from a text with other characters", v);
        FUZZ_CHECK(std::to_string(v).size() <= text.size(), "%d longer than its text", v);
    }
    FUZZ_CHECK(PortTrace_DecimalSwitch(nullptr) == 0, "a missing value is not 0");
    return 0;
}

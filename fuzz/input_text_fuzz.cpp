// Outside text the host input reads: the scripted presses of "QOR_PAD" and the clipboard text the
// online screens paste as a room code or a word. Every input parses within bounds; presses carry
// a known button; a code paste is six letters and digits of the text or all of them, a text paste
// printable characters of the text.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "gs/input/gs_input.h"

namespace {
bool Alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// `part` is `whole` with some characters left out, in order.
bool Subsequence(const std::string &part, const std::string &whole) {
    size_t at = 0;
    for (char c : part) {
        at = whole.find(c, at);
        if (at == std::string::npos) return false;
        at++;
    }
    return true;
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();  // the readers take C strings

    InputScriptPress presses[8];
    int n = Input_ParseScript(text.c_str(), presses, 8);
    FUZZ_CHECK(n >= 0 && n <= 8, "%d presses from a list of 8", n);
    for (int i = 0; i < n; i++)
        FUZZ_CHECK(presses[i].bit && !(presses[i].bit & (presses[i].bit - 1)) && presses[i].bit <= 0x8000,
                   "press %d has bits %X", i, presses[i].bit);

    char out[49];
    memset(out, 0x5A, sizeof out);
    int code = Input_PasteCode(text.c_str(), out);
    FUZZ_CHECK(code >= 0 && code <= 48 && out[code] == 0, "code paste of %d characters", code);
    std::string got(out, code);
    for (char c : got) FUZZ_CHECK(Alnum(c), "code paste holds %02X", static_cast<u8>(c));
    FUZZ_CHECK(Subsequence(got, text), "code paste is not drawn from the text");

    memset(out, 0x5A, sizeof out);
    int word = Input_PasteText(text.c_str(), out);
    FUZZ_CHECK(word >= 0 && word <= 48 && out[word] == 0, "text paste of %d characters", word);
    got.assign(out, word);
    for (char c : got) FUZZ_CHECK(c >= 33 && c <= 126, "text paste holds %02X", static_cast<u8>(c));
    FUZZ_CHECK(Subsequence(got, text), "text paste is not drawn from the text");
    return 0;
}

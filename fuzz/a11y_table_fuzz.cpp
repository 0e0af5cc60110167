// Phrase tables and game texts from outside: any bytes load as a table without harm, a looked-up
// phrase keeps exactly the English text's printf conversions, and a game text converts into a
// NUL-terminated UTF-8 text that fits its room and splits no character.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "port/a11y/speech.h"

namespace {
const char *const kPhrases[] = {"Options", "%d wins", "Round %d of %d", "%s, %s", "Health %d%%", "a"};

// Well-formed UTF-8 (lead and continuation bytes in place; overlong forms are not looked at).
bool Utf8(const u8 *s, size_t n) {
    for (size_t i = 0; i < n;) {
        int need = s[i] < 0x80             ? 0
                   : (s[i] & 0xE0) == 0xC0 ? 1
                   : (s[i] & 0xF0) == 0xE0 ? 2
                   : (s[i] & 0xF8) == 0xF0 ? 3
                                           : -1;
        if (need < 0 || i + static_cast<size_t>(need) >= n) return false;
        for (int k = 1; k <= need; k++)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        i += static_cast<size_t>(need) + 1;
    }
    return true;
}

bool SplitsNoCharacter(const char *s, int len) {
    int i = len;
    while (i > 0 && (static_cast<unsigned char>(s[i - 1]) & 0xC0) == 0x80) i--;
    if (i == 0) return len == 0;
    unsigned char lead = static_cast<unsigned char>(s[i - 1]);
    int need = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return len - (i - 1) >= need || lead < 0xC0;
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    PortA11y_ResetForTest();
    PortA11y_AddTableForTest(reinterpret_cast<const char *>(data), size, static_cast<int>(size & 1));
    for (const char *phrase : kPhrases) {
        const char *t = PortA11y_Tr(phrase);
        FUZZ_CHECK(t == phrase || PortA11y_SameConversions(phrase, t),
                   "\"%s\" took a translation with other conversions", phrase);
        PortA11y_TrSense("screen", phrase);
    }
    // The same bytes as a game text (UTF-16, words replaced by the table just loaded).
    static std::vector<u16> text;
    text.assign(size / 2 + 1, 0);
    if (size >= 2) memcpy(text.data(), data, size / 2 * 2);
    static char out[600];
    int cap = size ? 1 + data[0] % 512 : 64;
    memset(out, 0x7F, sizeof out);
    int len = PortA11y_Utf8(out, cap, text.data());
    FUZZ_CHECK(len >= 0 && len < cap && out[len] == 0 && static_cast<int>(strlen(out)) == len, "length %d for room %d",
               len, cap);
    FUZZ_CHECK(out[cap] == 0x7F, "wrote past the room of %d bytes", cap);
    // A table of well-formed text gives whole characters; a broken table's own bytes are passed on.
    if (Utf8(data, size)) FUZZ_CHECK(SplitsNoCharacter(out, len), "the text ends inside a character");
    std::string english(reinterpret_cast<const char *>(data), size / 2);
    std::string other(reinterpret_cast<const char *>(data) + size / 2, size - size / 2);
    PortA11y_SameConversions(english.c_str(), other.c_str());
    return 0;
}

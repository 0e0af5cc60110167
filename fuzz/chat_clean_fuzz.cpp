// Cleaning of chat text, typed or received. Properties: at most 160 bytes, terminated at the
// length returned, well-formed UTF-8 without control characters (checked here independently),
// no space at either end, and cleaning the result again changes nothing. The same bytes heard
// as a received line keep the ring's copy terminated.
#include <cstring>

#include "fuzz_support.h"
#include "port/netplay/net_chat.h"

namespace {
// Independent check: printable ASCII and the shortest forms of U+00A0..U+10FFFF without
// surrogates.
bool WellFormed(const u8 *s, int n) {
    for (int i = 0; i < n;) {
        const u8 b = s[i];
        if (b < 0x80) {
            if (b < 32 || b == 127) return false;
            i++;
            continue;
        }
        int len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
        if (!len || i + len > n) return false;
        u32 cp = b & (0x7F >> len);
        for (int k = 1; k < len; k++) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (s[i + k] & 0x3F);
        }
        const u32 least[] = {0, 0, 0xA0, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > 4096) return 0;
    char *in = reinterpret_cast<char *>(Fuzz_ExactBuffer(size, 4096));
    memcpy(in, data, size);
    char out[161];
    const int n = PortChat_Clean(in, static_cast<int>(size), out);
    FUZZ_CHECK(n >= 0 && n <= 160, "length %d", n);
    FUZZ_CHECK(static_cast<int>(strlen(out)) == n, "terminated at %zu, length %d", strlen(out), n);
    FUZZ_CHECK(WellFormed(reinterpret_cast<const u8 *>(out), n), "the text is not well-formed printable UTF-8");
    FUZZ_CHECK(!n || (out[0] != ' ' && out[n - 1] != ' '), "a space at an end");
    char again[161];
    FUZZ_CHECK(PortChat_Clean(out, n, again) == n && memcmp(again, out, static_cast<size_t>(n)) == 0,
               "cleaning twice changed the text");
    PortChat_Reset();
    PortChat_Heard(1, in, static_cast<int>(size));
    PortChatLine line{};
    if (PortChat_Line(0, &line))
        FUZZ_CHECK(strlen(line.text) <= 160 && strcmp(line.text, out) == 0, "the kept line differs");
    return 0;
}

// The online hub's footer box texts and help caption wrap over random texts (help lines, notices
// and lobby log lines carry names, chat and error texts from peers and services). Input: byte 0
// the buffer's size in code units (1..224), byte 1 the room of a line (x 4), byte 2 the caption's
// width (x 2), then the text. Properties: every buffer is terminated within its size and holds at
// most 222 units; surrogates come only in pairs; a lobby line has no angle brackets; a caption
// wrap gives at most three terminated lines of at most 127 bytes, each well-formed UTF-8 when the
// text was, and fails only when a fourth line would be needed.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "menu/hub/port_mko.h"

namespace {
s32 Width(const u16 *units) {
    s32 n = 0;
    while (units[n]) n++;
    return n * 9;
}
f32 Measure(const char *line, f32 scale) { return f32::fromInt(static_cast<s32>(std::strlen(line))) * scale; }

bool PairsWhole(const u16 *u, s32 n) {
    for (s32 i = 0; i < n; i++) {
        if (u[i] >= 0xD800 && u[i] <= 0xDBFF) {
            if (i + 1 >= n || u[i + 1] < 0xDC00 || u[i + 1] > 0xDFFF) return false;
            i++;
        } else if (u[i] >= 0xDC00 && u[i] <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

// Strict UTF-8: shortest forms, no surrogates, at most U+10FFFF.
bool WellFormed(const char *s) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
    while (*p) {
        const unsigned c = *p;
        int more = 0;
        unsigned lo = 0x80, hi = 0xBF;
        if (c < 0x80) more = 0;
        else if (c >= 0xC2 && c <= 0xDF) more = 1;
        else if (c >= 0xE0 && c <= 0xEF) more = 2, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        else if (c >= 0xF0 && c <= 0xF4) more = 3, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        else return false;
        p++;
        for (int i = 0; i < more; i++, p++) {
            const unsigned lower = i == 0 ? lo : 0x80, upper = i == 0 ? hi : 0xBF;
            if (*p < lower || *p > upper) return false;
        }
    }
    return true;
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 3 || size > 4096) return 0;
    const s32 cap = 1 + data[0] % 224;
    const s32 room = data[1] * 4;
    const f32 width = f32::fromInt(data[2] * 2);
    const std::string text(reinterpret_cast<const char *>(data + 3), size - 3);
    const char *t = text.c_str();  // cut at its first NUL, as the hub's texts are

    u16 out[225];
    out[cap] = 0x5A5A;  // the unit past the buffer stays untouched
    const s32 n = Mk_BoxText(out, cap, t, room, Width);
    FUZZ_CHECK(n >= 0 && n < cap && n <= 222, "the box text fits its buffer");
    FUZZ_CHECK(out[n] == 0, "the box text is terminated");
    FUZZ_CHECK(out[cap] == 0x5A5A, "nothing is written past the buffer");
    FUZZ_CHECK(n == 0 || out[0] == 0xFEFF, "the box text starts with its mark");
    FUZZ_CHECK(PairsWhole(out + 1, n > 0 ? n - 1 : 0), "surrogates come in pairs");

    s32 at = 0;
    out[at++] = 0xFEFF;
    for (int k = 0; k < 3; k++) Mk_BoxLobbyLine(out, cap, &at, t, room, Width);
    FUZZ_CHECK(at >= 0 && at < cap && at <= 222 && out[at] == 0, "the lobby box fits its buffer");
    FUZZ_CHECK(out[cap] == 0x5A5A, "nothing is written past the lobby box");
    for (s32 i = 1; i < at; i++) FUZZ_CHECK(out[i] != '<' && out[i] != '>', "angle brackets are turned round");
    FUZZ_CHECK(PairsWhole(out + 1, at - 1), "lobby surrogates come in pairs");

    char lines[3][128];
    const s32 count = Mk_HelpWrap(lines, t, kOne, width, Measure);
    FUZZ_CHECK(count >= 0 && count <= 3, "at most three caption lines");
    const bool valid = WellFormed(t);
    for (auto &line : lines) {
        FUZZ_CHECK(std::memchr(line, 0, sizeof line), "a caption line is terminated");
        if (valid) FUZZ_CHECK(WellFormed(line), "a caption line of a well-formed text is well-formed");
    }
    if (count == 0) FUZZ_CHECK(lines[2][0], "a failed wrap filled its three lines");
    return 0;
}

// The quit dialog's message and the spectator menu's texts over random translations and peers'
// names. Input: byte 0 the size of a text buffer in code units (1..96), byte 1 the battle's
// winner word, then the text (cut at its first NUL, as translations and names are). Properties:
// the message takes the text only when it is strict UTF-8 of at most 255 units, and then encodes
// back to the same bytes, else it is the English question; a menu line is terminated within its
// buffer, writes nothing past it, holds no angle bracket and no lone surrogate, and gives back the
// text itself when the text is strict UTF-8 without brackets that fits; the winner's name (text 11)
// is such a line of at most 95 units.
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "menu/core/menu_families.h"
#include "menu/hub/watch_menu.h"
#include "port/hub/quit_dialog.h"

namespace {
std::string sText;
int sWinner;

// Strict UTF-8 to code points; false when malformed.
bool Strict(const std::string &s, std::u32string *out) {
    out->clear();
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (!len || i + static_cast<size_t>(len) > s.size()) return false;
        char32_t v = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (int k = 1; k < len; k++) {
            const unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80) return false;
            v = v << 6 | (d & 0x3F);
        }
        const char32_t least = len == 1 ? 0 : len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (v < least || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return false;
        out->push_back(v);
        i += static_cast<size_t>(len);
    }
    return true;
}

std::u16string Units(const std::u32string &cps) {
    std::u16string u;
    for (char32_t v : cps) {
        if (v > 0xFFFF) {
            u.push_back(static_cast<char16_t>(0xD800 | (v - 0x10000) >> 10));
            u.push_back(static_cast<char16_t>(0xDC00 | ((v - 0x10000) & 0x3FF)));
        } else {
            u.push_back(static_cast<char16_t>(v));
        }
    }
    return u;
}

bool PairsWhole(const u16 *u, int n) {
    for (int i = 0; i < n; i++) {
        if (u[i] >= 0xD800 && u[i] <= 0xDBFF) {
            if (i + 1 >= n || u[i + 1] < 0xDC00 || u[i + 1] > 0xDFFF) return false;
            i++;
        } else if (u[i] >= 0xDC00 && u[i] <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

void CheckLine(const u16 *out, int n, int cap) {
    FUZZ_CHECK(n >= 0 && n < cap && out[n] == 0, "a line is terminated within its buffer");
    for (int i = 0; i < n; i++) FUZZ_CHECK(out[i] != '<' && out[i] != '>', "no angle bracket reaches the text engine");
    FUZZ_CHECK(PairsWhole(out, n), "surrogates come in pairs");
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    SpecMenuNeighbours n = PortSpecMenu_Neighbours();
    n.netName = [](int, char *out, int cap) {
        snprintf(out, static_cast<size_t>(cap), "%s", sText.c_str());
        return 1;
    };
    n.outcome = [](int *winner) {
        *winner = sWinner;
        return 5;
    };
    PortSpecMenu_SetNeighboursForTest(&n);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size > 4096) return 0;
    const int cap = 1 + data[0] % 96;
    sWinner = data[1];
    const std::string raw(reinterpret_cast<const char *>(data + 2), size - 2);
    sText = raw.c_str();
    std::u32string cps;
    const bool strict = Strict(sText, &cps);
    const std::u16string units = Units(cps);

    // The quit dialog's message.
    PortQuitMsg m;
    memset(&m, 0x5A, sizeof m);
    const int took = PortQuit_MessageFrom(sText.c_str(), &m);
    FUZZ_CHECK(took == (strict && units.size() <= 255), "only strict UTF-8 of at most 255 units is taken");
    if (took) {
        FUZZ_CHECK(m.head[0] == 0 && m.head[1] == 8, "the message record's header");
        FUZZ_CHECK(std::u16string(reinterpret_cast<const char16_t *>(m.text)) == units, "the message is the text");
    } else {
        FUZZ_CHECK(m.head[0] == 0x5A5A5A5Au, "a refused text leaves the record");
        FUZZ_CHECK(PortQuit_MessageFrom(kPortQuitFallback, &m) == 1, "the English question converts");
    }

    // A menu line in a buffer of `cap` units.
    u16 out[97];
    out[cap] = 0x5A5A;
    const int n = PortSpecMenu_Utf16(sText.c_str(), out, cap);
    CheckLine(out, n, cap);
    FUZZ_CHECK(out[cap] == 0x5A5A, "nothing is written past the buffer");
    const bool plain = strict && sText.find_first_of("<>") == std::string::npos;
    if (plain && units.size() < static_cast<size_t>(cap))
        FUZZ_CHECK(std::u16string(reinterpret_cast<const char16_t *>(out)) == units, "a plain line is the text");

    // The winner's name.
    const u16 *name = PortSpecMenu_Text(11);
    int len = 0;
    while (len < 96 && name[len]) len++;
    CheckLine(name, len, 96);
    return 0;
}

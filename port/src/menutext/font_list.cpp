// fonts.tsv: "file<TAB>name[<TAB>uses]" lines, "#" comments; bad lines are skipped silently.
#include "menutext/font_list.h"

#include <cstring>

namespace {
// Turns the bytes of a font list into MenuFont records without opening any font. FontList_Parse
// cuts the text into lines and gives each one that is short enough to ParseLine, which checks the
// file name with FontList_NameOk, then the display name's length and the uses number, and takes
// the id from FontList_Id.
enum : unsigned {
    kFnvBasis = 2166136261u,
    kFnvPrime = 16777619u,
    kIdMask = 0x7FFFFFFFu,
};
enum : int {
    kUsesDefault = 3,  // menu and dialogue
    kUsesMax = 7,
    kUseMenuBit = 1,
    kUseDialogueBit = 2,
    kUseBattleBit = 4,
};

bool IsEnd(char c) { return c == '\r' || c == '\n'; }

// One line without its newline; false when it is not a font.
bool ParseLine(const char *p, size_t n, MenuFont &f) {
    if (n == 0 || p[0] == '#') return false;
    // A zero byte inside a field would cut the copied string short.
    if (memchr(p, 0, n)) return false;
    const char *tab = static_cast<const char *>(memchr(p, '\t', n));
    if (!tab) return false;
    const size_t fileLen = static_cast<size_t>(tab - p);
    if (!FontList_NameOk(p, fileLen)) return false;
    const char *name = tab + 1, *end = p + n;
    const char *q = name;
    while (q < end && *q != '\t' && !IsEnd(*q)) q++;
    const size_t nameLen = static_cast<size_t>(q - name);
    if (nameLen < 1 || nameLen >= kFontTextBytes) return false;
    int uses = kUsesDefault;
    if (q < end && *q == '\t') {
        const char *d = q + 1;
        // At most 3 digits are taken, so v cannot overflow; a fourth is left over and fails the
        // loop below.
        int v = 0, digits = 0;
        while (d < end && *d >= '0' && *d <= '9' && digits < 3) v = v * 10 + (*d++ - '0'), digits++;
        if (!digits || v < 1 || v > kUsesMax) return false;
        for (; d < end; d++)
            if (*d != ' ' && !IsEnd(*d)) return false;
        uses = v;
    }
    // Zeroing first supplies both terminators, since the copies bring none, and leaves uses[0] at
    // 0.
    f = MenuFont{};
    memcpy(f.file, p, fileLen);
    memcpy(f.name, name, nameLen);
    f.id = FontList_Id(f.file);
    // The number is a sum of bits: 5 means menu and battle without dialogue.
    f.uses[FONT_MENU] = (uses & kUseMenuBit) ? 1 : 0;
    f.uses[FONT_DIALOGUE] = (uses & kUseDialogueBit) ? 1 : 0;
    f.uses[FONT_BATTLE] = (uses & kUseBattleBit) ? 1 : 0;
    return true;
}
}  // namespace

int FontList_Id(const char *file) {
    unsigned h = kFnvBasis;
    // Bytes are taken unsigned, or those from 0x80 up could sign-extend and change the id.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(file); *p; p++) h = (h ^ *p) * kFnvPrime;
    h &= kIdMask;
    return h ? static_cast<int>(h) : 1;
}

int FontList_NameOk(const char *file, size_t len) {
    if (len < 1 || len >= kFontTextBytes || file[0] == '/') return 0;
    for (size_t i = 0; i < len; i++)
        if (file[i] == '\\' || file[i] == ':' || file[i] == 0) return 0;
    // Every ".." component is refused, wherever it stands ("sub/.." too).
    for (size_t start = 0; start <= len;) {
        // In "sub/.." the components are "sub" and "..", so it is refused; a name such as "a..b"
        // passes.
        size_t end = start;
        while (end < len && file[end] != '/') end++;
        if (end - start == 2 && file[start] == '.' && file[start + 1] == '.') return 0;
        start = end + 1;
    }
    return 1;
}

void FontList_Parse(const char *text, size_t size, std::vector<MenuFont> &out) {
    size_t at = 0;
    while (at < size) {
        const char *nl = static_cast<const char *>(memchr(text + at, '\n', size - at));
        // The newline stays in the line, and ParseLine ends its fields there. A last line without
        // one runs to the end of the text.
        const size_t end = nl ? static_cast<size_t>(nl - text) + 1 : size;
        // A line longer than the reader's buffer is skipped whole, not read again as a second line.
        if (end - at < kFontLineBytes) {
            MenuFont f;
            if (ParseLine(text + at, end - at, f)) {
                try {
                    out.push_back(f);
                } catch (...) {
                    return;  // no memory: the entries read so far stay
                }
            }
        }
        at = end;
    }
}

// Phrase tables: every spoken phrase is English and is translated through plain-text tables
// keyed by the FNV-1a-64 hash of the English text; game texts (UTF-16) become UTF-8 with whole-text
// translation and word replacements. English phrases without a translation can be logged in the
// table's own line form for a translator.
#include <SDL3/SDL_locale.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "port/a11y/speech.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "speech_private.h"

namespace {
constexpr int kPathBytes = 1024;
constexpr int kLoggedMax = 4096;
constexpr int kUtf16Max = 4096;
constexpr int kSenseKeyBytes = 512;

struct A11yLine {
    u64 hash;
    const char *text;
    int rank;  // 0 the user's own file, 1 the base file
};
struct A11yWord {
    const char *from;
    const char *to;
    int dot;  // the table wrote the word with a trailing "."
};

// Set once by the start-up before any other thread reads them (tests: A11yLang_ResetForTest);
// only the logged set grows later, under the speech mutex.
char sLang[4] = "en";
bool sTranslate;
std::vector<std::unique_ptr<char[]>> sFiles;  // the loaded tables; lines and words point into them
std::vector<A11yLine> sLines;
std::vector<A11yWord> sWords;
FILE *sMissing;
u64 sLogged[kLoggedMax];
int sLoggedCount;

u64 Fnv1a64(const char *text) {
    u64 h = 0xCBF29CE484222325ull;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++) {
        h ^= *p;
        h *= 0x100000001B3ull;
    }
    return h;
}

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The 16 hexadecimal digits at the start of `line`, when they are all there.
bool ParseHash(const char *line, u64 *out) {
    u64 h = 0;
    for (int i = 0; i < 16; i++) {
        int d = HexDigit(line[i]);
        if (d < 0) return false;
        h = h << 4 | static_cast<u64>(d);
    }
    *out = h;
    return true;
}

// The language from a code: its leading ASCII letters, lower-cased, at most 3.
bool LangFromCode(const char *code) {
    int n = 0;
    char lang[4] = {};
    for (; n < 3 && code && IsLetter(static_cast<unsigned char>(code[n])); n++)
        lang[n] = static_cast<char>(code[n] | 0x20);
    if (n == 0) return false;
    memcpy(sLang, lang, sizeof sLang);
    return true;
}

void ChooseLanguage() {
    char setting[8];
    if (const char *env = Port_GetEnv(Sw::A11yLang)) {
        LangFromCode(env);
    } else if (Port_SettingText("a11y_lang", "", setting, sizeof setting), setting[0]) {
        LangFromCode(setting);
    } else {
        int count = 0;
        SDL_Locale **locales = SDL_GetPreferredLocales(&count);
        if (locales && count > 0 && locales[0]) LangFromCode(locales[0]->language);
        SDL_free(locales);
    }
    sTranslate = strcmp(sLang, "en") != 0;
}

// Splits a table held in `buf` (NUL-terminated, kept alive by the caller) into lines and words.
void ParseTable(char *buf, size_t len, int rank) {
    size_t lines = 1;
    for (size_t i = 0; i < len; i++) lines += buf[i] == '\n';
    sLines.reserve(sLines.size() + lines);
    sWords.reserve(sWords.size() + lines);
    char *p = buf, *end = buf + len;
    if (len >= 3 && memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    while (p < end) {
        char *nl = static_cast<char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
        char *stop = nl ? nl : end;
        *stop = 0;
        if (stop > p && stop[-1] == '\r') stop[-1] = 0;
        char *line = p;
        p = stop + 1;
        char *tab = strchr(line, '\t');
        if (line[0] == '#' || !tab || !tab[1]) continue;
        if (line[0] == '~') {
            *tab = 0;
            char *word = line + 1;
            size_t n = strlen(word);
            int dot = n > 0 && word[n - 1] == '.';
            if (dot) word[--n] = 0;
            if (n > 0) sWords.push_back({word, tab + 1, dot});
            continue;
        }
        u64 hash;
        if (tab - line != 16 || !ParseHash(line, &hash)) continue;
        sLines.push_back({hash, tab + 1, rank});
    }
}

void LoadTable(const char *path, int rank, bool *read) {
    *read = false;
    FILE *f = fopen(path, "rb");
    if (!f) return;
    std::vector<char> bytes;
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0) bytes.insert(bytes.end(), chunk, chunk + n);
    bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) return;
    *read = true;
    auto buf = std::make_unique<char[]>(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), buf.get());
    buf[bytes.size()] = 0;
    ParseTable(buf.get(), bytes.size(), rank);
    sFiles.push_back(std::move(buf));
}

void SortLines() {
    std::stable_sort(sLines.begin(), sLines.end(), [](const A11yLine &a, const A11yLine &b) {
        return a.hash != b.hash ? a.hash < b.hash : a.rank < b.rank;
    });
}

void OpenMissingLog(const char *base) {
    if (const char *path = Port_GetEnv(Sw::A11yMissing)) {
        sMissing = fopen(path, "w");
        return;
    }
    if (Port_Setting("a11y_missing", 0) == 0 || !base) return;
    char path[kPathBytes];
    int n = snprintf(path, sizeof path, "%sa11y_untranslated.txt", base);
    if (n < 0 || n >= static_cast<int>(sizeof path)) return;
    if (FILE *f = fopen(path, "r")) {
        char piece[64];
        bool lineStart = true;
        while (fgets(piece, sizeof piece, f)) {
            size_t len = strlen(piece);
            u64 hash;
            if (lineStart && len > 16 && piece[16] == '\t' && ParseHash(piece, &hash) && sLoggedCount < kLoggedMax)
                sLogged[sLoggedCount++] = hash;
            lineStart = len > 0 && piece[len - 1] == '\n';
        }
        fclose(f);
    }
    sMissing = fopen(path, "a");
}

// The translation of `text`, or null. Logs it as untranslated when asked and not yet logged.
const char *Lookup(const char *text, bool log) {
    u64 hash = Fnv1a64(text);
    auto it =
        std::lower_bound(sLines.begin(), sLines.end(), hash, [](const A11yLine &line, u64 h) { return line.hash < h; });
    if (it != sLines.end() && it->hash == hash) return it->text;
    if (!log || !sMissing) return nullptr;
    SDL_Mutex *lock = A11y_Lock();
    if (lock) SDL_LockMutex(lock);
    bool seen = std::find(sLogged, sLogged + sLoggedCount, hash) != sLogged + sLoggedCount;
    if (!seen && sLoggedCount < kLoggedMax) {
        sLogged[sLoggedCount++] = hash;
        fprintf(sMissing, "%016llx\t%s\n", static_cast<unsigned long long>(hash), text);
        fflush(sMissing);
    }
    if (lock) SDL_UnlockMutex(lock);
    return nullptr;
}

// The next printf conversion of `p`: false at the end; `bad` when it ends in an unknown letter.
bool NextConversion(const char *&p, const char *&start, size_t &len, bool &bad) {
    for (; *p; p++) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            p++;
            continue;
        }
        start = p++;
        while (*p && strchr("-+ #0123456789.hlz", *p)) p++;
        bad = !*p || !strchr("cdiouxXs", *p);
        if (*p) p++;
        len = static_cast<size_t>(p - start);
        return true;
    }
    return false;
}
}  // namespace

// A translation becomes a printf format of the caller: it may hold only the conversions of the
// English text, in the same order and spelled the same ("%n" or "%*d" would read or write beyond
// the caller's arguments).
bool PortA11y_SameConversions(const char *english, const char *translation) {
    const char *a = english, *b = translation;
    for (;;) {
        const char *sa = nullptr, *sb = nullptr;
        size_t la = 0, lb = 0;
        bool badA = false, badB = false;
        bool moreA = NextConversion(a, sa, la, badA), moreB = NextConversion(b, sb, lb, badB);
        if (moreA != moreB) return false;
        if (!moreA) return true;
        if (badA || badB || la != lb || memcmp(sa, sb, la) != 0) return false;
    }
}

void A11yLang_Start() {
    ChooseLanguage();
    if (!sTranslate) return;
    const char *base = A11y_Base();
    if (base) {
        char path[kPathBytes];
        bool read;
        if (snprintf(path, sizeof path, "%sa11y_%s_own.txt", base, sLang) < kPathBytes) LoadTable(path, 0, &read);
        if (snprintf(path, sizeof path, "%sa11y_%s.txt", base, sLang) < kPathBytes) LoadTable(path, 1, &read);
        if (!read && snprintf(path, sizeof path, "%s../lang/a11y_%s.txt", base, sLang) < kPathBytes)
            LoadTable(path, 1, &read);
    }
    SortLines();
    OpenMissingLog(base);
}

void A11yLang_ResetForTest() {
    memcpy(sLang, "en", 3);
    sTranslate = false;
    sLines.clear();
    sWords.clear();
    sFiles.clear();
    if (sMissing) fclose(sMissing);
    sMissing = nullptr;
    sLoggedCount = 0;
}

int PortA11y_AddTableForTest(const char *bytes, size_t len, int rank) {
    auto buf = std::make_unique<char[]>(len + 1);
    memcpy(buf.get(), bytes, len);
    buf[len] = 0;
    size_t before = sLines.size() + sWords.size();
    ParseTable(buf.get(), len, rank);
    sFiles.push_back(std::move(buf));
    SortLines();
    sTranslate = true;
    return static_cast<int>(sLines.size() + sWords.size() - before);
}

const char *PortA11y_Lang() { return sLang; }

const char *PortA11y_Tr(const char *label) {
    if (!sTranslate || !label || !label[0]) return label;
    const char *t = Lookup(label, true);
    return t && PortA11y_SameConversions(label, t) ? t : label;
}

const char *PortA11y_Label(const char *label) { return PortA11y_On() ? PortA11y_Tr(label) : label; }

const char *PortA11y_TrSense(const char *sense, const char *label) {
    if (!sTranslate || !label || !label[0]) return label;
    char key[kSenseKeyBytes];
    int n = snprintf(key, sizeof key, "%s|%s", label, sense ? sense : "");
    if (n >= 0 && n < static_cast<int>(sizeof key)) {
        const char *t = Lookup(key, false);
        if (t && PortA11y_SameConversions(label, t)) return t;
    }
    return PortA11y_Tr(label);
}

namespace {
int EncodeUtf8(u32 c, char *out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | c >> 6);
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | c >> 12);
        out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | c >> 18);
    out[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// A byte that belongs to a word: an ASCII letter or any byte of a longer UTF-8 character.
bool WordByte(unsigned char c) { return IsLetter(c) || c >= 0x80; }

int ReplaceWords(char *out, int cap, int len) {
    for (const A11yWord &w : sWords) {
        int from = static_cast<int>(strlen(w.from)), to = static_cast<int>(strlen(w.to));
        int pos = 0;
        while (pos <= len - from) {
            char *hit = static_cast<char *>(memmem(out + pos, static_cast<size_t>(len - pos), w.from, from));
            if (!hit) break;
            int at = static_cast<int>(hit - out);
            int match = from;
            bool alone = (at == 0 || !WordByte(static_cast<unsigned char>(out[at - 1]))) &&
                         !WordByte(static_cast<unsigned char>(out[at + from]));
            if (!alone) {
                pos = at + 1;
                continue;
            }
            if (w.dot && out[at + from] == '.') match++;
            int next = len - match + to;
            if (next >= cap) break;
            memmove(out + at + to, out + at + match, static_cast<size_t>(len - at - match + 1));
            memcpy(out + at, w.to, static_cast<size_t>(to));
            len = next;
            pos = at + to;
        }
    }
    return len;
}
}  // namespace

int PortA11y_Utf8(char *out, int cap, const u16 *str) {
    if (cap <= 0) return 0;
    int len = 0;
    bool space = false;
    for (int i = 0; str && i < kUtf16Max && str[i]; i++) {
        u32 c = str[i];
        if (c == 0xFEFF || (c >= 0xDC00 && c <= 0xDFFF)) continue;
        if (c >= 0xD800 && c <= 0xDBFF) {
            u32 low = i + 1 < kUtf16Max ? str[i + 1] : 0;
            if (low < 0xDC00 || low > 0xDFFF) continue;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i++;
        }
        if (c <= 32) {
            space = len > 0;
            continue;
        }
        char enc[4];
        int n = EncodeUtf8(c, enc);
        if (len + n + (space ? 1 : 0) > cap - 1) break;
        if (space) out[len++] = ' ';
        space = false;
        memcpy(out + len, enc, static_cast<size_t>(n));
        len += n;
    }
    out[len] = 0;
    if (sTranslate && len > 0) {
        if (const char *t = Lookup(out, true)) {
            int n = static_cast<int>(strnlen(t, static_cast<size_t>(cap - 1)));
            // Cut on a character's first byte, never inside one.
            if (t[n] != 0)
                while (n > 0 && (static_cast<unsigned char>(t[n]) & 0xC0) == 0x80) n--;
            memcpy(out, t, static_cast<size_t>(n));
            out[n] = 0;
            len = n;
        }
    }
    return ReplaceWords(out, cap, len);
}

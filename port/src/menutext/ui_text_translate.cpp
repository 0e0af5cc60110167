// Game strings translated at the moment they are measured or drawn. Rows are grouped by their
// text table (the id before the last "/"), so equal English lines of different tables can take
// different translations; a table is known as a group when every one of its lines is the group's.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/test_lines.h"
#include "port/core/types.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/ui_text.h"
#include "tr_catalog.h"

namespace {
enum : u32 {
    kMaxUnits = 4096,  // of a game string, the mark and the zero unit counted
    kMaxUnitsAfterMark = 4095,
    kMaxRows = 65536,
    kMaxGroups = 1024,
    kMaxLine = 16383,
    kWordSlots = 131072,
    kArenaBytes = 16u << 20,
    kMaxTextBytes = 12288,
    kMaxFileBytes = 32u << 20,
    kMaxLocale = 15,
    kMaxTableBytes = 32u << 20,  // a table never outgrows the console's memory
};
const u16 kMark = 0xFEFF;
const u64 kBasis = 0x14650FB0739D0383ull;
const u64 kPrime = 0x100000001B3ull;

struct UiRow {
    std::string id;
    std::vector<u16> original;
    const u16 *translated = nullptr;  // in the arena; null when empty or equal to the source
};
struct UiGroup {
    std::string id;
    std::vector<int> rows;  // row index per line number, -1 where none
};
struct UiWord {
    const u16 *original = nullptr;
    const u16 *translated = nullptr;
    u64 hash = 0;
    bool ambiguous = false;
};

std::atomic<int> sReady{0};
std::vector<UiRow> sRows;
std::vector<UiGroup> sGroups;
std::unique_ptr<UiWord[]> sWords;
// Translations are handed to the text engine, which queues them by game address: the arena lies
// below 4 GB, is made once and reused by every load.
u16 *sArena;
size_t sArenaUsed;  // bytes
std::vector<const u16 *> sOwn;

// The last table matched (game thread only): a dialog asks for its lines one by one, and comparing
// a 300-line table with its groups is the costly part. Reused only while the table's bytes are
// the same.
struct TableMemo {
    const u8 *table = nullptr;
    std::vector<u8> bytes;
    std::vector<int> groups;  // every group whose lines are all the table's
};
TableMemo sMemo;
std::vector<int> sScratch;  // the matches of a table too big to keep
const u32 kMemoBytes = 256u << 10;

bool SameText(const u16 *a, const u16 *b) {
    for (u32 i = 0; i < kMaxUnits; i++) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return false;
}
// Folds one game string into the hash; false when it has no zero unit within `reach` units.
bool HashText(u64 &h, const u16 *s, u32 reach = kMaxUnits) {
    for (u32 i = 0; i < std::min<u32>(reach, kMaxUnits); i++) {
        h = (h ^ (s[i] & 0xFF)) * kPrime;
        h = (h ^ (s[i] >> 8)) * kPrime;
        if (!s[i]) return true;
    }
    return false;
}
u64 WordHash(const u16 *s) {
    u64 h = kBasis;
    return HashText(h, s) ? h : 0;
}

// UTF-8 to a game string; false on anything the game could not show or the limits refuse.
bool ToGame(const std::string &in, std::vector<u16> &out) {
    if (in.size() > kMaxTextBytes) return false;
    out.assign(1, kMark);
    const unsigned char *p = reinterpret_cast<const unsigned char *>(in.data());
    const unsigned char *end = p + in.size();
    while (p < end) {
        u32 c = *p++;
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0 || end - p < more) return false;
        if (more) c &= 0x3F >> more;
        for (int i = 0; i < more; i++) {
            if ((*p & 0xC0) != 0x80) return false;
            c = c << 6 | (*p++ & 0x3F);
        }
        static const u32 kLeast[4] = {0, 0x80, 0x800, 0x10000};
        if (c < kLeast[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == kMark) return false;
        // The unit this code point begins at, the mark being unit 0.
        if (out.size() > kMaxUnitsAfterMark) return false;
        if (c > 0xFFFF) {
            c -= 0x10000;
            out.push_back(static_cast<u16>(0xD800 | (c >> 10)));
            out.push_back(static_cast<u16>(0xDC00 | (c & 0x3FF)));
        } else {
            out.push_back(static_cast<u16>(c));
        }
    }
    out.push_back(0);
    return true;
}

const u16 *ArenaCopy(const std::vector<u16> &s, size_t utf8Bytes) {
    size_t take = (2 * utf8Bytes + 21) & ~size_t{15};
    take = std::max(take, (s.size() * 2 + 15) & ~size_t{15});
    if (sArenaUsed + take > kArenaBytes) return nullptr;
    if (!sArena) sArena = static_cast<u16 *>(Port_LowAlloc(kArenaBytes));
    u16 *at = sArena + sArenaUsed / 2;
    memcpy(at, s.data(), s.size() * 2);
    sArenaUsed += take;
    return at;
}

void Clear() {
    sReady.store(0, std::memory_order_release);
    sRows.clear();
    sGroups.clear();
    sWords.reset();
    sArenaUsed = 0;
    sOwn.clear();
    sMemo = TableMemo{};  // its matches are group numbers of this catalogue
}

bool ParseLine(const std::string &id, std::string &group, u32 &line) {
    size_t slash = id.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 >= id.size() || id.size() - slash - 1 > 5)
        return false;
    line = 0;
    for (size_t i = slash + 1; i < id.size(); i++) {
        if (id[i] < '0' || id[i] > '9') return false;
        line = line * 10 + static_cast<u32>(id[i] - '0');
    }
    if (line > kMaxLine) return false;
    group = id.substr(0, slash);
    return true;
}

bool Build(const TrFile &file, const std::string &locale) {
    if (!file.schemaOne || !file.hasLocale || file.locale != locale || file.entries.empty()) return false;
    std::unordered_map<std::string, int> groupIndex;
    sRows.reserve(file.entries.size());
    std::vector<u16> text;
    for (const TrEntry &e : file.entries) {
        if (!e.hasOriginal || !e.hasText) return false;
        std::string group;
        u32 line;
        if (!ParseLine(e.id, group, line)) return false;
        UiRow row;
        row.id = e.id;
        if (!ToGame(e.original, row.original)) return false;
        if (!e.text.empty() && e.text != e.original) {
            if (!ToGame(e.text, text) || !(row.translated = ArenaCopy(text, e.text.size()))) return false;
        }
        auto found = groupIndex.find(group);
        int g;
        if (found == groupIndex.end()) {
            if (sGroups.size() >= kMaxGroups) return false;
            g = static_cast<int>(sGroups.size());
            groupIndex.emplace(group, g);
            sGroups.push_back({group, {}});
        } else {
            g = found->second;
        }
        std::vector<int> &rows = sGroups[static_cast<size_t>(g)].rows;
        if (rows.size() <= line) rows.resize(line + 1, -1);
        if (rows[line] >= 0) return false;
        rows[line] = static_cast<int>(sRows.size());
        sRows.push_back(std::move(row));
    }
    sWords.reset(new UiWord[kWordSlots]());
    for (const UiRow &r : sRows) {
        const u16 *src = r.original.data();
        u64 h = WordHash(src);
        if (r.translated) sOwn.push_back(r.translated);
        if (!h) continue;
        const u16 *shown = r.translated ? r.translated : src;
        for (u32 slot = h % kWordSlots, probes = 0; probes < kWordSlots; probes++, slot = (slot + 1) % kWordSlots) {
            UiWord &w = sWords[slot];
            if (!w.original) {
                w = {src, r.translated, h, false};
                break;
            }
            if (w.hash == h && SameText(w.original, src)) {
                if (!SameText(w.translated ? w.translated : w.original, shown)) w.ambiguous = true;
                break;
            }
        }
    }
    std::sort(sOwn.begin(), sOwn.end());
    return true;
}

const u16 *Corrected(const u16 *s) {
    static const u16 kWrong[] = {kMark, 'L', 'a', ' ', 'B', 'a', 'r', 'r', 'a', 'r', 'a', ' ', 'a', ' ',
                                 'S',   'u', 'p', 'e', 'r', 'a', 'r', 0};
    static const u16 kRight[] = {kMark, 'L', 'a', ' ', 'B', 'a', 'r', 'r', 'e', 'r', 'a', ' ', 'a', ' ',
                                 'S',   'u', 'p', 'e', 'r', 'a', 'r', 0};
    return s && SameText(s, kWrong) ? kRight : s;
}

// Whether line i of the table (its offset checked against the table) is exactly `text`.
bool SameLine(const u8 *base, u32 first, u32 end, u32 i, const std::vector<u16> &text) {
    u32 ofs;
    memcpy(&ofs, base + 4 + 4 * i, 4);
    ofs &= ~3u;
    const size_t bytes = text.size() * 2;
    return ofs >= first && ofs < end && bytes <= end - ofs && !memcmp(base + ofs, text.data(), bytes);
}

// The groups whose every line is the table's: a compare of the lines, cheaper than hashing the
// whole table first, and free of hash collisions.
void MatchGroups(const u8 *base, u32 count, u32 first, u32 end, std::vector<int> &out) {
    out.clear();
    for (size_t g = 0; g < sGroups.size(); g++) {
        const std::vector<int> &rows = sGroups[g].rows;
        if (rows.size() != count) continue;
        bool same = true;
        for (u32 i = 0; i < count && same; i++)
            same = rows[i] >= 0 && SameLine(base, first, end, i, sRows[static_cast<size_t>(rows[i])].original);
        if (same) out.push_back(static_cast<int>(g));
    }
}

// Test runs: each line a text box or dialog shows, as UTF-8, once (screens draw several lines a
// frame: a line a frame would flood the log, and runs wait for it to fall quiet).
void TraceLine(const void *table, int index, const u16 *shown) {
    static std::set<std::tuple<const void *, int, const u16 *>> printed;
    constexpr size_t kPrintedMax = 4096;
    if (!table || !shown) return;
    if (printed.size() >= kPrintedMax) printed.clear();
    if (!printed.emplace(table, index, shown).second) return;
    std::string utf8;
    for (u32 i = shown[0] == kMark ? 1 : 0; i < kMaxUnits && shown[i]; i++) {
        u32 c = shown[i];
        if (c >= 0xD800 && c <= 0xDBFF && shown[i + 1] >= 0xDC00 && shown[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (shown[++i] - 0xDC00);
        if (c < 0x80) {
            utf8 += static_cast<char>(c < 0x20 ? ' ' : c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xF0 | c >> 18);
            utf8 += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    u32 count;
    memcpy(&count, table, 4);
    TEST_LINE(UiTextLineShown, index, count, utf8.c_str());
}

const u16 *Translate(const u16 *s) {
    if (std::binary_search(sOwn.begin(), sOwn.end(), s)) return s;
    u64 h = WordHash(s);
    if (!h) return s;
    for (u32 slot = h % kWordSlots, probes = 0; probes < kWordSlots; probes++, slot = (slot + 1) % kWordSlots) {
        const UiWord &w = sWords[slot];
        if (!w.original) return s;
        if (w.hash == h && SameText(w.original, s)) return w.ambiguous || !w.translated ? s : w.translated;
    }
    return s;
}
}  // namespace

int UiText_Load(const char *folder, const char *locale) {
    Clear();
    if (!folder || !locale) return 0;
    size_t n = strlen(locale);
    if (n == 0 || n > kMaxLocale) return 0;
    for (size_t i = 0; i < n; i++)
        if (!((locale[i] >= 'a' && locale[i] <= 'z') || (locale[i] >= 'A' && locale[i] <= 'Z') || locale[i] == '-'))
            return 0;
    std::string path = std::string(folder) + "/translations/ui/" + locale + ".json";
    std::string bytes;
    if (!TrCatalog_ReadFile(path, kMaxFileBytes, bytes)) return 0;
    TrFile file;
    TrReadLimits limits;
    limits.maxEntries = kMaxRows;
    bool ok = TrCatalog_Parse(bytes.data(), bytes.size(), limits, file, nullptr);
    bytes.clear();
    bytes.shrink_to_fit();
    if (!ok || !Build(file, locale)) {
        fprintf(stderr, "qor: invalid UI translation catalog: %s\n", path.c_str());
        Clear();
        return 0;
    }
    if (sOwn.empty()) {
        Clear();  // valid, but nothing to translate
        return 1;
    }
    sReady.store(1, std::memory_order_release);
    return 1;
}

int UiText_Active() { return sReady.load(std::memory_order_acquire); }

void UiText_ResetForTest() { Clear(); }

const unsigned short *UiText_TranslateString(const unsigned short *str) {
    if (!UiText_Active()) return Corrected(str);
    if (!str || str[0] != kMark) return str;
    return Corrected(Translate(str));
}

namespace {
const u16 *TranslateLine(const void *table, int index, const u16 *str) {
    if (!UiText_Active() || !table || index < 0) return Corrected(str);
    if (!str || str[0] != kMark) return str;
    const u8 *base = static_cast<const u8 *>(table);
    u32 count;
    memcpy(&count, base, 4);
    if (count < 1 || count > kMaxLine + 1 || static_cast<u32>(index) >= count) return UiText_TranslateString(str);
    // The last offset is the table's end: lines that leave it make the layout unusable for
    // matching, and nothing past it is read.
    const u32 first = 4 + 4 * (count + 1);
    u32 end;
    memcpy(&end, base + 4 + 4 * count, 4);
    end &= ~3u;
    if (end < first || end > kMaxTableBytes) return UiText_TranslateString(str);
    const std::vector<int> *groups;
    if (sMemo.table == base && sMemo.bytes.size() == end && !memcmp(sMemo.bytes.data(), base, end)) {
        groups = &sMemo.groups;
    } else {
        const bool keep = end <= kMemoBytes;
        std::vector<int> &out = keep ? sMemo.groups : sScratch;
        MatchGroups(base, count, first, end, out);
        if (keep) {
            sMemo.table = base;
            sMemo.bytes.assign(base, base + end);
        }
        groups = &out;
    }
    const u16 *offer = nullptr;
    for (int g : *groups) {
        int r = sGroups[static_cast<size_t>(g)].rows[static_cast<size_t>(index)];
        const UiRow &row = sRows[static_cast<size_t>(r)];
        if (!SameText(row.original.data(), str)) continue;
        const u16 *mine = row.translated ? row.translated : row.original.data();
        if (!offer) offer = mine;
        else if (!SameText(offer, mine)) return str;
    }
    if (!offer) return UiText_TranslateString(str);
    if (SameText(offer, str)) return str;
    return Corrected(offer);
}
}  // namespace

const unsigned short *UiText_TranslateLine(const void *table, int index, const unsigned short *str) {
    const u16 *out = TranslateLine(table, index, str);
    if (Port_EnvOn(Sw::RenderTest)) TraceLine(table, index, out);
    return out;
}

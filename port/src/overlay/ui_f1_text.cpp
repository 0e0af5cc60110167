// The overlay's own texts: English in the code, looked up in a table compiled in from a TSV and
// shown in the overlay language. A row that does not parse is left out (its text stays English);
// a translation whose printf conversions differ from its English is never used, since the caller
// formats with the English arguments.
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "overlay/ui_core.h"
#include "overlay/ui_settings.h"
#include "port/core/log.h"
#include "port/overlay/overlay_text.h"

namespace {
// The included file supplies string literals, so the array ends in a NUL; Table subtracts it from
// the size it hands to Parse.
const char kBuiltIn[] =
#include "overlay/f1_text.inc"
    ;

// The map's keys are views into the English string of each row. Every row is its own heap array,
// so growing the vector moves only pointers; rows held by value would move their strings and leave
// the keys dangling.
struct F1Table {
    std::vector<std::unique_ptr<std::string[]>> rows;  // each: English, Spanish, Portuguese
    std::unordered_map<std::string_view, int> byEnglish;  // first row of each English text
};

// ---- process lifetime (Ui_F1ResetForTest) ----
std::unique_ptr<F1Table> sTable;
// Once read, this may hold kF1FollowProfile, which Ui_F1Language resolves anew on every call.
int sLanguage = kF1Unread;

// Decodes one cell; false on a bad escape or bad UTF-8.
bool Cell(std::string_view raw, std::string *out) {
    out->clear();
    for (size_t i = 0; i < raw.size(); i++) {
        const char c = raw[i];
        if (c != '\\') {
            out->push_back(c);
            continue;
        }
        // A backslash at the very end has nothing to escape and fails the cell.
        if (++i >= raw.size()) return false;
        switch (raw[i]) {
        case 'n': out->push_back('\n'); break;
        case 't': out->push_back('\t'); break;
        case '\\': out->push_back('\\'); break;
        default: return false;
        }
    }
    // UTF-8: lead bytes and their continuation bytes, no overlong two-byte forms.
    const auto *p = reinterpret_cast<const unsigned char *>(out->data());
    const size_t n = out->size();
    for (size_t i = 0; i < n;) {
        const unsigned c = p[i];
        size_t more = c < 0x80 ? 0 : c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 9;
        // 9 marks a byte that cannot start a sequence. i + more is the index of the last byte:
        // with n = 3, a three-byte lead at 0 passes (2 < 3) and one at 1 fails.
        if (more == 9 || i + more >= n) return false;
        for (size_t k = 1; k <= more; k++)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    // Callers receive c_str(), so a NUL inside would cut the text short.
    return memchr(out->data(), 0, n) == nullptr;
}

// The printf conversions of a text in order ("%d", "%+.2f", "%s"; "%%" is plain text); false when
// a conversion is cut off.
bool Conversions(const std::string &text, std::string *out) {
    // Builds a signature to compare: "%d of %5.1f" gives "%d|%5.1f|". A literal percent must be
    // doubled, since "50% done" reads as the conversion "% d".
    out->clear();
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            i++;
            continue;
        }
        const size_t start = i++;
        while (i < text.size() && strchr("-+ #0123456789.*lhzjt", text[i])) i++;
        if (i >= text.size() || !strchr("diouxXeEfFgGaAcsp", text[i])) return false;
        out->append(text, start, i + 1 - start);
        out->push_back('|');
    }
    return true;
}

std::unique_ptr<F1Table> Parse(const char *data, size_t size, int *kept) {
    auto table = std::make_unique<F1Table>();
    std::string_view all(data, size);
    int line = 0;
    *kept = 0;
    while (!all.empty()) {
        const size_t end = all.find('\n');
        std::string_view row = all.substr(0, end);
        // Without a final newline the last row takes all that is left, and the empty view ends the
        // loop.
        all = end == std::string_view::npos ? std::string_view() : all.substr(end + 1);
        line++;
        if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
        if (row.empty() || row[0] == '#') continue;
        std::string_view raw[3];
        int fields = 0;
        // Stops at the fourth field, so a longer row counts as 4 and raw is never overrun. A
        // trailing tab still counts: "a, tab, b, tab" has three fields, the last one empty.
        for (size_t from = 0; fields <= 3;) {
            const size_t tab = row.find('\t', from);
            if (fields < 3) raw[fields] = row.substr(from, tab == std::string_view::npos ? row.npos : tab - from);
            fields++;
            if (tab == std::string_view::npos) break;
            from = tab + 1;
        }
        auto cells = std::make_unique<std::string[]>(3);
        const char *why = nullptr;
        if (fields != 3) why = "not three columns";
        for (int c = 0; c < 3 && !why; c++)
            if (!Cell(raw[c], &cells[c])) why = "bad escape or text";
        std::string english;
        if (!why && (cells[0].empty() || !Conversions(cells[0], &english))) why = "bad English text";
        if (why) {
            Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err, "qor: overlay text row %d left out: %s\n", line,
                     why);
            continue;
        }
        // An empty translation is allowed and means that English is shown; a mismatch clears that
        // language alone.
        for (int c = 1; c < 3; c++) {
            std::string theirs;
            if (!cells[c].empty() && (!Conversions(cells[c], &theirs) || theirs != english)) {
                Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err,
                         "qor: overlay text row %d: a translation's conversions differ from the English; "
                         "English shown\n",
                         line);
                cells[c].clear();
            }
        }
        // emplace ignores a key it already has, so the first of two equal English texts wins,
        // though both rows count as kept. The view stays good after the move below, which hands
        // over only the array's pointer.
        table->byEnglish.emplace(std::string_view(cells[0]), static_cast<int>(table->rows.size()));
        table->rows.push_back(std::move(cells));
        ++*kept;
    }
    return table;
}

// Parsed at the first lookup in another language than English.
const F1Table &Table() {
    if (!sTable) {
        int kept;
        sTable = Parse(kBuiltIn, sizeof kBuiltIn - 1, &kept);
    }
    return *sTable;
}

int ProfileLanguage() {
    const int l = Ui_N().dataLanguage();
    return l == kF1Spanish || l == kF1Portuguese ? l : kF1English;
}
}  // namespace

int Ui_F1Language() {
    if (sLanguage == kF1Unread) {
        char v[16];
        Ui_SettingsServices().text("f1_language", "", v, sizeof v);
        // A missing or unknown setting follows the profile.
        sLanguage = !strcmp(v, "es") ? kF1Spanish : !strcmp(v, "en") ? kF1English : !strcmp(v, "pt") ? kF1Portuguese
                                                                                                        : kF1FollowProfile;
    }
    return sLanguage == kF1FollowProfile ? ProfileLanguage() : sLanguage;
}

void Ui_F1SetLanguage(int language) { sLanguage = language; }

// Returns either the caller's own pointer or one into the table, which lasts only until
// Ui_F1LoadTable or Ui_F1ResetForTest replaces the table.
const char *Ui_F1Text(const char *english) {
    if (!english) return nullptr;
    const int language = Ui_F1Language();
    if (language == kF1English) return english;
    const F1Table &t = Table();
    const auto it = t.byEnglish.find(std::string_view(english));
    if (it == t.byEnglish.end()) return english;
    const std::string &cell = t.rows[static_cast<size_t>(it->second)][language == kF1Spanish ? 1 : 2];
    return cell.empty() ? english : cell.c_str();
}

const char *Port_F1Text(const char *text) { return Ui_F1Text(text); }

int Ui_F1LoadTable(const char *tsv, size_t size) {
    int kept;
    sTable = Parse(tsv, size, &kept);
    return kept;
}

void Ui_F1ResetForTest() {
    sTable.reset();
    sLanguage = kF1Unread;
}

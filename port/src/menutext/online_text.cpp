// The online text table: the port's English texts shown in Spanish for the Spanish game data. The
// rows come from one TSV compiled into the program and are split once, on the first lookup.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "port/core/env.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "port/menutext/online_text.h"

namespace {
const unsigned char kTsv[] = {
#include "online_text_tsv.inc"
};

struct Row {
    std::string english, spanish, portuguese;
};

std::vector<Row> sRows;
std::once_flag sSplit;
int sRaw;  // game thread only

void Split(const char *tsv, size_t size, std::vector<Row> &rows) {
    rows.clear();
    const char *p = tsv, *end = tsv + size;
    while (p < end) {
        const char *nl = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
        std::string line(p, nl ? nl : end);
        p = nl ? nl + 1 : end;
        if (line.empty() || line[0] == '#') continue;
        Row r;
        size_t a = line.find('\t');
        if (a == std::string::npos) continue;
        size_t b = line.find('\t', a + 1);
        r.english = line.substr(0, a);
        r.spanish = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        if (b != std::string::npos) r.portuguese = line.substr(b + 1);
        if (!r.english.empty() && !r.spanish.empty()) rows.push_back(std::move(r));
    }
}

const std::vector<Row> &Rows() {
    std::call_once(sSplit, [] { Split(reinterpret_cast<const char *>(kTsv), sizeof kTsv, sRows); });
    return sRows;
}
}  // namespace

const char *PortOnline_Text(const char *english) {
    bool isEnglish = Port_GameProfileEnglish() != 0;
    bool portuguese = Port_GameProfilePortuguese() != 0;
    const char *test = Port_GetEnv(Sw::UiLanguageTest);
    if (test && Port_GetEnv(Sw::RenderTest)) {
        isEnglish = !strcmp(test, "en");
        portuguese = !strcmp(test, "pt");
    }
    // The Portuguese profile runs on English data, so it stays English here: its texts come from
    // the port catalogue. Only the test switch reaches the Portuguese column.
    if (!english || isEnglish || sRaw > 0) return english;
    for (const Row &r : Rows())
        if (r.english == english) return portuguese && !r.portuguese.empty() ? r.portuguese.c_str() : r.spanish.c_str();
    return english;
}

int PortOnline_Raw(int on) {
    if (on) return ++sRaw;
    if (sRaw > 0) sRaw--;
    return sRaw;
}

void PortOnline_RowsForTest(const char *tsv) {
    Rows();
    if (tsv) Split(tsv, strlen(tsv), sRows);
    else Split(reinterpret_cast<const char *>(kTsv), sizeof kTsv, sRows);
    sRaw = 0;
}

const char *PortOnline_RowForTest(int row, int column) {
    const std::vector<Row> &rows = Rows();
    if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
    const Row &r = rows[static_cast<size_t>(row)];
    return (column == 0 ? r.english : column == 1 ? r.spanish : r.portuguese).c_str();
}

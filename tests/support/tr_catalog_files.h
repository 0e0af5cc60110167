// Translation catalogues for tests, seeds and benchmarks: JSON writers for the three kinds, a
// UTF-16 game-string and text-table writer, and the disc's menu archives as the UI text extraction
// reads them (table archives of line and nested sections). Header only, so the seed maker needs no
// library.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace trfile {

struct Entry {
    std::string id, original, text;
    std::string from;  // "text_from" when not empty
    Entry() = default;
    Entry(std::string i, std::string o, std::string t, std::string f = "")
        : id(std::move(i)), original(std::move(o)), text(std::move(t)), from(std::move(f)) {}
};

// A JSON string literal (quotes, backslashes and control bytes escaped).
inline std::string Quote(const std::string &s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') out += '\\', out += static_cast<char>(c);
        else if (c == '\n') out += "\\n";
        else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else out += static_cast<char>(c);
    }
    return out + "\"";
}

// A catalogue file as the writers lay it out; `extraTop` goes in before "labels" verbatim.
inline std::string Catalog(const std::string &locale, const std::string &name, const std::vector<Entry> &entries,
                           const std::string &extraTop = "") {
    std::string s = "{\n  \"schema_version\": 1,\n  \"labels_version\": 1,\n  \"locale\": " + Quote(locale) + ",\n";
    if (!name.empty()) s += "  \"name\": " + Quote(name) + ",\n";
    s += extraTop;
    s += "  \"labels\": {";
    for (size_t i = 0; i < entries.size(); i++) {
        const Entry &e = entries[i];
        s += i ? ",\n    " : "\n    ";
        s += Quote(e.id) + ": {\"original\": " + Quote(e.original) + ", \"text\": " + Quote(e.text);
        if (!e.from.empty()) s += ", \"text_from\": " + Quote(e.from);
        s += "}";
    }
    return s + "\n  }\n}\n";
}

// Every row a valid labels catalogue needs: the 36 stage and 24 song names, the three battle
// labels and the twelve main-menu rows. Texts are "<id>" in English and `tag` + "<id>" translated.
inline std::vector<Entry> LabelRows(const std::string &tag) {
    std::vector<Entry> rows;
    auto add = [&](const std::string &id) { rows.push_back({id, "EN " + id, tag.empty() ? "" : tag + id, ""}); };
    for (int s = 0; s < 9; s++)
        for (int k = 0; k < 4; k++) add("stage/" + std::to_string(s) + "/" + std::to_string(k));
    for (int s = 0; s < 3; s++)
        for (int k = 0; k < 8; k++) add("song/" + std::to_string(s) + "/" + std::to_string(k));
    for (const char *id : {"timer-white/0/10", "win-counter/0/0", "combo-hits/0/0"}) add(id);
    for (int k = 0; k < 12; k++) add("main-6/" + std::to_string(k / 8) + "/" + std::to_string(k % 8));
    return rows;
}

inline std::string Labels(const std::string &locale, const std::string &name, const std::string &tag) {
    return Catalog(locale, name, LabelRows(tag));
}

// A UTF-16 game string (0xFEFF, the units, a zero unit) of ASCII or BMP text given as UTF-8.
inline std::vector<std::uint16_t> Game(const std::string &utf8) {
    std::vector<std::uint16_t> out{0xFEFF};
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = c;
        int more = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        if (more) cp = c & (0x3F >> more);
        for (int k = 1; k <= more && i + static_cast<size_t>(k) < utf8.size(); k++)
            cp = cp << 6 | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        i += static_cast<size_t>(more) + 1;
        if (cp > 0xFFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<std::uint16_t>(0xD800 | (cp >> 10)));
            out.push_back(static_cast<std::uint16_t>(0xDC00 | (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<std::uint16_t>(cp));
        }
    }
    out.push_back(0);
    return out;
}

// The game's text table: u32 count, count + 1 u32 offsets from the table's start, the lines.
// Kept in 32-bit words so the table is aligned as the game's are.
struct Table {
    std::vector<std::uint32_t> words;
    const void *data() const { return words.data(); }
    // The game string of line i inside the table.
    const std::uint16_t *line(int i) const {
        return reinterpret_cast<const std::uint16_t *>(reinterpret_cast<const char *>(words.data()) +
                                                       (words[1 + static_cast<size_t>(i)] & ~3u));
    }
};
inline Table TextTable(const std::vector<std::string> &lines) {
    std::vector<std::vector<std::uint16_t>> games;
    for (const std::string &l : lines) games.push_back(Game(l));
    size_t bytes = 4 + 4 * (lines.size() + 1);
    std::vector<std::uint32_t> offsets;
    for (const auto &g : games) {
        offsets.push_back(static_cast<std::uint32_t>(bytes));
        bytes += (g.size() * 2 + 3) & ~size_t{3};
    }
    offsets.push_back(static_cast<std::uint32_t>(bytes));
    Table t;
    t.words.assign(bytes / 4, 0);
    t.words[0] = static_cast<std::uint32_t>(lines.size());
    for (size_t i = 0; i < offsets.size(); i++) t.words[1 + i] = offsets[i];
    for (size_t i = 0; i < games.size(); i++) {
        char *at = reinterpret_cast<char *>(t.words.data()) + offsets[i];
        for (size_t u = 0; u < games[i].size(); u++) {
            at[2 * u] = static_cast<char>(games[i][u] & 0xFF);
            at[2 * u + 1] = static_cast<char>(games[i][u] >> 8);
        }
    }
    return t;
}

// A game string's bytes as a disc section holds them (FF FE, the units little-endian, 00 00).
inline std::string Utf16(const std::string &utf8) {
    std::string out;
    for (std::uint16_t u : Game(utf8)) {
        out.push_back(static_cast<char>(u & 0xFF));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

// A table archive: u32 count, count + 1 u32 offsets from its start, the sections each starting on
// a 4-byte boundary (the padding belongs to the section before it).
inline std::string Archive(const std::vector<std::string> &sections) {
    auto put32 = [](std::string &b, size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; k++) b[at + static_cast<size_t>(k)] = static_cast<char>(v >> (8 * k));
    };
    std::string b(4 + 4 * (sections.size() + 1), '\0');
    put32(b, 0, static_cast<std::uint32_t>(sections.size()));
    for (size_t i = 0; i < sections.size(); i++) {
        put32(b, 4 + 4 * i, static_cast<std::uint32_t>(b.size()));
        b += sections[i];
        b.resize((b.size() + 3) & ~size_t{3}, '\0');
    }
    put32(b, 4 + 4 * sections.size(), static_cast<std::uint32_t>(b.size()));
    return b;
}

// A table archive of lines (every section a game string), as the game's text tables are stored.
inline std::string LineArchive(const std::vector<std::string> &lines) {
    std::vector<std::string> sections;
    for (const std::string &l : lines) sections.push_back(Utf16(l));
    return Archive(sections);
}

}  // namespace trfile

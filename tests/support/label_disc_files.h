// A whole set of the USA disc's twelve menu archives for the label catalogue build: every declared
// label group's texture at its place, bands and cells lettered with DejaVu Sans over an outline,
// and the labels catalogue naming every label it holds.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "menutext/menu_labels_make.h"
#include "name_sheet_files.h"
#include "test_support.h"
#include "tr_catalog_files.h"

namespace lbfix {
using Bytes = std::vector<uint8_t>;

// Eight base names make the 36 stage texts of MakeDisc: index i takes name i % 8, and from 8 on a
// number is appended to keep the texts distinct, so index 9 reads "Mire Port 9".
constexpr const char *kStageNames[] = {"HIDDEN TEMPLE", "Mire Port", "RED DUNES", "Lost Harbor",
                                       "PRIME TOWER",   "Iron Bridge", "DEEP WOODS", "Quiet Valley"};
constexpr const char *kSongNames[] = {"Wild Fight", "Cold Sky", "Jump Out", "Brave Zone"};
// Twelve texts fill one sheet of eight 32-pixel rows and half of a second one, which is why
// MakeDisc asks for a last sheet 128 high.
constexpr const char *kMainEntries[] = {"Story", "Versus", "Practice", "Options", "Museum", "Data Center",
                                        "Ranked", "Tour", "Vault", "Arcade", "Exit", "PC Online"};
// The infinity sign as UTF-8. The catalogue row keeps these three bytes, while Lettered draws each
// of them as an 'o'.
constexpr const char kInfinity[] = "\xE2\x88\x9E";

struct Options {
    // When false the sheets are still made at full size and the catalogue rows stay; only the
    // pixels are left transparent.
    bool letterStrips = true;  // false: the strip sheets carry no lettering
    std::string tag;           // the translated texts: tag + original ("" keeps the originals)
};

// An RGBA picture (at most 256 colours) as an 8-bit texture.
inline mlfix::Texture Index(const Bytes &rgba, int w, int h) {
    mlfix::Texture t{mlfix::kPsmT8, w, h, {}, {}};
    std::map<uint32_t, uint8_t> index;
    // Four bytes make a pixel; trailing bytes that do not fill one are ignored.
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        // Packs red into the lowest byte and alpha into the highest, which is also the form the
        // palette stores.
        const uint32_t c = rgba[i] | rgba[i + 1] << 8 | rgba[i + 2] << 16 | static_cast<uint32_t>(rgba[i + 3]) << 24;
        auto it = index.find(c);
        if (it == index.end()) {
            // A 257th colour has no free index, so it takes the entry with the smallest packed
            // value, not the nearest colour.
            if (index.size() == 256) it = index.begin();  // never met by the fixtures' lettering
            else {
                // The index given out is the map's size before the insertion, which equals the
                // position the next line fills in the palette. The two must grow together.
                it = index.emplace(c, static_cast<uint8_t>(index.size())).first;
                t.palette.push_back(c);
            }
        }
        t.index.push_back(it->second);
    }
    // Unused palette entries become transparent black, so the palette has 256 entries whatever the
    // picture used.
    t.palette.resize(256, 0);
    return t;
}

// One text lettered into a w x H area (cap and baseline scaled to the area's height).
inline Bytes Lettered(const nffix::Face &face, const std::string &text, int w, int H, int x0) {
    std::string ascii;
    // Works byte by byte, so a character of several UTF-8 bytes becomes several letters: the
    // infinity sign is drawn as "ooo".
    for (unsigned char c : text) ascii += c < 0x80 ? static_cast<char>(c) : 'o';
    // Only 64 has its own pair of letter positions; any other H gets the pair meant for 32-pixel
    // rows.
    const Bytes strip = nffix::Letter(nffix::Coverage(face, ascii, H, x0, H == 64 ? 30 : 15, H == 64 ? 44 : 23, 1), H);
    Bytes out(static_cast<size_t>(w) * H * 4, 0);
    // The strip is 512 pixels wide and only the left w of each row are kept, so longer text is cut
    // at the edge. w must not exceed 512.
    for (int y = 0; y < H; y++) memcpy(&out[static_cast<size_t>(y) * w * 4], &strip[static_cast<size_t>(y) * 512 * 4], static_cast<size_t>(w) * 4);
    return out;
}

// Copies row by row and replaces what was there, transparent pixels included. Nothing is clipped:
// the caller must keep x + sw within dw and y + sh within the height of dst.
inline void Paste(Bytes &dst, int dw, const Bytes &src, int sw, int sh, int x, int y) {
    for (int r = 0; r < sh; r++) memcpy(&dst[(static_cast<size_t>(y + r) * dw + x) * 4], &src[static_cast<size_t>(r) * sw * 4], static_cast<size_t>(sw) * 4);
}

// The smallest power of two not below v: 96 gives 128, 64 stays 64, and anything up to 1 gives 1.
inline int Pow2(int v) {
    int p = 1;
    while (p < v) p *= 2;
    return p;
}

// The set while it is being built and when done: Row fills the catalogue, Put and Strips fill
// `parts`, and MakeDisc packs `parts` into `files` at its end. Changing `parts` after that does
// not alter `files`.
struct Disc {
    std::vector<trfile::Entry> rows;
    std::map<int, std::string> files;  // archive number -> bytes
    Options opt;

    using Key = std::tuple<int, int, int, int>;  // file, screen, part, nested
    // Each part's textures by their index. A negative nested number means the part is the texture
    // file itself, and part -1 means the whole screen is.
    std::map<Key, std::vector<mlfix::Texture>> parts;

    // The first text given for an id wins and later calls are ignored, so several declarations may
    // share a group without doubling its rows.
    void Row(const std::string &id, const std::string &original) {
        for (const trfile::Entry &e : rows)
            if (e.id == id) return;
        // Without a tag the translation field stays empty instead of repeating the original.
        rows.push_back({id, original, opt.tag.empty() ? "" : opt.tag + original, ""});
    }
    void Put(Key k, int index, mlfix::Texture t) {
        // Indices may arrive in any order. Gaps are filled with small pattern textures, so a first
        // Put at 2 creates 0, 1 and 2, replaces 2, and leaves the others as fillers until their
        // own Put.
        std::vector<mlfix::Texture> &v = parts[k];
        while (static_cast<int>(v.size()) <= index) v.push_back(mlfix::Pattern(mlfix::kPsmT8, 8, 8, 1));
        v[static_cast<size_t>(index)] = std::move(t);
    }
    // Sheets of 512 x 256 (the last one `lastH` high) holding named strips of H rows.
    void Strips(Key k, int first, const std::vector<std::string> &names, int H, int lastH, const nffix::Face &face) {
        // The sheet count is rounded up: 36 names at H 64 give 4 a sheet and 9 sheets, 12 names at
        // H 32 give 8 a sheet and 2 sheets. No names give no sheet.
        const int per = 256 / H, count = (static_cast<int>(names.size()) + per - 1) / per;
        for (int s = 0; s < count; s++) {
            const int h = s == count - 1 ? lastH : 256;
            Bytes px(static_cast<size_t>(512) * h * 4, 0);
            // Stops at a full sheet, at the last name, or where a row would pass the sheet's
            // bottom, which matters for a shorter last sheet.
            for (int r = 0; r < per && s * per + r < static_cast<int>(names.size()) && (r + 1) * H <= h; r++)
                if (opt.letterStrips) Paste(px, 512, nffix::Strip(face, names[static_cast<size_t>(s * per + r)], H, 1), 512, H, 0, r * H);
            Put(k, first + s, Index(px, 512, h));
        }
    }
};

// A short text from an id: its first letter in upper case, up to two more lower-case letters, and
// n counted from 1. "battle-class-heading" with n 0 gives "Bat 1". The id must start with a
// lower-case letter.
inline std::string ShortText(const std::string &id, int n) {
    std::string t;
    t += static_cast<char>(id[0] - 'a' + 'A');
    for (size_t i = 1; i < id.size() && t.size() < 3; i++)
        if (id[i] >= 'a' && id[i] <= 'z') t += id[i];
    return t + " " + std::to_string(n + 1);
}

// The disc and its catalogue.
inline Disc MakeDisc(const nffix::Face &face, const Options &opt = {}) {
    Disc d;
    // Set before any Row or Strips call, since both read the options.
    d.opt = opt;
    std::vector<std::string> stage, song, mainEntries(std::begin(kMainEntries), std::end(kMainEntries));
    for (int i = 0; i < 36; i++) stage.push_back(std::string(kStageNames[i % 8]) + (i < 8 ? "" : " " + std::to_string(i)));
    for (int i = 0; i < 24; i++) song.push_back(std::string(kSongNames[i % 4]) + " " + std::to_string(i));
    // Ids are group/sheet/row and must follow the split Strips makes: four stage rows a sheet, so
    // name 35 is "stage/8/3".
    for (int s = 0; s < 9; s++)
        for (int k = 0; k < 4; k++) d.Row("stage/" + std::to_string(s) + "/" + std::to_string(k), stage[static_cast<size_t>(s * 4 + k)]);
    // Both song groups carry the same 24 texts, eight to a sheet.
    for (const char *g : {"song", "song-highlighted"})
        for (int s = 0; s < 3; s++)
            for (int k = 0; k < 8; k++)
                d.Row(std::string(g) + "/" + std::to_string(s) + "/" + std::to_string(k), song[static_cast<size_t>(s * 8 + k)]);
    // Entry 9 becomes row 1 of sheet 1, as k / 8 and k % 8 give it.
    for (const char *g : {"main-6", "main-5"})
        for (int k = 0; k < 12; k++)
            d.Row(std::string(g) + "/" + std::to_string(k / 8) + "/" + std::to_string(k % 8), mainEntries[static_cast<size_t>(k)]);

    int count = 0;
    const MlDecl *decls = ml_decls(&count);
    for (int i = 0; i < count; i++) {
        const MlDecl &m = decls[i];
        const std::string id = m.id;
        const Disc::Key key{m.file, m.screen, m.part, m.nested};
        // Strip groups had their rows added above, so only their sheets are made here.
        if (m.source == MlSource::Strip) {
            if (id == "stage") d.Strips(key, 0, stage, 64, 256, face);
            else if (id == "song" || id == "song-highlighted") d.Strips(key, 0, song, 32, 256, face);
            else d.Strips(key, 0, mainEntries, 32, 128, face);
            continue;
        }
        // One lettered field, placed in pixels; its height is 32 throughout.
        struct Cell {
            std::string text;
            int x, y, w;
        };
        std::vector<Cell> cells;
        // Adds n numbered cells, `per` to a row, counting from `first`. With grid(10, 4, 32, 0)
        // the digit 9 lands at x 32, y 64.
        auto grid = [&](int n, int per, int cw, int first) {
            for (int k = 0; k < n; k++) cells.push_back({std::to_string(first + k), cw * (k % per), 32 * (k / per), cw});
        };
        switch (m.cells) {
        // The digits 8 and 9 take the left half of the third row, and the infinity sign fills the
        // 64 pixels beside them.
        case MlCells::Timer: grid(10, 4, 32, 0), cells.push_back({kInfinity, 64, 64, 64}); break;
        case MlCells::Win: cells.push_back({"Win", 0, 0, 64}); break;
        case MlCells::Blast: grid(8, 4, 32, 0); break;
        case MlCells::Digits: grid(10, 4, 32, 0); break;
        case MlCells::ComboHits: cells.push_back({"Hits", 64, 0, 64}); break;
        case MlCells::Colour: grid(4, 2, 64, 1); break;
        // No cells: the texture is lettered in full-width bands further down.
        case MlCells::None: break;
        }
        int h = 0;
        Bytes px;
        if (!cells.empty()) {
            // The lowest cell's bottom sets the height, then rounded up: the timer ends at 64 + 32
            // = 96 and gets 128.
            for (const Cell &c : cells) h = std::max(h, c.y + 32);
            h = Pow2(h);
            px.assign(static_cast<size_t>(m.width) * h * 4, 0);
            for (size_t k = 0; k < cells.size(); k++) {
                d.Row(id + "/0/" + std::to_string(k), cells[k].text);
                Paste(px, m.width, Lettered(face, cells[k].text, cells[k].w, 32, 4), cells[k].w, 32, cells[k].x, cells[k].y);
            }
        } else {
            // The heading has three bands, a 64-pixel label one, the rest two. Three bands of 32
            // make 96 rows, rounded up to 128 with the rest transparent.
            const int bands = id == "battle-class-heading" ? 3 : m.height == 64 ? 1 : 2;
            h = Pow2(bands * m.height);
            px.assign(static_cast<size_t>(m.width) * h * 4, 0);
            for (int b = 0; b < bands; b++) {
                const std::string text = ShortText(id, b);
                d.Row(id + "/0/" + std::to_string(b), text);
                Paste(px, m.width, Lettered(face, text, m.width, m.height, m.centred ? 12 : 6), m.width, m.height, 0, b * m.height);
            }
        }
        const mlfix::Texture t = Index(px, m.width, h);
        d.Put(key, m.tex, t);
        // When the palette is read from another texture index, the same texture goes there too.
        // The pixel indices only mean something with the palette Index built alongside them.
        if (m.palette != m.tex) d.Put(key, m.palette, t);
    }
    // The archives: screens of parts (texture files or nested tables), file 5 stored raw.
    std::map<int, std::map<int, std::map<int, std::string>>> screens;  // file, screen, part -> bytes
    // Textures inside nested tables are gathered by their part first, because a table can only be
    // packed once its entries are known.
    std::map<std::tuple<int, int, int>, std::map<int, std::string>> nested;
    for (const auto &[k, textures] : d.parts) {
        const auto [file, screen, part, nest] = k;
        const std::string tf = mlfix::TextureFile(textures);
        if (nest >= 0) nested[{file, screen, part}][nest] = tf;
        else screens[file][screen][part] = tf;
    }
    // Runs before the archives are packed, since each finished table becomes an ordinary part of
    // its screen.
    for (const auto &[k, entries] : nested) {
        // Numbers count from 1 and the table reaches the highest one. With entries 1 and 3, the
        // second slot keeps "pad!" so that 3 stays in third place.
        std::vector<std::string> p(static_cast<size_t>(entries.rbegin()->first), "pad!");
        for (const auto &[n, tf] : entries) p[static_cast<size_t>(n - 1)] = tf;
        screens[std::get<0>(k)][std::get<1>(k)][std::get<2>(k)] = mlfix::Table(p);
    }
    // Every archive in this list is written, also one without a declared label; it then gets a
    // single placeholder screen.
    for (int f : {5, 448, 449, 450, 451, 452, 453, 459, 460, 461, 463, 472}) {
        std::vector<std::string> ss;
        const auto &fs = screens[f];
        const int nScreens = fs.empty() ? 1 : fs.rbegin()->first;
        for (int s = 1; s <= nScreens; s++) {
            auto it = fs.find(s);
            if (it == fs.end()) {
                // A placeholder keeps the later screens at their numbers.
                ss.push_back("none");
                continue;
            }
            // The screen is a bare texture file here, so it goes in without a table around it.
            if (it->second.count(-1)) {
                ss.push_back(it->second.at(-1));
                continue;
            }
            std::vector<std::string> p(static_cast<size_t>(it->second.rbegin()->first), "pad!");
            for (const auto &[n, bytes] : it->second) p[static_cast<size_t>(n - 1)] = bytes;
            ss.push_back(mlfix::Table(p));
        }
        d.files[f] = mlfix::Archive(ss, f == 5);
    }
    return d;
}

// Writes the archives under dataRoot/phnqus1 and the catalogue under textDir.
inline void WriteDisc(const Disc &d, const std::string &dataRoot, const std::string &textDir) {
    for (const auto &[n, bytes] : d.files) {
        char name[32];
        // Padded to five digits: archive 5 becomes 00005.bin.
        snprintf(name, sizeof name, "/phnqus1/%05d.bin", n);
        Test_WriteFile(dataRoot + name, bytes);
    }
    Test_WriteFile(textDir + "/translations/labels/en.json", trfile::Catalog("en", "English", d.rows));
}
}  // namespace lbfix

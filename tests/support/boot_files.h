// Builds the first boot's disc files for tests and fuzz seeds: byte-pair packed data stored as
// literals, the message box's dialog file, the card flow's resource file (file 478) and archive 0
// (file 474: entry 2 the card check's pack, entry 3 the logo pack).
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "byte_pair_file.h"
#include "menu_pack_file.h"

namespace bootfile {
using clipfile::Bytes;

inline Bytes ToBytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

inline std::string Sectors(std::string file) {
    file.resize((file.size() + 2047) & ~size_t(2047), '\0');
    return file;
}

// The message box's file: a header whose word 5 leads to a clip that takes pad input as the box
// opens and ends as it closes, so a scripted Cross answers it.
inline Bytes DialogFile() {
    using namespace clipfile;
    Clip c;
    Bytes open = ActCommand("pad", "true");
    Append(open, ActStop());
    Bytes close = ActCommand("pad", "false");
    Append(close, ActCommand("trigger", "end"));
    Append(close, ActStop());
    c.main.depths = 0;
    c.main.frames = {{"", Actions(open)}, {"fl_window_s_in", Actions(open)}, {"fl_window_s_out", Actions(close)}};
    Bytes file(32, 0);
    file[20] = 32;
    Append(file, Build(c));
    return file;
}

// The card flow's resource file (file 478): a word table whose entry 1 is the game's card icon,
// the one resource a save needs when no card screen is drawn.
inline std::string CardFlowFile() {
    constexpr size_t kIconAt = 64, kIconSize = 40096;
    Bytes raw(kIconAt + kIconSize + 64, 0);
    const uint32_t words[3] = {16, kIconAt, kIconAt + kIconSize};
    std::memcpy(raw.data(), words, sizeof words);
    std::memset(raw.data() + kIconAt, 0x11, kIconSize);
    return Sectors(Test_StoredBytePairs(raw));
}

// A 16 x 16 picture of one colour (A B G R from the top byte).
inline Bytes Picture(uint32_t (*texel)(int, int)) { return menupack::TexFile({{16, 16, texel}}); }

// The logo pack: entries 3 to 8 one small picture each.
inline Bytes LogoPack() {
    std::vector<Bytes> entries(9);
    for (int i = 3; i <= 8; i++) entries[i] = Picture([](int, int) { return 0x80C0A060u; });
    return menupack::Pack(entries);
}

// Archive 0: entry 2 the card check's pack (its entry 1 the message box), entry 3 the logo pack,
// both byte-pair packed.
inline std::string BootArchive() {
    const Bytes card = menupack::Pack({Bytes(16, 0), DialogFile()});
    const Bytes arc = menupack::Pack(
        {Bytes(16, 0), Bytes(16, 0), ToBytes(Test_StoredBytePairs(card)), ToBytes(Test_StoredBytePairs(LogoPack()))});
    return Sectors(std::string(arc.begin(), arc.end()));
}
}  // namespace bootfile

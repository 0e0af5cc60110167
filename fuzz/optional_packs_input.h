// The pack tables the optional packs target checks archives against, shared with its seeds (which
// are built with tests/support/optional_pack_files.h and meet them). Input byte 0: bit 0 the
// Portuguese pack (else the HD texture archive); with it, bit 1 the rest is a whole pack file with
// its 64-byte header (the table takes the input's own size and digest), else a ZIP archive; bit 2
// the accepted files are unpacked too.
#pragma once
#include <cstdint>
#include <string>

#include "launcher/roda_pack.h"
#include "launcher/texture_pack.h"

namespace optfuzz {

constexpr std::uint8_t kRoda = 1, kContainer = 2, kExtract = 4;

// Three ".dds" files of 300, 10 and 2 bytes and at most four folders, in the seeds' top folder.
inline TexturePackTable TextureTable() {
    TexturePackTable t;
    t.files = 3;
    t.foldersMax = 4;
    t.fileBytesMax = 1u << 20;
    t.totalBytes = 312;
    t.topFolder = "Zarnoth-HD-Texture-Authors-DDS-BC7-Light-Edition-v1.0-Release";
    return t;
}

// A small translation: 5 to 40 entries, at least 9 files of 40 bytes in all, 5 under "roda/", 2
// fonts, 2 game texts and 2 textures; files of at most 1 MiB, 4 MiB in all.
inline RodaPackTable RodaTable(std::uint64_t size, const std::string &sha256) {
    RodaPackTable t;
    t.size = size;
    t.sha256 = sha256;
    t.containerMax = 1u << 24;
    t.entriesMin = 5;
    t.entriesMax = 40;
    t.fileBytesMax = 1u << 20;
    t.totalMax = 1u << 22;
    t.filesMin = 9;
    t.bytesMin = 40;
    t.rodaMin = 5;
    t.fontsMin = 2;
    t.gameTextMin = 2;
    t.texturesMin = 2;
    return t;
}

}  // namespace optfuzz

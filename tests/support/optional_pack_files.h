// The setup program's optional packs for tests, fuzz seeds and whole-program runs, never release
// data: small HD texture archives with the pack table that describes them, and Brazilian Portuguese
// pack files (a 64-byte "KRVPTP01" header before a ZIP archive) with theirs. Archives are written by
// libzip (release_archive.h), so members can carry links, encryption and hostile names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/roda_pack.h"
#include "launcher/texture_pack.h"
#include "port/update/update_sign.h"
#include "release_archive.h"

namespace optpack {

inline std::string Sha256(const std::string &bytes) {
    char hex[kUpdSha256HexSize];
    UpdSha256_Hex(bytes.data(), bytes.size(), hex);
    return hex;
}

// A top folder of 61 characters, as the release's is.
inline const std::string kTop = "Zarnoth-HD-Texture-Authors-DDS-BC7-Light-Edition-v1.0-Release";

// Three ".dds" files (one `big` bytes long when not 0, stored) under the top folder and a folder
// entry, as members.
inline std::vector<relzip::Member> TextureMembers(std::size_t big = 0) {
    std::vector<relzip::Member> m;
    m.push_back({kTop + "/", "", 0755, false, true});
    m.push_back({kTop + "/chr/a.dds", std::string(300, 'a'), 0644});
    m.push_back({kTop + "/chr/b.DDS", "bbbbbbbbbb"});
    relzip::Member c{kTop + "/stage/c.dds", big ? std::string() : std::string("cc")};
    if (big) {
        c.bytes.resize(big);
        std::uint32_t x = 2463534242u;
        for (char &ch : c.bytes) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            ch = static_cast<char>(x);
        }
        c.stored = true;
    }
    m.push_back(c);
    return m;
}

// Unpacked bytes and files of the members (folder entries left out).
inline std::uint64_t FileBytes(const std::vector<relzip::Member> &members) {
    std::uint64_t total = 0;
    for (const relzip::Member &m : members)
        if (!m.folder) total += m.bytes.size();
    return total;
}
inline std::uint64_t FileCount(const std::vector<relzip::Member> &members) {
    std::uint64_t n = 0;
    for (const relzip::Member &m : members) n += !m.folder;
    return n;
}

// The table of an archive: its size and digest, parts cut at `cut` (0: the middle), the members'
// counts and totals; the legacy pack is `legacy` (any bytes, or none).
inline TexturePackTable TextureTable(const std::string &archive, const std::vector<relzip::Member> &members,
                                     const std::string &legacy = "legacy", std::size_t cut = 0) {
    TexturePackTable t;
    t.size = archive.size();
    t.sha256 = Sha256(archive);
    if (cut == 0) cut = archive.size() / 2;
    t.pieceSize[0] = cut;
    t.pieceSize[1] = archive.size() - cut;
    t.pieceSha256[0] = Sha256(archive.substr(0, cut));
    t.pieceSha256[1] = Sha256(archive.substr(cut));
    t.files = FileCount(members);
    t.foldersMax = 4;
    t.fileBytesMax = 1u << 24;
    t.totalBytes = FileBytes(members);
    t.topFolder = kTop;
    t.legacyName = "KRV-HD-v1.07.zip";
    t.legacySize = legacy.size();
    t.legacySha256 = Sha256(legacy);
    return t;
}

// The table as a "texpack" line of the test setup program's profile (tests/launcher/host).
inline std::string TextureLine(const TexturePackTable &t) {
    return "texpack " + std::to_string(t.size) + " " + t.sha256 + " " + std::to_string(t.pieceSize[0]) + " " +
           t.pieceSha256[0] + " " + std::to_string(t.pieceSize[1]) + " " + t.pieceSha256[1] + " " +
           std::to_string(t.files) + " " + std::to_string(t.foldersMax) + " " + std::to_string(t.fileBytesMax) + " " +
           std::to_string(t.totalBytes) + " " + t.topFolder + " " + t.legacyName + " " + std::to_string(t.legacySize) +
           " " + t.legacySha256 + "\n";
}

// A small translation: every written form, a game text that is only counted, a read-me that is not
// written, and a folder entry.
inline std::vector<relzip::Member> RodaMembers() {
    return {
        {"fonts/a.ttf", "font a"},
        {"textures/RODA/x.png", "texture x"},
        {"RODA/gamedata/mods/", "", 0755, false, true},
        {"RODA/gamedata/mods/menu.lua", "return {}"},
        {"RODA/game-text/menu.json", "{\"a\":1}"},
        {"RODA/fonts/b.ttf", "font b"},
        {"RODA/textures/y.png", "texture y"},
        {"RODA/fontes-sem-conflito.txt", "ok"},
        {"gamedata/game-text/a.json", "{}"},
        {"leia-me - portugues.txt", "leia"},
    };
}

// The pack file: the header (version 1, header size 64, the archive's length unless `length` says
// otherwise) before the archive.
inline std::string RodaPack(const std::string &zip, std::int64_t length = -1) {
    std::string head(kRodaHeaderSize, '\0');
    head.replace(0, 8, "KRVPTP01");
    auto put = [&head](std::size_t at, std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; i++) head[at + i] = static_cast<char>(v >> (8 * i));
    };
    put(8, 1, 4);
    put(12, kRodaHeaderSize, 4);
    put(16, length < 0 ? zip.size() : static_cast<std::uint64_t>(length), 8);
    return head + zip;
}

// The table of a pack file of RodaMembers: its size and digest, small limits and minimums the
// members meet.
inline RodaPackTable RodaTable(const std::string &pack) {
    RodaPackTable t;
    t.size = pack.size();
    t.sha256 = Sha256(pack);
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

// The table as a "roda" line of the test setup program's profile.
inline std::string RodaLine(const RodaPackTable &t) {
    std::string s = "roda " + std::to_string(t.size) + " " + t.sha256;
    for (std::uint64_t v : {t.containerMax, t.entriesMin, t.entriesMax, t.fileBytesMax, t.totalMax, t.filesMin,
                            t.bytesMin, t.rodaMin, t.fontsMin, t.gameTextMin, t.texturesMin})
        s += " " + std::to_string(v);
    return s + "\n";
}

}  // namespace optpack

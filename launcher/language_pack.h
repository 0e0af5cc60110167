// Language packs: the other language's text and voices for an installation made from one disc.
// A pack is a release asset, checked whole against its row (file name, size, SHA-256) before a
// byte of it is read, then unpacked by four workers into "gamedata/languages/en/" or
// "gamedata/languages/es/": the files its index lists are inflated from it, every other file of
// the language's table is the base installation's, checked against that table and hard-linked
// (or copied). Target paths come only from the table, never from the pack. Each file goes to its
// ".part" and is renamed into place once checked; a file already in place is never written again.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/install_sink.h"
#include "launcher/profile.h"

// The release whose assets the packs are.
constexpr const char kLanguagePackTag[] = "krv-language-packs-b14rev2-v1";
constexpr int kLanguagePackWorkers = 4;
constexpr std::uint64_t kPackHeaderSize = 24;
constexpr std::uint64_t kPackEntrySize = 24;
// A packed entry may be at most this much larger than its unpacked bytes.
constexpr std::uint64_t kPackSlack = 1u << 20;

// A released pack as the setup program knows it. Rows are data: none is built in until the
// release's packs exist (language_pack.cpp), so an install without a row stops with
// "LANGUAGE_PACK_UNAVAILABLE".
struct LanguagePackRow {
    std::string file;  // asset name and name in the cache: a plain file name
    std::uint64_t size = 0;
    std::string sha256;  // 64 lower-case hex digits
};
// The pack of the language, or null when this build knows none.
const LanguagePackRow *LanguagePack_Row(bool english);
// Tests: registers a synthetic row (false, and nothing kept, when the name is not a plain file
// name or the digest not 64 lower-case hex digits); an empty file name removes it.
bool LanguagePack_SetRowForTest(bool english, const LanguagePackRow &row);
void LanguagePack_ResetForTest();
// Tests: every hard link fails, as across file systems, so shared files are copied.
void LanguagePack_FailLinksForTest(bool fail);

// The language as a pack is checked against: the table of its disc profile (with the base
// programs' rows of the base data table), its partitions' group counts and its marker word.
struct PackLanguage {
    bool english = false;
    std::array<std::uint32_t, 4> groupCount{};
    std::vector<VerifyEntry> table;  // group counts' sum + kVerifyLooseCount rows
    std::string marker;              // "ENG", "LATINO"
};
// From the first registered profile of the language; false when there is none.
bool LanguagePack_Language(bool english, PackLanguage *out);
// An install can add the language from a pack: its row and its table are known.
bool LanguagePack_Available(bool english);

// A listed file's place in the pack; packed 0: the file is the base installation's.
struct PackSlot {
    std::uint64_t offset = 0;
    std::uint32_t packed = 0;
    std::uint32_t unpacked = 0;
    std::uint32_t crc = 0;
};
// Reads `size` bytes at `offset` of the pack into `out`; the bytes read (fewer at its end).
using PackRead = std::function<std::size_t(std::uint64_t offset, void *out, std::size_t size)>;
// The header and index of a pack of `packSize` bytes, checked against the language: one slot per
// file of the table. Throws Stop with the language's header, index or entry message.
std::vector<PackSlot> LanguagePack_ReadIndex(const PackRead &read, std::uint64_t packSize,
                                             const PackLanguage &language);
// The path under a data root of file `index` of a table with these group counts
// ("phnvus1/00002.bin", "disc/BIN/KLXP.BIN"); "" past the eight loose files.
std::string LanguagePack_Path(std::uint64_t index, const std::array<std::uint32_t, 4> &groupCount);

// The pack of the language in root + "mko/setup/cache/", reused when its size and SHA-256 match
// its row, else downloaded (package 0..55) and checked (55..65). Reports the step "Language
// package". Throws Stop.
std::string download_language(const std::string &root, bool english, const InstallSink &sink);

// Unpacks a pack whose index was read into `slots`: `workers` threads share the table's files,
// listed ones inflated from the pack (read through `packFd`), the others taken from `base`, into
// `folder` (its file folders made); "@package 65".."@package 100" and "@files" as files finish.
// Throws the first worker's Stop; the other workers finish the file in hand and stop.
void LanguagePack_Unpack(int packFd, const std::string &base, const std::string &folder, const PackLanguage &language,
                         const std::vector<PackSlot> &slots, int workers, const InstallSink &sink);

// The language phase of an install in `root`: gets the pack, unpacks it into the language folder,
// writes its ".krv-language", runs `selfTest` with the data root and the language pointed at the
// folder (both restored afterwards, also when it fails), writes the installed-data marker there,
// deletes the pack and reports "@package 100". Throws Stop.
void LanguagePack_Install(const std::string &root, bool english, const InstallSink &sink,
                          const std::function<void()> &selfTest, int workers = kLanguagePackWorkers);

// Extraction of the game data from the disc image into the data root: the four partition archives
// cut into one file per entry by the disc's sector index, and the eight loose files, each checked
// against the verified profile's table. Every file is written to its path + ".part" and renamed
// into place only when its CRC-32 matches; a file that already matches is never written again.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "launcher/install_sink.h"

struct Iso;

constexpr std::size_t kExtractBufferSize = 1u << 20;

// Where the current install writes ("<root>gamedata/" or a language folder inside it, ending with
// a slash) and the base installation whose identical files are linked instead of copied ("" none).
const std::string &Extract_DataRoot();
const std::string &Extract_DedupeRoot();
// The language pack phase points the data root at its folder and restores it.
void Extract_SetDataRoot(const std::string &dataRoot, const std::string &dedupeRoot);
void Extract_ResetForTest();

// Makes the folders of `relative` (slash-separated) below `dataRoot`, each checked never to be a
// link, so no file written there lands outside the data root. Throws Stop.
void Extract_OwnFolder(const std::string &dataRoot, const std::string &relative);
// Chooses the data root for the verified disc under `root` (ending with a slash), creates it and
// writes its ".krv-language". Throws Stop.
void select_data_root(const std::string &root);
// The step "Game data": every file of the verified profile, checked and copied. Throws Stop.
void step_data(const Iso &iso, const std::string &root, const InstallSink &sink);
// Makes `target` hold `length` bytes of the image from `offset`, verified against `size`/`crc`.
// `progress` gets the bytes of this file done so far. Throws Stop.
void checked_out(const Iso &iso, std::uint64_t offset, std::uint64_t length, const std::string &target,
                 std::uint32_t size, std::uint32_t crc, std::vector<std::uint8_t> &buffer,
                 const std::function<void(std::uint64_t)> &progress, const InstallSink &sink);
// One entry of a partition archive: where it starts in the archive and its length.
struct ArchivePiece {
    std::uint64_t start;
    std::uint64_t length;
};
// The entries of partition `part` (0..3) by the sector table of the index file "BIN/KLX4.BIN",
// which must hold `expected` of them, within an archive of `archiveSize` bytes: consecutive from
// the archive's start, the last one cut at the archive's end when it runs less than a sector past
// it. Throws Stop ("The KRV index is incomplete.", "The KRV sector table is not supported.", "A KRV
// archive is cut short.").
std::vector<ArchivePiece> Extract_Partition(const std::vector<std::uint8_t> &index, int part, std::uint32_t expected,
                                            std::uint64_t archiveSize);
// CRC-32 of the file (0..0xFFFFFFFF), or -1 when it cannot be opened, has another size or a read
// comes up short. Cancellation is checked after each chunk (the sink's check_cancel).
std::int64_t file_crc(const std::string &path, std::uint64_t expectedSize, std::vector<std::uint8_t> &buffer,
                      const std::function<void(std::uint64_t)> &progress, const InstallSink &sink);

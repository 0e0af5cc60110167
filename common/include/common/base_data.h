// The base data identity, shared by the game (its start-up and online checks) and the setup
// program (its extraction checks): one table of the three base programs' sizes and CRC-32 values
// per game language, and one routine that checks files against it. Host code without game-side
// dependencies, so both programs link the same objects (library zarnoth_common).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// The standard CRC-32 (reflected polynomial 0xEDB88320), continued from `crc` (0 to start).
std::uint32_t Crc32(std::uint32_t crc, const void *data, std::size_t size);

// One base program: its path under the data root and its size and CRC-32 per game language
// (column 0 Spanish, 1 English).
struct BaseProgram {
    const char *path;
    std::uint32_t size[2];
    std::uint32_t crc[2];
};
constexpr int kBaseProgramCount = 3;

// The table in force: the built-in release figures, or a test's (BaseData_SetProgramsForTest).
const BaseProgram *BaseData_Programs();
// The row of `path` ("disc/MDRV_512.40", "disc/BIN/KLX4.BIN", "disc/BIN/KLXP.BIN"), or null.
const BaseProgram *BaseData_Find(const std::string &path);
// Replaces the table (null: the built-in one); the table must outlive its use.
void BaseData_SetProgramsForTest(const BaseProgram *programs);

// CRC-32 of the file at `path` when it holds exactly `expectedSize` bytes, else -1 (no such file,
// another size, a short read). The result is -1 or 0..0xFFFFFFFF, so a file whose CRC is
// 0xFFFFFFFF is never taken for a missing one. `buffer` (non-empty) is reused for the reads;
// `progress`, when given, gets the bytes read so far after each chunk and may throw to stop.
std::int64_t BaseData_FileCrc(const std::string &path, std::uint64_t expectedSize, void *buffer, std::size_t bufferSize,
                              const std::function<void(std::uint64_t)> &progress = {});

// The identity check: every base program under `root` (a folder, with or without a final slash)
// has the size and CRC-32 of column `language`. `reason` names the first file that fails.
struct BaseDataResult {
    bool compatible = false;
    unsigned files = 0;       // programs found
    std::uint64_t bytes = 0;  // bytes read
    std::string reason;       // "" when compatible
};
BaseDataResult BaseData_Check(const std::string &root, int language);

// Language pack files (".krvlang") for tests, fuzz seeds and benchmarks, never game data: the
// 24-byte header, the index of 24-byte entries and one zlib stream per listed file, as the setup
// program reads them (launcher/language_pack.h). Fields can be patched afterwards at the offsets
// below to make broken packs.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace packfile {

struct Entry {
    std::uint32_t file;       // the file's index in the language's table
    std::string bytes;        // its unpacked bytes
    std::size_t padding = 0;  // bytes after the zlib stream, counted in the packed size
};

struct Spec {
    bool english = true;
    std::uint64_t files = 0;     // the language's number of files
    std::vector<Entry> entries;  // in index order
    int level = Z_BEST_SPEED;
};

inline void Put32(std::string &s, std::size_t at, std::uint32_t v) {
    if (s.size() < at + 4) s.resize(at + 4);
    for (int i = 0; i < 4; i++) s[at + i] = static_cast<char>(v >> (8 * i));
}
inline void Put64(std::string &s, std::size_t at, std::uint64_t v) {
    Put32(s, at, static_cast<std::uint32_t>(v));
    Put32(s, at + 4, static_cast<std::uint32_t>(v >> 32));
}

// Where entry k's fields are.
inline std::size_t EntryAt(std::size_t k) { return 24 + 24 * k; }
constexpr std::size_t kFile = 0, kOffset = 4, kPacked = 12, kUnpacked = 16, kCrc = 20;

inline std::string Deflate(const std::string &bytes, int level) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef *>(&out[0]), &size, reinterpret_cast<const Bytef *>(bytes.data()),
              static_cast<uLong>(bytes.size()), level);
    out.resize(size);
    return out;
}

inline std::uint32_t Crc(const std::string &bytes) {
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef *>(bytes.data()), static_cast<uInt>(bytes.size())));
}

inline std::string Build(const Spec &spec) {
    std::string pack(spec.english ? "KRVENP01" : "KRVESP01");
    Put32(pack, 8, 1);
    Put32(pack, 12, static_cast<std::uint32_t>(spec.entries.size()));
    Put64(pack, 16, spec.files);
    std::string data;
    const std::uint64_t start = 24 + 24 * static_cast<std::uint64_t>(spec.entries.size());
    for (std::size_t k = 0; k < spec.entries.size(); k++) {
        const Entry &e = spec.entries[k];
        std::string packed = Deflate(e.bytes, spec.level) + std::string(e.padding, '\0');
        std::size_t at = EntryAt(k);
        Put32(pack, at + kFile, e.file);
        Put64(pack, at + kOffset, start + data.size());
        Put32(pack, at + kPacked, static_cast<std::uint32_t>(packed.size()));
        Put32(pack, at + kUnpacked, static_cast<std::uint32_t>(e.bytes.size()));
        Put32(pack, at + kCrc, Crc(e.bytes));
        data += packed;
    }
    return pack + data;
}

}  // namespace packfile

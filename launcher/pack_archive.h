// ZIP archives of the optional packs (the HD texture pack, the Brazilian Portuguese pack), read by
// libzip from a byte range of an open file or from memory. What both packs ask of every entry is
// here: a readable record, a name of at most kPackNameMax bytes that is a safe relative path, no
// encryption, a compression this libzip unpacks, and only plain files and folders (a Unix link,
// device or pipe is refused). Each pack adds its own rules on top (texture_pack.h, roda_pack.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct zip zip_t;

constexpr std::size_t kPackNameMax = 510;

// An opened archive; closes itself.
struct PackArchive {
    struct Close {
        void operator()(zip_t *archive) const;
    };
    std::unique_ptr<zip_t, Close> zip;
    explicit operator bool() const { return zip != nullptr; }
};

// The archive in `length` bytes of `fd` from `offset` (the descriptor is duplicated: the caller
// keeps its own). An empty archive when libzip does not read it as one.
PackArchive PackArchive_OpenFd(int fd, std::uint64_t offset, std::uint64_t length);
// The archive in `size` bytes of memory, which must outlive it.
PackArchive PackArchive_OpenMemory(const void *data, std::size_t size);
// Its entry count; -1 when unreadable.
std::int64_t PackArchive_Count(const PackArchive &archive);

// One entry as both packs check it.
struct PackEntry {
    std::uint64_t index = 0;
    std::string name;  // slashes only, a folder's trailing slashes removed
    bool folder = false;
    std::uint64_t size = 0;  // uncompressed
};
// Reads and checks entry `index`; false when the record cannot be read, the name is longer than
// kPackNameMax or not a safe relative path (valid_zip_relative_path), the entry is encrypted or
// packed by a method this libzip cannot unpack, its Unix file type is anything but a plain file or
// a folder, a folder entry says it is a file (and the reverse), or a folder entry holds bytes.
bool PackArchive_Entry(const PackArchive &archive, std::uint64_t index, PackEntry *out);
// Unpacks a file entry whole into `out`, reading at most its size + 1 bytes: true only when it gave
// exactly `entry.size` bytes and its CRC-32 held.
bool PackArchive_Extract(const PackArchive &archive, const PackEntry &entry, std::vector<std::uint8_t> &out);

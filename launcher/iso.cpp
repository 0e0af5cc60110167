/*
 * Turns the directory tree of an ISO 9660 image into a flat list of files with byte offsets, so
 * that later reads are plain seeks. Iso_OpenStream checks the volume descriptor, and a recursive
 * Walker then follows the root directory and fills the Iso's list. Iso_Find searches that list,
 * and Iso_Read holds a request to its entry's bounds. The stream's position is shared by all reads
 * of one Iso, each of which seeks first, so two threads must not read it at once.
 */
#include "launcher/iso.h"

#include <SDL3/SDL_iostream.h>

#include <cstring>
#include <set>
#include <utility>

#include "launcher/stop.h"

namespace {
constexpr std::uint64_t kSector = 2048;
constexpr std::uint64_t kDescriptorOffset = 16 * kSector;
constexpr std::uint32_t kRecordMin = 34;
// The root is level 0, so directories down to level 8 are read; deeper ones are skipped without an
// error.
constexpr int kDeepestLevel = 8;
// A game disc holds a few thousand files; these bound what a crafted image can make us hold.
constexpr std::size_t kMaxEntries = 1000000;
constexpr std::uint32_t kMaxDirectoryBytes = 64u << 20;
constexpr std::uint64_t kMaxTotalDirectoryBytes = 256u << 20;

const char kNotIso[] =
    "This file is not a disc image (.iso). Compressed images (.chd, .cso, .gz) have to be converted to .iso first.";
const char kShort[] = "The disc image could not be read to its end. It may be incomplete.";
const char kTooLarge[] = "The disc image has more files or directory data than a game disc can hold.";

std::uint32_t Le32(const std::uint8_t *p) {
    // The top byte is made unsigned before the shift, because 0x80 or more shifted by 24 does not
    // fit an int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void ReadAt(SDL_IOStream *s, std::uint64_t offset, void *buffer, std::size_t size, const char *message) {
    if (SDL_SeekIO(s, static_cast<Sint64>(offset), SDL_IO_SEEK_SET) < 0) throw Stop(message);
    auto *out = static_cast<std::uint8_t *>(buffer);
    std::size_t done = 0;
    while (done < size) {
        // A read may deliver fewer bytes than asked, so it is repeated; zero means the end or an
        // error, and both throw.
        std::size_t got = SDL_ReadIO(s, out + done, size - done);
        if (got == 0) throw Stop(message);
        done += got;
    }
}

// Names that could leave the data root once joined to it are not listed.
bool SafeName(const std::string &name) {
    if (name.empty() || name == "." || name == "..") return false;
    // The length 3 is given because the set contains a NUL, which would otherwise end it after two
    // characters.
    return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

struct Walker {
    Iso &iso;
    std::int64_t imageSize;
    std::set<std::uint32_t> visited;
    std::uint64_t directoryBytes = 0;

    void Walk(std::uint32_t extent, std::uint32_t length, const std::string &prefix, int level) {
        // A directory met twice (a loop in a crafted image) is walked once only.
        if (!visited.insert(extent).second || length == 0) return;
        // Directory data is bounded per directory and in total so a crafted image cannot exhaust memory.
        directoryBytes += length;
        if (length > kMaxDirectoryBytes || directoryBytes > kMaxTotalDirectoryBytes) throw Stop(kTooLarge);
        // kSector is 64 bits wide, so the product is too: sector 3,000,000 gives byte
        // 6,144,000,000.
        std::uint64_t start = extent * kSector;
        // Checked before the buffer is made, so a length past the image costs nothing.
        if (imageSize >= 0 && start + length > static_cast<std::uint64_t>(imageSize)) throw Stop(kShort);
        std::vector<std::uint8_t> data(length);
        ReadAt(iso.stream, start, data.data(), length, kShort);

        std::uint64_t p = 0;
        while (p + kRecordMin <= length) {
            std::uint32_t n = data[p];
            if (n == 0) {
                // A zero length byte is padding, as records do not cross sectors. The walk goes on
                // at the next sector: from 2,000 to 2,048.
                p = p / kSector * kSector + kSector;
                continue;
            }
            if (p + n > length) break;
            const std::uint8_t *r = &data[p];
            std::uint32_t nameLength = r[32];
            // A name running past its record is cut to it.
            if (33 + nameLength > n) nameLength = n > 33 ? n - 33 : 0;
            std::string name(reinterpret_cast<const char *>(r + 33), nameLength);
            std::uint32_t childExtent = Le32(r + 2), childLength = Le32(r + 10);
            bool directory = r[25] & 2;
            // Advanced before the skips below, so that none of them can stall the loop.
            p += n;
            // The one-byte names 0 and 1 are the directory itself and its parent.
            if (nameLength == 1 && (name[0] == 0 || name[0] == 1)) continue;
            // The version goes first, which bares the dot: "README.;1" becomes "README." and then
            // "README". SafeName sees the trimmed name, so "..;1" ends as "." and is refused.
            if (std::size_t semi = name.find(';'); semi != std::string::npos) name.resize(semi);
            if (!name.empty() && name.back() == '.') name.pop_back();
            if (!SafeName(name)) continue;
            if (directory) {
                if (level < kDeepestLevel) Walk(childExtent, childLength, prefix + name + "/", level + 1);
                continue;
            }
            std::string path = prefix + name;
            // Consecutive records with one path are the extents of one large file: the sizes add
            // up and the first offset stands for the whole run.
            if (!iso.files.empty() && iso.files.back().path == path) {
                iso.files.back().size += childLength;
                continue;
            }
            // The entry count is bounded, not only the depth.
            if (iso.files.size() >= kMaxEntries) throw Stop(kTooLarge);
            iso.files.push_back({std::move(path), childExtent * kSector, childLength});
        }
    }
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

Iso::Iso(Iso &&other) noexcept : stream(std::exchange(other.stream, nullptr)), files(std::move(other.files)) {}

Iso &Iso::operator=(Iso &&other) noexcept {
    if (this != &other) {
        if (stream) SDL_CloseIO(stream);
        stream = std::exchange(other.stream, nullptr);
        files = std::move(other.files);
    }
    return *this;
}

Iso::~Iso() {
    if (stream) SDL_CloseIO(stream);
}

Iso Iso_OpenStream(SDL_IOStream *stream) {
    Iso iso;
    // Handed over before the first check, so that any throw below closes it through the
    // destructor.
    iso.stream = stream;
    if (!stream) throw Stop(kNotIso);
    std::uint8_t pvd[kSector];
    ReadAt(stream, kDescriptorOffset, pvd, sizeof pvd, kNotIso);
    if (pvd[0] != 1 || memcmp(pvd + 1, "CD001", 5) != 0) throw Stop(kNotIso);
    // A negative size means unknown: Walk then skips its size check and relies on the short read.
    Walker walker{iso, SDL_GetIOSize(stream), {}, 0};
    // The root's directory record starts at byte 156, so these are the same fields Walk reads at 2
    // and 10.
    walker.Walk(Le32(pvd + 158), Le32(pvd + 166), "", 0);
    return iso;
}

Iso Iso_Open(const std::string &path) {
    SDL_IOStream *stream = SDL_IOFromFile(path.c_str(), "rb");
    if (!stream) throw Stop("The disc image could not be opened: " + path);
    return Iso_OpenStream(stream);
}

const IsoEntry *Iso_Find(const Iso &iso, const std::string &path) {
    for (const IsoEntry &e : iso.files) {
        if (e.path.size() != path.size()) continue;
        std::size_t i = 0;
        while (i < path.size() && Lower(e.path[i]) == Lower(path[i])) i++;
        if (i == path.size()) return &e;
    }
    return nullptr;
}

void Iso_Read(const Iso &iso, const IsoEntry &entry, std::uint64_t position, void *buffer, std::size_t size) {
    // Subtracting avoids a sum that could wrap: with 100 bytes and position 90, a size of 20
    // exceeds the 10 left and throws.
    if (position > entry.size || size > entry.size - position) throw Stop(kShort);
    ReadAt(iso.stream, entry.offset + position, buffer, size, kShort);
}

void Iso_ReadAt(const Iso &iso, std::uint64_t offset, void *buffer, std::size_t size) {
    ReadAt(iso.stream, offset, buffer, size, kShort);
}

// Reader of an ISO 9660 disc image (2,048-byte sectors): checks the primary volume descriptor,
// lists every file once (path, byte offset, size), finds a file by path and reads its bytes.
// Every failure throws Stop with a message for the user.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SDL_IOStream;

struct IsoEntry {
    std::string path;  // from the image root, joined by '/', without ";1" and a trailing dot
    std::uint64_t offset;
    std::uint64_t size;
};

// The open image; it owns the stream and closes it when destroyed.
struct Iso {
    SDL_IOStream *stream = nullptr;
    std::vector<IsoEntry> files;  // in the order of the walk

    Iso() = default;
    Iso(Iso &&other) noexcept;
    Iso &operator=(Iso &&other) noexcept;
    Iso(const Iso &) = delete;
    Iso &operator=(const Iso &) = delete;
    ~Iso();
};

// Opens the image file at `path` and lists its files.
Iso Iso_Open(const std::string &path);
// The same over a stream already open; the Iso takes it (closed also when this throws).
Iso Iso_OpenStream(SDL_IOStream *stream);

// The first file whose path equals `path` ignoring ASCII letter case, or null.
const IsoEntry *Iso_Find(const Iso &iso, const std::string &path);

// Reads `size` bytes of `entry` from `position` on; a range past the file or a short read throws.
void Iso_Read(const Iso &iso, const IsoEntry &entry, std::uint64_t position, void *buffer, std::size_t size);
// Reads `size` bytes at `offset` of the image; a failed seek or a short read throws.
void Iso_ReadAt(const Iso &iso, std::uint64_t offset, void *buffer, std::size_t size);

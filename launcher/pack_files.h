// File handling the optional packs share: descriptors that close themselves, files made afresh
// (never through a link), whole reads and writes, and digests that a failed read turns into "no
// match" rather than an error of its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "launcher/install_sink.h"

// Copies, joins and comparisons go through one buffer of this size.
constexpr std::size_t kPackFilesChunk = 1u << 20;

struct PackFd {
    int fd = -1;
    explicit PackFd(int f) : fd(f) {}
    ~PackFd() { Close(); }
    PackFd(const PackFd &) = delete;
    PackFd &operator=(const PackFd &) = delete;
    // Closes it now; false when close failed (true when there was nothing to close).
    bool Close();
};

// A new file at `path` for writing: whatever was there (an old part file, a link) is removed first
// and the file is created exclusively, never through a link. -1 on failure.
int PackFiles_CreateFresh(const std::string &path);
// Writes all bytes; false on any failure.
bool PackFiles_WriteAll(int fd, const void *data, std::size_t size);
// Reads up to `size` bytes at `offset`; fewer only at the file's end or on an error.
std::size_t PackFiles_ReadAt(int fd, std::uint64_t offset, void *out, std::size_t size);
// Writes `text` to a file made afresh at `path`; false on failure.
bool PackFiles_WriteFresh(const std::string &path, const std::string &text);
// The SHA-256 of the open file (sha256_fd, reporting "@package" base..base + span), or "" when it
// cannot be read whole. A cancellation is passed on.
std::string PackFiles_Digest(int fd, const InstallSink &sink, int progressBase = 55, int progressSpan = 10);
// The file at `path` is a plain file (not a link) of `size` bytes whose SHA-256 is `digest`.
bool PackFiles_Matches(const std::string &path, std::uint64_t size, const std::string &digest, const InstallSink &sink);
// 64 lower-case hex digits.
bool PackFiles_IsDigest(const std::string &text);
// A file name without folders: not empty, ".", ".." and without a slash, backslash or NUL.
bool PackFiles_PlainName(const std::string &name);

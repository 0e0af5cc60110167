// Release asset downloads: files attached to the project's releases, fetched by the curl program
// as a child process (by path and argument list, never through a shell), followed by the size of
// the growing file, stopped at once on cancellation, and accepted only when curl succeeded and the
// file has exactly the expected size. The caller then checks its SHA-256 with sha256_file.
#pragma once
#include <cstdint>
#include <string>

#include "launcher/install_sink.h"

// The asset name as it goes into the address: A-Z, a-z, 0-9 and "-._~" stay, every other byte is
// "%" and two upper-case hex digits.
std::string Download_Encode(const std::string &name);
// The address of a release's asset: base + "/releases/download/" + tag + "/" + encoded name.
// Throws Stop ("PUBLIC_DOWNLOAD_FAILED: ...") when the base is not https (plain http only to the
// loopback address of a test program's server).
std::string Download_AssetUrl(const std::string &tag, const std::string &asset);

// Downloads the asset to `destination` (its folder must exist), reporting "@package " + base +
// span x received / expected. Returns only when `destination` holds exactly `expectedSize` bytes
// that curl received with success; otherwise neither the destination nor its ".part" file stays
// and Stop is thrown ("PUBLIC_DOWNLOAD_TOOL_MISSING", "PUBLIC_DOWNLOAD_FAILED" with curl's text,
// "INSTALL_CANCELLED"). The child runs in `root` and gets no more than `expectedSize` bytes.
void download_public_asset(const std::string &root, const std::string &tag, const std::string &asset,
                           const std::string &destination, std::uint64_t expectedSize, int progressBase,
                           int progressSpan, const InstallSink &sink);

// The SHA-256 of the file as 64 lower-case hex digits, reporting "@activity verify-package" and
// "@package " + base .. base + span ("@package 55".."@package 65" by default) as the bytes are read.
// Throws Stop ("LANGUAGE_DOWNLOAD_INCOMPLETE" when it cannot be opened, "LANGUAGE_VERIFY_FAILED"
// when its size changes, "INSTALL_CANCELLED").
std::string sha256_file(const std::string &path, const InstallSink &sink, int progressBase = 55, int progressSpan = 10);
// The same over an open descriptor, read from its start with pread: the bytes hashed are those of
// the file the caller checked and goes on reading.
std::string sha256_fd(int fd, const InstallSink &sink, int progressBase = 55, int progressSpan = 10);

// Test programs only (the setup program never calls these): fetch assets from a test server at
// `base` ("https://127.0.0.1:port/..." or "http://127.0.0.1:port/...") trusting the certificate
// authority at `caPath` ("" none); "" as base goes back to the release's address. Set before any
// install runs.
void Download_UseTestServerForTest(const std::string &base, const std::string &caPath);
// Test programs only: start `program` instead of the curl program ("" the curl program again).
void Download_SetProgramForTest(const std::string &program);

/*
 * Wraps the descriptor calls the packs need so that each finishes its work or reports failure by
 * its result. PackFd owns one descriptor and closes it once, by Close or by its destructor.
 * PackFiles_WriteFresh chains creation, writing and closing, and PackFiles_Matches chains opening,
 * size test and digest.
 */
#include "launcher/pack_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "launcher/download.h"
#include "launcher/setup_failures.h"
#include "launcher/stop.h"

bool PackFd::Close() {
    if (fd < 0) return true;
    const bool ok = close(fd) == 0;
    fd = -1;
    return ok;
}

int PackFiles_CreateFresh(const std::string &path) {
    unlink(path.c_str());
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

bool PackFiles_WriteAll(int fd, const void *data, std::size_t size) {
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        ssize_t n = write(fd, p, size);
        // A signal before anything was written is retried; a short write moves `p` on and loops
        // for the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::size_t PackFiles_ReadAt(int fd, std::uint64_t offset, void *out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        // pread takes its position from the argument, so the descriptor's own offset stays where
        // it was.
        ssize_t n = pread(fd, static_cast<char *>(out) + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

bool PackFiles_WriteFresh(const std::string &path, const std::string &text) {
    PackFd fd(PackFiles_CreateFresh(path));
    if (fd.fd < 0) return false;
    const bool ok = PackFiles_WriteAll(fd.fd, text.data(), text.size());
    // Close comes first in the expression so it runs after a failed write too, and its own failure
    // counts.
    return fd.Close() && ok;
}

std::string PackFiles_Digest(int fd, const InstallSink &sink, int progressBase, int progressSpan) {
    try {
        return sha256_fd(fd, sink, progressBase, progressSpan);
    } catch (const Stop &e) {
        // The empty string equals no 64-digit digest; a cancellation must still end the run.
        if (SetupFailure_Of(e.what()) == SetupFailure::InstallCancelled) throw;
        return "";
    }
}

bool PackFiles_Matches(const std::string &path, std::uint64_t size, const std::string &digest,
                       const InstallSink &sink) {
    PackFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st;
    // Type and size are tested first, so a file of another length is never hashed.
    return fd.fd >= 0 && fstat(fd.fd, &st) == 0 && S_ISREG(st.st_mode) &&
           static_cast<std::uint64_t>(st.st_size) == size && PackFiles_Digest(fd.fd, sink) == digest;
}

bool PackFiles_IsDigest(const std::string &text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(),
                                            [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool PackFiles_PlainName(const std::string &name) {
    // The explicit length 3 keeps the NUL in the set; without it the string would end after the
    // backslash.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

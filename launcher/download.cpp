/*
 * Runs curl as a child process to fetch one asset into a ".part" file, then renames that file to
 * its destination once exit code, file type and exact size all hold. Start gives the child a
 * single pipe for both output streams, and the polling loop drains it so the text can go into the
 * failure message. Cancellation and other errors leave the loop as exceptions, after the child is
 * killed and reaped. The hashing half reads a file chunk by chunk and reports progress on the same
 * scale of base and span.
 */
#include "launcher/download.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "launcher/setup_failures.h"
#include "launcher/stop.h"
#include "port/update/update_sign.h"

extern char **environ;

namespace {
constexpr const char *kCurlProgram = "/usr/bin/curl";
// The project's repository on the code-hosting service; the addresses of release assets begin here.
constexpr const char *kReleaseBase = "https://releases.example/zarnoth-project/zarnoth";
// The pause between two polls, and so roughly the delay before a cancellation is noticed.
constexpr int kPollMs = 100;
// A threshold, not a hard limit: with 8191 bytes kept, one more full chunk still goes in, so the
// text can reach 9215 bytes.
constexpr std::size_t kKeptMax = 8192;
constexpr std::size_t kOutputChunk = 1024;
constexpr std::size_t kHashChunk = 1u << 20;

// Set by test programs before any install runs; read by the install worker.
std::string sTestBase;
std::string sTestCa;
std::string sTestProgram;

bool StartsWith(const std::string &s, const char *prefix) { return s.compare(0, strlen(prefix), prefix) == 0; }

// Plain http only to a test program's own server on the loopback address.
bool LoopbackHttp(const std::string &base) {
    return !sTestBase.empty() && (StartsWith(base, "http://127.0.0.1:") || StartsWith(base, "http://[::1]:"));
}

std::string Failed(const std::string &detail = "") {
    std::string code = SetupFailure_Code(SetupFailure::PublicDownloadFailed);
    return detail.empty() ? code : code + ": " + detail;
}

// Keeps the child's output for the failure message: chunks are taken whole while the kept text
// is shorter than kKeptMax.
void Keep(std::string &kept, const char *data, std::size_t n) {
    if (kept.size() < kKeptMax) kept.append(data, n);
}

// Reads what the child has written so far (the pipe does not block).
void ReadOutput(int fd, std::string &kept) {
    char chunk[kOutputChunk];
    for (;;) {
        // Zero is the end of the output and a negative result includes an empty pipe; both end
        // this pass. Text beyond the kept limit is still read, so the child does not stall on a
        // full pipe.
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        Keep(kept, chunk, static_cast<std::size_t>(n));
    }
}

// The kept output without its trailing line ends, for the one-line failure message.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

// lstat describes a link itself, so a link is not reported as regular. False is normal early in a
// download, before curl has created the file.
bool SizeOf(const std::string &path, std::uint64_t *size, bool *regular) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0) return false;
    *size = static_cast<std::uint64_t>(st.st_size);
    if (regular) *regular = S_ISREG(st.st_mode);
    return true;
}

// Plain values without a destructor: whoever holds them must reap the process and close the pipe.
struct Child {
    pid_t pid = -1;
    int out = -1;  // read end of the merged output
};

Child Start(const std::string &root, const std::vector<std::string> &args) {
    int fds[2];
    // Close-on-exec keeps both ends out of unrelated children. The dup2 copies made below do not
    // carry the flag, so this child keeps its output.
    if (pipe2(fds, O_CLOEXEC) != 0) throw Stop(SetupFailure_Code(SetupFailure::PublicDownloadToolMissing));
    std::vector<char *> argv;
    // The pointers borrow the strings in args, which therefore must stay unchanged until
    // posix_spawn returns.
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    // File actions run in order: this must follow the two dup2 steps, or the pipe would be closed
    // before it is copied.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // The child resolves relative paths from root but this process from its own folder, so the
    // output path must mean the same file in both.
    if (!root.empty()) posix_spawn_file_actions_addchdir_np(&actions, root.c_str());
    Child child;
    const std::string program = sTestProgram.empty() ? kCurlProgram : sTestProgram;
    int err = posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, the read end can reach end of file when the child's side is
    // gone.
    close(fds[1]);
    if (err != 0) {
        close(fds[0]);
        throw Stop(SetupFailure_Code(SetupFailure::PublicDownloadToolMissing));
    }
    // Only the parent's end becomes non-blocking; the child still writes to an ordinary blocking
    // pipe.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    child.out = fds[0];
    return child;
}

// Waits for the child's end; its exit code, or -1 when a signal ended it.
int Reap(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

std::string Download_Encode(const std::string &name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so bytes from 0x80 up give valid table indexes: 0xE9 becomes "%E9", a space "%20".
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string Download_AssetUrl(const std::string &tag, const std::string &asset) {
    const std::string base = sTestBase.empty() ? kReleaseBase : sTestBase;
    if (!StartsWith(base, "https://") && !LoopbackHttp(base)) throw Stop(Failed("the download address is not https."));
    // Only the asset name is encoded; the tag goes in as given and must already suit an address.
    return base + "/releases/download/" + tag + "/" + Download_Encode(asset);
}

void download_public_asset(const std::string &root, const std::string &tag, const std::string &asset,
                           const std::string &destination, std::uint64_t expectedSize, int progressBase,
                           int progressSpan, const InstallSink &sink) {
    const std::string part = destination + ".part";
    // Removing both first means a failed download cannot leave an older file to be mistaken for
    // its result, and progress does not start from an old part's size.
    unlink(part.c_str());
    unlink(destination.c_str());
    const std::string url = Download_AssetUrl(tag, asset);
    // Only https is spoken and followed, whatever a redirect says; a server cannot send more than
    // the file's size. "--disable" (first) keeps a user's curl configuration out.
    std::vector<std::string> args = {"curl",
                                     "--disable",
                                     "--location",
                                     "--fail",
                                     "--silent",
                                     "--show-error",
                                     "--proto",
                                     LoopbackHttp(url) ? "=https,http" : "=https",
                                     "--proto-redir",
                                     "=https",
                                     "--connect-timeout",
                                     "25",
                                     "--speed-limit",
                                     "1024",
                                     "--speed-time",
                                     "60",
                                     "--max-redirs",
                                     "8",
                                     "--max-filesize",
                                     std::to_string(expectedSize)};
    if (!sTestCa.empty()) args.insert(args.end(), {"--cacert", sTestCa});
    args.insert(args.end(), {"--output", part, "--url", url});

    Child child = Start(root, args);
    std::string kept;
    // Stays -1 if the child's status is lost, which the success test below rejects.
    int code = -1;
    try {
        int last = -1;
        for (;;) {
            ReadOutput(child.out, kept);
            std::uint64_t got;
            if (expectedSize != 0 && SizeOf(part, &got, nullptr)) {
                // The cap keeps progress within the span. With base 20, span 30 and 500 of 1000
                // bytes, the line says 35; the 128-bit product cannot overflow for large files.
                std::uint64_t received = got < expectedSize ? got : expectedSize;
                int p = progressBase +
                        static_cast<int>(static_cast<unsigned __int128>(progressSpan) * received / expectedSize);
                if (p != last) {
                    Sink_Say(sink, "@package " + std::to_string(p));
                    last = p;
                }
            }
            int status = 0;
            pid_t ended = waitpid(child.pid, &status, WNOHANG);
            if (ended == child.pid) {
                code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                // A reaped process number may be reused, so it is cleared to keep the handler
                // below from killing a stranger.
                child.pid = -1;
                break;
            }
            if (ended < 0 && errno != EINTR) {
                child.pid = -1;
                break;
            }
            // Checked after the wait, so a child that has already finished is not cancelled here.
            Sink_CheckCancel(sink);
            std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
        }
    } catch (...) {
        if (child.pid > 0) {
            // The child must be dead before the part file is unlinked, or it could create it
            // again; reaping leaves no zombie.
            kill(child.pid, SIGKILL);
            Reap(child.pid);
        }
        close(child.out);
        unlink(part.c_str());
        throw;
    }
    // Picks up what curl wrote between the last poll and its exit, often the error text itself.
    ReadOutput(child.out, kept);
    close(child.out);

    std::uint64_t size = 0;
    bool regular = false;
    if (code == 0 && SizeOf(part, &size, &regular) && regular && size == expectedSize) {
        // Both names are in one folder, so the rename puts the complete file in place in a single
        // step.
        if (rename(part.c_str(), destination.c_str()) != 0) {
            unlink(part.c_str());
            throw Stop(Failed("could not finalize the downloaded file."));
        }
        return;
    }
    unlink(part.c_str());
    throw Stop(Failed(Trimmed(kept)));
}

std::string sha256_file(const std::string &path, const InstallSink &sink, int progressBase, int progressSpan) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Stop(SetupFailure_Code(SetupFailure::LanguageDownloadIncomplete));
    // Closes the descriptor on return and also when hashing throws.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    return sha256_fd(fd, sink, progressBase, progressSpan);
}

std::string sha256_fd(int fd, const InstallSink &sink, int progressBase, int progressSpan) {
    struct stat st;
    std::int64_t size = fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
    Sink_Say(sink, "@activity verify-package");
    std::vector<std::uint8_t> chunk(kHashChunk);
    UpdSha256 sha;
    UpdSha256_Init(&sha);
    std::uint64_t done = 0;
    int last = -1;
    for (;;) {
        // pread takes its offset from done and leaves the caller's file position alone.
        ssize_t n = pread(fd, chunk.data(), chunk.size(), static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Stop(SetupFailure_Code(SetupFailure::LanguageVerifyFailed));
        if (n == 0) break;
        Sink_CheckCancel(sink);
        UpdSha256_Add(&sha, chunk.data(), static_cast<std::size_t>(n));
        done += static_cast<std::uint64_t>(n);
        // The size test avoids dividing by zero. With base 55, span 10 and a 4 MiB file, the first
        // full chunk reports 57.
        int p = size < 1 ? progressBase + progressSpan
                         : progressBase + static_cast<int>(static_cast<unsigned __int128>(progressSpan) * done /
                                                           static_cast<std::uint64_t>(size));
        if (p != last) {
            Sink_Say(sink, "@package " + std::to_string(p));
            last = p;
        }
    }
    // Catches a file that grew or shrank while being read, and a failed fstat, which left size at
    // -1.
    if (size < 0 || done != static_cast<std::uint64_t>(size))
        throw Stop(SetupFailure_Code(SetupFailure::LanguageVerifyFailed));
    std::uint8_t digest[kUpdSha256Bytes];
    UpdSha256_End(&sha, digest);
    char hex[2 * kUpdSha256Bytes + 1];
    // Each call writes two digits and a zero byte that the next call overwrites; the last zero
    // needs the extra byte in hex.
    for (int i = 0; i < kUpdSha256Bytes; i++) snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return hex;
}

void Download_UseTestServerForTest(const std::string &base, const std::string &caPath) {
    sTestBase = base;
    // Going back to the release address also drops the test certificate.
    sTestCa = base.empty() ? "" : caPath;
}

void Download_SetProgramForTest(const std::string &program) { sTestProgram = program; }

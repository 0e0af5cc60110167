// Update transfers: libcurl first, the curl program (by argument list, never a shell) when the
// library fails or QOR_MATCH_CURL asks for it. Only https is spoken and followed (plain http to
// the loopback address in test programs that trust their service); the test CA of the online
// client is honoured.
#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "port/core/env.h"
#include "port/core/log.h"
#include "port/signal/curl_ws.h"
#include "port/signal/online_settings.h"
#include "port/update/update_net.h"

// Fetches a URL into memory or a file, trying libcurl inside the process and then a spawned curl
// program. http_get vets the URL, runs ViaLibrary and, if that fails, starts over with ViaProgram
// and an empty Sink. The Sink enforces the size limit on what passes through it; a file fetched by
// the program is written by curl itself under a limit on its command line. Both ways poll
// updnet::Stopping, so Update_Shutdown can cut a transfer short. The caller frees a body returned
// in memory.
extern char **environ;

namespace {

// A full path, so PATH is not searched.
constexpr const char *kCurlProgram = "/usr/bin/curl";
constexpr const char *kAccept = "Accept: application/json";
// A transfer slower than 100 bytes a second for 60 seconds is dropped. The 30-second total applies
// only to JSON requests, since an archive may rightly take longer.
constexpr long kConnectSec = 20, kLowSpeedBytes = 100, kLowSpeedSec = 60, kJsonTimeoutSec = 30;
constexpr long kRedirectsMax = 5;
constexpr size_t kUrlMax = 2047;
constexpr size_t kFirstCapacity = 65536;
constexpr int kPollMs = 50;

// Receives a body either in `io` or in a growing buffer. `bad` is sticky: once a chunk is refused,
// later ones are refused too.
struct Sink {
    FILE *io = nullptr;
    char *buf = nullptr;
    size_t len = 0, cap = 0;
    size_t max = 0;  // memory: bytes with the terminator; file: bytes (0: no limit)
    bool bad = false;
};

bool SinkPut(Sink &s, const char *data, size_t n) {
    if (s.bad) return false;
    if (s.io) {
        // Testing n first keeps max - n from wrapping. With max 100 and len 90, 10 more bytes fit
        // and 11 do not.
        if (s.max && (n > s.max || s.len > s.max - n)) return !(s.bad = true);
        if (fwrite(data, 1, n, s.io) != n) return !(s.bad = true);
        s.len += n;
        return true;
    }
    // With max 8, seven bytes fit and eight do not. A max of 0 refuses everything, so memory
    // transfers need a real limit.
    if (n >= s.max || s.len >= s.max - n) return !(s.bad = true);  // the terminator must fit too
    size_t need = s.len + n + 1;
    if (need > s.cap) {
        size_t cap = s.cap ? s.cap : kFirstCapacity;
        while (cap < need) cap *= 2;
        // If realloc fails the old buffer is still valid and stays in the sink, where http_get
        // frees it.
        char *grown = static_cast<char *>(realloc(s.buf, cap));
        if (!grown) return !(s.bad = true);
        s.buf = grown;
        s.cap = cap;
    }
    memcpy(s.buf + s.len, data, n);
    s.len += n;
    s.buf[s.len] = 0;
    return true;
}

// Returning fewer bytes than were offered makes libcurl abort with a write error.
size_t CurlWrite(char *data, size_t size, size_t count, void *user) {
    return SinkPut(*static_cast<Sink *>(user), data, size * count) ? size * count : 0;
}

// A non-zero result aborts the transfer. libcurl calls this only because CURLOPT_NOPROGRESS is set
// to 0.
int CurlProgress(void *, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return updnet::Stopping() ? 1 : 0; }

// Plain http only for a test program's service on the loopback address.
bool LoopbackHttp(const char *url) {
    return updnet::TestService() &&
           (strncmp(url, "http://127.0.0.1:", 17) == 0 || strncmp(url, "http://127.0.0.1/", 17) == 0 ||
            strncmp(url, "http://[::1]:", 13) == 0 || strncmp(url, "http://[::1]/", 13) == 0);
}

bool ViaLibrary(const char *url, int json, Sink &sink) {
    if (!KrvCurlWs_Global()) return false;
    CURL *easy = curl_easy_init();
    if (!easy) return false;
    curl_slist *headers = json ? curl_slist_append(nullptr, kAccept) : nullptr;
    std::string ca = krvonline::CaBundle();
    curl_easy_setopt(easy, CURLOPT_URL, url);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "Zarnoth");
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, LoopbackHttp(url) ? "https,http" : "https");
    // Redirects may lead only to https, even when the first request was plain http to a test
    // service.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kRedirectsMax);
    // Turns HTTP status 400 and above into an error; otherwise an error page would be stored as
    // the body.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a program with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSec);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kLowSpeedSec);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, CurlProgress);
    if (json) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT, kJsonTimeoutSec);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    }
    if (!ca.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, ca.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, CurlWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    CURLcode result = curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    // The list must outlive the transfer, because libcurl keeps the pointer and does not copy it.
    curl_slist_free_all(headers);
    if (result != CURLE_OK) {
        Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err, "qor: update: %s: curl error %d\n", url,
                 static_cast<int>(result));
        return false;
    }
    return !sink.bad;
}

// Waits for the child; kills it when the update stops. -1 when it did not exit normally.
int Reap(pid_t pid) {
    int status = 0;
    for (;;) {
        pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (r < 0) return -1;
        // The loop goes on after the kill until waitpid collects the child, so no zombie remains;
        // a killed child then yields -1.
        if (updnet::Stopping()) kill(pid, SIGKILL);
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs curl with the same limits as ViaLibrary. With a path, curl writes the file and only its
// exit status counts; without one, its output comes through a pipe into the sink.
bool ViaProgram(const char *url, int json, const char *path, Sink &sink) {
    // The "=" before the protocols allows these and no others. -f makes HTTP errors fail and -L
    // follows redirects.
    std::vector<std::string> args = {"curl", "-sfL", "--proto", LoopbackHttp(url) ? "=https,http" : "=https",
                                     "--proto-redir", "=https", "--max-redirs", std::to_string(kRedirectsMax),
                                     "--connect-timeout", std::to_string(kConnectSec), "-y", std::to_string(kLowSpeedSec),
                                     "-Y", std::to_string(kLowSpeedBytes), "-A", "Zarnoth"};
    if (json) args.insert(args.end(), {"-H", kAccept, "--max-time", std::to_string(kJsonTimeoutSec)});
    std::string ca = krvonline::CaBundle();
    if (!ca.empty()) args.insert(args.end(), {"--cacert", ca});
    if (path && sink.max) args.insert(args.end(), {"--max-filesize", std::to_string(sink.max)});
    if (path) args.insert(args.end(), {"-o", path});
    args.insert(args.end(), {"--url", url});
    std::vector<char *> argv;
    // The pointers lead into `args`, which must not change from here until the spawn.
    for (auto &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFd[2] = {-1, -1};
    if (!path) {
        // Close-on-exec keeps the pipe's own descriptors out of the child; the copy made as its
        // standard output does not inherit the flag.
        if (pipe2(pipeFd, O_CLOEXEC) != 0) {
            posix_spawn_file_actions_destroy(&actions);
            return false;
        }
        posix_spawn_file_actions_adddup2(&actions, pipeFd[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid;
    int spawned = posix_spawn(&pid, kCurlProgram, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end, or the read below would never see the end of the
    // output.
    if (pipeFd[1] >= 0) close(pipeFd[1]);
    if (spawned != 0) {
        if (pipeFd[0] >= 0) close(pipeFd[0]);
        return false;
    }
    if (path) return Reap(pid) == 0;
    // The output goes through the sink as it comes: a body over the limit ends the program.
    char chunk[16384];
    for (;;) {
        if (updnet::Stopping() || sink.bad) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd p = {pipeFd[0], POLLIN, 0};
        // The wait is at most 50 ms, so a stop is noticed even while curl sends nothing.
        if (poll(&p, 1, kPollMs) <= 0) continue;
        ssize_t n = read(pipeFd[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (!SinkPut(sink, chunk, static_cast<size_t>(n))) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(pipeFd[0]);
    int status = Reap(pid);
    return status == 0 && !sink.bad;
}

}  // namespace

namespace updnet {

// Accepts 1 to 2047 characters without spaces or control characters, and https must be followed by
// something.
bool UrlAllowed(const char *url) {
    if (!url) return false;
    size_t n = strnlen(url, kUrlMax + 1);
    if (n == 0 || n > kUrlMax) return false;
    for (size_t i = 0; i < n; i++)
        if (static_cast<unsigned char>(url[i]) <= ' ' || url[i] == 0x7f) return false;
    return (strncmp(url, "https://", 8) == 0 && n > 8) || LoopbackHttp(url);
}

// Returns 1 on success and 0 on failure. On success *mem is terminated and belongs to the caller;
// on failure it is null. A failed file transfer may leave a partial file, which the caller
// removes.
int http_get(const char *url, int json, const char *path, char **mem, size_t *memLen, size_t max) {
    if (mem) *mem = nullptr;
    if (memLen) *memLen = 0;
    if (!UrlAllowed(url) || (!path && (!mem || max == 0))) return 0;
    Sink sink;
    sink.max = max;
    bool program = Port_EnvOn(Sw::MatchCurl);
    if (path) {
        sink.io = fopen(path, "wb");
        if (!sink.io) program = true;
    }
    bool ok = false;
    if (!program) {
        ok = ViaLibrary(url, json, sink);
        // fclose writes out the last buffered bytes, so a full disk may show only here.
        if (sink.io && fclose(sink.io) != 0) ok = false;
        sink.io = nullptr;
    }
    if (!ok && !Stopping()) {
        // The second try starts from nothing: the partial body is freed, and curl overwrites a
        // partial file.
        free(sink.buf);
        Sink fresh;
        fresh.max = max;
        sink = fresh;
        ok = ViaProgram(url, json, path, sink);
    }
    if (!ok) {
        free(sink.buf);
        return 0;
    }
    if (!path) {
        // An empty body never allocated a buffer; the caller still gets an empty string rather
        // than null.
        if (!sink.buf) {
            sink.buf = static_cast<char *>(malloc(1));
            if (!sink.buf) return 0;
            sink.buf[0] = 0;
        }
        *mem = sink.buf;
        if (memLen) *memLen = sink.len;
    }
    return 1;
}

}  // namespace updnet

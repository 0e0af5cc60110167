// The matchmaking web service's transport: JSON bodies POSTed to base/v1/<operation>, signed when
// the build can sign, through libcurl loaded by name at run time, or the curl program (always with
// QOR_MATCH_CURL, else when the library is missing or fails). Only https is spoken, but to this
// computer (the tests' services); the curl program is run from an argument vector, never a shell,
// with the body as raw data and certificates always checked. Runs on the matchmaking threads.
#include <curl/curl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "netplay/net_match_internal.h"
#include "port/core/env.h"
#include "port/netplay/net_sign.h"
#include "port/signal/online_settings.h"

extern char **environ;

namespace {
constexpr int kUrlMax = 255;
constexpr long kTimeoutSec = 12;
constexpr int kProgramWaitMs = (kTimeoutSec + 3) * 1000;  // the program's own limit, and a margin
constexpr int kPollMs = 50;
constexpr long long kUnixTimeMin = 1000000000;
constexpr const char *kLibraries[] = {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"};

// The six calls the transport needs, looked up once per process.
struct CurlCalls {
    CURL *(*init)();
    CURLcode (*setopt)(CURL *, CURLoption, ...);
    CURLcode (*perform)(CURL *);
    void (*cleanup)(CURL *);
    curl_slist *(*append)(curl_slist *, const char *);
    void (*freeAll)(curl_slist *);
};
std::once_flag sLoadOnce;
CurlCalls sCurl;
bool sCurlOk, sCurlLists;
std::atomic<int> sLibraryUses{0};
std::atomic<long long> sClockAhead{0};

void Load() {
    void *lib = nullptr;
    for (const char *name : kLibraries)
        if ((lib = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    if (!lib) return;
    sCurl.init = reinterpret_cast<CURL *(*)()>(dlsym(lib, "curl_easy_init"));
    sCurl.setopt = reinterpret_cast<CURLcode (*)(CURL *, CURLoption, ...)>(dlsym(lib, "curl_easy_setopt"));
    sCurl.perform = reinterpret_cast<CURLcode (*)(CURL *)>(dlsym(lib, "curl_easy_perform"));
    sCurl.cleanup = reinterpret_cast<void (*)(CURL *)>(dlsym(lib, "curl_easy_cleanup"));
    sCurl.append = reinterpret_cast<curl_slist *(*)(curl_slist *, const char *)>(dlsym(lib, "curl_slist_append"));
    sCurl.freeAll = reinterpret_cast<void (*)(curl_slist *)>(dlsym(lib, "curl_slist_free_all"));
    sCurlOk = sCurl.init && sCurl.setopt && sCurl.perform && sCurl.cleanup;
    sCurlLists = sCurl.append && sCurl.freeAll;
    // The library's global set-up is thread-safe in the releases that name it so; it runs once.
    using GlobalInit = CURLcode (*)(long);
    if (auto global = reinterpret_cast<GlobalInit>(dlsym(lib, "curl_global_init")); global && sCurlOk)
        global(CURL_GLOBAL_DEFAULT);
}

// The answer as it comes, cut to the buffer (the terminator always fits).
struct Sink {
    char *buf;
    int size, len;
};
size_t Write(char *data, size_t one, size_t count, void *user) {
    Sink &s = *static_cast<Sink *>(user);
    const size_t n = one * count;
    const size_t room = static_cast<size_t>(s.size - 1 - s.len);
    const size_t take = n < room ? n : room;
    memcpy(s.buf + s.len, data, take);
    s.len += static_cast<int>(take);
    s.buf[s.len] = 0;
    return n;  // the rest is dropped, the transfer goes on
}

// Plain http only to this computer: the scheme, then exactly one of the loopback names, then a
// port, a path or the end.
bool LoopbackHttp(const char *url) {
    constexpr const char *kScheme = "http://";
    if (strncmp(url, kScheme, strlen(kScheme)) != 0) return false;
    const char *host = url + strlen(kScheme);
    for (const char *name : {"127.0.0.1", "[::1]", "localhost"}) {
        const size_t n = strlen(name);
        if (strncmp(host, name, n) == 0 && (host[n] == 0 || host[n] == ':' || host[n] == '/')) return true;
    }
    return false;
}

bool ViaLibrary(const char *url, const char *body, const std::vector<std::string> &headers, Sink &sink) {
    sLibraryUses++;
    std::call_once(sLoadOnce, Load);
    if (!sCurlOk || (!headers.empty() && !sCurlLists)) return false;
    CURL *easy = sCurl.init();
    if (!easy) return false;
    curl_slist *list = nullptr;
    for (const std::string &h : headers) list = sCurl.append(list, h.c_str());
    const std::string ca = krvonline::CaBundle();
    sCurl.setopt(easy, CURLOPT_URL, url);
    sCurl.setopt(easy, CURLOPT_PROTOCOLS_STR, LoopbackHttp(url) ? "https,http" : "https");
    sCurl.setopt(easy, CURLOPT_POSTFIELDS, body);
    if (list) sCurl.setopt(easy, CURLOPT_HTTPHEADER, list);
    sCurl.setopt(easy, CURLOPT_WRITEFUNCTION, Write);
    sCurl.setopt(easy, CURLOPT_WRITEDATA, &sink);
    sCurl.setopt(easy, CURLOPT_TIMEOUT, kTimeoutSec);
    sCurl.setopt(easy, CURLOPT_NOSIGNAL, 1L);
    sCurl.setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    sCurl.setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.empty()) sCurl.setopt(easy, CURLOPT_CAINFO, ca.c_str());
    const CURLcode result = sCurl.perform(easy);
    sCurl.cleanup(easy);
    if (list) sCurl.freeAll(list);
    return result == CURLE_OK && sink.len > 0;
}

// The curl program from an argument vector: no shell sees the URL or the body. "-q" first keeps a
// curlrc from adding options; certificates are always checked.
bool ViaProgram(const char *url, const char *body, const std::vector<std::string> &headers, Sink &sink) {
    std::vector<std::string> args = {"curl",
                                     "-q",
                                     "-s",
                                     "-m",
                                     std::to_string(kTimeoutSec),
                                     "-X",
                                     "POST",
                                     "--proto",
                                     LoopbackHttp(url) ? "=https,http" : "=https"};
    const std::string ca = krvonline::CaBundle();
    if (!ca.empty()) args.insert(args.end(), {"--cacert", ca});
    args.insert(args.end(), {"--url", url, "--data-raw", body});
    for (const std::string &h : headers) args.insert(args.end(), {"-H", h});
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The program gets no other descriptor of the game (its netplay socket above all).
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    pid_t pid;
    const int spawned = posix_spawnp(&pid, "curl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kProgramWaitMs);
    char chunk[1024];
    bool late = false;
    for (;;) {
        if (std::chrono::steady_clock::now() >= until) {
            late = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd p = {out[0], POLLIN, 0};
        if (poll(&p, 1, kPollMs) <= 0) continue;
        const ssize_t n = read(out[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        Write(chunk, 1, static_cast<size_t>(n), &sink);
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return !late && sink.len > 0;
}

long long Now() { return static_cast<long long>(time(nullptr)) + sClockAhead.load(); }

int PostOnce(const char *url, const char *path, const char *body, char *answer, int size) {
    std::vector<std::string> headers;
    char sig[65];
    const long long when = Now();
    if (Sign_Request("POST", path, kMatchRelease, when, body, sig)) {
        headers.push_back("X-QOR-Release: " + std::to_string(kMatchRelease));
        headers.push_back("X-QOR-Time: " + std::to_string(when));
        headers.push_back(std::string("X-QOR-Sign: ") + sig);
    }
    Sink sink{answer, size, 0};
    answer[0] = 0;
    bool ok = false;
    if (!Port_EnvOn(Sw::MatchCurl)) ok = ViaLibrary(url, body, headers, sink);
    if (!ok) {
        sink.len = 0;
        answer[0] = 0;
        ok = ViaProgram(url, body, headers, sink);
    }
    return ok ? 1 : 0;
}
}  // namespace

int MatchHttp_UrlAllowed(const char *base) {
    if (!base || !*base) return 0;
    for (const char *c = base; *c; c++)
        if (static_cast<unsigned char>(*c) <= ' ' || *c == 127) return 0;
    constexpr const char *kHttps = "https://";
    if (strncmp(base, kHttps, strlen(kHttps)) == 0) return base[strlen(kHttps)] != 0;
    return LoopbackHttp(base);
}

int MatchHttp_Post(const char *base, const char *op, const char *body, char *answer, int size) {
    if (!answer || size <= 1) return 0;
    answer[0] = 0;
    if (!MatchHttp_UrlAllowed(base)) {
        static std::atomic<int> said{0};
        if (!said.exchange(1))
            fprintf(stderr,
                    "qor: net: the matchmaking address must begin with https:// (plain http only to this computer): "
                    "nothing is sent\n");
        return 0;
    }
    char url[kUrlMax + 1], path[kUrlMax + 1];
    const int u = snprintf(url, sizeof url, "%s/v1/%s", base, op);
    snprintf(path, sizeof path, "/v1/%s", op);
    if (u <= 0 || u > kUrlMax) return 0;
    if (!PostOnce(url, path, body, answer, size)) return 0;
    // A signed request refused for the clock: learn the service's time and try once more.
    if (Sign_HasKey() && MatchAnswer_Has(answer, "\"build key\"") && MatchAnswer_Has(answer, "\"why\":\"time\"") &&
        MatchAnswer_Has(answer, "\"now\":")) {
        MatchHttp_LearnClock(answer);
        if (!PostOnce(url, path, body, answer, size)) return 0;
    }
    return 1;
}

void MatchHttp_LearnClock(const char *answer) {
    const long long now = MatchAnswer_Int(answer, "now", 0);
    if (now > kUnixTimeMin) sClockAhead = now - static_cast<long long>(time(nullptr));
}

long long MatchHttp_ClockAhead() { return sClockAhead.load(); }
int MatchHttp_LibraryUses() { return sLibraryUses.load(); }
void MatchHttp_ResetForTest() { sClockAhead = 0; }

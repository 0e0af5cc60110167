// The rejoin token file: path, text, parsing, and the atomic owner-only write.
#include "netplay/net_lobby_token.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Turns a rejoin token into a small text file and back. For saving, LobbyToken_PathFrom gives the
// path, LobbyToken_Format the text, and LobbyToken_WriteFile swaps the file in whole. For loading,
// LobbyToken_ReadFile gives unterminated bytes and a length, which LobbyToken_Parse checks field
// by field before it marks the token as present. Format and Parse must agree on the order: first
// line, time, code, generation, hex token.
constexpr const char *kFileName = "lobby_rejoin.txt";
constexpr const char *kFirstLine = "qor lobby rejoin 1";
// Bounds the text field only; the parser also holds the code to the smaller of this and the
// record's own size.
constexpr int kCodeFieldMax = 15;
constexpr int kHexDigits = 2 * kLobbyTokenBytes;
constexpr int kFieldMax = 64;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The next whitespace-separated field of text[at..n): false when none or longer than `size` - 1.
bool Field(const char *text, int n, int *at, char *out, int size) {
    while (*at < n && isspace(static_cast<unsigned char>(text[*at]))) (*at)++;
    int len = 0;
    // A zero byte ends a field and is not whitespace, so the next call stops on it at once and
    // returns false.
    while (*at < n && !isspace(static_cast<unsigned char>(text[*at])) && text[*at]) {
        // An overlong field is refused, not cut: a token with one hex digit too many fails here.
        if (len >= size - 1) return false;
        out[len++] = text[(*at)++];
    }
    out[len] = 0;
    return len > 0;
}

// Keeps out the signs and leading spaces that strtoll and strtoull would accept.
bool Digits(const char *s) {
    if (!*s) return false;
    for (; *s; s++)
        if (*s < '0' || *s > '9') return false;
    return true;
}
}  // namespace

bool LobbyToken_PathFrom(const char *settings, char *out, int size) {
    if (!out || size <= 0) return false;
    if (settings && !*settings) return false;
    const char *slash = settings ? strrchr(settings, '/') : nullptr;
    // Counts the slash too: "cfg/settings.txt" gives 4, and with the 16 characters of the file
    // name `need` is 20. The terminator is not counted, so `size` must be at least 21.
    const int dir = slash ? static_cast<int>(slash - settings) + 1 : 0;
    const int need = dir + static_cast<int>(strlen(kFileName));
    if (need > kLobbyTokenPathMax - 1 || need >= size) return false;
    memcpy(out, settings ? settings : "", static_cast<size_t>(dir));
    memcpy(out + dir, kFileName, strlen(kFileName) + 1);
    return true;
}

int LobbyToken_Format(const LobbyKeptToken &t, s64 unixNow, char *out, int size) {
    char hex[kHexDigits + 1];
    // Each call writes two digits and a terminator, which the next call overwrites; the last
    // terminator fills the extra byte of `hex`.
    for (int i = 0; i < kLobbyTokenBytes; i++) snprintf(hex + 2 * i, 3, "%02x", t.tok[i]);
    // An empty code is written as "-". A blank line would be skipped as whitespace and the
    // generation read as the code.
    const int n = snprintf(out, static_cast<size_t>(size), "%s\n%lld\n%s\n%u\n%s\n", kFirstLine,
                           static_cast<long long>(unixNow), t.code[0] ? t.code : "-", t.gen, hex);
    return n > 0 && n < size ? n : -1;
}

int LobbyToken_Parse(const char *text, int n, s64 unixNow, LobbyKeptToken *out, s64 *age) {
    if (!out) return kLobbyTokenUnreadable;
    *out = LobbyKeptToken{};
    if (!text || n <= 0) return kLobbyTokenUnreadable;
    const int first = static_cast<int>(strlen(kFirstLine));
    // Only the start of the line is compared and its rest is skipped, so a carriage return before
    // the newline does no harm.
    if (n < first || memcmp(text, kFirstLine, static_cast<size_t>(first)) != 0) return kLobbyTokenUnreadable;
    int at = first;
    while (at < n && text[at] != '\n') at++;  // the rest of the first line
    char when[kFieldMax], code[kCodeFieldMax + 1], gen[kFieldMax], hex[kHexDigits + 1];
    if (!Field(text, n, &at, when, sizeof when) || !Field(text, n, &at, code, sizeof code) ||
        !Field(text, n, &at, gen, sizeof gen) || !Field(text, n, &at, hex, sizeof hex))
        return kLobbyTokenUnreadable;
    const bool negative = when[0] == '-';
    // The exact length matters to the loop below, which reads two digits for each token byte.
    if (negative || !Digits(when) || !Digits(gen) || strlen(hex) != static_cast<size_t>(kHexDigits))
        return kLobbyTokenUnreadable;
    // strtoll and strtoull report overflow through errno and do not reset it on success.
    errno = 0;
    const long long written = strtoll(when, nullptr, 10);
    const unsigned long long g = strtoull(gen, nullptr, 10);
    if (errno || g > 0xFFFFFFFFull) return kLobbyTokenUnreadable;
    // A code longer than the record's field could never be the one joined.
    const bool noCode = strcmp(code, "-") == 0;
    if (!noCode && strlen(code) >= static_cast<size_t>(kLobbyCodeSize)) return kLobbyTokenUnreadable;
    for (int i = 0; i < kLobbyTokenBytes; i++) {
        const int hi = HexValue(hex[2 * i]), lo = HexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return kLobbyTokenUnreadable;
        out->tok[i] = static_cast<u8>(hi << 4 | lo);
    }
    // A time after now is not one this program wrote.
    const s64 old = unixNow - static_cast<s64>(written);
    if (old < 0) return kLobbyTokenUnreadable;
    if (age) *age = old;
    // An age of 3599 s is still fresh and 3600 s is old. For an old token `has` stays 0, although
    // the token bytes are already filled in.
    if (old >= kLobbyTokenKeepSeconds) return kLobbyTokenOld;
    out->has = 1;
    out->gen = static_cast<u32>(g);
    if (!noCode) {
        snprintf(out->code, sizeof out->code, "%s", code);
        LobbyWire_CleanText(out->code);
    }
    return kLobbyTokenFresh;
}

bool LobbyToken_WriteFile(const char *path, const char *text, int n) {
    if (!path || !text || n < 0) return false;
    char tmp[kLobbyTokenPathMax + 16];
    // The temporary name extends the real path, so both lie in one folder and the rename can
    // replace the file in a single step.
    if (snprintf(tmp, sizeof tmp, "%s.XXXXXX", path) >= static_cast<int>(sizeof tmp)) return false;
    // mkstemp makes the file for its owner only (0600); the mode is set again in case of a umask
    // or a library that differs.
    const int fd = mkstemp(tmp);
    if (fd < 0) return false;
    bool ok = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    for (int done = 0; ok && done < n;) {
        const ssize_t w = write(fd, text + done, static_cast<size_t>(n - done));
        // A write of 0 bytes counts as a failure, as the loop would otherwise never end.
        if (w <= 0) ok = false;
        else done += static_cast<int>(w);
    }
    // The data must be on disk before the rename, or a crash could leave the name on an incomplete
    // file. `ok` stands last here and below so that both calls still run after a failure and the
    // descriptor is closed.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp, path) == 0) return true;
    // unlink may change errno, and the caller should see the error of the step that failed.
    const int saved = errno;
    unlink(tmp);
    errno = saved;
    return false;
}

int LobbyToken_ReadFile(const char *path, char *out, int size) {
    if (!path || !out || size <= 0) return -1;
    // A symbolic link in the file's place is not followed; the open fails and the result is 0, not
    // -1.
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? -1 : 0;
    int got = 0;
    while (got < size) {
        const ssize_t r = read(fd, out + got, static_cast<size_t>(size - got));
        if (r <= 0) break;
        got += static_cast<int>(r);
    }
    // A longer file is no token file of this program's.
    char more;
    if (got == size && read(fd, &more, 1) == 1) got = 0;
    close(fd);
    return got;
}

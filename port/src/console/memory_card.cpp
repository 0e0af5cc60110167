// The console memory-card library over a host folder. The console sends each command to the
// card and the game polls for its end; here every command completes at once.
#include "port/console/memory_card.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "port/core/env.h"
#include "port/netplay/net_session.h"

namespace {
constexpr int kMcPathMax = 600;
constexpr int kCardType = 2;  // a console memory card
constexpr int kCardFreeClusters = 8000;

struct McHandle {
    int open;
    int mode;
    s64 pos;
    char path[kMcPathMax];
};

// Process lifetime. The handles are the game's view; beside each, the host file it works on.
// While a handle writes, its host file is a temporary copy that its close renames into place.
McHandle sMc[kMcHandles];
int sHost[kMcHandles] = {-1, -1, -1, -1, -1, -1, -1, -1};
char sHostPath[kMcHandles][kMcPathMax];
std::string sHostTemp[kMcHandles];  // the temporary copy's path while a write is in progress
bool sHostFailed[kMcHandles];       // a write failed: the copy is dropped, the old file stays
int sLastCmd;
int sLastResult;
bool sSeen;
int sFreeClusters = kCardFreeClusters;  // tests may make the card fuller
int sFaultIn;                           // tests: the host step that fails (counted down; 0 none)
std::string sRoot;                      // another card's folder (empty: the player's own)
bool sOwnSeen;                          // the own card's first-look report while another is in

// Each host step that changes the card asks first; the step the test chose fails.
bool Fault() { return sFaultIn > 0 && --sFaultIn == 0; }

int Pend(int cmd, int result) {
    sLastCmd = cmd;
    sLastResult = result;
    return 0;
}

std::string CardDir() {
    const char *root = Port_GetEnv(Sw::Saves);
    std::string dir = !sRoot.empty() ? sRoot : root ? root : "saves";
    mkdir(dir.c_str(), 0755);
    dir += "/card1";
    mkdir(dir.c_str(), 0755);
    return dir;
}

// The host path of a card name; false for a port or slot without a card, a name that could
// leave the card folder, or one too long to keep.
bool CardPath(int port, int slot, const char *name, std::string *out) {
    if (port != 0 || slot != 0 || !name) return false;
    while (*name == '/') name++;
    if (strstr(name, "..")) return false;
    *out = CardDir() + "/" + name;
    return out->size() < kMcPathMax;
}

bool ValidHandle(int h) { return h >= 0 && h < kMcHandles && sMc[h].open; }

int OpenHost(const char *path, int mode) {
    int fd = open(path, ((mode & kMcModeWrite) ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    // Created without truncating: a file that exists but could not be opened is not emptied.
    if (fd < 0 && (mode & kMcModeCreate) && !Fault()) fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Closes the handle's host file; an unfinished write is dropped.
void DropHost(int h) {
    if (sHost[h] >= 0) close(sHost[h]);
    if (!sHostTemp[h].empty()) unlink(sHostTemp[h].c_str());
    sHost[h] = -1;
    sHostPath[h][0] = 0;
    sHostTemp[h].clear();
    sHostFailed[h] = false;
}

// The handle's host file, (re)opened when it is not the handle's own path (after a rollback
// has restored the handles). -1 when the handle is not open or the file can't be opened.
int HostFile(int h) {
    if (!ValidHandle(h)) return -1;
    if (sHost[h] >= 0 && strcmp(sHostPath[h], sMc[h].path) == 0) return sHost[h];
    DropHost(h);
    int fd = OpenHost(sMc[h].path, sMc[h].mode);
    if (fd < 0) return -1;
    sHost[h] = fd;
    snprintf(sHostPath[h], kMcPathMax, "%s", sMc[h].path);
    return fd;
}

bool WriteAll(int fd, const u8 *p, size_t n, off_t at) {
    while (n > 0) {
        ssize_t w = pwrite(fd, p, n, at);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
        at += w;
    }
    return true;
}

// Starts a write: the rest of the handle's work goes to a copy of the file beside it.
bool BeginCopy(int h) {
    std::string path = sMc[h].path;
    size_t slash = path.rfind('/');
    std::string temp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".tmp" + std::to_string(h);
    int src = sHost[h];
    int dst = Fault() ? -1 : open(temp.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (dst < 0) return false;
    u8 buf[8192];
    off_t at = 0;
    for (;;) {
        ssize_t n = pread(src, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        if (n < 0 || Fault() || !WriteAll(dst, buf, static_cast<size_t>(n), at)) {
            close(dst);
            unlink(temp.c_str());
            return false;
        }
        at += n;
    }
    close(src);
    sHost[h] = dst;
    sHostTemp[h] = temp;
    return true;
}

// Ends a write: the copy replaces the file, or is dropped when any write failed.
bool Commit(int h) {
    int fd = sHost[h];
    bool ok = !sHostFailed[h] && !Fault() && fsync(fd) == 0;
    close(fd);
    sHost[h] = -1;
    ok = ok && !Fault() && rename(sHostTemp[h].c_str(), sMc[h].path) == 0;
    if (!ok) {
        unlink(sHostTemp[h].c_str());
    } else {
        // The rename itself reaches the disk only with its folder.
        std::string dir = sHostTemp[h].substr(0, sHostTemp[h].rfind('/'));
        int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            fsync(dfd);
            close(dfd);
        }
    }
    sHostTemp[h].clear();
    return ok;
}

int CountCardEntries() {
    DIR *d = opendir(CardDir().c_str());
    if (!d) return 0;
    int n = 0;
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.') n++;
    closedir(d);
    return n;
}
}  // namespace

extern "C" {
int func_002A1A48() { return 0; }

int func_002A25B8(int port, int slot, int *type, int *freeClusters, int *formatted) {
    bool present = port == 0 && slot == 0;
    if (type) *type = present ? kCardType : 0;
    if (freeClusters) *freeClusters = present ? sFreeClusters : 0;
    if (formatted) *formatted = present ? 1 : 0;
    if (!present) return Pend(kMcCmdInfo, kMcResultNoCard);
    // The first look reports a newly inserted card, so the save layer reads the card at start.
    int result = sSeen ? kMcResultOk : kMcResultNewCard;
    sSeen = true;
    return Pend(kMcCmdInfo, result);
}

int func_002A1E58(int port, int slot, const char *name, int mode) {
    std::string path;
    if (!CardPath(port, slot, name, &path)) return Pend(kMcCmdOpen, kMcResultNoCard);
    int h = 0;
    while (h < kMcHandles && sMc[h].open) h++;
    if (h == kMcHandles) return Pend(kMcCmdOpen, kMcResultNoHandle);
    int fd = OpenHost(path.c_str(), mode);
    if (fd < 0) return Pend(kMcCmdOpen, kMcResultFailed);
    DropHost(h);
    sHost[h] = fd;
    snprintf(sHostPath[h], kMcPathMax, "%s", path.c_str());
    sMc[h].open = 1;
    sMc[h].mode = mode;
    sMc[h].pos = 0;
    snprintf(sMc[h].path, kMcPathMax, "%s", path.c_str());
    return Pend(kMcCmdOpen, h);
}

int func_002A1FB8(int handle) {
    if (!ValidHandle(handle)) return Pend(kMcCmdClose, kMcResultFailed);
    // Differs from the console port, which wrote the card file in place: a write goes to a
    // copy that replaces the file only here, so a failed or cut-off save keeps the old one.
    bool ok = !sHostFailed[handle];
    if (!sHostTemp[handle].empty() && strcmp(sHostPath[handle], sMc[handle].path) == 0) ok = Commit(handle) && ok;
    DropHost(handle);
    sMc[handle].open = 0;
    return Pend(kMcCmdClose, ok ? kMcResultOk : kMcResultFailed);
}

int func_002A2078(int handle, int offset, int origin) {
    int fd = HostFile(handle);
    if (fd < 0) return Pend(kMcCmdSeek, kMcResultFailed);
    s64 base = sMc[handle].pos;
    if (origin == 0) {
        base = 0;
    } else if (origin != 1) {
        struct stat st;
        if (fstat(fd, &st) != 0) return Pend(kMcCmdSeek, kMcResultFailed);
        base = st.st_size;
    }
    s64 pos = base + offset;
    if (pos < 0 || pos > 0x7FFFFFFF) return Pend(kMcCmdSeek, kMcResultFailed);
    sMc[handle].pos = pos;
    return Pend(kMcCmdSeek, static_cast<int>(pos));
}

int func_002A2208(int handle, void *buf, int size) {
    int fd = HostFile(handle);
    if (fd < 0 || size < 0 || (size > 0 && !buf)) return Pend(kMcCmdRead, kMcResultFailed);
    Port_StateTouch(buf, static_cast<u32>(size));
    u8 *p = static_cast<u8 *>(buf);
    int got = 0;
    while (got < size) {
        ssize_t n = pread(fd, p + got, static_cast<size_t>(size - got), sMc[handle].pos + got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Pend(kMcCmdRead, kMcResultFailed);
        if (n == 0) break;
        got += static_cast<int>(n);
    }
    sMc[handle].pos += got;
    return Pend(kMcCmdRead, got);
}

int func_002A2320(int handle, const void *buf, int size) {
    int fd = HostFile(handle);
    if (fd < 0 || size < 0 || (size > 0 && !buf) || !(sMc[handle].mode & kMcModeWrite) || sHostFailed[handle])
        return Pend(kMcCmdWrite, kMcResultFailed);
    if (sHostTemp[handle].empty()) {
        if (!BeginCopy(handle)) {
            sHostFailed[handle] = true;
            return Pend(kMcCmdWrite, kMcResultFailed);
        }
        fd = sHost[handle];
    }
    // A failed write is reported whole: the copy is dropped at close, so no byte of it lands.
    if (Fault() || !WriteAll(fd, static_cast<const u8 *>(buf), static_cast<size_t>(size), sMc[handle].pos)) {
        sHostFailed[handle] = true;
        return Pend(kMcCmdWrite, kMcResultFailed);
    }
    sMc[handle].pos += size;
    return Pend(kMcCmdWrite, size);
}

int func_002A1F80(int port, int slot, const char *name) {
    std::string path;
    if (!CardPath(port, slot, name, &path)) return Pend(kMcCmdMkdir, kMcResultNoCard);
    return Pend(kMcCmdMkdir, !Fault() && mkdir(path.c_str(), 0755) == 0 ? kMcResultOk : kMcResultFailed);
}

int func_002A27A8(int port, int slot, const char *name, unsigned, int, void *) {
    std::string path;
    if (!CardPath(port, slot, name, &path)) return Pend(kMcCmdGetDir, kMcResultNoCard);
    while (*name == '/') name++;
    if (strcmp(name, "*") == 0) return Pend(kMcCmdGetDir, CountCardEntries());
    return Pend(kMcCmdGetDir, access(path.c_str(), F_OK) == 0 ? 1 : 0);
}

int func_002A2AC8(int port) { return Pend(kMcCmdFormat, port == 0 ? kMcResultOk : kMcResultNoCard); }

int func_002A2498(int, int *cmd, int *result) {
    if (!sLastCmd) return -1;
    if (cmd) *cmd = sLastCmd;
    if (result) *result = sLastResult;
    sLastCmd = 0;
    return 1;
}
}

void Port_McSetRoot(const char *folder) {
    const bool other = folder && *folder;
    if (other && sRoot.empty()) sOwnSeen = sSeen;
    if (other) {
        sRoot = folder;
        sSeen = false;
    } else if (!sRoot.empty()) {
        sRoot.clear();
        sSeen = sOwnSeen;
    }
}

void Port_McResetForTest() {
    for (int h = 0; h < kMcHandles; h++) {
        DropHost(h);
        sMc[h] = McHandle{};
    }
    sLastCmd = sLastResult = 0;
    sSeen = sOwnSeen = false;
    sRoot.clear();
    sFaultIn = 0;
    sFreeClusters = kCardFreeClusters;
}

int Port_McStateParts(void **ptrs, size_t *sizes, int max) {
    if (max < 2) return 0;
    ptrs[0] = &sLastCmd;
    sizes[0] = sizeof sLastCmd;
    ptrs[1] = &sLastResult;
    sizes[1] = sizeof sLastResult;
    return 2;
}

void Port_McSetFreeForTest(int clusters) { sFreeClusters = clusters; }

void Port_McFailForTest(int step) { sFaultIn = step; }
int Port_McFaultArmedForTest() { return sFaultIn > 0; }

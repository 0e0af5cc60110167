// Starting other programs from the game folder: the new release after an install, and the setup
// program when the previous HD texture pack must be replaced. Each runs by a fixed path and an
// argument list (no shell), in the background, with standard input and every descriptor beyond
// standard output and error closed.
#include <errno.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "port/core/env.h"
#include "port/core/log.h"
#include "port/update/update.h"
#include "port/update/update_install.h"
#include "update_record.h"

extern char **environ;

namespace {

constexpr const char *kProgram = "Zarnoth";
constexpr const char *kSetup = "Zarnoth-setup";
constexpr const char *kTextures = "textures/";
constexpr const char *kCurrentPack = "KRV-HD-Light-v1.0.zip";
constexpr uint64_t kCurrentPackBytes = 2537577424ull;
constexpr uint64_t kPreviousPackBytes = 3690378076ull;
constexpr size_t kPathMax = 4096;
constexpr int kLocales = 3;
constexpr int kFirstKept = 3;  // standard input, output and error

std::atomic<uint64_t> sCurrentBytes{0}, sPreviousBytes{0};

// Starts `argv[0]` in the background (in `folder` when not null); the process id, or -1 with
// errno's text in `why`.
pid_t Spawn(const char *const *argv, const char *folder, std::string *why) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int err = posix_spawn_file_actions_addclose(&actions, STDIN_FILENO);
    if (!err) err = posix_spawn_file_actions_addclosefrom_np(&actions, kFirstKept);
    if (!err && folder) err = posix_spawn_file_actions_addchdir_np(&actions, folder);
    pid_t pid = -1;
    if (!err) err = posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err) {
        *why = strerror(err);
        return -1;
    }
    return pid;
}

bool RegularOfSize(const std::string &path, uint64_t size) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) == size;
}

}  // namespace

namespace updinst {

void SetPackSizesForTest(uint64_t current, uint64_t previous) {
    sCurrentBytes.store(current);
    sPreviousBytes.store(previous);
}

}  // namespace updinst

int Update_Relaunch() {
    if (updrec::State().load() != UPD_INSTALLED) return 0;
    updrec::Paths paths;
    updrec::GetPaths(&paths);
    std::string program = std::string(paths.root) + kProgram;
    const char *argv[] = {program.c_str(), nullptr};
    std::string why;
    pid_t pid = Spawn(argv, nullptr, &why);
    if (pid < 0) {
        Port_Log(LogArea::Platform, LogLevel::Error, LogStream::Err,
                 "qor: update: the new version could not be started (%s): start it yourself\n", why.c_str());
        return 0;
    }
    Port_Log(LogArea::Platform, LogLevel::Info, LogStream::Err,
             "qor: update: started the new version (pid %lld); this one closes\n", static_cast<long long>(pid));
    return 1;
}

int Update_StartTextureMaintenance(int locale) {
    if (!updrec::RootKnown() || Port_GetEnv(Sw::TextureUpdateSkip) || Port_GetEnv(Sw::RenderTest) ||
        Port_GetEnv(Sw::Replay) || Port_GetEnv(Sw::Demo))
        return 0;
    updrec::Paths paths;
    updrec::GetPaths(&paths);
    const std::string root = paths.root;
    const std::string current = root + kTextures + kCurrentPack;
    if (current.size() >= kPathMax) return 0;
    uint64_t currentBytes = sCurrentBytes.load() ? sCurrentBytes.load() : kCurrentPackBytes;
    uint64_t previousBytes = sPreviousBytes.load() ? sPreviousBytes.load() : kPreviousPackBytes;
    if (RegularOfSize(current, currentBytes)) return 0;
    if (!RegularOfSize(root + kTextures + kUpdPreviousTexturePack, previousBytes)) return 0;
    const std::string setup = root + kSetup;
    struct stat st;
    if (stat(setup.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    char language[4];
    snprintf(language, sizeof language, "%d", locale >= 0 && locale < kLocales ? locale : 0);
    const char *argv[] = {setup.c_str(), "--update-textures", "--ui-language", language, nullptr};
    std::string why;
    if (Spawn(argv, root.c_str(), &why) < 0) {
        Port_Log(LogArea::Platform, LogLevel::Error, LogStream::Err, "qor: texture maintenance could not start: %s\n",
                 why.c_str());
        return 0;
    }
    return 1;
}

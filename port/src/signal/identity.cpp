// Online identities and the worker API's sign-in. The files hold only the refresh token and the
// user id; the folder is made 0700 and every file is created 0600 before its first byte, so a
// token is never readable by other users even for a moment.
#include "port/signal/identity.h"

#include <SDL3/SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "port/core/env.h"
#include "port/signal/backend_http.h"
#include "port/signal/online_settings.h"
#include "signal/signal_thread.h"

namespace {

// Signs the player in to the worker API and keeps each identity's refresh token and user id in a
// slot on disk. cloudAuthenticate leads: it reuses a live access token, else refreshes the worker
// session, else lets TryProject exchange a project session, and only then starts a new account. A
// slot must be claimed before saveIdentityFor can write, because identitySlotFor supplies the file
// name. These steps share the identities array, and the held lock file keeps another process off
// the same slot.
constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr long kStatusUnauthorised = 401;
constexpr const char *kOrganisation = "Zarnoth";
constexpr const char *kApplication = "Zarnoth";

std::array<krvsignal::Identity, kIdentityCount> identities;
std::once_flag exitHook;

// An exclusive non-blocking advisory lock owned by the open file: a second claim fails, also from
// another identity of this same process.
bool LockSlot(int fd) {
    // The zeroed fields matter: l_start and l_len of 0 cover the whole file, and locks of this
    // kind require l_pid to be 0.
    struct flock range{};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &range) == 0;
}

void UnlockAtExit() { krvsignal::unlockIdentities(); }

bool MakeFolder(const std::string &folder) {
    if (mkdir(folder.c_str(), kFolderMode) == 0) return true;
    // An existing path is accepted only when it is a directory. mkdir creates one level, so a
    // missing parent ends here as a failure.
    if (errno != EEXIST) return false;
    struct stat st{};
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The project reference of a project host: its name up to the first dot.
std::string ProjectRef(int project) {
    std::string host = krvonline::ProjectHost(project);
    size_t scheme = host.find("://");
    if (scheme != std::string::npos) host = host.substr(scheme + 3);
    return host.substr(0, host.find_first_of(".:/"));
}

bool AuthRequired(const Sj &answer) {
    // The status belongs to the latest request, so ask this directly after the call that filled
    // the answer.
    return krvsignal::lastHttpStatus == kStatusUnauthorised && krvsignal::str(answer, "error") == "AUTH_REQUIRED";
}

bool DeadSession(const Sj &answer) {
    // Only these codes count as a finished session. TryProject treats every other failure as
    // temporary.
    std::string code = krvsignal::str(answer, "error_code");
    return code == "refresh_token_not_found" || code == "refresh_token_already_used" || code == "session_not_found";
}

std::string WorkerHost() { return krvonline::WorkerHost(); }

// POST to the worker API without bearer.
bool WorkerPost(const char *path, const Sj &body, Sj &answer) {
    std::string host = WorkerHost();
    return krvsignal::http(path, body, false, answer, false, host.c_str(), nullptr);
}

std::string UserId(const Sj &answer) {
    if (!answer.is_object()) return "";
    auto user = answer.find("user");
    return user != answer.end() && user->is_object() ? krvsignal::str(*user, "id") : "";
}

// The exchange of a project session for a worker session; -1 when this project is to be skipped
// (its session is dead, or it belongs to another account), else the sign-in's result.
int TryProject(int project, bool recovering, bool &found) {
    using namespace krvsignal;
    // identitySlot works on the current project index, so the index is set first.
    // cloudAuthenticate puts the old one back.
    SetProjectIndex(project);
    Identity &p = identities[project];
    if (!identitySlot() || p.refresh.empty()) return -1;
    Sj answer;
    bool ok = http("/auth/v1/token?grant_type=refresh_token", Sj{{"refresh_token", p.refresh}}, false, answer, false,
                   nullptr, nullptr);
    if (!ok) {
        // A dead session still shows that the player had an account, so found stops
        // cloudAuthenticate from starting a new one. Any other failure returns 0, which ends the
        // attempt without trying the next project.
        if (answer.is_object() && DeadSession(answer)) {
            found = true;
            return -1;
        }
        return 0;
    }
    std::string access = str(answer, "access_token");
    std::string refresh = str(answer, "refresh_token");
    if (access.empty() || refresh.empty()) return 0;
    p.access = access;
    p.refresh = refresh;
    // The new token is saved before the exchange: the old one may already be used up, and a
    // failure further down would otherwise leave it on disk.
    saveIdentityFor(p);
    Identity &worker = identities[kIdentityWorker];
    std::string subject = UserId(answer);
    if (recovering && !worker.user.empty() && worker.user != subject) {
        // Another account's session: never merged into this one.
        found = true;
        return -1;
    }
    Sj exchanged;
    Sj body{{"source", project == kIdentitySecondary ? "secondary" : "primary"}, {"access_token", access}};
    if (!WorkerPost("/v5/auth/exchange", body, exchanged) || !exchanged.is_object()) return 0;
    auto user = exchanged.find("user");
    if (user == exchanged.end() || !user->is_object()) return 0;
    if (!recovering || worker.user.empty()) return cloudStoreSession(exchanged, worker);
    // The worker's own answer must name the known account too, so recovery cannot switch accounts.
    return UserId(exchanged) == worker.user && cloudStoreSession(exchanged, worker);
}

}  // namespace

namespace krvsignal {

// An index out of range, such as -1, lands on the last entry instead of outside the array.
Identity &identity(int index) { return identities[index >= 0 && index < kIdentityCount ? index : kIdentityCount - 1]; }

std::string sessionFolder() {
    const char *dir = Port_GetEnv(Sw::SignalSessionDir);
    if (dir && *dir) return dir;
    char *pref = SDL_GetPrefPath(kOrganisation, kApplication);
    if (!pref) return "";
    // SDL's path already ends in a separator, so the folder name is appended directly.
    std::string folder = std::string(pref) + "network";
    SDL_free(pref);
    return folder;
}

void readIdentityText(std::string_view text, Identity &identity) {
    if (text.empty() || text.size() > kIdentityFileMax) return;
    Sj parsed = parse(text);
    if (!parsed.is_object()) return;
    std::string refresh = str(parsed, "refresh_token");
    std::string user = str(parsed, "user_id");
    // The two fields are judged separately: a token that is too long or an id of the wrong length
    // leaves that member as it was, and the other is still taken.
    if (refresh.size() <= kIdentityRefreshMax) identity.refresh = refresh;
    if (user.size() == kIdentityUserLen) identity.user = user;
}

bool identitySlotFor(Identity &identity, const std::string &projectRef) {
    std::string folder = sessionFolder();
    if (folder.empty() || !MakeFolder(folder)) return false;
    for (int n = 0; n < kIdentitySlots; n++) {
        std::string slot = folder + "/" + projectRef + "-" + std::to_string(n);
        // The lock sits in its own file because saving renames a new file over the .json, which
        // would leave a lock on the replaced one. Project "abc" in slot 0 uses "abc-0.lock" and
        // "abc-0.json"; if that is taken, slot 1 is tried.
        identity.lock = open((slot + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kFileMode);
        if (identity.lock >= 0 && LockSlot(identity.lock)) {
            std::call_once(exitHook, [] { atexit(UnlockAtExit); });
            identity.file = slot + ".json";
            // A missing, oversized or partly read file does not fail the claim. The slot is held
            // and the next save fills it.
            int fd = open(identity.file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                struct stat st{};
                if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 1 && st.st_size <= kIdentityFileMax) {
                    std::string text(static_cast<size_t>(st.st_size), '\0');
                    ssize_t got = read(fd, text.data(), text.size());
                    if (got == st.st_size) readIdentityText(text, identity);
                }
                close(fd);
            }
            return true;
        }
        if (identity.lock >= 0) close(identity.lock);
        // Back to -1, so that unlockIdentities does not close a number that has since been given
        // to another file.
        identity.lock = -1;
    }
    return false;
}

bool identitySlot() {
    int project = projectIndex();
    Identity &id = identities[project];
    // A file name means the slot is already claimed. Claiming again would reread the file over the
    // tokens in memory.
    if (!id.file.empty()) return true;
    return identitySlotFor(id, ProjectRef(project));
}

void saveIdentityFor(Identity &identity) {
    if (identity.file.empty()) return;
    Sj body{{"refresh_token", identity.refresh}, {"user_id", identity.user}};
    std::string text = body.dump(-1, ' ', false, Sj::error_handler_t::replace);
    // Writing aside and renaming means the .json is either the old text or the complete new one.
    std::string tmp = identity.file + ".tmp";
    // 0600 from creation: a refresh token is never readable by others, even before the rename.
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
    if (fd < 0) return;
    // The mode given to open applies only to a newly created file, so a leftover .tmp needs it set
    // here.
    bool ok = fchmod(fd, kFileMode) == 0;
    size_t done = 0;
    // write may take only part of the text, so the loop goes on from done. A result of 0 counts as
    // failure and cannot loop forever.
    while (ok && done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // close comes first in the expression so that it runs even after a failed write.
    ok = close(fd) == 0 && ok;
    if (ok) rename(tmp.c_str(), identity.file.c_str());
}

void unlockIdentities() {
    for (Identity &id : identities) {
        if (id.lock >= 0) close(id.lock);
        id.lock = -1;
    }
}

bool cloudStoreSession(const Sj &reply, Identity &identity) {
    std::string user = UserId(reply);
    std::string access = str(reply, "access_token");
    std::string refresh = str(reply, "refresh_token");
    // All checks come before the first assignment, so a bad reply leaves the identity untouched.
    if (user.size() != kIdentityUserLen || access.empty() || access.size() > kIdentityAccessMax || refresh.empty() ||
        refresh.size() > kIdentityRefreshMax)
        return false;
    identity.access = access;
    identity.refresh = refresh;
    identity.user = user;
    identity.renewAt = Now() + kIdentityAccessLifeMs;
    saveIdentityFor(identities[kIdentityWorker]);
    return true;
}

void dropWorkerAccess() {
    // The refresh token and user id stay, since recovery compares the user id with the project's
    // account.
    identities[kIdentityWorker].access.clear();
    identities[kIdentityWorker].renewAt = 0;
}

bool cloudAuthenticate() {
    Identity &worker = identities[kIdentityWorker];
    if (!worker.access.empty() && Now() < worker.renewAt) return true;
    if (worker.file.empty() && !identitySlotFor(worker, kWorkerProjectRef)) return false;
    bool recovering = !worker.refresh.empty();
    if (recovering) {
        Sj answer;
        if (WorkerPost("/v5/auth/refresh", Sj{{"refresh_token", worker.refresh}}, answer))
            return cloudStoreSession(answer, worker);
        // Only an explicit refusal goes on to recovery. After a timeout or server error the token
        // is kept for the next try.
        if (!AuthRequired(answer)) return false;
        dropWorkerAccess();
    }
    int previous = projectIndex();
    bool found = false;
    for (int project : {kIdentitySecondary, kIdentityPrimary}) {
        int result = TryProject(project, recovering, found);
        // -1 moves on to the next project, while 0 and 1 are final.
        if (result < 0) continue;
        SetProjectIndex(previous);
        return result > 0;
    }
    SetProjectIndex(previous);
    // A new account only when the player has none anywhere: an existing one is never replaced.
    if (recovering || found) return false;
    Sj answer;
    return WorkerPost("/v5/auth/start", Sj::object(), answer) && cloudStoreSession(answer, worker);
}

std::string IdentityAccessToken(int project) {
    // Here an index out of range falls back to the primary project, unlike identity().
    return identities[project >= 0 && project < kIdentityCount ? project : kIdentityPrimary].access;
}

void ResetIdentitiesForTest() {
    // Unlocking comes first, because the reset below forgets the descriptors.
    unlockIdentities();
    for (Identity &id : identities) id = Identity{};
}

}  // namespace krvsignal

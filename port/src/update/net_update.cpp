// The release check, the update record and its states, the release notes and the verified
// download. The game thread calls the interface each frame; the check ("qor-update") and the
// download ("qor-update-get") run on threads of their own that Update_Shutdown stops and joins.
#include <SDL3/SDL_filesystem.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "port/core/env.h"
#include "port/core/log.h"
#include "port/update/update.h"
#include "port/update/update_net.h"
#include "update_record.h"

namespace {

constexpr const char *kApiBase = "https://api.releases.example";
constexpr const char *kRepository = "/repos/zarnoth-project/zarnoth";
constexpr const char *kReleasePage = kUpdReleasePage;
// This name is used twice: to find the asset in the release's reply, and for the local archive in
// the update folder. The release must therefore list the archive under exactly this name.
constexpr const char *kArchive = "Zarnoth-linux-x64.zip";
constexpr const char *kSignature = "Zarnoth-linux-x64.zip.sig";
// Opens an HTML comment, so a page that renders the notes hides the translated sections.
// SelectNotes looks for this text followed directly by a locale name.
constexpr const char *kMarker = "<!-- krv-update:";
// The prefix above takes 16 characters, which leaves 23 for the locale name. SelectNotes cuts a
// longer name.
constexpr size_t kMarkerMax = 39;
constexpr int kScanDepthMax = 32;
constexpr int kGotEveryMs = 250;
// Each size leaves room for what FillFolders appends: a root of at most 1023 characters plus
// "update/" makes 1030, and the archive name with ".part" adds 26, so neither step truncates a
// path.
constexpr size_t kRootSize = 1024, kWorkSize = 1100, kFileSize = 1200;

// The release key (64 hex digits): none until the signer gives one, so the program offers manual
// downloads. The game and the setup program never hold another: only test programs hand in the
// test pair's public half (updnet::TrustTestService).
constexpr const char *kReleaseKeyHex = "";

constexpr const char *kCheckFailed = "Could not check for updates. Check your connection and try again.";

// The state shared by the game thread and the two workers. `state` and `stop` are atomic and read
// without the lock; the texts, assets, paths and progress are guarded by `lock`. A check moves
// IDLE to CHECKING, then to NONE, AVAILABLE or FAILED; a download moves through DOWNLOADING and
// VERIFYING to READY or FAILED. Writers fill the fields first and store the final state last, so
// whoever sees that state finds its data in place.
struct Record {
    std::mutex lock;
    std::atomic<int> state{UPD_IDLE};
    char latest[kUpdLatestSize] = "";
    char page[kUpdPageSize] = "";
    char why[kUpdWhySize] = "";
    char cannot[kUpdCannotSize] = "";
    std::string notes;
    UpdAsset zip = {}, sig = {};
    int canInstall = 0;
    char root[kRootSize] = "";
    char work[kWorkSize] = "";
    // `part` holds bytes that are not verified yet; `file` is the name they get only after the
    // size, digest and signature checks in DownloadThread.
    char part[kFileSize] = "";
    char file[kFileSize] = "";
    char sha[kUpdSha256HexSize] = "";
    int64_t got = 0;
    std::chrono::steady_clock::time_point gotAt{};
    std::thread check, get;
    std::atomic<bool> stop{false};
    bool exitHook = false;
};
Record sU;

// A test program's service key (updnet::TrustTestService). Constant-initialised, so that a test
// program's start-up may set it before the record above is built.
constinit uint8_t sTestKey[kUpdPublicKeyBytes] = {};
constinit std::atomic<bool> sTestService{false};

// Copies a text cut to `size` (terminator included).
void CopyText(char *out, size_t size, const char *text) {
    // `size` must be at least 1, because zero would wrap around here. With size 4, "12345" becomes
    // "123".
    size_t n = strnlen(text, size - 1);
    memcpy(out, text, n);
    out[n] = 0;
}

// The format may hold up to three %s and no other conversion; a format with fewer ignores the
// empty defaults.
void Log(const char *fmt, const char *a, const char *b = "", const char *c = "") {
    Port_Log(LogArea::Platform, LogLevel::Info, LogStream::Err, fmt, a, b, c);
}

// Ends a check or a download. The reason is stored before the state, so Update_Status never shows
// UPD_FAILED with the text of an earlier failure. It takes the lock itself, and the mutex is not
// recursive, so a caller must not hold it.
void Fail(const char *why, bool log = true) {
    {
        std::lock_guard<std::mutex> guard(sU.lock);
        snprintf(sU.why, sizeof sU.why, "%s", why);
    }
    if (log) Port_Log(LogArea::Platform, LogLevel::Error, LogStream::Err, "qor: update: %s\n", why);
    sU.state.store(UPD_FAILED);
}

// Under the lock or before any thread runs.
void FillFolders() {
    // A filled root marks the paths as settled: later calls change nothing, which also keeps a
    // root given by Update_ResetForTest.
    if (sU.root[0]) return;
    const char *base = SDL_GetBasePath();
    // Without a base path the current folder is used, so the root is never empty and the index n -
    // 1 below stays valid.
    snprintf(sU.root, sizeof sU.root, "%s", base && *base ? base : "./");
    size_t n = strlen(sU.root);
    if (sU.root[n - 1] != '/' && n + 1 < sizeof sU.root) strcat(sU.root, "/");
    snprintf(sU.work, sizeof sU.work, "%supdate/", sU.root);
    snprintf(sU.part, sizeof sU.part, "%s%s.part", sU.work, kArchive);
    snprintf(sU.file, sizeof sU.file, "%s%s", sU.work, kArchive);
}

// stat follows symbolic links, so a link to a regular file passes; a missing path or a folder does
// not.
bool RegularFile(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The first condition this copy fails to install a release itself, or "".
std::string CannotInstall(const UpdAsset &zip, const UpdAsset &sig, const char *root, const char *work) {
    // Only the existence of a key matters here; DownloadThread fetches it again for the real
    // check.
    uint8_t key[kUpdPublicKeyBytes];
    if (!updnet::ReleaseKey(key))
        return "This build has no update key: it cannot install updates itself. Download the release by hand.";
    if (!zip.url[0]) return "The release has no Zarnoth-linux-x64.zip: download it by hand.";
    if (!sig.url[0])
        return "The release is not signed (no Zarnoth-linux-x64.zip.sig), so the game will not install it. Download it "
               "by hand.";
    if (!RegularFile(std::string(root) + "Zarnoth.dat"))
        return "This copy is not a release's folder (no Zarnoth.dat beside the program): update it by hand.";
    if (!RegularFile(std::string(root) + "Zarnoth")) return "The program is not named Zarnoth: update it by hand.";
    // Permission bits alone do not tell whether a write succeeds (a read-only mount, for one), so
    // a file is really created and removed. The update folder stays behind for the download; if it
    // already exists, mkdir fails harmlessly.
    mkdir(work, 0755);
    std::string probe = std::string(work) + "write-test.tmp";
    FILE *f = fopen(probe.c_str(), "wb");
    if (f) {
        fclose(f);
        remove(probe.c_str());
        return "";
    }
    return "The game's folder cannot be written to (" + std::string(root) + "): update it by hand.";
}

// Body of the check thread: fetches the newest release, compares its tag with this build, gathers
// what the interface needs in locals and publishes it in one locked step. The lock is not held
// during the request, so the game thread never waits for the network.
void CheckThread() {
    // The switch replaces only the host part; the repository path is still appended and begins
    // with a slash, so the value should not end in one.
    const char *env = Port_GetEnv(Sw::UpdateApi);
    std::string url = std::string(env && *env ? env : kApiBase) + kRepository + "/releases/latest";
    char *reply = nullptr;
    char tag[kUpdTagSize] = "";
    if (!updnet::http_get(url.c_str(), 1, nullptr, &reply, nullptr, kUpdReplyMax) ||
        !updnet::js_string(updnet::js_get(reply, "tag_name"), tag, sizeof tag)) {
        free(reply);
        Fail(kCheckFailed);
        return;
    }
    // Only -1, a tag newer than this build, goes on to offer an update. Equal and older releases,
    // and the -2 of versions that cannot be ordered, end in UPD_NONE.
    int order = UpdateVer_Compare(kUpdProgramVersion, tag);
    if (order != -1) {
        Log("qor: update check: the newest release is %s, this is %s%s\n", tag, kUpdProgramVersion,
            order == -2 ? " (no update is offered)" : "");
        free(reply);
        sU.state.store(UPD_NONE);
        return;
    }
    Log("qor: update check: the newest release is %s, this is %s%s\n", tag, kUpdProgramVersion,
        ": an update is available");
    std::string notes;
    if (const char *body = updnet::js_get(reply, "body")) {
        // The buffer is as long as the whole reply because the body is part of it. It starts
        // zero-filled, so it reads as an empty text if js_string writes nothing.
        std::vector<char> text(strlen(reply) + 1);
        updnet::js_string(body, text.data(), text.size());
        notes = text.data();
    }
    UpdAsset zip, sig;
    updnet::js_asset(reply, kArchive, &zip);
    updnet::js_asset(reply, kSignature, &sig);
    char page[kUpdPageSize] = "";
    updnet::js_string(updnet::js_get(reply, "html_url"), page, sizeof page);
    // A link that is absent or not https is replaced by the built-in release page, so the
    // interface has an https page to show.
    if (strncmp(page, "https://", 8) != 0) snprintf(page, sizeof page, "%s", kReleasePage);
    free(reply);
    // root and work are read without the lock: CheckStart filled them before it started this
    // thread, and FillFolders does not change a filled root.
    std::string cannot = CannotInstall(zip, sig, sU.root, sU.work);
    if (!cannot.empty()) Port_Log(LogArea::Platform, LogLevel::Warn, LogStream::Err, "qor: update: %s\n", cannot.c_str());
    {
        std::lock_guard<std::mutex> guard(sU.lock);
        // A tag such as "v1.4.0" is kept as "1.4.0"; without the prefix letter it is kept whole.
        const char *bare = (tag[0] == 'v' || tag[0] == 'V') ? tag + 1 : tag;
        CopyText(sU.latest, sizeof sU.latest, bare);
        snprintf(sU.page, sizeof sU.page, "%s", page);
        sU.notes = std::move(notes);
        sU.zip = zip;
        sU.sig = sig;
        sU.canInstall = cannot.empty();
        snprintf(sU.cannot, sizeof sU.cannot, "%s", cannot.c_str());
    }
    sU.state.store(UPD_AVAILABLE);
}

// Runs at exit before the record is destroyed, because destroying a std::thread that is still
// joinable ends the program through std::terminate.
void ExitHook() { Update_Shutdown(); }

void Join(std::thread &t) {
    if (t.joinable()) t.join();
}

// Starts a check if the state allows it. An automatic call acts only on UPD_IDLE, so calling it
// each frame starts one check; a manual call may also repeat one that ended in UPD_NONE or
// UPD_FAILED. A running check, a download and a found update are left alone.
void CheckStart(bool manual) {
    int state = sU.state.load();
    if (state != UPD_IDLE && !(manual && (state == UPD_NONE || state == UPD_FAILED))) return;
    // Claims the check: if the state changed since it was read, another caller or a worker got
    // there first and nothing is started.
    if (!sU.state.compare_exchange_strong(state, UPD_CHECKING)) return;
    // The last check has ended (its state is final): its thread only needs joining.
    Join(sU.check);
    {
        std::lock_guard<std::mutex> guard(sU.lock);
        FillFolders();
        // Nothing of the previous release may survive a recheck that fails. Above all, canInstall
        // must drop to 0, since Update_Download also accepts UPD_FAILED and relies on it to
        // refuse.
        sU.cannot[0] = 0;
        sU.zip = {};
        sU.sig = {};
        sU.why[0] = 0;
        sU.page[0] = 0;
        sU.latest[0] = 0;
        sU.canInstall = 0;
        sU.notes.clear();
        sU.notes.shrink_to_fit();
        // Registered once. If atexit reports failure the flag stays false and the next check tries
        // again.
        if (!sU.exitHook) sU.exitHook = atexit(ExitHook) == 0;
    }
    // A version that does not even compare with itself has no place in the release order, so the
    // network is not asked at all.
    if (UpdateVer_Compare(kUpdProgramVersion, kUpdProgramVersion) == -2) {
        Log("qor: update check: this is a development build (%s): no updates are offered\n", kUpdProgramVersion);
        sU.state.store(UPD_NONE);
        return;
    }
    // std::thread throws when the system cannot create a thread. Without the catch the state would
    // stay at UPD_CHECKING and block later checks.
    try {
        sU.check = std::thread([] {
            pthread_setname_np(pthread_self(), "qor-update");
            CheckThread();
        });
    } catch (...) {
        Fail(kCheckFailed);
    }
}

// Reads a file into `out`, taking its length from the end position. An empty file succeeds with an
// empty vector; after a false return the contents of `out` must not be used.
bool ReadWhole(const char *path, std::vector<uint8_t> &out) {
    FILE *f = fopen(path, "rb");
    if (!f) return false;
    bool ok = fseek(f, 0, SEEK_END) == 0;
    long size = ok ? ftell(f) : -1;
    ok = size >= 0 && fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        out.resize(static_cast<size_t>(size));
        ok = fread(out.data(), 1, out.size(), f) == out.size();
    }
    fclose(f);
    return ok;
}

// A file that is missing counts as 0 bytes, which suits the progress display before the transfer
// has created it.
int64_t FileSize(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

// Body of the download thread: signature first, then the archive into the .part file, then size,
// digest and signature checks, and last the rename. Failures after the transfer starts delete the
// .part file and leave through Fail, from which Update_Download can start over.
void DownloadThread() {
    UpdAsset zip, sig;
    char work[kWorkSize], part[kFileSize], file[kFileSize];
    {
        // Works on copies, so the lock is free during the transfer and Update_Status can go on
        // polling.
        std::lock_guard<std::mutex> guard(sU.lock);
        zip = sU.zip;
        sig = sU.sig;
        snprintf(work, sizeof work, "%s", sU.work);
        snprintf(part, sizeof part, "%s", sU.part);
        snprintf(file, sizeof file, "%s", sU.file);
    }
    mkdir(work, 0755);
    remove(part);
    // Removing the result of an earlier run ensures that `file` exists after this run only if this
    // run verified it.
    remove(file);
    Log("qor: update: downloading %s\n", zip.url);

    char *text = nullptr;
    uint8_t signature[kUpdSignatureBytes];
    // The signature is tiny and nothing can be installed without it, so a missing one is found
    // before the large transfer.
    bool sigOk = updnet::http_get(sig.url, 0, nullptr, &text, nullptr, kUpdSignatureTextMax) &&
                 updnet::SignatureFromText(text, signature);
    free(text);
    if (!sigOk) {
        Fail("The release's signature (Zarnoth-linux-x64.zip.sig) could not be downloaded or read. Try again later.");
        return;
    }
    {
        std::lock_guard<std::mutex> guard(sU.lock);
        sU.got = 0;
    }
    // The listed size bounds the transfer: a longer body is cut off, never stored whole.
    size_t limit = zip.size > 0 ? static_cast<size_t>(zip.size) : 1;
    if (!updnet::http_get(zip.url, 0, part, nullptr, nullptr, limit)) {
        remove(part);
        Fail("The download failed (no connection, or it was cut off). Try again later.");
        return;
    }
    sU.state.store(UPD_VERIFYING);
    int64_t size = FileSize(part);
    // Catches a body shorter than listed before the file is read and hashed. FileSize gives 0 if
    // the file has vanished.
    if (size != zip.size) {
        remove(part);
        char why[kUpdWhySize];
        snprintf(why, sizeof why, "The download is incomplete (%lld of %lld bytes). Try again later.",
                 static_cast<long long>(size), static_cast<long long>(zip.size));
        Fail(why);
        return;
    }
    std::vector<uint8_t> archive;
    if (!ReadWhole(part, archive)) {
        remove(part);
        Fail("The downloaded archive could not be read back.");
        return;
    }
    char digest[kUpdSha256HexSize];
    UpdSha256_Hex(archive.data(), archive.size(), digest);
    // The digest is optional: an asset listed without one goes straight to the signature check,
    // which is never skipped. Case is ignored because hex digits may be written either way.
    if (zip.sha[0] && strcasecmp(zip.sha, digest) != 0) {
        remove(part);
        Fail("The download is damaged: its SHA-256 is not the digest the release page lists. Try again later.");
        return;
    }
    uint8_t key[kUpdPublicKeyBytes];
    if (!updnet::ReleaseKey(key) || !UpdCrypto_Check(signature, key, archive.data(), archive.size())) {
        remove(part);
        Fail("The archive's signature is NOT valid: it was not signed with this game's release key, so nothing was "
             "installed. Download the release from its page only if you trust where it comes from.");
        return;
    }
    // Both names lie in the same folder, so the rename is one atomic step and `file` never appears
    // half written.
    if (rename(part, file) != 0) {
        remove(part);
        Fail("The downloaded archive could not be kept in the update folder.");
        return;
    }
    {
        std::lock_guard<std::mutex> guard(sU.lock);
        // Stored before UPD_READY, because updrec::Verified hands this digest on together with the
        // version.
        snprintf(sU.sha, sizeof sU.sha, "%s", digest);
    }
    Log("qor: update: %s downloaded and verified (signature good, sha256 %s)\n", kArchive, digest);
    sU.state.store(UPD_READY);
}

// Both switches must be on. The interface then shows an update as ready without any check or
// download.
bool NoticePreview() { return Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::UpdateNoticeTest); }

// The notes section for `locale` of `notes` into out (see Update_NotesFor).
void SelectNotes(const std::string &notes, const char *locale, char *out, size_t size) {
    char marker[kMarkerMax + 1];
    snprintf(marker, sizeof marker, "%s%s", kMarker, locale ? locale : "");
    size_t begin = 0, end = notes.size();
    size_t at = notes.find(marker);
    bool own = false;
    if (at != std::string::npos) {
        size_t line = at + strlen(marker);
        // The name must end the line, so asking for "d" does not match a section marked "de".
        if (line < notes.size() && (notes[line] == '\r' || notes[line] == '\n')) {
            line += (notes[line] == '\r' && line + 1 < notes.size() && notes[line + 1] == '\n') ? 2 : 1;
            size_t close = notes.find("-->", line);
            if (close != std::string::npos) {
                begin = line;
                end = close;
                own = true;
            }
        }
    }
    if (!own) {
        size_t first = notes.find(kMarker);
        if (first != std::string::npos) end = first;
    }
    while (end > begin && (notes[end - 1] == '\n' || notes[end - 1] == '\r' || notes[end - 1] == ' ')) end--;
    size_t n = end - begin;
    // With size 4 and the four bytes of "abé", n becomes 3; byte 3 continues the é, so n drops to
    // 2 and "ab" is copied.
    if (n > size - 1) {
        n = size - 1;
        // Never end inside a character: drop a cut sequence's leading and continuation bytes.
        while (n > 0 && (static_cast<unsigned char>(notes[begin + n]) & 0xc0) == 0x80) n--;
    }
    memcpy(out, notes.data() + begin, n);
    out[n] = 0;
}

}  // namespace

namespace updrec {

std::atomic<int> &State() { return sU.state; }

void GetPaths(Paths *out) {
    std::lock_guard<std::mutex> guard(sU.lock);
    FillFolders();
    snprintf(out->root, sizeof out->root, "%s", sU.root);
    snprintf(out->work, sizeof out->work, "%s", sU.work);
    snprintf(out->part, sizeof out->part, "%s", sU.part);
    snprintf(out->file, sizeof out->file, "%s", sU.file);
}

// Fills nothing in, unlike GetPaths: it answers from the stored root or from whether SDL can name
// the program's folder.
bool RootKnown() {
    std::lock_guard<std::mutex> guard(sU.lock);
    if (sU.root[0]) return true;
    const char *base = SDL_GetBasePath();
    return base && *base;
}

// Both texts are copied under one lock, so the digest and the version are read from the same
// moment of the record.
void Verified(char *sha, size_t shaSize, char *latest, size_t latestSize) {
    std::lock_guard<std::mutex> guard(sU.lock);
    snprintf(sha, shaSize, "%s", sU.sha);
    snprintf(latest, latestSize, "%s", sU.latest);
}

// The leading :: picks the function of the unnamed namespace; without it this one would call
// itself without end.
void Fail(const char *why, bool log) { ::Fail(why, log); }

}  // namespace updrec

namespace updnet {

// Polled by the transfers in update_http.cpp, which is how Update_Shutdown gets a blocked worker
// to return soon.
bool Stopping() { return sU.stop.load(); }

int ReleaseKey(uint8_t *key) {
    // The acquire pairs with the release in TrustTestService: a thread that sees the flag set also
    // sees the complete key.
    if (sTestService.load(std::memory_order_acquire)) memcpy(key, sTestKey, sizeof sTestKey);
    else if (!Upd_HexBytes(kReleaseKeyHex, key, kUpdPublicKeyBytes)) return 0;
    for (int i = 0; i < kUpdPublicKeyBytes; i++)
        if (key[i]) return 1;
    return 0;
}

int TrustTestService(const char *keyHex) {
    // Parsed into a local first, so a malformed text never leaves a half-written key. Null or
    // malformed text also withdraws the trust, and with it the plain http that LoopbackHttp
    // permits.
    uint8_t key[kUpdPublicKeyBytes];
    if (!keyHex || !Upd_HexBytes(keyHex, key, kUpdPublicKeyBytes)) {
        sTestService.store(false, std::memory_order_release);
        return 0;
    }
    memcpy(sTestKey, key, sizeof key);
    sTestService.store(true, std::memory_order_release);
    return 1;
}

bool TestService() { return sTestService.load(std::memory_order_acquire); }

int SignatureFromText(const char *text, uint8_t *sig) {
    if (!text) return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\f' || *text == '\v') text++;
    return Upd_HexBytes(text, sig, kUpdSignatureBytes);
}

}  // namespace updnet

// The display rule of every other version: the build is never shown two ways.
const char *Update_Version() {
    // Built once, even if threads race for it. The returned pointer stays valid for the whole run
    // and must not be freed.
    static char shown[kUpdCurrentSize];
    static std::once_flag once;
    std::call_once(once, [] { UpdateVer_Display(kUpdProgramVersion, shown, sizeof shown); });
    return shown;
}

void Update_Check() { CheckStart(false); }

// Update_SetOnlineRequired also calls this when its flag turns on.
void Update_Recheck() { CheckStart(true); }

void Update_Download() {
    int state = sU.state.load();
    // UPD_FAILED allows a retry after a failed download. After a failed check it is the same
    // state, but canInstall is then 0 and the next test returns.
    if (state != UPD_AVAILABLE && state != UPD_FAILED) return;
    {
        std::lock_guard<std::mutex> guard(sU.lock);
        if (!sU.canInstall) return;
    }
    if (!sU.state.compare_exchange_strong(state, UPD_DOWNLOADING)) return;
    // A failed download's thread has ended; it only needs joining.
    Join(sU.get);
    try {
        sU.get = std::thread([] {
            pthread_setname_np(pthread_self(), "qor-update-get");
            DownloadThread();
        });
    } catch (...) {
        Fail("The download could not be started.");
    }
}

// Fills a snapshot for one frame. Up to UPD_NONE there is no release to describe, so only the
// version and the state are set and the lock is not touched. The comparisons rely on the numeric
// order of the UPD_ states.
void Update_Status(UpdateStatus *out) {
    memset(out, 0, sizeof *out);
    snprintf(out->current, sizeof out->current, "%s", Update_Version());
    if (NoticePreview()) {
        out->state = UPD_READY;
        out->canInstall = 1;
        CopyText(out->latest, sizeof out->latest, Update_Version());
        return;
    }
    out->state = sU.state.load();
    if (out->state <= UPD_NONE) return;
    std::lock_guard<std::mutex> guard(sU.lock);
    UpdateVer_Display(sU.latest, out->latest, sizeof out->latest);
    snprintf(out->page, sizeof out->page, "%s", sU.page);
    snprintf(out->why, sizeof out->why, "%s", sU.why);
    snprintf(out->cannot, sizeof out->cannot, "%s", sU.cannot);
    out->canInstall = sU.canInstall;
    out->total = sU.zip.size;
    if (out->state == UPD_DOWNLOADING) {
        auto now = std::chrono::steady_clock::now();
        // Progress is the size of the .part file, which works for both ways of transfer. It is
        // read at most four times a second rather than each frame, and steady_clock ignores
        // changes to the system time.
        if (now - sU.gotAt >= std::chrono::milliseconds(kGotEveryMs)) {
            sU.got = FileSize(sU.part);
            sU.gotAt = now;
        }
        out->got = sU.got;
    } else if (out->state >= UPD_VERIFYING) {
        out->got = out->total;
    }
}

void Update_Notes(char *out, size_t size) {
    if (!out || !size) return;
    // Copied under the lock: a recheck replaces the notes while the interface shows them.
    std::lock_guard<std::mutex> guard(sU.lock);
    snprintf(out, size, "%s", sU.notes.c_str());
}

void Update_NotesFor(const char *locale, char *out, size_t size) {
    if (!out || !size) return;
    // Set first, so the ways out that select nothing leave an empty string.
    out[0] = 0;
    if (NoticePreview()) {
        const char *path = Port_GetEnv(Sw::UpdateNotesFile);
        std::vector<uint8_t> bytes;
        if (path && *path && ReadWhole(path, bytes))
            SelectNotes(std::string(bytes.begin(), bytes.end()), locale, out, size);
        return;
    }
    std::lock_guard<std::mutex> guard(sU.lock);
    if (!sU.notes.empty()) SelectNotes(sU.notes, locale, out, size);
}

void Update_Shutdown() {
    // The order matters: the flag must be up before the joins, or they would wait for whole
    // transfers. It is lowered again afterwards so that a later check can run. A second call finds
    // nothing to join and is harmless.
    sU.stop.store(true);
    Join(sU.check);
    Join(sU.get);
    updrec::JoinInstall();
    sU.stop.store(false);
}

void Update_ResetForTest(const char *root) {
    // Ends the workers first, so no thread writes into the record while it is cleared.
    Update_Shutdown();
    // Before the paths' lock: the last result's lock is always taken first (Update_LastResult).
    updrec::ResetInstallForTest();
    std::lock_guard<std::mutex> guard(sU.lock);
    sU.state.store(UPD_IDLE);
    sU.latest[0] = sU.page[0] = sU.why[0] = sU.cannot[0] = sU.sha[0] = 0;
    sU.notes.clear();
    sU.zip = {};
    sU.sig = {};
    sU.canInstall = 0;
    sU.got = 0;
    // Left empty when no root is given, so FillFolders asks SDL again at the next use. A given
    // root must end in a slash, because "update/" is appended directly.
    sU.root[0] = 0;
    if (root) {
        snprintf(sU.root, sizeof sU.root, "%s", root);
        snprintf(sU.work, sizeof sU.work, "%supdate/", sU.root);
        snprintf(sU.part, sizeof sU.part, "%s%s.part", sU.work, kArchive);
        snprintf(sU.file, sizeof sU.file, "%s%s", sU.work, kArchive);
    }
}

void Update_SetStateForTest(int state, const char *tag, const char *sha) {
    std::lock_guard<std::mutex> guard(sU.lock);
    // Paths are filled in here because a test that sets a state directly has not gone through
    // CheckStart.
    FillFolders();
    snprintf(sU.latest, sizeof sU.latest, "%s", tag ? tag : "");
    snprintf(sU.sha, sizeof sU.sha, "%s", sha ? sha : "");
    sU.state.store(state);
}

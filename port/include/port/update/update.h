// The self-update: the release check, its state and notes, the verified download, and the
// must-update state that online play asks of it. Callable from any thread unless noted.
#pragma once
#include <cstddef>
#include <cstdint>

#include "port/update/update_sign.h"

enum {
    kUpdSignatureBytes = 64,   // Ed25519
    kUpdPublicKeyBytes = 32,
};

// 1 when the 64-byte `sig` is a valid Ed25519 signature of `msg` under the 32-byte `pub`.
int UpdCrypto_Check(const uint8_t *sig, const uint8_t *pub, const uint8_t *msg, size_t size);

// This program's release version text.
inline constexpr const char *kUpdProgramVersion = "0.1.39.6-R3.7";

enum UpdState : int {
    UPD_IDLE = 0,
    UPD_CHECKING = 1,
    UPD_NONE = 2,
    UPD_AVAILABLE = 3,
    UPD_DOWNLOADING = 4,
    UPD_VERIFYING = 5,
    UPD_READY = 6,
    UPD_INSTALLING = 7,
    UPD_INSTALLED = 8,
    UPD_FAILED = 9,
};

enum {
    kUpdLatestSize = 32,
    kUpdPageSize = 256,
    kUpdWhySize = 512,
    kUpdCannotSize = 256,
    kUpdCurrentSize = 64,
};

// What the interface shows of the self-update.
struct UpdateStatus {
    int state;
    char current[kUpdCurrentSize];   // this build, as shown
    char latest[kUpdLatestSize];     // the newest release, as shown
    char page[kUpdPageSize];
    char why[kUpdWhySize];
    int canInstall;
    char cannot[kUpdCannotSize];
    int64_t got;
    int64_t total;
};

// This build's version as shown (the display rule of UpdateVer_Display).
const char *Update_Version();
// Starts the release check once (from the idle state only).
void Update_Check();
// Starts it again from idle, no update or failed; otherwise nothing.
void Update_Recheck();
void Update_Status(UpdateStatus *out);
// A copy of the newest release's whole notes ("" when none), cut to `size`.
void Update_Notes(char *out, size_t size);
// The notes section for one locale (the default section when it has none), cut on a UTF-8
// character's start.
void Update_NotesFor(const char *locale, char *out, size_t size);
// Fetches and verifies the release archive (from available or failed, when it can install).
void Update_Download();
// Stops and joins the update threads (also at exit).
void Update_Shutdown();

// Installs the verified download (from the ready state only) on the thread "qor-update-install":
// state 7, then 8 when the new release is in place or 9 when everything was put back.
void Update_Install();
// 1 when the previous run installed an update, its version as shown in *version; the first call
// does the work (clean-up included), later ones give the same answer.
int Update_LastResult(const char **version);
// Rolls back an install that was cut off, then removes the left-over download and the backups
// listed for clean-up.
void Update_Cleanup();
// After an install (state 8): starts the new program in the background; 1 when it started.
int Update_Relaunch();
// Starts the setup program to replace the previous HD texture pack when only that one is there
// (locale 0, 1 or 2); 1 when it started, and the game should then end.
int Update_StartTextureMaintenance(int locale);

// The previous edition of the HD texture pack under "textures/" (the setup program retires it).
inline constexpr const char *kUpdPreviousTexturePack = "KRV-HD-v1.07.zip";

// Tests: joins the threads, then clears the record; `root` (ending in '/') replaces the program's
// folder when not null.
void Update_ResetForTest(const char *root);
// Tests: puts the record in `state` as if a check and download had got there, with the release
// tag (without its letter v) and the verified archive's SHA-256 text.
void Update_SetStateForTest(int state, const char *tag, const char *sha);

// The host of the project's release pages: the only one the interface opens in a browser.
inline constexpr const char *kUpdReleaseHost = "releases.example";
inline constexpr const char *kUpdReleasePage = "https://releases.example/zarnoth-project/zarnoth/releases/latest";

// The must-update-before-online-play flag.
int Update_OnlineRequired();
// Stores the flag (normalised to 0 or 1) and returns its previous value; setting it starts a
// release check so the required update can be offered.
int Update_SetOnlineRequired(int required);
// 1 while a required update, or an update being fetched, ready or installed, blocks new online
// sessions.
int Update_BlocksOnline();
// The text online screens show while online play is blocked.
const char *Update_OnlineNote();
// Fetches the signed route document into `out` (terminated; it must be shorter than `capacity`);
// non-zero on success. The caller checks the document. Blocks for the transfer.
int Update_FetchOnlineRoute(char *out, size_t capacity);

// The update record's pieces that the install, the clean-up and the online gate share with the
// check and the download (net_update.cpp). Private to port/src/update.
#pragma once
#include <atomic>
#include <cstddef>

namespace updrec {

enum { kPathSize = 1200 };

// The program's folders: `root` ends in '/', `work` is root + "update/", `part` and `file` the
// download's names in it.
struct Paths {
    char root[kPathSize];
    char work[kPathSize];
    char part[kPathSize];
    char file[kPathSize];
};

// The update state (UpdState values).
std::atomic<int> &State();
// Fills the folders (from the program's folder on first use) and copies them out.
void GetPaths(Paths *out);
// 0 when the program's folder is not known (nothing to install into or start from).
bool RootKnown();
// The verified archive's SHA-256 text and the release tag without its leading letter, under the
// update lock.
void Verified(char *sha, size_t shaSize, char *latest, size_t latestSize);
// Waits for the install thread (Update_Shutdown); an install always runs to its end.
void JoinInstall();
// Tests: forgets the last result and the pack sizes given for tests.
void ResetInstallForTest();
// Stores the failure reason, prints "qor: update: <why>" when `log`, and sets state 9.
void Fail(const char *why, bool log = true);

}  // namespace updrec

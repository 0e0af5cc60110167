// Content folders: where the user's songs and stages are found, their scans and list files,
// the aliases that put a user's file in place of a partition file, and the test start switches.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include "extras_shared.h"
#include "port/core/env.h"
#include "port/core/files.h"

namespace {

constexpr int kListLineMax = 255;

// Follows symbolic links, so a link to a folder counts as one; a path that can't be read does not.
bool IsDir(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// Strictly less, since the terminator needs a byte too: a buffer of 16 takes 15 characters.
bool Fits(const char *text, size_t size) { return strlen(text) < size; }

// -1 stands for unset or empty. Base 0 reads the prefix, so "0x10" gives 16 and "010" gives 8;
// text without a number gives 0.
int EnvInt(Sw sw) {
    const char *v = extras::EnvValue(sw);
    return v ? static_cast<int>(strtol(v, nullptr, 0)) : -1;
}

// Case is ignored first; names that differ only in case then fall back to byte order, so "B.adx"
// comes before "b.adx" on each run although qsort is not stable.
int CompareNames(const void *a, const void *b) {
    const char *x = static_cast<const char *>(a), *y = static_cast<const char *>(b);
    int c = strcasecmp(x, y);
    return c != 0 ? c : strcmp(x, y);
}

void Trim(char *s) {
    char *p = s;
    while (*p == ' ' || *p == '\t') p++;
    // The ranges overlap, hence memmove; the extra byte carries the terminator.
    memmove(s, p, strlen(p) + 1);
    size_t n = strlen(s);
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t' || s[n - 1] == '\n' || s[n - 1] == '\r')) s[--n] = 0;
}
}  // namespace

namespace extras {
// A switch set to an empty string counts as unset, so callers test only for null.
const char *EnvValue(Sw sw) {
    const char *v = Port_GetEnv(sw);
    return v && *v ? v : nullptr;
}

bool EndsWithNoCase(const char *name, const char *ext) {
    size_t n = strlen(name), m = strlen(ext);
    return n >= m && strcasecmp(name + n - m, ext) == 0;
}

// The element size is a whole row, so qsort moves complete fixed-width names.
void SortNames(char (*names)[kPortExtrasNameMax], int count) {
    qsort(names, static_cast<size_t>(count), sizeof names[0], CompareNames);
}

// Each line is "file|display", split at the first bar, so the display text may hold more bars.
// Both pointers lead into the line buffer, which the next line overwrites: the callback must copy
// what it keeps. A missing list adds nothing.
void ReadList(const char *folder, const char *listName, void (*add)(const char *file, const char *display)) {
    char path[kPortHostPathMax];
    if (snprintf(path, sizeof path, "%s/%s", folder, listName) >= static_cast<int>(sizeof path)) return;
    FILE *f = fopen(path, "r");
    if (!f) return;
    char line[kListLineMax + 1];
    while (fgets(line, sizeof line, f)) {
        if (line[0] == 0 || line[0] == '\n' || line[0] == '\r' || line[0] == '#') continue;
        char *bar = strchr(line, '|');
        if (!bar) continue;
        *bar = 0;
        char *display = bar + 1;
        Trim(line);
        Trim(display);
        // Only the file name is required; an empty display text is passed on.
        if (!line[0]) continue;
        add(line, display);
    }
    fclose(f);
}

bool SafeListName(const char *folder, const char *file) {
    if (Port_FileRelSafe(file)) return true;
    fprintf(stderr, "qor: file not found: %s/%s\n", folder, file);
    return false;
}

// Compares with case, so "A.adx" and "a.adx" are two entries.
bool InList(char (*files)[kPortExtrasNameMax], int count, const char *file) {
    for (int i = 0; i < count; i++)
        if (strcmp(files[i], file) == 0) return true;
    return false;
}

// The number is padded to five digits: 42 gives "phnvus3/00042.bin", the text FindAlias later
// compares exactly. The result tells only whether the host path fitted.
bool MakeAlias(Alias *a, int fileNumber, const char *folder, const char *file) {
    snprintf(a->rel, sizeof a->rel, "phnvus3/%05d.bin", fileNumber);
    return snprintf(a->host, sizeof a->host, "%s/%s", folder, file) < static_cast<int>(sizeof a->host);
}

// Differs from the console, whose 192-byte alias paths left out songs in long folder paths:
// the alias holds the longest folder, a slash and the longest name.
bool NameFits(const char *folder, const char *file) {
    return strlen(file) < kPortExtrasNameMax && strlen(folder) + 1 + strlen(file) < kPortAliasHostMax;
}

// Returns 0 both for an unknown name and for a host path that does not fit; in the second case the
// buffer holds the cut path.
int FindAlias(const Alias *aliases, int count, const char *rel, char *out, int size) {
    for (int i = 0; i < count; i++) {
        if (strcmp(aliases[i].rel, rel) == 0)
            return snprintf(out, static_cast<size_t>(size), "%s", aliases[i].host) < size;
    }
    return 0;
}
}  // namespace extras

// Tries the kind's own switch, the content root, the working folder and then the program's file
// root. A set switch is final: if its folder is missing or too long the result is 0, with no
// fallback. The output may be written even when 0 is returned, so callers must check the result.
int PortExtras_Dir(const char *kind, Sw sw, char *out, int size) {
    // Keeps the path within both the caller's buffer and the longest folder allowed.
    size_t cap = std::min<size_t>(static_cast<size_t>(size), kPortExtrasDirMax + 1);
    char path[kPortHostPathMax];
    auto take = [&](const char *p) {
        if (!Fits(p, cap)) return false;
        snprintf(out, cap, "%s", p);
        return true;
    };
    if (const char *v = extras::EnvValue(sw)) return take(v) && IsDir(v);
    // A content root without this kind of folder is no error; the search goes on.
    if (const char *root = extras::EnvValue(Sw::ContentRoot)) {
        if (snprintf(path, sizeof path, "%s/%s", root, kind) < static_cast<int>(sizeof path) && IsDir(path))
            return take(path);
    }
    if (IsDir(kind)) return take(kind);
    if (snprintf(path, sizeof path, "%s/%s", Port_FileRoot(), kind) >= static_cast<int>(sizeof path)) return 0;
    return take(path) && IsDir(path);
}

// Stops at max entries in the order the folder yields them and sorts afterwards, so in an overfull
// folder the kept names need not be the alphabetically first.
int PortExtras_Scan(const char *folder, const char *ext, char (*names)[kPortExtrasNameMax], int max) {
    DIR *d = opendir(folder);
    if (!d) return 0;
    int count = 0;
    size_t extLen = strlen(ext);
    while (count < max) {
        dirent *e = readdir(d);
        if (!e) break;
        size_t n = strlen(e->d_name);
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
        if (n >= kPortExtrasNameMax) continue;
        // With an extension given, something must stand before it: a file named just ".adx" is
        // skipped. An empty extension takes all names, subfolders included.
        if (extLen && (n <= extLen || !extras::EndsWithNoCase(e->d_name, ext))) continue;
        memcpy(names[count++], e->d_name, n + 1);
    }
    closedir(d);
    extras::SortNames(names, count);
    return count;
}

// Cuts at the last dot only and turns underscores into spaces: "My_Song.v2.adx" becomes "My
// Song.v2". A longer name is cut to fit the buffer.
void PortExtras_NameFromFile(const char *file, char *out, int size) {
    if (size <= 0) return;
    const char *dot = strrchr(file, '.');
    size_t n = dot ? static_cast<size_t>(dot - file) : strlen(file);
    if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
    for (size_t i = 0; i < n; i++) out[i] = file[i] == '_' ? ' ' : file[i];
    out[n] = 0;
}

int Port_TestBgm() { return EnvInt(Sw::TestBgm); }
int Port_TestStage() { return EnvInt(Sw::TestStage); }
int Port_TestScreen() { return EnvInt(Sw::TestScreen); }

void PortExtras_ResetForTest() {
    extras::SongsResetForTest();
    extras::StagesResetForTest();
}

// Console file names and relative paths (path resolution of the disc file calls). The input up
// to its first zero byte is a console name, resolved as the disc calls do; the whole input (to
// that byte) is also opened as a relative path. A path that resolves or opens lies under the
// data root (or the content folders, or the program's folder for the costume files), whatever
// ".." parts, slashes or backslashes the name holds; files outside exist to be found.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz_support.h"
#include "port/core/env.h"
#include "port/core/extras.h"
#include "port/core/files.h"

namespace {
std::vector<std::string> sRoots;

std::string Real(const std::string &p) {
    char buf[PATH_MAX];
    return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

void CheckUnderRoots(const char *what, const char *input, const char *path) {
    std::string r = Real(path);
    FUZZ_CHECK(!r.empty(), "%s: \"%s\" resolved to %s, which does not exist", what, input, path);
    for (const std::string &root : sRoots)
        if (r.compare(0, root.size() + 1, root + "/") == 0) return;
    Fuzz_Fail("%s: \"%s\" resolved to %s (%s), outside the data root", what, input, path, r.c_str());
}

void Mkdir(const std::string &d) {
    std::string cmd = "mkdir -p '" + d + "'";
    if (system(cmd.c_str()) != 0) Fuzz_Fail("cannot make %s", d.c_str());
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    std::string base = Fuzz_TempDir("paths");
    std::string root = base + "/root", content = base + "/content";
    for (const char *d : {"/disc/DATA/SUB", "/mods/disc/DATA", "/phnvus0", "/phnvus3"}) Mkdir(root + d);
    for (const char *d : {"/songs", "/stages", "/disc/DATA"}) Mkdir(content + d);
    Mkdir(base + "/disc/DATA");
    const char kBytes[] = "file";
    for (const char *f : {"/disc/DATA/A.BIN", "/disc/DATA/SUB/B.BIN", "/mods/disc/DATA/C.BIN", "/phnvus0/00001.bin",
                          "/phnvus3/00002.bin", "/TOP.BIN"})
        Fuzz_WriteFile(root + f, kBytes, sizeof kBytes);
    // Files a name that reaches outside the root would find.
    for (const char *f : {"/SECRET.BIN", "/disc/DATA/A.BIN", "/disc/DATA/OUT.BIN"})
        Fuzz_WriteFile(base + f, kBytes, sizeof kBytes);
    Fuzz_WriteFile(content + "/disc/DATA/OUT.BIN", kBytes, sizeof kBytes);
    setenv("QOR_DATA", root.c_str(), 1);
    setenv("KRV_CONTENT_ROOT", content.c_str(), 1);
    for (const char *v : {"KRV_RODA_ROOT", "QOR_FILE_ALIAS", "QOR_SONGS", "QOR_STAGES", "QOR_MAPS"}) unsetenv(v);
    Port_EnvResetForTest();
    PortExtras_ResetForTest();
    Port_FileResetForTest();
    sRoots = {Real(root), Real(content + "/songs"), Real(content + "/stages")};
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
        exe[n] = 0;
        std::string folder = exe;
        sRoots.push_back(Real(folder.substr(0, folder.rfind('/'))));
    }
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.c_str();
    char rel[kPortHostPathMax], path[kPortHostPathMax];
    if (Port_FileDiscRel(text.c_str(), rel, sizeof rel)) {
        FUZZ_CHECK(strncmp(rel, "disc/DATA/", 10) == 0 && strlen(rel) <= kPortRelMax, "\"%s\" became %s",
                   text.c_str(), rel);
    }
    if (Port_FilePath(0, 0, text.c_str(), path, sizeof path)) CheckUnderRoots("console name", text.c_str(), path);
    if (FILE *f = Port_FileOpenHost(text.c_str(), path, sizeof path)) {
        fclose(f);
        CheckUnderRoots("relative path", text.c_str(), path);
    }
    return 0;
}

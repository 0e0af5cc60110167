// Writes the start-up data list a source build needs beside its game, so the build folder is a
// release folder for the setup program. A release brings its own list of the game's tables; this
// build holds none, so the list has no records (the game's start-up tables stay empty, as with
// the tests' data) and the setup program stamps it like any other. A list already there (a
// release's own, or one the setup program stamped) is kept.
//   zarnoth_startup_list <path of Zarnoth.dat>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>

#include "common/exit_status.h"
#include "common/startup_list_format.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        fputs("usage: zarnoth_startup_list <path of Zarnoth.dat>\n", stderr);
        return ExitCode(ExitStatus::SetupUsage);
    }
    const std::string path = argv[1];
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return ExitCode(ExitStatus::Ok);
    std::uint8_t list[kStartupHeaderSize] = {'Q', 'O', 'R', 'D'};  // no records
    Startup_PutHash(list, kStartupHashBasis);                      // the hash of no bytes
    const std::string part = path + ".part";
    FILE *f = fopen(part.c_str(), "wb");
    bool ok = f && fwrite(list, 1, sizeof list, f) == sizeof list;
    if (f && fclose(f) != 0) ok = false;
    if (!ok || rename(part.c_str(), path.c_str()) != 0) {
        remove(part.c_str());
        fprintf(stderr, "zarnoth_startup_list: cannot write %s\n", path.c_str());
        return ExitCode(ExitStatus::SetupFailed);
    }
    return ExitCode(ExitStatus::Ok);
}

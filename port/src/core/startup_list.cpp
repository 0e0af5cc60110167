// Start-up: the memory image and the start-up data list, which copies the game's tables from
// the user's installed disc programs to their fixed addresses before the game's main runs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "common/program_image.h"
#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/quit.h"
#include "port/core/startup_list.h"
#include "port/menutext/game_profile.h"

namespace {
[[noreturn]] void Fail(const char *reason, const std::string &path) {
    Port_Fatal(ExitStatus::Fatal, LogArea::Platform, LogStream::Err,
               "qor: %s%s%s\n     The game's data comes from your own disc image; run the setup "
               "(Zarnoth-setup) to unpack it.\n",
               reason, path.empty() ? "" : ": ", path.c_str());
}

bool ReadWhole(const std::string &path, std::vector<u8> *out) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    u8 buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out->insert(out->end(), buf, buf + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

u32 Le32(const u8 *p) { return Startup_Le32(p); }
}  // namespace

bool Port_StartupListHeaderOk(const std::vector<u8> &list) {
    u32 count;
    return Startup_Header(list.data(), list.size(), &count) && list.size() >= Startup_ListSize(count);
}

// Read with the list's shared definitions (common/startup_list_format.h), as the setup program's
// stamp reads it: both fold the same bytes into the same hash.
bool Port_StartupListPlan(const std::vector<u8> &list, const std::vector<u8> &image, const std::vector<u8> &menu,
                          std::vector<PortStartupCopy> *copies, u64 *hash) {
    copies->clear();
    if (!Port_StartupListHeaderOk(list)) return false;
    u32 count = Le32(&list[4]);
    StartupSources src = {image.data(), image.size(), menu.data(), menu.size()};
    return Startup_Walk(list.data(), count, src, hash, [&](const StartupRecord &r, const u8 *bytes) {
               if (!Port_StartupDestOk(r.dest, r.length)) return false;
               copies->push_back({r.dest, bytes, r.length});
               return true;
           }) == count;
}

// A record may only fill the program's own writable tables; a damaged list must not be able to
// write over code, the stack or the fixed regions.
bool Port_StartupDestOk(u32 dest, u32 length) {
    u64 lo = reinterpret_cast<uintptr_t>(__data_start), hi = reinterpret_cast<uintptr_t>(_end);
    return dest >= lo && static_cast<u64>(dest) + length <= hi;
}

std::string Port_StartupListPath(const std::string &programPath) {
    std::string base = programPath;
    if (base.size() > 4) {
        std::string tail = base.substr(base.size() - 4);
        if (tail == ".exe" || tail == ".EXE") base.resize(base.size() - 4);
    }
    return base + ".dat";
}

void Port_LoadStartupList(const std::string &listPath, const std::string &dataRoot) {
    std::vector<u8> list;
    if (!ReadWhole(listPath, &list)) {
        if (gPortDataStripped == 1) Fail("this program needs the file that came with it", listPath);
        return;
    }
    if (!Port_StartupListHeaderOk(list)) Fail("damaged file", listPath);
    u64 expected = Startup_StoredHash(list.data());

    std::vector<u8> elf, image;
    std::string imagePath = dataRoot + "/disc/MDRV_512.40";
    if (!ReadWhole(imagePath, &elf) || elf.size() < 52 || memcmp(elf.data(), "\177ELF", 4) != 0)
        Fail("the game's program was not found", imagePath);
    // The setup program's rule, so both sides copy and hash the same bytes; it refuses such a file too.
    if (ProgramImage_Build(elf.data(), elf.size(), &image) == ProgramImageResult::kBadSectionTable)
        Fail("the game's program is damaged (section table)", imagePath);
    std::vector<u8> menu;
    std::string menuPath = dataRoot + "/disc/BIN/KLXP.BIN";
    if (!ReadWhole(menuPath, &menu)) Fail("the game's menu program was not found", menuPath);

    // Every record is checked before the first is copied.
    std::vector<PortStartupCopy> copies;
    u64 hash;
    if (!Port_StartupListPlan(list, image, menu, &copies, &hash)) Fail("damaged file (list of the game's data)", "");
    for (const PortStartupCopy &c : copies) memcpy(Port_Ptr(c.dest), c.src, c.length);
    if (hash != expected) {
        if (Port_BuildIdentity(nullptr) != 1) Fail(Port_BuildIdentitySummary(), "");
        fputs("krv: release table checksum differs; verified KRV B14 Rev2 base programs, reusing installed data\n",
              stderr);
    }
}

void Port_MapMemory() {
    gPortStage = "reading the game's programs from gamedata";
    char self[1024];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0 && n <= 1022) {
        self[n] = 0;
        std::string program = self;
        const char *dataSwitch = Port_SwitchName(Sw::Data);  // read uncached: the game profile sets it
        if (gPortDataStripped == 1 && !getenv(dataSwitch) && access("gamedata/disc/MDRV_512.40", R_OK) != 0) {
            std::string folder = program.substr(0, program.rfind('/'));
            if (access((folder + "/gamedata/disc/MDRV_512.40").c_str(), R_OK) == 0 && chdir(folder.c_str()) != 0)
                fprintf(stderr, "qor: cannot change to the program's folder %s\n", folder.c_str());
        }
        Port_GameProfileInit();
        const char *root = getenv(dataSwitch);
        Port_LoadStartupList(Port_StartupListPath(program), root ? root : "gamedata");
    }
    gPortStage = "reserving the game's memory";
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_ARENA_MAX, 1);
    Port_MapFixedRegions();
    gPortStage = "memory ready, before the program's main";
}

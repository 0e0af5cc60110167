// The start-up data list ("Zarnoth.dat" beside the program): a 16-byte header ("QORD", record
// count, FNV-1a-64 of the copied bytes) and 16-byte records (destination, source, offset, length).
#pragma once
#include <string>
#include <vector>

#include "common/program_image.h"
#include "common/startup_list_format.h"
#include "port/core/types.h"

// The list's path for a program path: a final ".exe"/".EXE" removed, then ".dat" added.
std::string Port_StartupListPath(const std::string &programPath);
// Reads the list and the two disc programs under the data root and copies every record.
// Any failure prints the reason and exits with status 2.
void Port_LoadStartupList(const std::string &listPath, const std::string &dataRoot);
bool Port_StartupDestOk(u32 dest, u32 length);

// The readers of the list on bytes in memory (the fuzz targets' entry). The main program becomes
// the image of console addresses 0x100000 to 0x2FF180 by the rule the setup program checks the
// disc with (ProgramImage_Build, common/program_image.h).
enum : u32 {
    kPortStartupImageBase = kProgramImageBase,
    kPortStartupImageSize = kProgramImageSize,
};
// The header's magic and a size that holds its record count.
bool Port_StartupListHeaderOk(const std::vector<u8> &list);
// Every record's copy in order and the FNV-1a-64 of the copied bytes; false when the header or a
// record is damaged (source other than 0 (image) or 1 (menu program), bytes past the source's
// end, or a destination that fails Port_StartupDestOk).
struct PortStartupCopy {
    u32 dest;
    const u8 *src;
    u32 length;
};
bool Port_StartupListPlan(const std::vector<u8> &list, const std::vector<u8> &image, const std::vector<u8> &menu,
                          std::vector<PortStartupCopy> *copies, u64 *hash);

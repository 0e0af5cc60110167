// The start-up data list ("Zarnoth.dat" beside the program): a 16-byte header ("QORD", record
// count, FNV-1a-64 of the copied bytes) and 16-byte records (destination, source, offset, length).
#pragma once
#include <string>
#include <vector>

#include "port/startup_format.h"
#include "port/types.h"

// The list's path for a program path: a final ".exe"/".EXE" removed, then ".dat" added.
std::string Port_StartupListPath(const std::string &programPath);
// Reads the list and the two disc programs under the data root and copies every record.
// Any failure prints the reason and exits with status 2.
void Port_LoadStartupList(const std::string &listPath, const std::string &dataRoot);
bool Port_StartupDestOk(u32 dest, u32 length);

// The readers of the list and of the main program, on bytes in memory (the fuzz targets' entry).
enum : u32 {
    kPortStartupImageBase = kStartupImageBase,  // the image stands for console addresses 0x100000 to 0x2FF180
    kPortStartupImageSize = kStartupImageSize,
};
// The main program (an ELF file) as the console's memory: its allocated sections with file
// contents at their addresses; sections reaching outside the image are left out. False when the
// bytes are no ELF file.
bool Port_StartupImage(const std::vector<u8> &elf, std::vector<u8> *image);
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

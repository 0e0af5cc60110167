// The start-up data list ("Zarnoth.dat" beside the program): a 16-byte header ("QORD", record
// count, FNV-1a-64 of the copied bytes) and 16-byte records (destination, source, offset, length).
#pragma once
#include <string>

#include "port/types.h"

// The list's path for a program path: a final ".exe"/".EXE" removed, then ".dat" added.
std::string Port_StartupListPath(const std::string &programPath);
// Reads the list and the two disc programs under the data root and copies every record.
// Any failure prints the reason and exits with status 2.
void Port_LoadStartupList(const std::string &listPath, const std::string &dataRoot);
bool Port_StartupDestOk(u32 dest, u32 length);
u64 Port_Fnv1a64(u64 hash, const void *data, size_t size);

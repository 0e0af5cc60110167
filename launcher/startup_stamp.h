// The start-up data list's stamp: the release's "Zarnoth.dat" names byte ranges of the disc's two
// programs; the installer checks that every range fits the verified programs and writes the
// FNV-1a-64 of those bytes into the header, so the game can tell the programs are the right ones.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Stamps the list at `path` for the program image (console addresses from 0x100000) and the
// menu program. Only bytes 8..15 change; the file is replaced through `path` + ".part". Throws
// Stop with the user's message when the list is missing, damaged or does not fit the programs.
void Stamp_StartupList(const std::string &path, const std::vector<std::uint8_t> &image,
                       const std::vector<std::uint8_t> &menu);

// The same on the list's bytes in memory (the fuzz target's entry): the stamped bytes.
std::vector<std::uint8_t> Stamp_StartupListBytes(std::vector<std::uint8_t> list, const std::vector<std::uint8_t> &image,
                                                 const std::vector<std::uint8_t> &menu);

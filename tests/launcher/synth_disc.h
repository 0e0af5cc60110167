// A synthetic disc of the game for installer tests: small programs, partition archives cut by an
// index file, loose files, made into an ISO 9660 image with xorriso; its disc profile and base
// program figures as the installer checks them, and a release folder around the setup program.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "launcher/profile.h"

struct SynthDisc {
    std::string iso;  // the image file
    DiscProfile profile;
    std::vector<std::uint8_t> image, menu;  // the program image and the overlay, as the stamp reads them
    std::string files[3];                   // bytes of disc/MDRV_512.40, disc/BIN/KLX4.BIN, disc/BIN/KLXP.BIN
    std::vector<std::string> table;         // every installed file's bytes, in the profile's table order
};

// Makes the image in `dir` (English or Spanish edition); `seed` varies the bytes.
SynthDisc Synth_MakeDisc(const std::string &dir, bool english, int seed = 1);
// The profile and base programs as text for the test host program (tests/launcher/host).
std::string Synth_ProfileText(const SynthDisc &disc);
// Registers the disc's profile and base programs in this process.
void Synth_Register(const SynthDisc &disc);
// A start-up list for the disc's programs: records from both sources, hash left 0.
std::string Synth_StartupList();
// The FNV-1a-64 the stamp must write for Synth_StartupList, computed here on its own.
std::uint64_t Synth_StartupHash(const SynthDisc &disc);

#include "launcher/installed.h"

#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

#include "common/base_data.h"

namespace {
const char kMarker[] = ".installed-krv-b14rev2";
const char kMain[] = "disc/MDRV_512.40";
const char kOverlay[] = "disc/BIN/KLXP.BIN";
const char *const kPrograms[] = {"disc/BIN/KLX4.BIN", kOverlay, kMain};  // the table's loose order
constexpr std::size_t kBuffer = 1u << 20;

bool Exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The file's first bytes (markers are one short line), or false when it cannot be read.
bool ReadHead(const std::string &path, std::string *out) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[256];
    size_t n = fread(buf, 1, sizeof buf, f);
    fclose(f);
    out->assign(buf, n);
    return true;
}

// The program at `folder` + `path` has the size and CRC-32 of the base data table's column.
bool ProgramMatches(const std::string &folder, const char *path, bool english, std::vector<std::uint8_t> &buffer) {
    const BaseProgram *row = BaseData_Find(path);
    int col = english ? 1 : 0;
    // A row without figures (size 0) stands for a release not filled in yet: an empty file is no match.
    if (!row || row->size[col] == 0) return false;
    std::int64_t crc = BaseData_FileCrc(folder + path, row->size[col], buffer.data(), buffer.size());
    return crc >= 0 && static_cast<std::uint32_t>(crc) == row->crc[col];
}
}  // namespace

bool base_english(const std::string &root) {
    std::string base = root + "gamedata/", text;
    if (ReadHead(base + ".krv-language", &text)) return text.size() >= 2 && text.compare(0, 2, "en") == 0;
    if (ReadHead(base + kMarker, &text)) return text.find("ENG") != std::string::npos;
    std::vector<std::uint8_t> buffer(kBuffer);
    return ProgramMatches(base, kMain, true, buffer);
}

bool installed_language(const std::string &root, bool english) {
    std::string folder = root + "gamedata/";
    if (english != base_english(root)) {
        folder += english ? "languages/en/" : "languages/es/";
        if (!Exists(folder + kMarker)) return false;
    }
    std::vector<std::uint8_t> buffer(kBuffer);
    for (const char *path : kPrograms)
        if (!ProgramMatches(folder, path, english, buffer)) return false;
    return true;
}

bool Native_EnglishInstalled(const std::string &root) {
    std::string folder = root + "gamedata/";
    if (!base_english(root)) folder += "languages/en/";
    return Exists(folder + kMarker) && Exists(folder + kMain) && Exists(folder + kOverlay);
}

bool Native_SpanishInstalled(const std::string &root) { return installed_language(root, false); }
bool Native_EuInstalled(const std::string &) { return true; }
bool Native_BundledEnglish(const std::string &) { return false; }

bool Native_Installed(const std::string &root) {
    std::string base = root + "gamedata/";
    if (!Exists(base + kMain)) return false;
    if (Exists(base + kMarker)) return true;
    // An installation without its marker is recognised by its programs, Spanish first.
    std::vector<std::uint8_t> buffer(kBuffer);
    for (bool english : {false, true})
        if (ProgramMatches(base, kMain, english, buffer) && ProgramMatches(base, kOverlay, english, buffer))
            return true;
    return false;
}

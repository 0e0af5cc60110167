// The list is read with the game loader's own definitions (common/startup_list_format.h): the same
// header, records, sources and hash, so a list stamped here is one the game accepts.
#include "launcher/startup_stamp.h"

#include <cstdint>
#include <cstdio>

#include "common/startup_list_format.h"
#include "launcher/stop.h"

namespace {
using u8 = std::uint8_t;
using u32 = std::uint32_t;
using u64 = std::uint64_t;
constexpr u32 kMaxRecords = 100000;

// Reads at most one byte more than the largest valid list: a larger file fails its length check.
bool ReadList(const std::string &path, std::vector<u8> *out) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    u8 buf[65536];
    size_t n;
    while (out->size() <= Startup_ListSize(kMaxRecords) && (n = fread(buf, 1, sizeof buf, f)) > 0)
        out->insert(out->end(), buf, buf + n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

bool WriteWhole(const std::string &path, const std::vector<u8> &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}
}  // namespace

std::vector<u8> Stamp_StartupListBytes(std::vector<u8> list, const std::vector<u8> &image,
                                       const std::vector<u8> &menu) {
    u32 count;
    if (!Startup_Header(list.data(), list.size(), &count)) throw Stop("Invalid native data table.");
    if (count > kMaxRecords || list.size() != Startup_ListSize(count)) throw Stop("Invalid native data table length.");
    StartupSources src = {image.data(), image.size(), menu.data(), menu.size()};
    u64 hash = 0;
    // The destination is the game's business: the stamp needs only the bytes each record copies.
    if (Startup_Walk(list.data(), count, src, &hash, [](const StartupRecord &, const u8 *) { return true; }) != count)
        throw Stop("Native data table exceeds the selected program.");
    Startup_PutHash(list.data(), hash);
    return list;
}

void Stamp_StartupList(const std::string &path, const std::vector<u8> &image, const std::vector<u8> &menu) {
    std::vector<u8> list;
    if (!ReadList(path, &list)) throw Stop("The matching native data table is missing.");
    list = Stamp_StartupListBytes(std::move(list), image, menu);
    std::string part = path + ".part";
    if (!WriteWhole(part, list) || rename(part.c_str(), path.c_str()) != 0) {
        remove(part.c_str());
        throw Stop("Could not finalize the native data table.");
    }
}

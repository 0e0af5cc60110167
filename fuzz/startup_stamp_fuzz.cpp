// The installer's stamp of the start-up data list over fixed programs: a stamped list keeps every
// byte but the hash, is exactly as long as its records need, and its hash is the FNV-1a-64 of the
// records' bytes walked here on their own; whenever the game's loader takes the list, it computes
// the same hash.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "launcher/startup_stamp.h"
#include "launcher/stop.h"
#include "port/core/startup_list.h"

namespace {
std::vector<u8> sImage, sMenu;

u32 Le32(const u8 *p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
}  // namespace

// The stamp takes the programs as they come: a small image keeps each input's hashing short.
extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    sImage.assign(65536, 0);
    for (size_t i = 0; i < sImage.size(); i++) sImage[i] = static_cast<u8>(i * 7 + (i >> 8));
    sMenu.assign(4096, 0);
    for (size_t i = 0; i < sMenu.size(); i++) sMenu[i] = static_cast<u8>(i ^ 0xA5);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    std::vector<u8> list(data, data + size), stamped;
    try {
        stamped = Stamp_StartupListBytes(list, sImage, sMenu);
    } catch (const Stop &) {
        return 0;
    }
    FUZZ_CHECK(stamped.size() == size && size >= 16, "stamped %zu bytes from %zu", stamped.size(), size);
    FUZZ_CHECK(memcmp(stamped.data(), data, 8) == 0 && memcmp(stamped.data() + 16, data + 16, size - 16) == 0,
               "the stamp changed more than the hash");
    u32 count = Le32(data + 4);
    FUZZ_CHECK(memcmp(data, "QORD", 4) == 0 && count <= 100000 && size == 16 + 16 * static_cast<u64>(count),
               "a list of %zu bytes with %u records was stamped", size, count);
    u64 h = 0xCBF29CE484222325ull;
    for (u32 i = 0; i < count; i++) {
        const u8 *r = data + 16 + 16 * static_cast<size_t>(i);
        u32 source = Le32(r + 4), offset = Le32(r + 8), length = Le32(r + 12);
        const std::vector<u8> &src = source == 0 ? sImage : sMenu;
        FUZZ_CHECK(source <= 1 && static_cast<u64>(offset) + length <= src.size(), "record %u leaves its source", i);
        for (u32 k = 0; k < length; k++) {
            h ^= src[offset + k];
            h *= 0x100000001B3ull;
        }
    }
    u64 stored;
    memcpy(&stored, stamped.data() + 8, 8);
    FUZZ_CHECK(stored == h, "stamped hash %016llx, walked %016llx", static_cast<unsigned long long>(stored),
               static_cast<unsigned long long>(h));
    std::vector<PortStartupCopy> copies;
    u64 game;
    if (Port_StartupListPlan(stamped, sImage, sMenu, &copies, &game))
        FUZZ_CHECK(game == stored, "the game's loader hashes the list otherwise");
    return 0;
}

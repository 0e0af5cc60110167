// The start-up data list against two fixed programs: a list is taken only when every record
// copies bytes that exist into the program's own writable data, and the hash covers exactly
// those bytes. Nothing is copied here: the plan is checked, as the loader copies it.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "port/core/startup_list.h"

extern "C" char __data_start[], _end[];

namespace {
std::vector<u8> sImage, sMenu;
}

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    sImage.assign(kPortStartupImageSize, 0);
    for (size_t i = 0; i < sImage.size(); i++) sImage[i] = static_cast<u8>(i * 7 + (i >> 8));
    sMenu.assign(4096, 0);
    for (size_t i = 0; i < sMenu.size(); i++) sMenu[i] = static_cast<u8>(i ^ 0xA5);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    std::vector<u8> list(data, data + size);
    std::vector<PortStartupCopy> copies;
    u64 hash = 0;
    bool ok = Port_StartupListPlan(list, sImage, sMenu, &copies, &hash);
    FUZZ_CHECK(!ok || Port_StartupListHeaderOk(list), "a list with a damaged header was taken");
    if (!ok) return 0;
    u32 count;
    memcpy(&count, &list[4], 4);
    FUZZ_CHECK(copies.size() == count, "%zu copies for %u records", copies.size(), count);
    u64 lo = reinterpret_cast<uintptr_t>(__data_start), hi = reinterpret_cast<uintptr_t>(_end);
    u64 h = 0xCBF29CE484222325ull;
    for (const PortStartupCopy &c : copies) {
        FUZZ_CHECK(c.dest >= lo && static_cast<u64>(c.dest) + c.length <= hi,
                   "a copy to %08x (%u bytes) leaves the program's writable data", c.dest, c.length);
        bool inImage = c.src >= sImage.data() && c.src + c.length <= sImage.data() + sImage.size();
        bool inMenu = c.src >= sMenu.data() && c.src + c.length <= sMenu.data() + sMenu.size();
        FUZZ_CHECK(inImage || inMenu, "a copy of %u bytes reads outside both programs", c.length);
        h = Port_Fnv1a64(h, c.src, c.length);
    }
    FUZZ_CHECK(h == hash, "the hash does not cover the copied bytes");
    return 0;
}

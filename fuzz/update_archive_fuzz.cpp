// A release archive's entry scan: any bytes as a zip archive. Whatever it accepts stays inside the
// game folder (safe relative paths, no player file unless it is a mod's new file), at most 4,096
// items with plain permission bits, each name once, and the program among them.
#include <cstring>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "port/update/update_install.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    updinst::Scan scan;
    updinst::ScanArchiveBytes(data, size, nullptr, &scan);
    if (!scan.error.empty()) return 0;
    FUZZ_CHECK(scan.items.size() <= kUpdItemsMax, "%zu items", scan.items.size());
    std::set<std::string> names;
    bool program = false;
    for (const updinst::Item &item : scan.items) {
        const std::string rel = item.rel;
        FUZZ_CHECK(strnlen(item.rel, sizeof item.rel) < sizeof item.rel, "an unterminated name");
        FUZZ_CHECK(updinst::SafeRel(item.rel), "unsafe name \"%.60s\"", item.rel);
        const std::string framed = "/" + rel + "/";
        FUZZ_CHECK(rel[0] != '/' && framed.find("/../") == std::string::npos && framed.find("/./") == std::string::npos,
                   "\"%.60s\" leaves the folder", item.rel);
        FUZZ_CHECK(!updinst::PlayerFile(item.rel) || updinst::ModFile(item.rel), "player file \"%.60s\"", item.rel);
        FUZZ_CHECK((item.mode & ~0777u) == 0, "mode %o", item.mode);
        FUZZ_CHECK(names.insert(rel).second, "\"%.60s\" twice", item.rel);
        program = program || rel == "Zarnoth";
    }
    FUZZ_CHECK(program, "no program among %zu items", scan.items.size());
    return 0;
}

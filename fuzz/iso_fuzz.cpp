// The disc image reader: the input is the image from its volume descriptor (sector 16) on, the
// 16 system-area sectors before it are zero. Opening either lists the files or stops with a
// message; every listed path stays relative and inside the data root (no empty, "." or ".."
// component, no backslash or zero byte), every entry's end fits in 64 bits, and a lookup of each
// path finds an entry of that path.
#include <SDL3/SDL_iostream.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "launcher/iso.h"
#include "launcher/stop.h"

namespace {
constexpr size_t kSystemArea = 16 * 2048;
constexpr size_t kMaxInput = 4u << 20;
std::vector<u8> sImage;

void CheckPath(const std::string &path) {
    FUZZ_CHECK(!path.empty() && path[0] != '/', "path not relative: '%s'", path.c_str());
    FUZZ_CHECK(path.find('\\') == std::string::npos && path.find('\0') == std::string::npos,
               "backslash or zero byte in '%s'", path.c_str());
    size_t start = 0;
    while (true) {
        size_t end = path.find('/', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        FUZZ_CHECK(!part.empty() && part != "." && part != "..", "bad component '%s' in '%s'", part.c_str(),
                   path.c_str());
        if (end == std::string::npos) break;
        start = end + 1;
    }
}
}  // namespace

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size > kMaxInput) return 0;
    sImage.assign(kSystemArea, 0);
    sImage.insert(sImage.end(), data, data + size);
    try {
        Iso iso = Iso_OpenStream(SDL_IOFromConstMem(sImage.data(), sImage.size()));
        for (const IsoEntry &e : iso.files) {
            CheckPath(e.path);
            FUZZ_CHECK(e.offset + e.size >= e.offset, "'%s' ends past 64 bits", e.path.c_str());
            const IsoEntry *found = Iso_Find(iso, e.path);
            FUZZ_CHECK(
                found && found->path.size() == e.path.size() && strcasecmp(found->path.c_str(), e.path.c_str()) == 0,
                "lookup of '%s' failed", e.path.c_str());
            u8 first;
            if (e.size > 0 && e.offset < sImage.size()) Iso_Read(iso, e, 0, &first, 1);
        }
    } catch (const Stop &) {
    }
    return 0;
}

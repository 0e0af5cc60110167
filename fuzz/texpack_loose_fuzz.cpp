// Loose texture-pack files: a pack folder (QOR_TEXTURES) walked as the renderer's start-up walks
// it, with the input as one member file, and optionally the other tree (KRV_RODA_ROOT) with its
// list of font textures that are never replaced. Byte 0: bits 0-2 pick the member's name, bit 3
// puts it two folders down, bit 4 sets the other tree up; byte 1 is the length of the list, which
// follows; the rest is the member. Every indexed member is read as the renderer asks for it.
// Properties: an indexed path lies in the pack folder and follows the member naming; a member is
// a picture (1 to 14 levels inside its buffer) or failed for good, the same when asked again.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "gs/texture/gs_texpack.h"
#include "port/core/env.h"

namespace fs = std::filesystem;

namespace {
const char *const kNames[] = {
    "1f2e3d4c5b6a7988-00005e13.png", "00ff-0a-4413.dds",   "ABCDEF-0123456789abcdef-5e13.DDS", "77-5e13.PNG",
    "1234-5e13.dds",                 "ab-c.png",            "0-0-0.dds",                        "readme.txt",
};
std::string sRoot, sRoda;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    const std::string dir = Fuzz_TempDir("texpack_loose");
    sRoot = dir + "/textures";
    sRoda = dir + "/roda";
    setenv("QOR_TEXTURES", sRoot.c_str(), 1);
    setenv("QOR_PACK_SYNC", "1", 1);
    setenv("QOR_PACK_MB", "64", 1);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 2 || size > 4 * 1024 * 1024) return 0;
    const size_t listLen = std::min<size_t>(data[1], size - 2);
    const bool nested = data[0] & 8, roda = data[0] & 16;
    fs::remove_all(sRoot);
    fs::remove_all(sRoda);
    const std::string folder = sRoot + (nested ? "/a/b/" : "/");
    fs::create_directories(folder);
    Fuzz_WriteFile(folder + kNames[data[0] & 7], data + 2 + listLen, size - 2 - listLen);
    if (roda) {
        fs::create_directories(sRoda + "/textures");
        Fuzz_WriteFile(sRoda + "/fontes-sem-conflito.txt", data + 2, listLen);
        setenv("KRV_RODA_ROOT", sRoda.c_str(), 1);
    } else {
        unsetenv("KRV_RODA_ROOT");
    }
    Port_EnvResetForTest();
    TexPack_ResetForTest();
    TexPack_Init();
    const int n = TexPack_Count();
    FUZZ_CHECK(n <= 1, "%d members indexed from one file", n);
    for (int id = 0; id < n; id++) {
        const char *path = TexPack_Path(id);
        FUZZ_CHECK(path && !strncmp(path, sRoot.c_str(), sRoot.size()), "member %d path '%s'", id, path ? path : "");
        const char *base = strrchr(path, '/') + 1;
        TexPackName name;
        FUZZ_CHECK(TexPack_ParseName(base, strlen(base), &name), "member '%s' breaks the naming", path);
        TexPackImage im;
        const int got = TexPack_Get(id, &im);
        FUZZ_CHECK(got == 1 || got == -1, "member %d answered %d on the asking thread", id, got);
        if (got == 1) {
            FUZZ_CHECK(im.levels >= 1 && im.levels <= 14 && im.file, "member %d: %d levels", id, im.levels);
            FUZZ_CHECK(im.w >= 1 && im.h >= 1 && im.w <= kTexPackMaxSide && im.h <= kTexPackMaxSide, "%ux%u", im.w,
                       im.h);
            for (int l = 0; l < im.levels; l++) {
                FUZZ_CHECK(im.data[l] >= im.file && im.bytes[l] > 0, "member %d level %d", id, l);
                // Every byte of a level is readable: the sanitizer stops a level past its buffer.
                volatile u8 sink = im.data[l][im.bytes[l] - 1];
                (void)sink;
            }
        }
        FUZZ_CHECK(TexPack_Get(id, &im) == got, "member %d answered differently the second time", id);
    }
    FUZZ_CHECK(TexPack_Path(n) == nullptr, "id past the index answered");
    TexPack_ResetForTest();
    return 0;
}

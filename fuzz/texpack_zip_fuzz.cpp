// Texture packs in a ZIP archive: the input is the archive, indexed as the renderer's start-up
// indexes one, then every member (up to 16) is read as the renderer asks for it, on the asking
// thread. Every indexed path lies in the archive and follows the member naming; a member is
// either a picture (levels inside its buffer) or failed for good.
#include <cstdlib>
#include <cstring>

#include "fuzz_support.h"
#include "gs/texture/gs_texpack.h"

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    setenv("QOR_PACK_SYNC", "1", 1);
    setenv("QOR_PACK_MB", "64", 1);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    int n = TexPack_InitFromZipBytesForTest(data, size, "pack.zip");
    for (int id = 0; id < n; id++) {
        const char *path = TexPack_Path(id);
        FUZZ_CHECK(path && !strncmp(path, "pack.zip!/", 10), "member %d path '%s'", id, path ? path : "");
        const char *base = strrchr(path, '/') + 1;
        TexPackName name;
        FUZZ_CHECK(TexPack_ParseName(base, strlen(base), &name), "member '%s' breaks the naming", path);
        if (id >= 16) continue;
        TexPackImage im;
        int got = TexPack_Get(id, &im);
        FUZZ_CHECK(got == 1 || got == -1, "member %d answered %d on the asking thread", id, got);
        if (got == 1) {
            FUZZ_CHECK(im.levels >= 1 && im.levels <= 14 && im.file, "member %d: %d levels", id, im.levels);
            for (int l = 0; l < im.levels; l++) FUZZ_CHECK(im.data[l] >= im.file, "member %d level %d", id, l);
        }
        FUZZ_CHECK(TexPack_Get(id, &im) == got, "member %d answered differently the second time", id);
    }
    FUZZ_CHECK(TexPack_Path(n) == nullptr && TexPack_Get(n, nullptr) == -1, "id past the index answered");
    TexPack_ResetForTest();
    return 0;
}

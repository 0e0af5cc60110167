// The European language selector file: the input is written as phnqeu0/00001.bin under a data
// root of its own and the three pictures are asked for. A picture given has its row's size.
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "port/core/env.h"
#include "port/menutext/menu_text.h"

namespace {
std::string sRoot;
}

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    sRoot = Fuzz_TempDir("ml_lang_art");
    mkdir((sRoot + "/phnqeu0").c_str(), 0755);
    setenv("QOR_DATA", sRoot.c_str(), 1);
    Port_EnvResetForTest();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (sRoot.empty()) FUZZ_INITIALIZE(nullptr, nullptr);
    Fuzz_WriteFile(sRoot + "/phnqeu0/00001.bin", data, size);
    const unsigned sides[3][2] = {{256, 512}, {32, 32}, {32, 32}};
    for (unsigned id = 512; id <= 515; id++) {
        unsigned char *px = nullptr;
        unsigned w = 0, h = 0;
        if (MenuLabels_LanguageArtPixels(id, &px, &w, &h)) {
            FUZZ_CHECK(id <= 514 && px && w == sides[id - 512][0] && h == sides[id - 512][1], "id %u: %ux%u", id, w, h);
            volatile unsigned char last = px[static_cast<size_t>(w) * h * 4 - 1];
            (void)last;
        } else {
            FUZZ_CHECK(!px, "a refusal with pixels");
        }
        free(px);
    }
    return 0;
}

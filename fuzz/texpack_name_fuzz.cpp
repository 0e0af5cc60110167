// Texture-pack member names. A name that passes is more than 8 bytes, ends in .dds or .png in any
// case, and its canonical form (lower-case fields without leading zeros) passes with the same
// fields.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "gs/texture/gs_texpack.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    const char *name = reinterpret_cast<const char *>(data);
    TexPackName n;
    if (!TexPack_ParseName(name, size, &n)) return 0;
    FUZZ_CHECK(size > 8, "%zu bytes passed", size);
    std::string ext(name + size - 4, 4);
    for (char &c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    FUZZ_CHECK(ext == ".dds" || ext == ".png", "extension '%s' passed", ext.c_str());
    for (size_t i = 0; i + 4 < size; i++)
        FUZZ_CHECK(isxdigit(static_cast<unsigned char>(name[i])) || name[i] == '-', "byte %d passed", name[i]);
    char canon[80];
    if (n.pal)
        snprintf(canon, sizeof canon, "%llx-%llx-%08x.png", static_cast<unsigned long long>(n.tex),
                 static_cast<unsigned long long>(n.clut), n.bits);
    else
        snprintf(canon, sizeof canon, "%llx-%08x.dds", static_cast<unsigned long long>(n.tex), n.bits);
    TexPackName again;
    FUZZ_CHECK(TexPack_ParseName(canon, strlen(canon), &again), "canonical '%s' refused", canon);
    FUZZ_CHECK(again.tex == n.tex && again.clut == n.clut && again.bits == n.bits && again.pal == n.pal,
               "canonical '%s' reads differently", canon);
    return 0;
}

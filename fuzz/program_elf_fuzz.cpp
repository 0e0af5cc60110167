// The main program's ELF sections: any file either is refused as no ELF file or gives the
// image of the console addresses 0x100000 to 0x2FF180, with nothing written past it.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "port/startup_list.h"

extern "C" int LLVMFuzzerTestOneInput(const u8 *data, size_t size) {
    std::vector<u8> elf(data, data + size);
    static std::vector<u8> image;
    image.clear();
    if (!Port_StartupImage(elf, &image)) {
        FUZZ_CHECK(size < 52 || memcmp(data, "\x7F" "ELF", 4) != 0, "an ELF file was refused");
        return 0;
    }
    FUZZ_CHECK(image.size() == kPortStartupImageSize, "the image has %zu bytes", image.size());
    return 0;
}

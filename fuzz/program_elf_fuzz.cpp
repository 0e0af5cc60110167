// The main program's ELF sections, by the rule the game's start-up and the setup program share:
// any file gives the image of the console addresses 0x100000 to 0x2FF180 with nothing written past
// it; a file that is no ELF file or whose section table is damaged gives an all-zero image, and
// only a file of at most 52 bytes or without the ELF magic counts as no ELF file.
#include <cstring>
#include <vector>

#include "common/program_image.h"
#include "fuzz_support.h"

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    static std::vector<u8> image;
    image.clear();
    ProgramImageResult r = ProgramImage_Build(data, size, &image);
    FUZZ_CHECK(image.size() == kProgramImageSize, "the image has %zu bytes", image.size());
    bool elf = size > 52 && memcmp(data, "\177ELF", 4) == 0;
    FUZZ_CHECK((r == ProgramImageResult::kNotElf) == !elf, "ELF file judged wrongly (result %d)", static_cast<int>(r));
    static const std::vector<u8> zero(kProgramImageSize, 0);
    if (r != ProgramImageResult::kOk)
        FUZZ_CHECK(memcmp(image.data(), zero.data(), zero.size()) == 0, "a refused file left bytes");
    return 0;
}

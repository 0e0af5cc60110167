// Model and stage files from mod and extra-stage folders: the first byte chooses the reader
// (even: the stage relocation; odd: the model check and its texture-register rebase), the rest
// is the file. The file lies at the very end of a mapped window, followed by an unmapped page,
// with a guard area in front of it, so that a read or write past either end is caught.
// Properties: a refused stage file is left as loaded; a relocated one records its base and
// refuses a second relocation without changing anything; nothing outside the file changes.
#include <cstring>
#include <vector>

#include "fuzz_support.h"
#include "gfx/mdl_reloc.h"

namespace {
constexpr u32 kWindow = 0x00400000, kWindowSize = 0x00100000;
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_Map(kWindow, kWindowSize);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size - 1 > kWindowSize - kFuzzWindowGuard) return 0;
    bool stage = (data[0] & 1) == 0;
    // Files are loaded at 16-byte boundaries; the end of the window is one.
    u32 fileSize = static_cast<u32>(size - 1) & ~15u;
    GAddr file = FuzzWindow_Place(kWindow, kWindowSize, data + 1, fileSize);
    if (stage) {
        int r = BtlStage_RelocateFile(file, file, fileSize);
        if (!r) {
            FUZZ_CHECK(memcmp(Port_Ptr(file), data + 1, fileSize) == 0, "a refused stage file was changed");
        } else {
            FUZZ_CHECK(*Port_Ptr<u32>(file + 92) == file, "the relocated stage does not record its base");
            std::vector<u8> once(Port_Ptr<u8>(file), Port_Ptr<u8>(file) + fileSize);
            FUZZ_CHECK(BtlStage_RelocateFile(file, file, fileSize) == 0, "a second relocation was not refused");
            FUZZ_CHECK(memcmp(Port_Ptr(file), once.data(), fileSize) == 0, "a refused second relocation wrote");
        }
    } else if (MdlFile_Check(file, fileSize, nullptr, 0)) {
        const ObjMdlFile *h = Port_Ptr<ObjMdlFile>(file);
        MdlTex_RebaseChain(0, file + h->meshOfs, 0x3480, 0x3C00, 0x3D40, 0x3D00, 0x7FFFFFFF, 0x7FFFFFFF);
    }
    FuzzWindow_CheckGuard(file, "file");
    return 0;
}

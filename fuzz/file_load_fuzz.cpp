// Game files by id from the data folder (or a mod's), and the screens that read a picture by id.
// Byte 0 picks the reader: 0 the loader itself (size, a read into a new block, a queued read into
// another), 1 the loading screen's pack (unpacked into its resources and relocated, then a few
// frames of the screen), 2 the character reference's picture (unpacked and relocated when the
// screen starts). The rest is the file, written under every id the reader may ask for.
// Properties: the loader gives the file's bytes followed by zeros up to whole sectors, in a
// block of that size; into a buffer of its own size it reads the same or, when the sectors do not
// fit, refuses and leaves the buffer as it was; every reader gives back the game heap it took,
// which stays whole.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "maths/rand.h"
#include "menu/core/progress.h"
#include "menu/viewer/char_ref.h"
#include "port/core/env.h"
#include "port/core/files.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/load.h"

namespace {
constexpr u32 kSector = 2048;
constexpr int kLoaderFile = 3405;          // partition 2, entry 5
constexpr int kLoadScreenFile = 961;       // the loading screen's three packs follow
std::string sRoot;

std::string IdPath(int id) {
    int partition = 0, entry = 0;
    File_IdToEntry(id, &partition, &entry);
    char rel[32];
    snprintf(rel, sizeof rel, "phnvus%d/%05d.bin", partition, entry);
    return sRoot + "/" + rel;
}

void Put(int id, const u8 *data, size_t size) {
    const std::string path = IdPath(id);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    Fuzz_WriteFile(path, data, size);
    // A game's files never change while it runs: the file layer keeps what it looked up.
    Port_FileResetForTest();
}

void CheckRead(GAddr buf, const u8 *data, size_t size, const char *how) {
    FUZZ_CHECK(buf != 0, "%s: no buffer", how);
    FUZZ_CHECK(memcmp(Port_Ptr(buf), data, size) == 0, "%s: other bytes than the file's", how);
    const u32 whole = static_cast<u32>((size + kSector - 1) / kSector * kSector);
    for (u32 i = static_cast<u32>(size); i < whole; i++)
        FUZZ_CHECK(Port_Ptr<u8>(buf)[i] == 0, "%s: byte %u past the file is not zero", how, i);
}

void Loader(const u8 *data, size_t size) {
    Put(kLoaderFile, data, size);
    const u32 whole = static_cast<u32>((size + kSector - 1) / kSector * kSector);
    FUZZ_CHECK(File_GetSize(kLoaderFile) == static_cast<int>(whole), "size %d for %zu bytes",
               File_GetSize(kLoaderFile), size);
    if (whole == 0) return;  // an empty file asks for a block of no size
    const GAddr sync = File_LoadSync(kLoaderFile, 0, 0);
    CheckRead(sync, data, size, "a read");
    FUZZ_CHECK(Heap_FindBlock(sync) && Heap_FindBlock(sync)->dataSize == static_cast<s32>(whole),
               "a read of %u bytes took another block", whole);
    const GAddr queued = File_Request(kLoaderFile, 0, 0);
    for (int step = 0; step < 16 && !File_UpdateRequests(); step++) {
    }
    FUZZ_CHECK(!File_IsBusy(), "a queued read did not end");
    CheckRead(queued, data, size, "a queued read");
    Heap_Free(queued);
    Heap_Free(sync);

    // A buffer of the screens' picture size: the sectors fit or nothing is written.
    const GAddr buf = Heap_Alloc(static_cast<int>(kSector * 2), 64, 0, kHeapAny);
    FUZZ_CHECK(buf != 0, "no block for a sized read");
    memset(Port_Ptr(buf), 0xA5, kSector * 2);
    const GAddr into = File_LoadSync(kLoaderFile, buf, static_cast<int>(kSector * 2));
    if (whole <= kSector * 2) {
        FUZZ_CHECK(into == buf, "a file of %u bytes refused by a buffer of %u", whole, kSector * 2);
        CheckRead(buf, data, size, "a sized read");
    } else {
        FUZZ_CHECK(into == 0, "a file of %u bytes read into a buffer of %u", whole, kSector * 2);
        for (u32 i = 0; i < kSector * 2; i++)
            FUZZ_CHECK(Port_Ptr<u8>(buf)[i] == 0xA5, "a refused read wrote byte %u of its buffer", i);
    }
    Heap_Free(buf);
}

void LoadingScreen(const u8 *data, size_t size) {
    for (int type = 0; type < 3; type++) Put(kLoadScreenFile + type, data, size);
    Load_SetNeighboursForTest(nullptr);
    Rand_Seed(static_cast<u32>(size));
    Load_InitScreen();
    for (int frame = 0; frame < 4; frame++) {
        Load_UpdateScreen();
        Load_DrawScreen();
    }
}

void CharRefPicture(const u8 *data, size_t size) {
    Put(kCharRefPictureFile, data, size);
    CharRef_Init(0);
    CharRef_Term();
}
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    const std::string dir = Fuzz_TempDir("file_load");
    sRoot = dir + "/root";
    setenv("QOR_DATA", sRoot.c_str(), 1);
    setenv("KRV_CONTENT_ROOT", (dir + "/content").c_str(), 1);
    Port_EnvResetForTest();
    Port_FileResetForTest();
    File_InitRequests();
    // Every screen may show the loading screen, whose packs must then be there: empty ones until
    // an input of the loading screen replaces them.
    static const u8 kEmptyPack[16] = {};
    for (int type = 0; type < 3; type++) Put(kLoadScreenFile + type, kEmptyPack, sizeof kEmptyPack);
    // The loading screen's blocks live in the progress record for the whole game.
    Progress_ResetForTest();
    Progress_Init();
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 1 || size > 256 * 1024) return 0;
    const u32 freeBefore = Heap_GetFreeSize();
    switch (data[0] % 3) {
    case 0: Loader(data + 1, size - 1); break;
    case 1: LoadingScreen(data + 1, size - 1); break;
    default: CharRefPicture(data + 1, size - 1); break;
    }
    FUZZ_CHECK(Heap_GetFreeSize() == freeBefore, "the reader kept %d bytes of game heap",
               static_cast<int>(freeBefore - Heap_GetFreeSize()));
    return 0;
}

// Card files read back by the memory-card flows. Byte 0 picks what the input becomes:
//   0: the game save's data file, read by the boot load;
//   1: replay slot 0's data file, read by the slot scan and then by the replay load;
//   2: any data file, read whole into a new heap block.
// Byte 1: bit 0 pads the content to the file's full size, bit 1 stores right checksums, bit 2
// then flips the bit that bytes 2 and 3 point at. The rest is the content. Properties: a save
// is taken into memory exactly when its size and checksum hold, and otherwise the memory copy
// stays as it was; a replay header counts as valid exactly when its table's checksum holds; a
// replay reaches playback exactly when the whole file's checksum holds; a whole-file read gives
// the file's bytes.
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "fuzz_support.h"
#include "port/console/memory_card.h"
#include "port/core/env.h"
#include "sys/heap.h"
#include "sys/mcflow.h"
#include "sys/save.h"

namespace {
std::string sCard;
s32 sFlags;
s32 sReplayMenu;
ProgressReplaySlot sSlots[7];
int sPlayed;
GAddr sBlob;

void No(int) {}
void None() {}
int Yes(int) { return 1; }
int One() { return 1; }
u32 Confirm(int) { return 0x200; }
int Se(int, int) { return 0; }
void Saving(s32) {}
void Notice(const char *) {}
int Offline() { return 0; }
int Quick(const char *, int def) { return def; }
s32 Base() { return 449; }
s32 *Flags() { return &sFlags; }
s32 *Menu() { return &sReplayMenu; }
ProgressReplaySlot *Slots() { return sSlots; }
GAddr Load(int) { return Heap_Alloc(64, 32, 0, kHeapAny); }
GAddr Unpack(GAddr, u32 *size) {
    constexpr u32 kTotal = 16 + 40092 + kMcReplayIconSize;
    GAddr a = Heap_Alloc(kTotal, 32, 0, kHeapAny);
    u32 table[3] = {0, 16, 16 + 40092};
    memset(Port_Ptr(a), 0, kTotal);
    memcpy(Port_Ptr(a), table, sizeof table);
    *size = kTotal;
    return a;
}
GAddr Blob(s32 *size) {
    if (size) *size = kMcReplayBlobSize;
    return sBlob;
}
s32 Play(GAddr, s32) {
    sPlayed++;
    return 1;
}
void ClearTeams() {
    for (auto &s : sSlots) {
        s.flags = 0;
        for (s32 &c : s.chara) c = kMcEmptyChara;
    }
}

const McFlowNeighbours kWorld = {
    No,      No,    No,   No,   No,         No,   Yes,   No,   One,   One,  Confirm, Se,   Saving, Notice,
    Offline, Quick, None, None, ClearTeams, Base, Flags, Menu, Slots, Load, Unpack,  Blob, Play,   None,
};

void RunFlow(s32 mode) {
    McFlow_Start(mode);
    for (int i = 0; i < 3000 && McFlow_Update() != 0; i++) {
    }
    FUZZ_CHECK(gMcFlow->state == 0, "flow %d did not end", mode);
}

std::string Dir(const char *name) { return sCard + "/" + name; }
}  // namespace

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzGame_Start();
    std::string root = Fuzz_TempDir("card_save");
    setenv("QOR_SAVES", root.c_str(), 1);
    sCard = root + "/card1";
    Port_EnvResetForTest();
    Port_McResetForTest();
    sBlob = Heap_Alloc(kMcReplayBlobSize, 32, 0, kHeapAny);
    memset(Port_Ptr(sBlob), 0, kMcReplayBlobSize);
    McFlow_SetNeighboursForTest(&kWorld);
    Save_Init();
    McCard_Init();
    McFlow_Init();
    FUZZ_CHECK(gMcFlow, "no flow record");
    // The save's and slot 0's other files, so that the reads reach the data files.
    Port_McResetForTest();
    McCard_ResetForTest();
    McCard_Init();
    for (const char *d : {"BAKVRL-83016KLXM3", "BAKVRL-83016KLXM3R00"}) {
        std::string dir = Dir(d);
        mkdir(sCard.c_str(), 0755);
        mkdir(dir.c_str(), 0755);
        Fuzz_WriteFile(dir + "/icon.sys", "PS2D", 4);
    }
    Fuzz_WriteFile(Dir("BAKVRL-83016KLXM3/klxsm.ico"), "", 0);
    Fuzz_WriteFile(Dir("BAKVRL-83016KLXM3R00/klxsmr.ico"), "", 0);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    if (size < 4 || size > 4 + kMcReplayFileSize) return 0;
    int kind = data[0] % 3;
    int how = data[1];
    u32 flip = data[2] | (data[3] << 8);
    std::vector<u8> file(data + 4, data + size);
    size_t full = kind == 1 ? static_cast<size_t>(kMcReplayFileSize) : static_cast<size_t>(kSaveDataSize);
    if (how & 1) file.resize(full, 0x5A);
    if ((how & 2) && file.size() >= 56) {
        if (kind == 1) McCard_Checksum(reinterpret_cast<u32 *>(file.data() + 8), 48, 1);
        McCard_Checksum(reinterpret_cast<u32 *>(file.data()), static_cast<s32>(file.size()), 1);
    }
    if ((how & 4) && !file.empty()) file[(flip * 37u) % file.size()] ^= static_cast<u8>(1u << (flip % 8));

    McCard_ResetStep();
    sFlags = 0;
    if (kind == 0) {
        Fuzz_WriteFile(Dir("BAKVRL-83016KLXM3/BAKVRL-83016KLXM3"), file.data(), file.size());
        Save_SetDefaults(gSaveData.get());
        gSaveData->money = 4321;
        std::vector<u8> before(kSaveDataSize);
        memcpy(before.data(), gSaveData.get(), kSaveDataSize);
        RunFlow(kMcFlowBootLoad);
        // The load reads the first 16,384 bytes; a longer file is read that far.
        bool valid =
            file.size() >= static_cast<size_t>(kSaveDataSize) && McCard_GameSaveValid(file.data(), kSaveDataSize);
        const u8 *now = reinterpret_cast<const u8 *>(gSaveData.get());
        FUZZ_CHECK(memcmp(now, valid ? file.data() : before.data(), kSaveDataSize) == 0, "the memory copy is %s",
                   valid ? "not the valid save" : "changed by a refused save");
        FUZZ_CHECK(((sFlags & kProgressSaveLoaded) != 0) == valid, "the loaded flag does not match");
    } else if (kind == 1) {
        Fuzz_WriteFile(Dir("BAKVRL-83016KLXM3R00/BAKVRL-83016KLXM3R00"), file.data(), file.size());
        ClearTeams();
        RunFlow(kMcFlowReplayScan);
        McFlowHeader hdr{};
        bool whole = file.size() >= sizeof hdr;
        if (whole) memcpy(&hdr, file.data(), sizeof hdr);
        bool valid = whole && McCard_ReplayHeaderValid(&hdr);
        FUZZ_CHECK(((gMcFlow->flags & kMcFlowFoundReplay) != 0) == valid, "the scan's verdict does not match");
        FUZZ_CHECK(sSlots[0].flags & 1, "slot 0 is not known after the scan");
        if (valid) FUZZ_CHECK(memcmp(sSlots[0].chara, hdr.chara, sizeof hdr.chara) == 0, "slot 0's fighters differ");
        else FUZZ_CHECK(sSlots[0].chara[0] == kMcEmptyChara, "a damaged slot shows fighters");

        int played = sPlayed;
        McFlow_SetSlot(0);
        RunFlow(kMcFlowReplayLoad);
        bool playable = file.size() == static_cast<size_t>(kMcReplayFileSize) &&
                        McCard_Checksum(reinterpret_cast<u32 *>(file.data()), kMcReplayFileSize, 0) == 0;
        FUZZ_CHECK((sPlayed != played) == playable, "playback %s", playable ? "missed" : "of a damaged replay");
    } else {
        Fuzz_WriteFile(Dir("BAKVRL-83016KLXM3/BAKVRL-83016KLXM3"), file.data(), file.size());
        McCardFile f{};
        McCardFile_SetNames(&f, "KLXM3", -1, -1, 0);
        int steps = 0;
        while (!McCard_LoadFile(0, &f) && steps < 40) steps++;
        McCardPortInfo &p = gMcCardPort[0];
        FUZZ_CHECK(steps < 40, "the whole-file read did not end");
        FUZZ_CHECK(p.fileSize == static_cast<s32>(file.size()), "size %d for %zu bytes", p.fileSize, file.size());
        if (p.loadBuf) {
            FUZZ_CHECK(memcmp(Port_Ptr(p.loadBuf), file.data(), file.size()) == 0, "the bytes differ");
            Heap_Free(p.loadBuf);
        } else {
            FUZZ_CHECK(file.empty(), "no block for %zu bytes", file.size());
        }
    }
    return 0;
}

// Sound banks as they come from the disc or a mod: the input is a bank file (three parts: header,
// sequences, samples). Properties: a split file's parts lie inside the file, one of each kind; the
// effect id lookup over the parts and over the raw input reads nothing outside them (the sanitiser
// sees every read, the input is exactly its size) and a resolved sample of a playable id gives a
// block inside the sound RAM image. Then the driver binds the header from game memory, the samples
// go over by the transfer call, eight effects play and the mixer runs them for a while.
#include <cstring>
#include <vector>

#include "audio/snd_se.h"
#include "fuzz_support.h"
#include "port/console/sce_sd.h"
#include "port/console/sce_sif.h"
#include "port/core/memory.h"

extern "C" int FUZZ_INITIALIZE(int *, char ***) {
    FuzzMem_MapGameRegions();
    PortSe_ResetForTest(1);
    return 0;
}

extern "C" int FUZZ_TEST_ONE_INPUT(const u8 *data, size_t size) {
    // Raw input as header and as sequences.
    SeBytes raw = {data, static_cast<u32>(size)};
    SeSample s;
    for (int id = 0; id < 256; id += 17) SeResolve(raw, raw, id, &s);
    SeChunk(raw, 0xFFFFFFFFu, "Setb");

    SeBankParts p;
    if (!SeSplitBankFile(data, size, &p)) return 0;
    FUZZ_CHECK(p.hd + p.hdSize <= size && p.sq + p.sqSize <= size && p.bd + p.bdSize <= size, "a part passes the file");
    FUZZ_CHECK(p.hd != p.sq && p.sq != p.bd && p.hd != p.bd, "two kinds share a part");
    // Exact copies, so that a read past a part is a read past its buffer.
    std::vector<u8> hd(data + p.hd, data + p.hd + p.hdSize), sq(data + p.sq, data + p.sq + p.sqSize);
    for (int id = data[0] % 7; id < 256; id += 7) SeResolve({hd.data(), p.hdSize}, {sq.data(), p.sqSize}, id, &s);

    // Through the driver: the header in the game heap, the samples in sound RAM.
    sceSifCallRpc(nullptr, 0, 0, nullptr, 0, nullptr, 0, nullptr, nullptr);  // every voice off
    u8 *heap = Port_Ptr<u8>(kPortHeapBase);
    u32 hdBytes = p.hdSize < 65536 ? p.hdSize : 65536, bdBytes = p.bdSize < 65536 ? p.bdSize : 65536;
    memcpy(heap, hd.data(), hdBytes);
    memcpy(heap + 65536, data + p.bd, bdBytes);
    func_002967C0(0, 0x80D0, 0, 0, kPortHeapBase + 65536, 0, bdBytes);
    u32 bind[4] = {1, 0, kPortHeapBase, 0};
    sceSifCallRpc(nullptr, 3, 0, bind, sizeof bind, nullptr, 0, nullptr, nullptr);
    u8 cmds[4 + 8 * 12] = {8};
    for (int i = 0; i < 8; i++) {
        u8 *r = cmds + 4 + 12 * i;
        r[4] = 1, r[5] = data[(7 * i) % size], r[6] = 127, r[7] = 64;
        s32 pitch = (static_cast<s32>(data[(11 * i + 3) % size]) - 128) * 9;
        memcpy(r + 8, &pitch, 4);
    }
    sceSifCallRpc(nullptr, 13, 0, cmds, sizeof cmds, nullptr, 0, nullptr, nullptr);
    static s16 out[2 * 1024];
    PortSe_Mix(out, 1024);
    return 0;
}

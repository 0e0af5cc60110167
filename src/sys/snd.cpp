// Sound-effect banks and the sound command queue (see sys/snd.h).
#include "sys/snd.h"

#include <cstdio>
#include <cstring>

#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "gfx/dma.h"
#include "port/audio/sound_fx.h"
#include "port/console/sce_kernel.h"
#include "port/console/sce_sd.h"
#include "port/core/log.h"
#include "port/fpu/f32.h"
#include "sys/file.h"
#include "sys/heap.h"
#include "sys/save.h"
#include "sys/spu_heap.h"
#include "sys/stream.h"

// Process lifetime: made by Snd_Init.
GamePtr<SndMgr> gSndMgr;
// Send and the command queue do nothing while this is null, so a failed allocation leaves the game
// silent but running.
GamePtr<SndRpc> gSndRpc;
// Gives each queued effect its handle. Being 16 bits wide, it wraps from 65535 to 0.
u16 gSndSerial;
s32 gSndBankVolume[kSndSlots];
// When nonzero, Snd_PlaySeEx still queues effects and returns handles, but with volume 0.
s32 gPortSeSilent;

namespace {
// The function numbers sent with each remote call. The receiving side picks its action by them, so
// the values cannot be changed on this side alone.
enum Fn : unsigned {
    kFnInit = 0,
    kFnTerm = 1,
    kFnReset = 2,
    kFnSetBank = 3,
    kFnFreeBank = 4,
    kFnMono = 5,
    kFnPause = 6,
    kFnVolume = 7,
    kFnCmd8 = 8,
    kFnFrame = 9,
    kFnStopBank = 10,
    kFnCmdB = 11,
    kFnCmdC = 12,
    kFnCmdList = 13,
    kFnCmdE = 14,
    kFnFighters = 15,
};
constexpr unsigned kSndRpcId = 0x2000004;
// Must be at least the size of SndCmdList, because Snd_RpcFlush copies the whole list into the
// buffer.
constexpr int kRpcBufSize = 392;
// A 2-byte count and room for eleven 16-bit values.
constexpr int kFightersSize = 24;
constexpr int kFighterLoopsPerSide = 4;
constexpr int kVolumeDiv = 1152;
// The reloadable slots' fixed allocations, so that any later stage or fighter bank fits in place.
constexpr s32 kStageSpu = 0x13800, kStageHd = 2048, kStageSeq = 2048;
constexpr s32 kVoiceSpu = 0x8F000, kVoiceHd = 4096, kVoiceSeq = 2048;

// The send buffer of every remote call.
alignas(16) u8 gSndRpcBuf[kRpcBufSize];

int RealSpuTransfer(int block, int command, int core, int mode, const void *source, u32 soundAddress, int size) {
    // A null source becomes address 0, and a negative size becomes 0 before the cast could turn it
    // into a huge one.
    GAddr from = source ? Port_Addr(source) : 0;
    return func_002967C0(block, command, core, mode, from, soundAddress, size < 0 ? 0u : static_cast<u32>(size));
}
// The calls that leave this module go through this table, so a test can replace them with
// Snd_SetNeighboursForTest.
const SndNeighbours kReal = {sceSifCallRpc,        RealSpuTransfer,          Port_SeBind,
                             BtlScript_IsSlotBusy, BtlCharApi_GetSoundCount, BtlCharApi_GetSound};
const SndNeighbours *sN = &kReal;

// Takes the lowest set bit: mask 8 gives slot 3, and so does 24. A mask with no slot bit gives
// slot 0, the same as mask 1.
int SlotOf(int mask) {
    for (int i = 0; i < kSndSlots; i++)
        if (mask & (1 << i)) return i;
    return 0;
}

// Callers must have checked gSndMgr and supply a slot in range.
SndBank *Bank(int slot) { return &gSndMgr->banks[slot]; }
SndCmdList *CmdList() { return &gSndRpc->list; }

void PutWord(int index, u32 value) { memcpy(gSndRpcBuf + 4 * index, &value, 4); }

void Send(unsigned function, int size) {
    if (!gSndRpc) return;
    // The call hands the buffer over by DMA, so data still in the CPU cache has to be written back
    // first. Messages without arguments also send 4 bytes, whatever the buffer last held.
    FlushCache(0);
    sN->callRpc(&gSndRpc->client, function, 0, gSndRpcBuf, size, gSndRpc->receive, sizeof gSndRpc->receive, nullptr,
                nullptr);
}
void Send1(unsigned function, u32 w0) {
    PutWord(0, w0);
    Send(function, 4);
}
void Send2(unsigned function, u32 w0, u32 w1) {
    PutWord(0, w0);
    PutWord(1, w1);
    Send(function, 8);
}

void ClearList() {
    if (gSndRpc) memset(CmdList(), 0, sizeof(SndCmdList));
}
// Also true when there is no queue at all, so this one test makes NextCmd usable. Commands that
// meet a full list are dropped until the next flush empties it.
bool ListFull() { return !gSndRpc || CmdList()->count >= kSndCmdMax; }
// Returns the free record without claiming it. The caller fills it in and then raises the count.
SndCmd *NextCmd() { return &CmdList()->cmd[CmdList()->count]; }

// Mode 1 waits for the transfer to end. Mode 0 just asks, and 1 means done.
int TransferStatus(int mode) { return sN->spuTransfer(1, kSdTransferStatus, 1, mode, nullptr, 0, 0); }
void TransferWrite(GAddr source, s32 soundAddress, int size) {
    sN->spuTransfer(1, kSdTransferWrite, 1, 0, Port_Ptr(source), static_cast<u32>(soundAddress), size);
}

// A pending upload is dropped; one already started is waited for first.
void DropUpload(SndBank *b) {
    if (b->pending && b->uploading) TransferStatus(1);
    b->pending = b->uploading = 0;
}

int OptionSe() { return gSaveData ? gSaveData->seVolume : 0; }

u32 Word(const u8 *p) {
    u32 v;
    memcpy(&v, p, 4);
    return v;
}

// How many bytes of the bank file can be read: its game-heap block's size, or else what the
// file says of itself.
u32 FileExtent(GAddr file) {
    if (const HeapBlock *b = Heap_FindBlock(file)) return static_cast<u32>(b->dataSize);
    return Word(Port_Ptr<u8>(file) + 16);
}

// Returns null on success, otherwise the reason as text for Refuse.
const char *ParseAt(GAddr file, SndBankLayout *out) {
    if (!file) return "there is no file";
    return SndBank_Parse(Port_Ptr<u8>(file), FileExtent(file), out);
}

void Refuse(int slot, GAddr file, const char *why) {
    Port_Log(LogArea::Sys, LogLevel::Error, LogStream::Err,
             "qor: sound: the bank file at %08x is not loaded into slot %d: %s\n", file, slot, why);
}

s32 Scale(int slot, int volume) {
    // The product is formed unsigned so that extreme values wrap instead of overflowing. Volume 64
    // with bank volume 128 and option 9 gives 73728 / 1152 = 64. With no save image the option
    // counts as 0, so the effect is silent.
    u32 p = static_cast<u32>(volume) * static_cast<u32>(gSndBankVolume[slot]) * static_cast<u32>(OptionSe());
    s32 v = static_cast<s32>(p) / kVolumeDiv;
    return v < 0 ? 0 : v > 127 ? 127 : v;
}

// The caller must have checked ListFull. The handle goes into the record as well as to the caller,
// so that a later stop command can name this one sound.
int QueueRecord(int mask, int id, int volume, int pan, int pitch, int loop) {
    SndCmd *c = NextCmd();
    c->loop = static_cast<u8>(loop);
    c->bank = static_cast<u8>(mask);
    c->id = static_cast<u8>(id);
    c->volume = static_cast<u8>(volume);
    c->pan = static_cast<u8>(pan);
    c->pitch = pitch;
    c->type = kSndCmdPlay;
    c->handle = gSndSerial;
    CmdList()->count++;
    int handle = gSndSerial++;
    sN->seBind(handle, -1);
    return handle;
}

void QueueStopId(int mask, int id) {
    SndCmd *c = NextCmd();
    c->type = kSndCmdStopId;
    c->bank = static_cast<u8>(mask);
    c->id = static_cast<u8>(id);
    CmdList()->count++;
}

void QueueStopHandle(int handle) {
    SndCmd *c = NextCmd();
    c->type = kSndCmdStopHandle;
    c->handle = static_cast<u16>(handle);
    CmdList()->count++;
}
}  // namespace

// Null restores the real calls. The table is kept by address, so it must outlive its use.
void Snd_SetNeighboursForTest(const SndNeighbours *n) { sN = n ? n : &kReal; }

void Snd_ResetForTest() {
    // Forgets both blocks without freeing them; their memory remains the caller's concern.
    gSndMgr.addr = 0;
    gSndRpc.addr = 0;
    gSndSerial = 0;
    gPortSeSilent = 0;
}

// --- Start, stop and frame ---

void Snd_Init() {
    GAddr mgr = Heap_Alloc(sizeof(SndMgr), 32, 0, kHeapAny);
    if (!mgr) return;  // the game reports no errors: no bank table, no effects
    memset(Port_Ptr(mgr), 0, sizeof(SndMgr));
    gSndMgr.addr = mgr;
    gSndMgr->staging = IopHeap_Alloc(kSndStagingSize);
    SpuHeap_Init();
    sceSdRemoteInit();
    func_00296B48();
    // Must come before the master volume is set, since Send drops messages until the remote block
    // exists.
    Snd_RpcInit();
    Snd_SetMasterVolume(127);
}

void Snd_RpcInit() {
    GAddr rpc = Heap_Alloc(sizeof(SndRpc), 32, 0, kHeapAny);
    if (!rpc) return;
    memset(Port_Ptr(rpc), 0, sizeof(SndRpc));
    gSndRpc.addr = rpc;
    sceSifInitRpc(0);
    while (!gSndRpc->client.server) sceSifBindRpc(&gSndRpc->client, kSndRpcId, 0);
    // Sent after the bind loop has found the server; the loop repeats until it does.
    Send(kFnInit, 4);
}

void Snd_RpcFlush() {
    if (!gSndRpc) return;
    // The frame message goes out on every flush, even with no commands queued. It must precede the
    // copy of the list, since both use the same send buffer.
    Send(kFnFrame, 4);
    if (CmdList()->count) {
        memcpy(gSndRpcBuf, CmdList(), sizeof(SndCmdList));
        Send(kFnCmdList, sizeof(SndCmdList));
    }
    ClearList();
}

void Snd_Update() {
    // Queued commands go out first, whether or not a transfer is running.
    Snd_RpcFlush();
    if (!gSndMgr) return;
    for (int i = 0; i < kSndSlots; i++) {
        SndBank *b = Bank(i);
        if (!b->uploading) continue;
        // Uploads share one staging buffer, so nothing else may start while one is running. Once
        // it is done, the second loop can start the next slot in the same frame. With slots 3 and
        // 4 waiting, 3 is sent first and 4 starts when 3 has finished.
        if (TransferStatus(0) != 1) return;
        b->pending = b->uploading = 0;
        break;
    }
    for (int i = 0; i < kSndSlots; i++) {
        SndBank *b = Bank(i);
        if (!b->pending) continue;
        b->uploading = 1;
        Dma_SendToIop(gSndMgr->staging, b->body, b->bodySize);
        TransferWrite(gSndMgr->staging, b->spuAddr, b->bodySize);
        return;
    }
}

void Snd_Reset() {
    ClearList();
    Send(kFnReset, 4);
    // Waits for a running transfer before the flags that track it are dropped. The banks keep
    // their memory.
    TransferStatus(1);
    if (!gSndMgr) return;
    for (SndBank &b : gSndMgr->banks) b.pending = b.uploading = 0;
}

void Snd_Term() {
    Send(kFnTerm, 4);
    if (!gSndMgr) return;
    // The unloads read the bank table, so they must run before the manager block is freed.
    for (int i = 0; i < kSndSlots; i++)
        if (Bank(i)->spuAddr) Snd_UnloadBank(1 << i);
    IopHeap_Free(gSndMgr->staging);
    Heap_Free(gSndMgr.addr);
    gSndMgr.addr = 0;
}

// --- Bank files ---

const char *SndBank_Parse(const u8 *file, u32 size, SndBankLayout *out) {
    if (size < 20) return "it is shorter than its 20-byte header";
    u32 bodyOfs = Word(file + 4), hdOfs = Word(file + 8), seqOfs = Word(file + 12), endOfs = Word(file + 16);
    // Ascending offsets keep the size subtractions below from wrapping. Offsets 32, 1056, 1568 and
    // 1600 give a body of 1024 bytes, a header of 512 and a sequence of 32.
    if (bodyOfs > hdOfs || hdOfs > seqOfs || seqOfs > endOfs) return "its parts are out of order";
    // The second limit makes the part sizes fit an s32.
    if (endOfs > size || endOfs > 0x7FFFFFFFu) return "its parts reach past the end of the file";
    // Starts are rounded down to 4 bytes while the sizes come from the raw offsets. From here on
    // *out is partly filled even if a later check fails, so callers may use it just when null is
    // returned.
    out->body = bodyOfs & ~3u;
    out->hd = hdOfs & ~3u;
    out->seq = seqOfs & ~3u;
    out->bodySize = static_cast<s32>(hdOfs - bodyOfs);
    out->hdSize = static_cast<s32>(seqOfs - hdOfs);
    out->seqSize = static_cast<s32>(endOfs - seqOfs);

    // Header reads stay inside the header part.
    u64 hd = out->hd, hdEnd = hd + static_cast<u64>(out->hdSize);
    if (hd + 52 > hdEnd) return "its header is too short";
    u64 chunk = hd + (Word(file + hd + 48) & ~3u);
    if (chunk + 16 > hdEnd) return "its sample table lies outside the header";
    out->maxNumber = Word(file + chunk + 12);
    // The stored number is the highest sample index, so the count is one more. In 64 bits a value
    // of 0xFFFFFFFF cannot wrap to 0 and slip past the range check.
    u64 samples = static_cast<u64>(out->maxNumber) + 1;
    // A 16-byte chunk header and 4 bytes per sample precede the 8-byte parameter records. With 10
    // samples the records start at chunk + 56, and the loop byte of sample 3 is at chunk + 56 + 24
    // + 6.
    u64 params = chunk + 16 + samples * 4;
    u64 flagged = samples < kSndLoopSamples ? samples : kSndLoopSamples;
    if (params + flagged * 8 > hdEnd) return "its sample table lies outside the header";
    memset(out->loop, 0, sizeof out->loop);
    for (u64 i = 0; i < flagged; i++) out->loop[i] = file[params + i * 8 + 6];
    return nullptr;
}

// Reads the header without any range check, so it must be given one that is known to be whole.
GAddr SndHd_GetVagInfo(GAddr header) { return header + (Word(Port_Ptr<u8>(header) + 48) & ~3u); }

// A file that cannot be parsed gives 0, as does a bank whose one sample is number 0.
int SndHd_GetVagMax(GAddr file) {
    SndBankLayout l;
    return ParseAt(file, &l) ? 0 : static_cast<int>(l.maxNumber);
}

void SndHd_GetLoopFlags(GAddr file, u8 *flags) {
    SndBankLayout l;
    if (ParseAt(file, &l)) return;
    // Entries past the bank's last sample are not written, so the caller should clear the array
    // first.
    u32 n = l.maxNumber < kSndLoopSamples ? l.maxNumber + 1 : kSndLoopSamples;
    for (u32 i = 0; i < n; i++) flags[i] = l.loop[i] ? 1 : 0;
}

void SndHd_GetLoopBits(GAddr file, u8 *bits) {
    SndBankLayout l;
    if (ParseAt(file, &l)) return;
    // Bits are set but not cleared, so the caller must pass zeroed bytes. Sample 10 sets bit 2 of
    // byte 1.
    for (int i = 0; i < kSndLoopSamples; i++)
        if (l.loop[i]) bits[i / 8] |= static_cast<u8>(1 << (i % 8));
}

// --- Banks ---

int Snd_SetupBank(int slot, int mask, GAddr file, int allocate) {
    if (!gSndMgr) return 0;
    SndBank *b = Bank(slot);
    SndBankLayout l;
    if (const char *why = ParseAt(file, &l)) {
        Refuse(slot, file, why);
        return 0;
    }
    s32 spu = l.bodySize, hd = l.hdSize, seq = l.seqSize;
    // A reload must fit what the slot reserved on its first load. For masks 8, 16 and 32 that is
    // the fixed size, not the file's: a stage bank with a 0x10000-byte body still reserves
    // 0x13800.
    if (!allocate) spu = b->spuSize, hd = b->hdIopSize, seq = b->seqIopSize;
    else if (mask == 8) spu = kStageSpu, hd = kStageHd, seq = kStageSeq;
    else if (mask == 16 || mask == 32) spu = kVoiceSpu, hd = kVoiceHd, seq = kVoiceSeq;
    // Differs from the console, which copies whatever the file gives: parts larger than the
    // slot's allocations or the staging buffer would overwrite their neighbours.
    if (l.bodySize > spu || l.hdSize > hd || l.seqSize > seq || l.bodySize > kSndStagingSize) {
        Refuse(slot, file, "its parts do not fit the slot");
        return 0;
    }
    if (allocate) {
        s32 spuAddr = SpuHeap_Alloc(spu);
        if (!spuAddr) {
            Refuse(slot, file, "the sound RAM has no room for it");
            return 0;
        }
        GAddr hdIop = IopHeap_Alloc(hd), seqIop = IopHeap_Alloc(seq);
        // All three allocations must succeed. On failure those made are given back, and since the
        // slot is written just after this test it still counts as empty.
        if (!hdIop || !seqIop) {
            SpuHeap_Free(spuAddr);
            IopHeap_Free(hdIop);
            IopHeap_Free(seqIop);
            Refuse(slot, file, "the sound processor's memory has no room for it");
            return 0;
        }
        b->spuAddr = spuAddr, b->hdIop = hdIop, b->seqIop = seqIop;
        b->spuSize = spu, b->hdIopSize = hd, b->seqIopSize = seq;
    }
    // These point into the file rather than at a copy, so the file has to stay in memory until the
    // parts have been sent.
    b->body = file + l.body, b->hd = file + l.hd, b->seq = file + l.seq;
    b->bodySize = l.bodySize, b->hdSize = l.hdSize, b->seqSize = l.seqSize;
    b->vagMax = static_cast<u8>(l.maxNumber);
    // Differs from the console: its loop flags ran on to the highest sample index past this
    // 19-byte field, and kept the flags of the slot's earlier banks.
    memset(b->loopBits, 0, sizeof b->loopBits);
    for (int i = 0; i < kSndLoopSamples; i++)
        if (l.loop[i]) b->loopBits[i / 8] |= static_cast<u8>(1 << (i % 8));
    return 1;
}

// The header and sequence go at once in both modes. With sync the body is sent and waited for too;
// otherwise Snd_Update sends it later, and the file must stay until Snd_IsUploadDone returns 1.
void Snd_SendBank(int slot, int sync) {
    SndBank *b = Bank(slot);
    Dma_SendToIop(b->hdIop, b->hd, b->hdSize);
    Dma_SendToIop(b->seqIop, b->seq, b->seqSize);
    if (sync) {
        Dma_SendToIop(gSndMgr->staging, b->body, b->bodySize);
        TransferWrite(gSndMgr->staging, b->spuAddr, b->bodySize);
        TransferStatus(1);
    } else {
        b->pending = 1;
        b->uploading = 0;
    }
}

namespace {
void AnnounceBank(int mask, const SndBank *b) {
    PutWord(0, static_cast<u32>(mask));
    PutWord(1, static_cast<u32>(b->spuAddr));
    PutWord(2, b->hdIop);
    PutWord(3, b->seqIop);
    Send(kFnSetBank, 16);
}
}  // namespace

void Snd_LoadBank(int mask, GAddr file, int sync) {
    if (!gSndMgr) return;
    int slot = SlotOf(mask);
    SndBank *b = Bank(slot);
    // A slot in use is left alone: it must be unloaded first, or replaced with Snd_ReloadBank.
    if (b->spuAddr) return;
    DropUpload(b);
    if (!Snd_SetupBank(slot, mask, file, 1)) return;
    Snd_SendBank(slot, sync);
    AnnounceBank(mask, b);
}

void Snd_ReloadBank(int mask, GAddr file, int sync) {
    // The slots whose first load reserves a fixed size, so that a different bank can take the same
    // place.
    if (mask != 8 && mask != 16 && mask != 32) return;
    if (!gSndMgr) return;
    int slot = SlotOf(mask);
    SndBank *b = Bank(slot);
    if (!b->spuAddr) return;
    DropUpload(b);
    // The old bank's sounds are stopped before its memory is overwritten. If the new file is then
    // refused, the old bank stays in the slot.
    Send1(kFnStopBank, static_cast<u32>(mask));
    if (!Snd_SetupBank(slot, mask, file, 0)) return;
    Snd_SendBank(slot, sync);
    AnnounceBank(mask, b);
}

void Snd_LoadBankFile(int mask, int fileId) {
    GAddr file = File_LoadSync(fileId, 0, 0);
    // Must be synchronous, because the file is freed on the next line and a waiting body would
    // still point into it.
    Snd_LoadBank(mask, file, 1);
    Heap_Free(file);
}

void Snd_UnloadBank(int mask) {
    if (!gSndMgr) return;
    SndBank *b = Bank(SlotOf(mask));
    // A sound address of 0 marks an empty slot, here and in Snd_IsBankLoaded, so a second unload
    // does nothing.
    if (!b->spuAddr) return;
    SpuHeap_Free(b->spuAddr);
    b->spuAddr = 0;
    IopHeap_Free(b->hdIop);
    b->hdIop = 0;
    IopHeap_Free(b->seqIop);
    b->seqIop = 0;
    // Differs from the console: a body still waiting would later be copied from a file that may
    // be gone to sound-RAM address 0.
    b->pending = b->uploading = 0;
    Send1(kFnFreeBank, static_cast<u32>(mask));
}

int Snd_IsBankLoaded(int mask) { return gSndMgr && Bank(SlotOf(mask))->spuAddr != 0; }

int Snd_IsUploadDone() {
    // With no bank table there is nothing to wait for, so a loop polling this can end.
    if (!gSndMgr) return 1;
    for (const SndBank &b : gSndMgr->banks)
        if (b.pending) return 0;
    return 1;
}

int Snd_BankIndex(int mask) { return SlotOf(mask); }

int Snd_GetVagMax(int mask) {
    if (!Snd_IsBankLoaded(mask)) return 0;
    return Bank(SlotOf(mask))->vagMax;
}

int Snd_IsLoopSe(int mask, int id) {
    if (!Snd_IsBankLoaded(mask) || id < 0 || id >= kSndLoopSamples) return 0;
    return (Bank(SlotOf(mask))->loopBits[id / 8] >> (id % 8)) & 1;
}

void Snd_PushSpuMark() {
    if (!gSndMgr || gSndMgr->markCount >= kSndMarks) return;
    gSndMgr->marks[gSndMgr->markCount++] = SpuHeap_GetFreeSize();
}

int Snd_PopSpuMark() {
    if (gSndMgr && gSndMgr->markCount > 0) gSndMgr->markCount--;
    return SpuHeap_GetFreeSize();
}

// --- Playing and stopping ---

int Snd_PlaySe(int mask, int id) { return Snd_PlaySeEx(mask, id, 64, 0, 0); }

int Snd_PlaySeEx(int mask, int id, int volume, int pan, int pitch) {
    if (!gSndMgr || !gSndRpc) return -1;
    int slot = SlotOf(mask);
    const SndBank *b = Bank(slot);
    // A bank whose body is still waiting or on its way cannot be played yet. Each refusal returns
    // -1, which no real handle equals.
    if (!b->spuAddr || b->pending) return -1;
    // Masks 16 and 32 are the fighter banks of side 0 and side 1; an effect is refused while that
    // side's script slot is busy.
    if ((mask == 16 || mask == 32) && sN->slotBusy(mask == 16 ? 0 : 1, 0)) return -1;
    // The cast turns a negative id into a huge one, so one comparison covers both ends.
    if (ListFull() || static_cast<u32>(id) >= 256) return -1;
    int loop = Snd_IsLoopSe(mask, id);
    int v = gPortSeSilent ? 0 : Scale(slot, volume);
    return QueueRecord(mask, id, v, Snd_ScalePan(pan), Snd_ScalePitch(pitch), loop);
}

int Snd_QueuePlay(int mask, int id, int volume, int pan, int pitch, int loop) {
    // Takes values already in the queue's ranges and refuses others instead of clamping them.
    // Unlike Snd_PlaySeEx it applies no volume settings and does not ask whether the bank is
    // loaded.
    if (pitch < -1200 || pitch > 1200 || volume < 0 || volume > 127 || pan < 0 || pan > 127) return -1;
    if (id < 0 || id > 255 || ListFull()) return -1;
    return QueueRecord(mask, id, volume, pan, pitch, loop);
}

void Snd_StopSe(int mask, int id) {
    if (!Snd_IsBankLoaded(mask) || ListFull() || static_cast<u32>(id) >= 256) return;
    QueueStopId(mask, id);
}

void Snd_QueueStopId(int mask, int id) {
    if (ListFull() || static_cast<u32>(id) >= 256) return;
    QueueStopId(mask, id);
}

void Snd_StopHandle(int handle) {
    // Ignoring negative handles lets a caller pass on the -1 of a refused play.
    if (ListFull() || handle < 0) return;
    QueueStopHandle(handle);
}

void Snd_QueueStopHandle(int handle) { Snd_StopHandle(handle); }

int Snd_ScaleVolume(int slot, int volume) {
    if (slot < 0 || slot >= kSndSlots) return 0;
    return Scale(slot, volume);
}

int Snd_ScalePan(int pan) {
    // Maps -64..63 onto 0..127, so a centred 0 becomes 64.
    if (pan < -64) pan = -64;
    if (pan > 63) pan = 63;
    return pan + 64;
}

int Snd_ScalePitch(int pitch) {
    // A pitch of 64 is one octave, 1200 cents, and 16 gives 300. Anything beyond an octave either
    // way is clamped, matching the range Snd_QueuePlay accepts.
    int cents = (f32::fromInt(pitch) * F32(0x41960000)).toInt();  // 18.75 cents per 1/64 octave
    return cents < -1200 ? -1200 : cents > 1200 ? 1200 : cents;
}

// --- Switches ---

void Snd_SetPause(int mask, int on) { Snd_RpcSetPause(mask, on); }
void Snd_StopBank(int mask) { Snd_RpcStopBank(mask); }

void Snd_StopBankAndResume(int mask) {
    Snd_RpcStopBank(mask);
    Snd_RpcSetPause(mask, 0);
}

void Snd_SetMasterVolume(int volume) { Snd_RpcSetVolume(255, volume); }

void Snd_SetStereo(int stereo) {
    // The messages carry a mono flag, so the stereo setting is inverted. Effects and streamed
    // audio are told separately and must agree.
    int mono = stereo == 0 ? 1 : 0;
    Snd_RpcSetMono(mono);
    Adx_SetMono(mono);
}

void Snd_SendFighters() {
    u16 values[(kFightersSize - 2) / 2];
    int count = 0;
    for (int side = 0; side < 2; side++) {
        // At most 4 values per side, 8 in all, which fits the 11 places. The sides are packed
        // together, so a side with fewer sounds leaves no gap.
        for (int i = 0; i < kFighterLoopsPerSide && i < sN->soundCount(side); i++) {
            s32 v = 0;
            sN->getSound(side, i, &v, nullptr, nullptr);
            values[count++] = static_cast<u16>(v);
        }
    }
    Snd_RpcSetFighters(count, values);
}

void Snd_CmdB(int a, int b) { Snd_RpcCmdB(a, b); }
void Snd_CmdC(int a) { Snd_RpcCmdC(a); }
void Snd_Cmd8(int a) { Snd_RpcCmd8(a); }
void Snd_CmdE() { Snd_RpcCmdE(); }

void Snd_RpcTerm() { Send(kFnTerm, 4); }

// Unlike Snd_Reset, this neither waits for a running transfer nor drops the banks' upload flags.
void Snd_RpcReset() {
    ClearList();
    Send(kFnReset, 4);
}

void Snd_RpcSetBank(int mask, int soundAddress, GAddr headerAddress, GAddr sequenceAddress) {
    PutWord(0, static_cast<u32>(mask));
    PutWord(1, static_cast<u32>(soundAddress));
    PutWord(2, headerAddress);
    PutWord(3, sequenceAddress);
    Send(kFnSetBank, 16);
}

void Snd_RpcFreeBank(int mask) { Send1(kFnFreeBank, static_cast<u32>(mask)); }
void Snd_RpcSetMono(int mono) { Send1(kFnMono, static_cast<u32>(mono)); }
void Snd_RpcSetPause(int mask, int on) { Send2(kFnPause, static_cast<u32>(mask), static_cast<u32>(on)); }
void Snd_RpcStopBank(int mask) { Send1(kFnStopBank, static_cast<u32>(mask)); }
void Snd_RpcSetVolume(int mask, int volume) { Send2(kFnVolume, static_cast<u32>(mask), static_cast<u32>(volume)); }
void Snd_RpcCmd8(int a) { Send1(kFnCmd8, static_cast<u32>(a)); }
void Snd_RpcCmdB(int a, int b) { Send2(kFnCmdB, static_cast<u32>(a), static_cast<u32>(b)); }
void Snd_RpcCmdC(int a) { Send1(kFnCmdC, static_cast<u32>(a)); }
void Snd_RpcCmdE() { Send(kFnCmdE, 4); }

void Snd_RpcSetFighters(int count, const u16 *values) {
    constexpr int kMax = (kFightersSize - 2) / 2;
    if (count < 0) count = 0;
    if (count > kMax) count = kMax;
    // The message has a fixed length, so unused places are sent as zeros. With a count of 3 the
    // values take bytes 2 to 7 and the other 16 are zero.
    memset(gSndRpcBuf, 0, kFightersSize);
    u16 n = static_cast<u16>(count);
    memcpy(gSndRpcBuf, &n, 2);
    if (count) memcpy(gSndRpcBuf + 2, values, static_cast<size_t>(count) * 2);
    Send(kFnFighters, kFightersSize);
}

int Snd_RpcCall(int function, const void *data, int size) {
    if (!gSndRpc) return 0;
    if (size < 0) size = 0;
    if (size > kRpcBufSize) size = kRpcBufSize;
    // With null data the call still goes out, carrying what the buffer already held.
    if (data && size) memcpy(gSndRpcBuf, data, static_cast<size_t>(size));
    Send(static_cast<unsigned>(function), size);
    // The first word of the reply. A result of 0 may also mean that the remote block does not
    // exist.
    return static_cast<int>(Word(gSndRpc->receive));
}

int Snd_RpcIsBusy() { return 0; }  // remote calls complete before they return here

int Snd_SpuTransfer(GAddr source, int soundAddress, int size) {
    return sN->spuTransfer(1, kSdTransferWrite, 1, 0, Port_Ptr(source), static_cast<u32>(soundAddress), size);
}
int Snd_SpuTransferWait() { return TransferStatus(1); }
int Snd_SpuTransferCheck() { return TransferStatus(0); }

// Sound-effect banks and the sound command queue: the game side of the console's sound-effect
// driver, reached by remote calls (sceSifCallRpc, served in-process by the audio engine). Eight
// bank slots, named by masks (bit i = slot i; one-slot operations take the lowest set bit, slot 0
// when none), hold one bank file each; every play and stop of a frame is queued and sent in one
// call by Snd_Update. Game thread only.
#pragma once
#include "port/console/sce_sif.h"
#include "port/core/types.h"

constexpr int kSndSlots = 8;
constexpr int kSndCmdMax = 32;
constexpr int kSndMarks = 16;
constexpr int kSndLoopSamples = 128;  // loop flags exist for samples 0..127
constexpr int kSndStagingSize = 0xA4800;

// One slot.
struct SndBank {
    s32 spuAddr;  // sound-RAM address of the samples; non-zero exactly while loaded
    GAddr seqIop;
    GAddr hdIop;
    GAddr body, hd, seq;  // the parts in the bank file
    s32 bodySize, hdSize, seqSize;
    s32 spuSize, hdIopSize, seqIopSize;  // the slot's allocations
    s32 pending;                         // the body still has to reach sound RAM
    s32 uploading;                       // that copy has started and is not confirmed
    u8 vagMax;                           // low byte of the highest sample index
    u8 loopBits[19];
};
static_assert(sizeof(SndBank) == 76);

struct SndMgr {
    SndBank banks[kSndSlots];
    GAddr staging;  // kSndStagingSize bytes of sound-processor memory
    s32 markCount;
    s32 marks[kSndMarks];
};
static_assert(sizeof(SndMgr) == 680);

// The command list's record (wire format of driver function 13).
enum { kSndCmdPlay = 0, kSndCmdStopId = 1, kSndCmdStopHandle = 2 };
struct SndCmd {
    u8 type;
    u8 loop;
    u16 handle;
    u8 bank;  // mask
    u8 id;
    u8 volume;  // 0..127
    u8 pan;     // 0 left, 64 centre, 127 right
    s32 pitch;  // cents, -1200..1200
};
static_assert(sizeof(SndCmd) == 12);

struct SndCmdList {
    s32 count;
    SndCmd cmd[kSndCmdMax];
};
static_assert(sizeof(SndCmdList) == 388);

struct SndRpc {
    u8 receive[64];
    sceSifClientData client;
    SndCmdList list;
};
static_assert(sizeof(SndRpc) == 492);

// Process lifetime: both made by Snd_Init (0 before).
extern GamePtr<SndMgr> gSndMgr;
extern GamePtr<SndRpc> gSndRpc;
extern u16 gSndSerial;  // the next effect handle
// Start-up data: each slot's volume.
extern s32 gSndBankVolume[kSndSlots];
// Set by the battle flow while the other player's pause menu runs online: effects play silently.
extern s32 gPortSeSilent;

// Start, stop and frame.
void Snd_Init();
void Snd_RpcInit();
// Sends the frame's commands and moves at most one pending bank body to sound RAM.
void Snd_Update();
void Snd_RpcFlush();
void Snd_Reset();
void Snd_Term();

// Banks. A bank file that does not hold together, or whose parts do not fit the slot, is refused
// with one "qor: sound:" line and the slot is left as it was.
void Snd_LoadBank(int mask, GAddr file, int sync);
// Only for masks 8, 16, 32 with a bank loaded: replaces it in the slot's allocations.
void Snd_ReloadBank(int mask, GAddr file, int sync);
void Snd_LoadBankFile(int mask, int fileId);
void Snd_UnloadBank(int mask);
int Snd_IsBankLoaded(int mask);
int Snd_IsUploadDone();
int Snd_BankIndex(int mask);
int Snd_GetVagMax(int mask);
int Snd_IsLoopSe(int mask, int id);
void Snd_PushSpuMark();
int Snd_PopSpuMark();
// 1 when the slot was set up; 0 when the file was refused (nothing changed).
int Snd_SetupBank(int slot, int mask, GAddr file, int allocate);
void Snd_SendBank(int slot, int sync);

// Bank-file readers. Loop flags are given for samples 0..127 only: `flags` holds 128 bytes and
// `bits` 16.
GAddr SndHd_GetVagInfo(GAddr header);
int SndHd_GetVagMax(GAddr file);
void SndHd_GetLoopFlags(GAddr file, u8 *flags);
void SndHd_GetLoopBits(GAddr file, u8 *bits);

// What a bank file holds, read from bytes in memory: offsets of its parts from the file's start
// (rounded down to 4), their sizes, the highest sample index and the loop byte of samples
// 0..min(maxNumber, 127).
struct SndBankLayout {
    u32 body, hd, seq;
    s32 bodySize, hdSize, seqSize;
    u32 maxNumber;
    u8 loop[kSndLoopSamples];
};
// Null when the file holds together, else what is wrong with it.
const char *SndBank_Parse(const u8 *file, u32 size, SndBankLayout *out);

// Playing and stopping: queued, sent by the next Snd_Update.
int Snd_PlaySe(int mask, int id);  // handle, or -1
int Snd_PlaySeEx(int mask, int id, int volume, int pan, int pitch);
int Snd_QueuePlay(int mask, int id, int volume, int pan, int pitch, int loop);
void Snd_StopSe(int mask, int id);
void Snd_QueueStopId(int mask, int id);
void Snd_StopHandle(int handle);
void Snd_QueueStopHandle(int handle);
int Snd_ScaleVolume(int slot, int volume);  // slot index, not a mask
int Snd_ScalePan(int pan);
int Snd_ScalePitch(int pitch);  // 1/64 octave -> cents

// Switches sent to the driver at once.
void Snd_SetPause(int mask, int on);
void Snd_StopBank(int mask);
void Snd_StopBankAndResume(int mask);
void Snd_SetMasterVolume(int volume);
void Snd_SetStereo(int stereo);
void Snd_SendFighters();
void Snd_CmdB(int a, int b);
void Snd_CmdC(int a);
void Snd_Cmd8(int a);
void Snd_CmdE();

void Snd_RpcTerm();
void Snd_RpcReset();
void Snd_RpcSetBank(int mask, int soundAddress, GAddr headerAddress, GAddr sequenceAddress);
void Snd_RpcFreeBank(int mask);
void Snd_RpcSetMono(int mono);
void Snd_RpcSetPause(int mask, int on);
void Snd_RpcStopBank(int mask);
void Snd_RpcSetVolume(int mask, int volume);
void Snd_RpcCmd8(int a);
void Snd_RpcCmdB(int a, int b);
void Snd_RpcCmdC(int a);
void Snd_RpcCmdE();
void Snd_RpcSetFighters(int count, const u16 *values);
// Any function with `data` as the send buffer (at most 392 bytes); the driver's first answer word.
int Snd_RpcCall(int function, const void *data, int size);
int Snd_RpcIsBusy();

int Snd_SpuTransfer(GAddr source, int soundAddress, int size);
int Snd_SpuTransferWait();
int Snd_SpuTransferCheck();

// The neighbours this module calls: the driver, the sound-RAM transfer, the audio engine's
// per-fighter binding, the battle script's voice slots and the fighters' sound loops. Tests
// install recording fakes.
struct SndNeighbours {
    int (*callRpc)(sceSifClientData *client, unsigned int function, unsigned int mode, void *send, int sendSize,
                   void *receive, int receiveSize, void (*callback)(void *), void *argument);
    int (*spuTransfer)(int block, int command, int core, int mode, const void *source, u32 soundAddress, int size);
    void (*seBind)(int handle, int actor);
    int (*slotBusy)(int side, int slot);
    int (*soundCount)(int side);
    void (*getSound)(int side, int index, s32 *value, s32 *bankMask, s32 *data);
};
// Null puts the real neighbours back.
void Snd_SetNeighboursForTest(const SndNeighbours *n);
// Forgets the bank table, the remote-call block, the handle counter and the silent flag
// without freeing them (tests rebuild the heaps first).
void Snd_ResetForTest();

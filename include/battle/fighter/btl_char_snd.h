// Fighter sound requests: positional requests queued during the frame and played once at its
// end, with per-fighter one-shot and loop handle sets (tag battles: 64 requests, own banks and
// stream players per fighter). Lifecycle calls (Init, ClearRequests, PlayRequests) and the voice
// and own-bank requests the manager makes are declared in battle/fighter/btl_char.h.
#pragma once
#include "battle/fighter/btl_char.h"

constexpr int kBtlSndReqs = 4;
constexpr int kBtlSndTagReqs = 64;
constexpr f32 kBtlSndNear = F32(0x43480000);  // 200.0
constexpr f32 kBtlSndFar = F32(0x44BB8000);   // 1500.0

struct View;

// Bank mask of a request kind: 4, 8, 16, 32 for kinds 0..3; -1 for any other kind.
int BtlCharSnd_GetBankMask(int kind);
// The one-shot and loop handle sets of fighter `player`; null without a header or fighter.
BtlFlagSoundSet *BtlCharSnd_GetSet(int player);
BtlFlagSoundSet *BtlCharSnd_GetLoopSet(int player);

// Queueing: one request when the list has room (4, 64 in a tag battle); nothing without a header.
void BtlCharSnd_PlayCommon(BtlChar *chr, int id);
void BtlCharSnd_PlayCommonFar(BtlChar *chr, int id);
void BtlCharSnd_PlayBank8(BtlChar *chr, int id);
void BtlCharSnd_PlayStream(BtlChar *chr, int id);
void BtlCharSnd_RequestAt(const Vec4 *pos, int kind, int id, f32 nearDist, f32 farDist);
void BtlCharSnd_Request(const Vec4 *pos, int owner, int kind, f32 nearDist, f32 farDist, int id);
// The frame's request list (the tag list in a tag battle); count through `count`.
const BtlFlagSndReq *BtlCharSnd_GetRequests(int *count);

int BtlCharSnd_IsRequested(int owner, int kind, int id);
int BtlCharSnd_IsLoopPlaying(int player, int kind, int id);
void BtlCharSnd_StoreHandle(BtlFlagSoundSet *set, int handle, int player, int kind, int id, int force);
void BtlCharSnd_Stop(BtlChar *chr, int kind, int id);
void BtlCharSnd_StopCommon(BtlChar *chr, int id);
void BtlCharSnd_StopUnrequestedLoops(BtlChar *chr);
// Volume 0..128 and pan -64..64 of a source at pos relative to the battle camera.
void BtlCharSnd_CalcVolPan(const Vec4 *pos, int *vol, int *pan, f32 nearDist, f32 farDist);

// Tag-battle players: the actor's voice (1) or effect (0) stream; the actor's sample (handle).
void TagSnd_Stream(int actor, int voice, int id, int vol, int pan);
int TagSnd_Sample(int actor, int kind, int id, int vol, int pan);

// The tag audio self-test: one line per check on standard output; the number of failures.
int BtlCharSnd_RunAudit();

// Tests: the camera view the volume and pan are taken from in place of the battle camera's
// (null: the battle camera's).
void BtlCharSnd_SetViewForTest(const View *view);

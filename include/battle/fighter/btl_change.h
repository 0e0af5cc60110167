// The change ring: mid-battle character, body and object changes wait here for the load steps.
#pragma once
#include "battle/fighter/btl_mgr_chr.h"

void BtlChange_Reset();
// The reserved request, or null when the ring is full (it holds seven) or outside a battle.
BtlChangeReq *BtlChange_Alloc();
BtlChangeReq *BtlChange_Pop();
BtlChangeReq *BtlChange_RequestChara(int player, int chara, int costume, int variant, int animChara, int altChara,
                                     int voiceChara);
int BtlChange_TryRequestChara(int player, int chara, int costume, int variant, int animChara, int altChara,
                              int voiceChara);
int BtlChange_RequestBody(int player, int chara, int costume, int variant);
BtlChangeReq *BtlChange_RequestObject(int player, int id, int costume, int variant, int slot);
void BtlChange_Update();
void BtlChange_SetTaken();
void BtlChange_SetLoaded();
void BtlChange_SetReady(int player);
void BtlChange_SetDone(int player);
int BtlChange_IsLoaded();
int BtlChange_IsLoadedFor(int player);
int BtlChange_IsBodyFor(int player);
int BtlChange_PendingFor(int player);
int BtlChange_GetPlayer();
// The load steps' view of the current request: a character (type 0) or object (type 1) change of
// this player waiting to be taken; its seven argument words (chara or object, costume, variant,
// animChara, altChara, voiceChara, slot; null outputs skipped); taken and loaded; ready (the
// requester's word, battle not paused).
int BtlChange_IsPendingType0(int player);
int BtlChange_IsPendingType1(int player);
void BtlChange_GetArgs(s32 *a, s32 *b, s32 *c, s32 *d, s32 *e, s32 *f, s32 *g);
void BtlChange_NotifyTaken();
void BtlChange_NotifyLoaded();
int BtlChange_IsReady();
int BtlChars_IsTimeStopped();
// The loader's hooks: a pending change of type 0 (body) or 1 (object) for player in state 1; the
// current change's seven argument words (null outputs skipped); taken, loaded; ready (state 4).
int BtlChange_IsPendingType0(int player);
int BtlChange_IsPendingType1(int player);
void BtlChange_GetArgs(s32 *a, s32 *b, s32 *c, s32 *d, s32 *e, s32 *f, s32 *g);
void BtlChange_NotifyTaken();
void BtlChange_NotifyLoaded();
int BtlChange_IsReady();

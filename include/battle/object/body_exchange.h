// Body exchange: a special attack makes two fighters swap bodies. Each takes the other's character,
// costume, model variant and health and keeps its own ki and blast. The pair is driven in step:
// locked, each model reloaded through the change ring, both hidden while it is finalised, then the
// swapped values written and both released. Declared for the fighter stages in battle/object/btl_obj.h:
// KrvBodyChange_Reset, KrvBodyChange_Update, KrvBodyChange_OnModelLoaded, KrvBodyChange_HideModel.
#pragma once
#include "port/core/types.h"

struct BtlMgrChr;

struct KrvBodyChange {
    s32 state;  // 0 free, 1 queued, 2 started, 3 change requested, 4 model ready, 5 loaded, 6 done
    s32 peer;
    s32 member;  // the actor's active member when queued
    s32 chara, costume, variant;  // the body this actor takes
    s32 health, healthMax;        // the peer's at capture
    s32 ki, blast;                // this actor's own at capture
    s32 frames;                   // frames since the pair started
};

// Frames a started exchange may wait for its models before it is given up.
constexpr int kBodyExchangeFrameLimit = 450;

void KrvBodyChange_Reset();
// Queues an exchange between two different actors below the fighter count, both free.
void KrvBodyChange_Queue(int attacker, int victim);
int KrvBodyChange_Active(int actor);
// The fighter's action handler while an exchange is active: phase 1 sets the lock flags.
void KrvBodyChange_Action(BtlMgrChr *fighter, int phase);
// The record of an actor (tests), null outside 0..9.
const KrvBodyChange *KrvBodyChange_Get(int actor);

// What the exchange asks of the change ring, actions, animation and models; defaults are the real
// modules.
struct BodyExchangeNeighbours {
    int (*action)(BtlMgrChr *chr);
    void (*requestAction)(BtlMgrChr *chr, int action);
    int (*pendingFor)(int player);
    int (*requestBody)(int player, int chara, int costume, int variant);
    int (*isBodyFor)(int player);
    int (*isLoadedFor)(int player);
    void (*setReady)(int player);
    void (*setDone)(int player);
    void (*requestAnim)(BtlMgrChr *chr);
    void (*reloadModel)(BtlMgrChr *chr);  // common tables, member parameters without gauges
    void (*formCurrent)(BtlMgrChr *chr);  // the new form taken as current, its colour preset
};
void BodyExchange_SetNeighboursForTest(const BodyExchangeNeighbours *n);

#include "fake_sequence.h"

#include "battle/battle.h"
#include "port/net_session.h"

namespace {
FakeSequence sSeq;
FakeNet sNet;
}  // namespace

FakeSequence &Fake_Sequence() { return sSeq; }
FakeNet &Fake_Net() { return sNet; }
void Fake_NeighboursReset() {
    sSeq = FakeSequence{};
    sNet = FakeNet{};
}

int BtlSeq_GetState() { return sSeq.state; }
const BtlClock *BtlSeq_GetClock() { return &sSeq.clock; }
const BtlClock *BtlSeq_GetSubClock() { return &sSeq.subClock; }

int Port_NetSideOptions(s32 camera[2], s32 shake[2]) {
    if (!sNet.sideOptions) return 0;
    for (int i = 0; i < 2; i++) {
        camera[i] = sNet.camera[i];
        shake[i] = sNet.shake[i];
    }
    return sNet.sideOptions;
}

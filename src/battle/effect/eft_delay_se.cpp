// Delayed sounds of the layer-3 effect list.
#include "battle/effect/eft_delay_se.h"

#include <cstring>

#include "battle/flow/btl_pool.h"
#include "battle/flow/btl_scene.h"
#include "sys/snd.h"

// Plays sounds after a countdown. Start adds one child task per row to the list built by the
// manager's Init, and each task counts down in its Update, plays its sound and marks itself dead.
// Init must have run first, since Start drops requests while the manager's address or list is
// zero.
GAddr gEftDelaySe;
const BtlTaskCls gEftDelaySeMgrClass =
    BtlTaskCls_Make(EftDelaySeMgr_Update, EftDelaySeMgr_Init, EftDelaySeMgr_Term, nullptr, nullptr, nullptr);
const BtlTaskCls gEftDelaySeClass =
    BtlTaskCls_Make(EftDelaySe_Update, EftDelaySe_Init, EftDelaySe_Term, nullptr, EftDelaySe_Reset, nullptr);

namespace {
const EftDelaySeNeighbours kReal = {BtlScene_IsCharStopped, Snd_PlaySeEx};
const EftDelaySeNeighbours *sN = &kReal;
EftDelaySe sArg;

EftDelaySe *Work(BtlTask *t) { return Port_Ptr<EftDelaySe>(t->work); }
}  // namespace

void EftDelaySe_SetNeighboursForTest(const EftDelaySeNeighbours *n) { sN = n ? n : &kReal; }

void EftDelaySe_Start(s32 objId, const EftDelaySeDef *def, s32 count) {
    // Effects may ask before the layer-3 list is built (or after it went): nothing to queue into.
    if (!gEftDelaySe || count <= 0) return;
    auto *list = Port_Ptr<BtlTaskList>(Port_Ptr<EftDelaySeMgr>(gEftDelaySe)->list);
    if (!Port_Ptr<EftDelaySeMgr>(gEftDelaySe)->list) return;
    for (s32 i = 0; i < count; i++) {
        // The init copies the row, so one record in the program image serves every call.
        sArg = {objId, def[i].seId, def[i].delay};
        BtlTaskList_AddTail(list, &gEftDelaySeClass, Port_Addr(&sArg));
    }
}

void EftDelaySeMgr_Update(BtlTask *) {}

void EftDelaySeMgr_Init(BtlTask *task, u32) {
    int slot = BtlPool_GetCurrent();
    gEftDelaySe = BtlPool_Alloc(slot, sizeof(EftDelaySeMgr));
    if (!gEftDelaySe) return;
    auto *m = Port_Ptr<EftDelaySeMgr>(gEftDelaySe);
    memset(m, 0, sizeof(*m));
    m->list = Port_Addr(BtlTask_CreateChildList(task, kEftDelaySeMax, sizeof(EftDelaySe)));
}

void EftDelaySeMgr_Term(BtlTask *) {
    if (!gEftDelaySe) return;
    BtlPool_Free(BtlPool_GetCurrent(), gEftDelaySe);
    gEftDelaySe = 0;
}

void EftDelaySe_Init(BtlTask *task, u32 arg) {
    EftDelaySe *w = Work(task);
    memset(w, 0, sizeof(*w));
    // Without an argument the row stays zero and plays seId 0 on its first running update.
    if (arg) *w = *Port_Ptr<EftDelaySe>(arg);
}

void EftDelaySe_Update(BtlTask *task) {
    EftDelaySe *w = Work(task);
    // The countdown is held while the character is stopped, so the sound is postponed rather than
    // lost.
    if (sN->charStopped(w->objId)) return;
    // The decrement comes before the test: a delay of 3 goes 2, 1, 0 and plays on the third
    // running update, while 0 and 1 both play on the first.
    if (--w->delay > 0) return;
    sN->playSe(4, w->seId, 127, 64, 0);
    BtlTask_SetDead(task);
}

void EftDelaySe_Term(BtlTask *) {}

// A reset discards a sound still waiting, without playing it.
void EftDelaySe_Reset(BtlTask *task, u32) { BtlTask_SetDead(task); }

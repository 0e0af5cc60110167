/*
 * Supplies a manager and an effect whose life the tests can count. Kit_Create hands the argument's
 * address to the family, KindInit copies the fields into the work record, and update and draw ask
 * the gates before they count. The term and serial counters are shared by the whole file: tests
 * can zero the first through Kit_Terms, while the serial keeps rising from one effect to the next.
 */
#include "eft_family_kit.h"

#include <cstring>

namespace {
int sTerms;
int sSerial;

void MgrInit(BtlTask *task, u32) { EftFamily_Open(EftFamilyId::TestKit, task, &gKitKind); }
void MgrTerm(BtlTask *) { EftFamily_Close(EftFamilyId::TestKit); }

void KindInit(BtlTask *task, u32 arg) {
    auto *w = static_cast<KitWork *>(EftFamily_ClearWork(&gKitKind, task));
    const KitArg *a = Port_Ptr<KitArg>(arg);
    w->objId = a->objId;
    w->life = a->life;
    w->type = a->type;
    w->viewOnly = a->viewOnly;
    w->serial = ++sSerial;
    w->flags = kEftFxAlive;
    EftFamily_TagOwner(task, a->objId);
}

void KindUpdate(BtlTask *task) {
    KitWork *w = Kit_Work(task);
    if (!EftFamily_IsStopped(w->objId, EftStopType{w->type})) {
        w->steps++;
        // With life 2 the second counted step sets the end bit, and the call below acts on it in
        // the same update.
        if (w->life > 0 && w->steps >= w->life) w->flags |= kEftFxEnd;
    }
    // Outside the stop gate, so a kill also ends an effect whose owner is stopped.
    EftFamily_EndIfAsked(task, w->flags);
}

void KindTerm(BtlTask *task) {
    sTerms++;
    Kit_Work(task)->flags = 0;
}

void KindDraw(BtlTask *task) {
    KitWork *w = Kit_Work(task);
    if (EftFamily_IsHidden(w->objId, EftStopType{w->type}, w->viewOnly != 0)) return;
    w->draws++;
}
}  // namespace

const BtlTaskCls gKitMgrClass = BtlTaskCls_Make(nullptr, MgrInit, MgrTerm, nullptr, nullptr, nullptr);
const BtlTaskCls gKitClass = BtlTaskCls_Make(KindUpdate, KindInit, KindTerm, nullptr, EftFamily_KindReset, KindDraw);
const EftFamilyKind gKitKind = {&gKitClass, kKitCapacity, sizeof(KitWork), offsetof(KitWork, flags)};

BtlTask *Kit_Create(int objId, int life, int type, bool viewOnly) {
    static KitArg arg;
    arg = KitArg{objId, life, static_cast<u8>(type), static_cast<u8>(viewOnly ? 1 : 0), {}};
    return EftFamily_Create(EftFamilyId::TestKit, Port_Addr(&arg));
}

KitWork *Kit_Work(BtlTask *task) { return Port_Ptr<KitWork>(task->work); }
int &Kit_Terms() { return sTerms; }

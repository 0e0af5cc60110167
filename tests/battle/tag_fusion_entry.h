// Gives a fighter of a running test battle one fusion entry (index 0, kind 1) that names its
// partner's character, with a result every side may use and a cost of 100,000 blast. The records
// live in the caller's static storage, where the game reads them.
#pragma once
#include "battle/action/btl_char_param.h"
#include "battle/fighter/btl_char.h"
#include "battle/object/btl_obj.h"
#include "port/core/memory.h"

constexpr int kTagFusionTestResult = 200;
constexpr s32 kTagFusionTestCost = 100000;

inline bool TagFusionTest_GiveEntry(BtlParamRec &storage, int inviter, int partner) {
    BtlChar *c = BtlChar_Get(inviter);
    BtlObj *o = c ? BtlChar_GetObj(c) : nullptr;
    if (!o || !BtlChar_Get(partner)) return false;
    // A fighter never fuses with its own character: the partner plays another one.
    BtlMember &mate = *BtlChar_ActiveMember(BtlChar_Get(partner));
    const int own = BtlChar_ActiveMember(c)->chara;
    if (mate.chara == own) mate.chara = own == 7 ? 8 : 7;
    const GAddr old = o->tbl.params[kSlotParam];
    storage = old ? *Port_Ptr<BtlParamRec>(old) : BtlParamRec{};
    storage.fusionSeq[0] = 1;
    storage.fusionResult[0] = kTagFusionTestResult;
    storage.fusionCost[0] = kTagFusionTestCost / 100000;
    for (u8 &p : storage.fusionPartner[0]) p = static_cast<u8>(BtlChar_ActiveMember(BtlChar_Get(partner))->chara);
    o->tbl.params[kSlotParam] = Port_Addr(&storage);
    // The form rule's permission is the action code's business; the entry alone decides here.
    BtlChar_SetHeldFlag(c, BtlFlag::IgnoreFormAllowed);
    return true;
}

// What the character API's files share: the lookups and the test hooks.
#pragma once
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/object/btl_obj.h"

// The installed test answers (all null in the game).
const BtlCharApiHooks &BtlCapi_Hooks();

inline BtlChar *Capi_Chr(int objId) { return BtlChar_FindByObjId(objId); }
inline BtlChar *Capi_Player(int player) { return BtlChar_Get(player); }
// A fighter's object, or the battle object with that id.
inline BtlObj *Capi_Obj(int objId) {
    if (BtlChar *c = Capi_Chr(objId)) return BtlChar_GetObj(c);
    return BtlObj_Get(objId);
}
inline BtlMemberGauge &Capi_Gauge(BtlChar *chr) { return BtlChar_ActiveMember(chr)->gauge; }
inline bool Capi_ActionIn(const BtlChar *chr, int lo, int hi) { return chr->act.current >= lo && chr->act.current <= hi; }

// The parameter record's fields the queries read: word 0 (16 bits), the signed byte 2, the aura
// kind byte 3, the radius (word 2), the flag words at bytes 16, 20 and 24, and the float word 50.
struct CapiParam {
    u16 word0;
    s8 byte2;
    s8 aura;
    f32 height;
    f32 radius;
    u32 word3;
    u32 flags, flags2, flags3;
    u32 words[43];
    f32 word50;
};
static_assert(sizeof(CapiParam) == 204);
const CapiParam *Capi_Param(BtlObj *obj);

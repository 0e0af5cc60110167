// Placeholders of the battle object modules not yet built: model-file lookups,
// talk tables, camera data, hold nodes, contacts, lean and look limits.
#include "battle/camera/btl_cam.h"
#include "battle/fighter/btl_mgr_chr.h"
#include "battle/flow/btl_seq.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_res.h"
#include "gfx/obj_shadow.h"
#include "maths/quat.h"
#include "port/core/pending.h"

// What the fighter stages use: no body volumes, hit volumes, common tables, colour presets or
// face states yet.
PENDING void BtlObj_ResetFaceTables(BtlObj *) {}
// No skill-list text is bound to objects yet.
PENDING GAddr BtlObj_GetSkillText(const BtlObj *) { return 0; }
// The fighters' talk tables as the battle sequence uses them: no fighter has specific lines.
PENDING const u8 *BtlObj_TalkTable(int) { return nullptr; }

// No camera data bound with the models yet: no animations and no cut tables.
PENDING GAddr BtlObj_GetCamAnim(BtlObj *, int, u32 *size) {
    *size = 0;
    return 0;
}
PENDING GAddr BtlObj_GetCharCamAnim(BtlObj *, int, u32 *size) {
    *size = 0;
    return 0;
}
PENDING GAddr BtlObj_GetCutTable(BtlObj *, u32 *count) {
    *count = 0;
    return 0;
}

// No fighter camera cuts, hold nodes or object contacts yet: the root, no contact.
PENDING int BtlObj_GetHoldNode(BtlObj *) { return 0; }
PENDING int BtlObj_GetContactNormal(BtlObj *, Vec4 *) { return 0; }
// No body lean is drawn yet.
PENDING void BtlObj_SetLean(BtlObj *, const Quat *) {}
// No character look limits yet: the head never turns.
PENDING int BtlObj_GetLookLimits(BtlObj *, BtlObjLookLimits *out) {
    *out = BtlObjLookLimits{};
    return 0;
}
// No model changes wait on a fighter object yet.
PENDING int BtlObj_HasPendingModel(BtlObj *) { return 0; }
PENDING void BtlObj_SaveModelPair(BtlObj *) {}

// The single-model load the viewer asks for, over the slot file loader.
PENDING void BtlRes_LoadSingle(int fromHeap, BtlResFile *block, int model) {
    if (model <= 0) return;
    BtlRes_SetFileId(block, model);
    BtlRes_LoadFile(block, fromHeap);
}

// Placeholder of the battle object modules not yet built: no face, fade, flash or emote, no pose
// or chain steps, no resource slots, no camera data.
#include "battle/btl_cam.h"
#include "battle/btl_obj.h"
#include "battle/btl_seq.h"
#include "port/pending.h"
#include "sys/obj_shadow.h"
#include "sys/quat.h"

// Frame steps of the animation, pose, chain, face, flash and alpha modules: nothing moves yet.
// The links keep their rest rotations until their swing steps exist.
PENDING void BObjChainA_StepAll(BtlObj *) {}
PENDING void BObjChainB_StepAll(BtlObj *) {}
// No model-file lookups yet.
PENDING int Krv_CharaFromModelFile(int) { return -1; }
// No placement or animation of objects yet: they keep what they were made with.
PENDING GAddr BtlObj_GetFaceTexture(BtlObj *) { return 0; }
PENDING int KrvBodyChange_HideModel(int) { return 0; }

// What the fighter stages use: no character files, body volumes, hit volumes, common tables,
// colour presets, face states or body exchange yet.
PENDING GAddr BtlObj_GetCharaFile(BtlObj *, int) { return 0; }
PENDING void BtlObj_ResetFaceTables(BtlObj *) {}
PENDING void KrvBodyChange_Reset() {}
PENDING void KrvBodyChange_Update() {}
PENDING int KrvBodyChange_OnModelLoaded(BtlMgrChr *) { return 0; }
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

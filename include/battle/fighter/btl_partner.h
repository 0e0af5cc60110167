// The partner object: one extra battle object a fighter may carry (a second model during a
// transformation, fusion or rush technique) that follows its owner, plays its own motions and
// turns their events into impacts, sounds and voice lines. Every operation but Attach does
// nothing, or answers its neutral value, while no partner is attached. BtlPartner_Update,
// BtlPartner_UpdateEvents and BtlPartner_Release are declared in battle/fighter/btl_char.h.
#pragma once
#include "battle/fighter/btl_char.h"

struct BtlObj;

// Motions of the partner's own model start at this id; lower ids belong to the owner.
constexpr int kBtlPartnerAnimFirst = 414;

void BtlCtrl_AttachPartner(int player, int res, int objId);
void BtlPartner_Attach(BtlChar *chr, int res, int objId);
int BtlPartner_IsActive(BtlChar *chr);
BtlObj *BtlPartner_GetObj(BtlChar *chr);
void BtlPartner_HandleEvents(BtlObj *obj, BtlChar *chr);
void BtlPartner_PlayAnim(BtlChar *chr, int anim);
// 1 once the motion reached its end frame (and with no partner), else 0.
int BtlPartner_StepAnim(BtlChar *chr);
void BtlPartner_SetFlag10(BtlChar *chr, int on);
void BtlPartner_SetFlag80(BtlChar *chr, int on);
void BtlPartner_LinkToOwner(BtlChar *chr);
void BtlPartner_PushDir(BtlChar *chr, const Vec4 *dir, f32 speed, f32 arg);
void BtlPartner_PushAngle(BtlChar *chr, f32 yaw, f32 speed, f32 arg);
void BtlPartner_SetObjFloats(BtlChar *chr, f32 a, f32 b);

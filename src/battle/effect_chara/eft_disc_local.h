// What the disc family's files share.
#pragma once
#include "battle/effect_chara/eft_disc.h"
#include "battle/effect_prims/eft_family.h"
#include "battle/fighter/btl_capi.h"
#include "battle/effect/eft_math.h"

constexpr f32 kEftDiscAlphaMax = F32(0x42FE0000);  // 127: the mesh colour's full

const EftDiscNeighbours *EftDisc_N();
const EftFamilyKind *EftDisc_Kind();
// The work record of a live disc handle, else null.
EftDisc *EftDisc_LiveWork(BtlTask *h);
int EftDisc_SetBits(BtlTask *h, s32 bits);
// The model's texture set and its image (a) and palette (b) entries; entries past the set bind none.
void EftDisc_SetTex(EftDisc *w, GAddr set, int a, int b);
void EftDisc_UnlinkOwn(BtlTask *task, int o);

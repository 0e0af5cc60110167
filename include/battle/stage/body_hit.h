// Body hits: every fighter's attack volumes of the frame against its opponent's body parts. A
// touch marks both objects' work records (contact bits 24..31), which the hit pass then reads.
#pragma once
#include "battle/object/btl_obj.h"

// Once per battle frame from the fighters' collision stage: each fighter against its target.
void BtlBodyHit_Update();
// The attacker's attack volumes against the defender's body: 1 on a touch, with both marks set.
int BtlBodyHit_Test(BtlObj *atk, BtlObj *def);
// The attack spheres, then the attack boxes, of a work record against the boxes of a body part
// list (bit 0 of a part's flags ends it): 1 at the first touch.
int BtlBodyHit_TestVolumes(const BobjWork *work, GAddr parts);

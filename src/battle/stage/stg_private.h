// Between the stage record and the debris pool (stg_record.cpp, stg_debris.cpp).
#pragma once

// Forgets the pool without freeing it: a test's heap was reset under it.
void StgRigid_ForgetForTest();

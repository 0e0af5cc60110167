// Between the stage record and the debris pool (stg_a.cpp, stg_c.cpp).
#pragma once

// Forgets the pool without freeing it: a test's heap was reset under it.
void StgRigid_ForgetForTest();

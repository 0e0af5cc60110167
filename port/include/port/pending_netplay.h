// What the platform core needs of the netplay session and rollback layer until it is built.
#pragma once
#include <cstddef>

// Non-zero while net mode is on and a session runs.
int Port_NetSession();
// Tells the rollback snapshot layer that these bytes are about to change.
void Port_StateTouch(void *addr, size_t size);
// Test hook that may delay a step (point 0: a disc read).
void Port_TestSlow(int point);

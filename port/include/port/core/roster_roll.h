// The menus' host-random roll for picks that never reach a battle's replay (an offline random
// fighter): SDL's generator on a private state, seeded once from the performance counter.
#pragma once

// A random integer from 0 to count - 1 (0 when count is below 1).
int Port_RosterRoll(int count);
// Tests: every roll goes to `roll` instead (null: back to SDL's generator).
void Port_RosterRollSetForTest(int (*roll)(int count));

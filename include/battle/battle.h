// Battle flow: one battle from its setup record to its result.
#pragma once

// Runs the battle the battle setup record describes (init, loop, term); returns 1.
int Battle_Main(int arg);

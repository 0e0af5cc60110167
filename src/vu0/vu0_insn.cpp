// Vector unit 0 instruction emulation over `gRefVu0`. Every instruction reads all of its
// operands before it writes a lane, so a destination may also be a source.
#include <cstring>

#include "vu0/insn.h"

// Process lifetime; Vu0_ResetState (tests) and Vu0_Init (start-up) set it up.
RefVu0State gRefVu0 = {
    .vf = {{.u = {0, 0, 0, 0x3F800000}}}, .acc = {}, .q = 0, .vi = {}, .status = 0, .mem = {}, .gpr = {}};

void Vu0_ResetState() {
    memset(&gRefVu0, 0, sizeof gRefVu0);
    gRefVu0.vf[vf0].u[3] = 0x3F800000;
}


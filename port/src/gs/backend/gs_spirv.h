// The shader programs compiled to SPIR-V at build time (tools/spirv), for the SDL GPU back end.
#pragma once
#include <cstddef>

struct GsSpirv {
    const char *name;  // the program text's name, e.g. "gs.frag"
    const unsigned char *code;
    size_t size;
};
// The compiled program of that name; null when there is none.
const GsSpirv *GsSpirv_Find(const char *name);

// Printer shared by every register type of port/gs/gs_regs.h.
#include "port/gs/gs_regs.h"

#include <cstdio>

// Prints a raw register value as name{field=0x..., ...} into the caller's buffer, cutting each
// field out by its lowest bit and width.
const char *GsReg_Format(char *out, size_t size, const char *name, u64 raw, const GsRegField *fields,
                         int count) {
    if (!out || size == 0) return out;
    size_t used = 0;
    // snprintf returns the length it wanted, so an error or cut text pins `used` at size - 1,
    // which ends the loop and omits the brace.
    auto put = [&](int n) { used = (n < 0 || used + static_cast<size_t>(n) >= size) ? size - 1 : used + n; };
    put(snprintf(out, size, "%s{", name));
    for (int i = 0; i < count && used < size - 1; i++) {
        u64 v = (raw >> fields[i].lo) & GS_REG_MASK(fields[i].bits);
        put(snprintf(out + used, size - used, "%s%s=0x%llx", i ? ", " : "", fields[i].name,
                     static_cast<unsigned long long>(v)));
    }
    if (used < size - 1) put(snprintf(out + used, size - used, "}"));
    return out;
}

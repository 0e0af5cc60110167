// Console functions that have no host meaning yet: calling one ends the process (status 3).
#pragma once

// Console functions that the game's tables name but that have no host meaning: each reports
// itself through Port_NotImplemented. In the order of the game's table.
struct PortMissingFunc {
    const char *name;
    void (*fn)();
};
enum { kPortMissingFuncs = 103 };
extern const PortMissingFunc gPortMissingFuncs[kPortMissingFuncs];

// Reports a console call that has no body yet ("qor: not implemented yet: %s") and exits 3.
[[noreturn]] void Port_NotImplemented(const char *name);

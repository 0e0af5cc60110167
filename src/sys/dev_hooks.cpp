// The frame's test hook table: empty until src/devtest fills it at start-up.
#include "sys/dev_hooks.h"

// Process lifetime: filled once before main; tests may swap it.
DevHooks gDevHooks;

// Placeholders for console SDK calls until their host versions exist. The sound processor's
// heap lives in the low arena; the disc search has no host meaning.
#include "sys/pending_sdk.h"

#include "port/memory.h"
#include "sys/sdk.h"

#define PENDING __attribute__((weak))

extern "C" {
PENDING void *sceSifInitIopHeap() { return nullptr; }
PENDING void *sceSifAllocIopHeap(unsigned int size) { return Port_LowAlloc(size); }
PENDING int sceSifFreeIopHeap(void *block) {
    Port_LowFree(block);
    return 0;
}
PENDING size_t sceSifQueryTotalFreeMemSize() { return 0x100000; }
PENDING size_t sceSifQueryMaxFreeMemSize() { return 0x100000; }
PENDING int sceCdSearchFile(void *, const char *) { Port_NotImplemented("sceCdSearchFile"); }
}

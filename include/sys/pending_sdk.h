// Console SDK calls the game services use whose host versions are not built yet.
#pragma once
#include <cstddef>

extern "C" {
// The sound processor's heap.
void *sceSifInitIopHeap();
void *sceSifAllocIopHeap(unsigned int size);
int sceSifFreeIopHeap(void *block);
size_t sceSifQueryTotalFreeMemSize();
size_t sceSifQueryMaxFreeMemSize();
// Looks a file up on the disc; `file` receives its location.
int sceCdSearchFile(void *file, const char *name);
}

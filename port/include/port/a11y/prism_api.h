// The screen-reader library's entry points as this program loads them at run time (and as our
// stand-in library in port/prism/ exports them). Only what the speech layer relies on is named:
// the configuration's first byte is its version; every other byte is the library's own.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Room for the library's configuration record (version 0.18.3), used exactly as returned.
typedef union PrismConfig {
    unsigned char raw[512];
    uint64_t align;
} PrismConfig;

typedef struct PrismContext PrismContext;
typedef struct PrismBackend PrismBackend;

typedef PrismConfig (*PrismConfigInitFn)(void);
typedef PrismContext *(*PrismInitFn)(PrismConfig *config);
typedef size_t (*PrismRegistryCountFn)(PrismContext *context);
typedef uint64_t (*PrismRegistryIdAtFn)(PrismContext *context, size_t index);
typedef const char *(*PrismRegistryNameFn)(PrismContext *context, uint64_t id);
typedef PrismBackend *(*PrismRegistryCreateFn)(PrismContext *context, uint64_t id);
typedef void (*PrismBackendFreeFn)(PrismBackend *backend);
typedef uint64_t (*PrismBackendGetFeaturesFn)(PrismBackend *backend);
typedef int (*PrismBackendInitializeFn)(PrismBackend *backend);
typedef int (*PrismBackendOutputFn)(PrismBackend *backend, const char *text, bool interrupt);
typedef int (*PrismBackendSpeakFn)(PrismBackend *backend, const char *text, bool interrupt);

// A backend is usable with either of these feature bits.
enum { kPrismUsableFeatures = 0x24 };

#ifdef __cplusplus
}
#endif

// Shared by the two GS packet targets: the game's memory regions, a fresh emulated GS per input
// with a draw layer that draws nothing (the packet readers are under test, not a rasteriser),
// and the input's bytes at a fixed heap address, cleared again afterwards.
//
// Input: byte 0 flags, bytes 1-2 the offset of the first tag (or transfer) from the data, bytes
// 3-4 a quadword count (GIF transfers without a chain), then the memory contents from kFuzzGsData.
#pragma once
#include <cstring>
#include <sanitizer/asan_interface.h>

#include "fuzz_support.h"
#include "gs/chip/gs_private.h"
#include "port/core/env.h"
#include "port/core/memory.h"
#include "port/core/settings.h"
#include "port/gs/gs_core.h"
#include "port/gs/gs_draw_ops.h"
#include "port/gs/gs_entry.h"

constexpr u32 kFuzzGsData = 0x00400000;  // inside the game heap range
constexpr size_t kFuzzGsHeader = 5;

inline const GsDrawOps *FuzzGs_NullOps() {
    static const GsDrawOps ops = {
        sizeof(GsDrawOps),
        kGsDrawOpsVersion,
        "fuzz",
        [] { return 1; },
        [] { return 0; },
        [] {},
        [](int, int, const GsVertex *) {},
        [](u64) {},
        [](int) {},
        [] {},
        [](int) {},
        [] {},
        [] {},
        [] {},
        [](u32) { return 0; },
        [](u32, u8 *) { return 0; },
        [] {},
    };
    return &ops;
}

inline void FuzzGs_Init() {
    FuzzMem_MapGameRegions();
    // A chain may read anywhere in the program's own image (game packets live in globals), as
    // the console reads its memory: AddressSanitizer's gaps between globals are opened, so that
    // only reads outside the image (heap, stack, unmapped memory) count as faults.
    ASAN_UNPOISON_MEMORY_REGION(__executable_start, static_cast<size_t>(_end - __executable_start));
    setenv("QOR_GS", "gpu", 1);
    setenv("QOR_GS_THREAD", "0", 1);
    setenv("QOR_SETTINGS", "", 1);
    Port_EnvResetForTest();
    Port_SettingsResetForTest();
}

// The quadwords a chain from `start` carries, walked by the DMA tag rules (VIF1: call and ret
// with a two-deep stack; GIF: walked like cnt), up to `limit`. Only a filter: inputs whose chain
// carries more are skipped, since walking megabytes of zero words (VIF no-ops) would make each
// input take seconds. The reader's own bound (64 MiB) is covered by the unit tests.
inline u64 FuzzGs_ChainQuadwords(u32 start, bool vif, u64 limit) {
    u64 total = 0;
    u32 at = start, stack[2], depth = 0;
    // The reader's own region rule (gs_readable) and tag fields (GsDmaTag), so the filter walks
    // what the reader would walk.
    for (u32 n = 0; n < kGsChainTagMax && total <= limit && (at & 15) == 0 && gs_readable(at, 16); n++) {
        u64 raw;
        memcpy(&raw, Port_Ptr<const void>(at), sizeof raw);
        GsDmaTag tag{raw};
        u32 qwc = static_cast<u32>(tag.qwc()), id = static_cast<u32>(tag.id());
        u32 addr = static_cast<u32>(tag.addr()), after = at + 16 + qwc * 16;
        bool ref = id == 0 || id == 3 || id == 4;
        if (ref && qwc && (addr & 15)) break;  // the reader cuts the chain there
        total += qwc;
        if (id == 0 || id == 7) break;
        if (id == 1) at = after;
        else if (id == 2) at = addr;
        else if (id == 3 || id == 4) at += 16;
        else if (!vif) at = after;
        else if (id == 5) {
            if (depth < 2) stack[depth++] = after;
            at = addr;
        } else if (depth > 0) at = stack[--depth];
        else break;
    }
    return total;
}
constexpr u64 kFuzzGsChainQuadwordsMax = 16384;  // 256 KiB

struct FuzzGsInput {
    u8 flags;
    u32 start;  // game address
    u32 qwc;
    size_t bytes;
};

// Resets the GS and lays out the input; false when it is too short.
inline bool FuzzGs_Begin(const u8 *data, size_t size, FuzzGsInput *in) {
    if (size < kFuzzGsHeader || size - kFuzzGsHeader > 0x100000) return false;
    Gs_ResetForTest();
    Gs_SetDrawOps(FuzzGs_NullOps());
    in->flags = data[0];
    in->start = kFuzzGsData + static_cast<u32>(data[1] | data[2] << 8);
    in->qwc = static_cast<u32>(data[3] | data[4] << 8);
    in->bytes = size - kFuzzGsHeader;
    memcpy(Port_Ptr<u8>(kFuzzGsData), data + kFuzzGsHeader, in->bytes);
    return true;
}

inline void FuzzGs_End(const FuzzGsInput &in) { memset(Port_Ptr<u8>(kFuzzGsData), 0, in.bytes); }

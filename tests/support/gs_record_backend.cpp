/*
 * Stands in for a GPU back end by logging calls and handing out made-up handles and pipeline
 * indices. Build() fills sTable from the local functions and the current options, and
 * RecBackend_Get gives out that one table. The state is file-wide and has no lock, so a test
 * should reset it before use and not call in from two threads at once.
 */
#include "support/gs_record_backend.h"

#include <cstdlib>
#include <cstring>
#include <map>

namespace {
RecBackendLog sLog;
std::set<u32> sFail;
std::map<u32, int> sPipes;
int sSlots = 1 << 20;
GsTex sNext = 1;
bool sAccess = true;
u32 sKeep = 1024;
void (*sPresent)();
GsBackend sTable;

// Handle ranges show what a handle is: textures count up from 1, and slot 3 has colour 0x10003,
// aux 0x20003 and depth 0x30003.
constexpr GsTex kWhite = 0xFFFF;

int Init() { return 1; }
void FrameEnd(GsDrawList &) {
    if (sPresent) sPresent();
}
void ScaleChanged() {}
GsTex White() { return kWhite; }
GsTex TexCreate(u32, u32, int, int) {
    GsTex t = sNext++;
    sLog.created.push_back(t);
    return t;
}
// Takes ownership of `pixels`, which must come from malloc, so the prefix is copied before the
// free. `bytes` logs the full size even when fewer are kept.
int TexUpload(GsTex tex, int level, u32 w, u32 h, int format, void *pixels, u32 bytes) {
    RecTexUpload u{tex, level, w, h, format, bytes, {}};
    u32 keep = bytes < sKeep ? bytes : sKeep;
    const u8 *p = static_cast<const u8 *>(pixels);
    u.pixels.assign(p, p + keep);
    sLog.uploads.push_back(std::move(u));
    free(pixels);
    return 1;
}
void TexDestroy(GsTex tex) { sLog.destroyed.push_back(tex); }
int SlotsLeft() { return sSlots; }
void Ensure(int slot) { sLog.ensured.push_back(slot); }
void Drop(int slot) { sLog.dropped.push_back(slot); }
GsTex Color(int slot) { return RecBackend_TargetColor(slot); }
GsTex Aux(int slot) { return 0x20000 + static_cast<GsTex>(slot); }
GsTex Depth(int slot) { return 0x30000 + static_cast<GsTex>(slot); }
int PipeGet(u32 key) {
    sLog.pipeAsks.push_back(key);
    // Checked after logging the ask and before the lookup, so a key can start failing even once it
    // has an index. Otherwise keys A, B, A give 0, 1, 0.
    if (sFail.count(key)) return -1;
    auto it = sPipes.find(key);
    if (it != sPipes.end()) return it->second;
    int index = static_cast<int>(sLog.pipeKeys.size());
    sLog.pipeKeys.push_back(key);
    sPipes[key] = index;
    return index;
}
int Read(int slot, u8 *rgba) {
    sLog.reads.push_back(slot);
    // The buffer must hold 512 x 448 RGBA pixels; each byte becomes the slot number's low byte, so
    // the source can be recognised.
    memset(rgba, slot, 512 * 448 * 4);
    return 1;
}
void Copy(int src, int dst) { sLog.copies.emplace_back(src, dst); }

// Rewrites the table in place, so pointers given out earlier see a changed option too.
void Build() {
    sTable = GsBackend{"record",
                       Init,
                       FrameEnd,
                       ScaleChanged,
                       White,
                       TexCreate,
                       TexUpload,
                       TexDestroy,
                       SlotsLeft,
                       Ensure,
                       Drop,
                       Color,
                       Aux,
                       Depth,
                       PipeGet,
                       sAccess ? Read : nullptr,
                       sAccess ? Copy : nullptr};
}
}  // namespace

const GsBackend *RecBackend_Get() {
    Build();
    return &sTable;
}

void RecBackend_Reset() {
    sLog = RecBackendLog{};
    sFail.clear();
    sPipes.clear();
    sSlots = 1 << 20;
    sNext = 1;
    sAccess = true;
    sKeep = 1024;
    sPresent = nullptr;
    Build();
}

void RecBackend_KeepUploadBytes(u32 bytes) { sKeep = bytes; }

// This is the live log, not a copy: later calls add to it and a reset empties it.
const RecBackendLog &RecBackend_Log() { return sLog; }
void RecBackend_FailPipeline(u32 key) { sFail.insert(key); }
void RecBackend_SetSlotsLeft(int n) { sSlots = n; }
void RecBackend_OfferTargetAccess(bool on) {
    sAccess = on;
    Build();
}
GsTex RecBackend_TargetColor(int slot) { return 0x10000 + static_cast<GsTex>(slot); }
void RecBackend_OnFrameEnd(void (*present)()) { sPresent = present; }

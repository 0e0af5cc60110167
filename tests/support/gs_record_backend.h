// A recording GPU back end for the draw layer's tests: every texture, target and pipeline call
// is kept in order; pipelines get indices in the order their keys are first asked for, and a
// key can be made to fail. Texture pixel blocks are freed as a real back end would.
#pragma once
#include <set>
#include <vector>

#include "gs/backend/gs_backend.h"

struct RecTexUpload {
    GsTex tex;
    int level;
    u32 w, h;
    int format;
    u32 bytes;
    std::vector<u8> pixels;  // the first bytes handed over (up to 1,024, or as RecBackend_KeepUploadBytes says)
};
struct RecBackendLog {
    std::vector<GsTex> created;  // handles in creation order (1, 2, ...)
    std::vector<RecTexUpload> uploads;
    std::vector<GsTex> destroyed;
    std::vector<int> ensured, dropped;
    std::vector<u32> pipeAsks;  // keys in the order the back end was asked
    std::vector<u32> pipeKeys;  // keys of the pipelines made, by index
    std::vector<std::pair<int, int>> copies;
    std::vector<int> reads;
};

const GsBackend *RecBackend_Get();
// Forgets the log and every option.
void RecBackend_Reset();
// Uploads keep this many of their first bytes from now on (1,024 after a reset).
void RecBackend_KeepUploadBytes(u32 bytes);
const RecBackendLog &RecBackend_Log();
// pipeGet answers -1 for this key from now on.
void RecBackend_FailPipeline(u32 key);
// Upload slots texSlotsLeft reports (default: many).
void RecBackend_SetSlotsLeft(int n);
// targetRead and targetCopy are offered (default) or null.
void RecBackend_OfferTargetAccess(bool on);
// Colour handle targetColor gives for a slot.
GsTex RecBackend_TargetColor(int slot);
// frameEnd calls `present` (null: does nothing), which sees the list as presented.
void RecBackend_OnFrameEnd(void (*present)());

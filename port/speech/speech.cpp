// Speech output: the screen-reader library loaded at run time, the "a11y" thread and its queue
// of eight requests, the remembered text for the repeat key, speech frames and the speech log.
#include "port/a11y/speech.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_loadso.h>
#include <SDL3/SDL_thread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/a11y/prism_api.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "speech_private.h"

namespace {
constexpr int kSlots = 8;
// A request holds at most 1023 bytes of text and a terminator. PortA11y_SayChunks cuts its pieces
// to 900 bytes so that they fit whole.
constexpr int kTextBytes = 1024;
constexpr int kLastBytes = 2048;
constexpr int kPathBytes = 1024;
// Registry ids tried first, in this order; ChooseBackend skips them when it then walks the
// registry.
constexpr u64 kPreferred[2] = {0x89CC19C5C4AC1A56ull, 0xAC3D60E9BD84B53Eull};

struct A11yRequest {
    char text[kTextBytes];
    int interrupt;
    // The frame count when the text was queued, not when it was spoken; the log prints this one.
    int frame;
};

// Filled as a plain array of function pointers by LoadLibrary, so the members must stay in the
// order of kEntryNames and nothing but function pointers may be added.
struct PrismApi {
    PrismConfigInitFn configInit;
    PrismInitFn init;
    PrismRegistryCountFn registryCount;
    PrismRegistryIdAtFn registryIdAt;
    PrismRegistryNameFn registryName;
    PrismRegistryCreateFn registryCreate;
    PrismBackendFreeFn backendFree;
    PrismBackendGetFeaturesFn backendGetFeatures;
    PrismBackendInitializeFn backendInitialize;
    PrismBackendOutputFn backendOutput;
    PrismBackendSpeakFn backendSpeak;
};
constexpr const char *kEntryNames[] = {
    "prism_config_init",        "prism_init",
    "prism_registry_count",     "prism_registry_id_at",
    "prism_registry_name",      "prism_registry_create",
    "prism_backend_free",       "prism_backend_get_features",
    "prism_backend_initialize", "prism_backend_output",
    "prism_backend_speak",
};
// Catches a name or member added on one side only. It compares sizes, so two entries swapped in
// one list still pass.
static_assert(sizeof(kEntryNames) / sizeof(kEntryNames[0]) * sizeof(void *) == sizeof(PrismApi));

// Process lifetime; written by the start-up before the thread runs, so the thread reads them
// without the lock. Tests: PortA11y_ResetForTest.
bool sStarted;
// Gates the public calls without the lock: it becomes 1 only after the lock, the queue's condition
// and the thread exist.
std::atomic<int> sOn{0};
std::atomic<int> sFrame{0};
SDL_SharedObject *sLib;
PrismApi sApi;
FILE *sLog;
char sBase[kPathBytes];
bool sHaveBase;
bool sBaseForTest;

// The thread and its queue; the queue, the remembered text and the stop and hold flags are guarded
// by sLock.
SDL_Mutex *sLock;
SDL_Condition *sWake;
SDL_Thread *sThread;
bool sStop;
bool sHold;
bool sExitHooked;
A11yRequest sQueue[kSlots];
// A ring: sHead is the oldest request and sCount how many wait. With sHead 6 and sCount 3 the next
// text goes to slot (6 + 3) % 8 = 1.
int sHead, sCount;
// What the repeat key says: the last interrupting text and the texts added after it.
char sLast[kLastBytes];
// Owned by the thread once it runs.
PrismBackend *sBackend;

void CopyCut(char *dst, const char *src, size_t cap) {
    size_t n = strnlen(src, cap - 1);
    memcpy(dst, src, n);
    dst[n] = 0;
}

// All or nothing: one missing entry point unloads the library and clears the table, so a non-null
// sLib means every pointer in sApi is set. The file name is joined directly to sBase, which
// therefore has to end in a separator.
void LoadLibrary() {
    if (!sHaveBase) return;
    char path[kPathBytes];
    int n = snprintf(path, sizeof path, "%s%s", sBase, "libprism.so");
    if (n < 0 || n >= static_cast<int>(sizeof path)) return;
    sLib = SDL_LoadObject(path);
    if (!sLib) return;
    auto *slots = reinterpret_cast<SDL_FunctionPointer *>(&sApi);
    for (size_t i = 0; i < sizeof(kEntryNames) / sizeof(kEntryNames[0]); i++) {
        slots[i] = SDL_LoadFunction(sLib, kEntryNames[i]);
        if (!slots[i]) {
            fprintf(stderr, "a11y: %s has no %s\n", path, kEntryNames[i]);
            SDL_UnloadObject(sLib);
            sLib = nullptr;
            sApi = {};
            return;
        }
    }
}

// Creates backend `id` and keeps it when it starts and can speak; frees it otherwise.
bool TryBackend(PrismContext *context, u64 id) {
    PrismBackend *backend = sApi.registryCreate(context, id);
    if (!backend) return false;
    if (sApi.backendInitialize(backend) == 0 && (sApi.backendGetFeatures(backend) & kPrismUsableFeatures)) {
        sBackend = backend;
        const char *name = sApi.registryName(context, id);
        fprintf(stderr, "a11y: speaking through %s\n", name ? name : "?");
        return true;
    }
    sApi.backendFree(backend);
    return false;
}

void ChooseBackend() {
    PrismConfig config = sApi.configInit();
    fprintf(stderr, "a11y: prism config version %u (written against Prism 0.18.3)\n", config.raw[0]);
    PrismContext *context = sApi.init(&config);
    if (!context) return;
    size_t count = sApi.registryCount(context);
    for (u64 id : kPreferred)
        if (TryBackend(context, id)) return;
    for (size_t i = 0; i < count; i++) {
        u64 id = sApi.registryIdAt(context, i);
        // Both were already tried above; a second attempt would only repeat the failure.
        if (id == kPreferred[0] || id == kPreferred[1]) continue;
        if (TryBackend(context, id)) return;
    }
    fprintf(stderr, "a11y: no screen reader or voice started\n");
}

// Back ends are created here rather than in StartUp, so a slow screen reader does not hold up the
// caller. With a log but no library the loop still runs and only writes the log.
int SpeechThread(void *) {
    if (sLib) ChooseBackend();
    A11yRequest req;
    for (;;) {
        SDL_LockMutex(sLock);
        while ((sCount == 0 || sHold) && !sStop) SDL_WaitCondition(sWake, sLock);
        if (sCount == 0) {  // stopping, and everything queued was spoken
            SDL_UnlockMutex(sLock);
            return 0;
        }
        // Copied out under the lock, so the slot can be reused and callers can queue more while
        // this text is being spoken.
        req = sQueue[sHead];
        sHead = (sHead + 1) % kSlots;
        sCount--;
        SDL_UnlockMutex(sLock);
        // A non-zero result from output means the text was not taken that way, so the same text
        // goes to plain speech.
        if (sBackend && sApi.backendOutput(sBackend, req.text, req.interrupt != 0) != 0)
            sApi.backendSpeak(sBackend, req.text, req.interrupt != 0);
        if (sLog) {
            // "+ " marks a text that did not interrupt: "Ready" queued in frame 12 gives "12 +
            // Ready", or "12 Ready" when it interrupted.
            fprintf(sLog, "%d %s%s\n", req.frame, req.interrupt ? "" : "+ ", req.text);
            fflush(sLog);
        }
    }
}

// Differs from the first form of this layer, whose thread ran until the process died: the thread
// is woken and joined, so what was queued is spoken and logged before exit.
void StopThread() {
    if (!sThread) return;
    SDL_LockMutex(sLock);
    sStop = true;
    sHold = false;
    SDL_SignalCondition(sWake);
    SDL_UnlockMutex(sLock);
    // Waited for with the lock released, because the thread needs it to drain the queue and see
    // sStop.
    SDL_WaitThread(sThread, nullptr);
    sThread = nullptr;
    sOn = 0;
}

void StartUp() {
    if (Port_Setting("a11y", 1) == 0) return;
    if (!sBaseForTest) {
        const char *base = SDL_GetBasePath();
        sHaveBase = base != nullptr && strlen(base) < sizeof sBase;
        if (sHaveBase) CopyCut(sBase, base, sizeof sBase);
    }
    // A path from the environment wins over the setting, whose log goes to the base folder. Either
    // way an earlier log is overwritten.
    if (const char *path = Port_GetEnv(Sw::A11yLog)) {
        sLog = fopen(path, "w");
    } else if (Port_Setting("a11y_log", 0) != 0 && sHaveBase) {
        char path[kPathBytes];
        int n = snprintf(path, sizeof path, "%sa11y_log.txt", sBase);
        if (n > 0 && n < static_cast<int>(sizeof path)) sLog = fopen(path, "w");
    }
    LoadLibrary();
    if (!sLib && !sLog) return;

    sLock = SDL_CreateMutex();
    sWake = SDL_CreateCondition();
    // The tables and keys are read before the thread starts and never change after.
    A11yLang_Start();
    A11yKeys_Start();
    if (sLock && sWake) sThread = SDL_CreateThread(SpeechThread, "a11y", nullptr);
    if (!sThread) {
        fprintf(stderr, "a11y: the speaker did not start: %s\n", SDL_GetError());
        return;
    }
    // Registered once per process even when tests start the layer again; StopThread does nothing
    // when no thread runs.
    if (!sExitHooked) {
        sExitHooked = true;
        atexit(StopThread);
    }
    sOn = 1;
}

// Under sLock.
void Push(const char *text, int interrupt) {
    // An interrupting text discards everything waiting, so it finds room even in a full queue. Any
    // other text is dropped when all eight slots are taken.
    if (interrupt) sCount = 0;
    else if (sCount == kSlots) return;
    A11yRequest &slot = sQueue[(sHead + sCount) % kSlots];
    CopyCut(slot.text, text, sizeof slot.text);
    slot.interrupt = interrupt;
    slot.frame = sFrame.load(std::memory_order_relaxed);
    sCount++;
    SDL_SignalCondition(sWake);
}
}  // namespace

const char *A11y_Base() { return sHaveBase ? sBase : nullptr; }
SDL_Mutex *A11y_Lock() { return sLock; }

int PortA11y_Begin() {
    if (!sStarted) {
        sStarted = true;
        StartUp();
    }
    // Counts on every call, even with speech off, so frame numbers do not depend on the setting.
    sFrame.fetch_add(1, std::memory_order_relaxed);
    return sOn.load();
}

int PortA11y_On() { return sOn.load(); }
int PortA11y_Frame() { return sFrame.load(std::memory_order_relaxed); }

void PortA11y_Say(const char *text, int flags) {
    if (!text || !text[0] || !sOn.load()) return;
    int interrupt = flags & kA11yInterrupt;
    SDL_LockMutex(sLock);
    if (interrupt) {
        CopyCut(sLast, text, sizeof sLast);
    } else {
        size_t have = strlen(sLast), add = strlen(text);
        // The 3 covers the longest joiner and a spare byte. With 2000 bytes remembered, 44 more
        // fit (2047) and 45 do not; a text that does not fit is still queued, just not remembered.
        if (have + add + 3 <= sizeof sLast - 1) {
            // Ends the previous text as a sentence unless it already has closing punctuation:
            // "Menu" then "Start" gives "Menu. Start", "Menu:" gives "Menu: Start".
            bool plain = have == 0 || strchr(".!?:", sLast[have - 1]);
            snprintf(sLast + have, sizeof sLast - have, "%s%s", plain ? " " : ". ", text);
        }
    }
    Push(text, interrupt);
    SDL_UnlockMutex(sLock);
}

// Returns the pieces handed to PortA11y_Say, 0 for null, blank text or speech off. They are queued
// without interrupting, so they follow what already waits.
int PortA11y_SayChunks(const char *text) {
    constexpr size_t kChunk = 900;
    if (!text || !sOn.load()) return 0;
    int chunks = 0;
    char piece[kChunk + 1];
    for (;;) {
        while (*text == ' ') text++;
        size_t rest = strlen(text);
        if (rest == 0) return chunks;
        size_t n = rest;
        if (rest > kChunk) {
            n = 0;
            // Keeps the last full stop followed by a space, so a piece ends with a whole sentence
            // where possible.
            for (size_t p = 0; p < kChunk; p++)
                if (text[p] == '.' && text[p + 1] == ' ') n = p + 1;
            if (n == 0) {
                // No sentence end: steps back over UTF-8 continuation bytes. A three-byte
                // character starting at byte 899 moves the cut from 900 to 899.
                n = kChunk;
                while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) n--;
                if (n == 0) n = kChunk;  // no character start at all: cut anyway rather than stall
            }
        }
        memcpy(piece, text, n);
        piece[n] = 0;
        PortA11y_Say(piece, 0);
        chunks++;
        text += n;
    }
}

void PortA11y_Repeat() {
    if (!sOn.load()) return;
    SDL_LockMutex(sLock);
    // Queued directly instead of through PortA11y_Say, which leaves the remembered text unchanged
    // for the next repeat.
    if (sLast[0]) Push(sLast, 1);
    SDL_UnlockMutex(sLock);
}

void PortA11y_Note(const char *text) {
    if (!sOn.load() || !sLog || !text) return;
    fprintf(sLog, "%d # %s\n", sFrame.load(std::memory_order_relaxed), text);
    fflush(sLog);
}

// ---- tests ----

void PortA11y_ResetForTest() {
    // Comes first: the thread uses the log, the library and the lock released below.
    StopThread();
    A11yLang_ResetForTest();
    A11yKeys_ResetForTest();
    if (sLog) fclose(sLog);
    sLog = nullptr;
    if (sLib) SDL_UnloadObject(sLib);
    sLib = nullptr;
    sApi = {};
    if (sWake) SDL_DestroyCondition(sWake);
    if (sLock) SDL_DestroyMutex(sLock);
    sWake = nullptr;
    sLock = nullptr;
    sBackend = nullptr;
    sStarted = false;
    sStop = sHold = false;
    sOn = 0;
    sFrame = 0;
    sHead = sCount = 0;
    sLast[0] = 0;
}

// Takes effect at the next start-up. Null makes StartUp ask SDL for the folder again; a folder too
// long for sBase leaves no base at all.
void PortA11y_SetBaseForTest(const char *folder) {
    sBaseForTest = folder != nullptr;
    sHaveBase = folder && strlen(folder) < sizeof sBase;
    if (sHaveBase) CopyCut(sBase, folder, sizeof sBase);
}

void PortA11y_HoldForTest(bool hold) {
    // Before start-up there is no lock and no thread, so the flag is set directly and holds the
    // queue from the first request.
    if (!sLock) {
        sHold = hold;
        return;
    }
    SDL_LockMutex(sLock);
    sHold = hold;
    if (!hold) SDL_SignalCondition(sWake);
    SDL_UnlockMutex(sLock);
}

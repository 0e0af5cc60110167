// A body run as the game runs it: on a game thread with the fixed game stack and the memory image
// mapped, so the memory snapshots (this program's own region list) save and restore it. Used in
// forked children and in the re-run copies of this program; the body's result is the thread's.
#pragma once
#include <pthread.h>
#include <unistd.h>

#include <cstdio>

#include "port/core/memory.h"
#include "support/test_support.h"

namespace tagnet_test {

// A failed check on the game thread: one line on standard error, status 1.
#define GAME_CHECK(cond)                                                                \
    do {                                                                                \
        if (!(cond)) {                                                                  \
            std::fprintf(stderr, "game check failed: %s (line %d)\n", #cond, __LINE__); \
            std::fflush(stderr);                                                        \
            _exit(1);                                                                   \
        }                                                                               \
    } while (0)

inline int (*&GameBody())() {
    static int (*body)();
    return body;
}
inline int &GameResult() {
    static int result;
    return result;
}

inline void *GameThread(void *) {
    int here;
    Port_SetGameStackTop(&here + 16);
    GameResult() = GameBody()();
    return nullptr;
}

// Maps the memory image and runs `body` on the game thread; its result, or 3 when the thread could
// not start.
inline int RunOnGameThread(int (*body)()) {
    TestMem_MapGameRegions();
    TestMem_Map(kPortStackBase, kPortStackSize);
    Port_LowAlloc(16);  // the arena exists from the start, as in the game
    GameBody() = body;
    pthread_attr_t attr;
    pthread_t thread;
    pthread_attr_init(&attr);
    pthread_attr_setstack(&attr, Port_Ptr(kPortStackBase), kPortStackSize);
    if (pthread_create(&thread, &attr, GameThread, nullptr) != 0) return 3;
    pthread_join(thread, nullptr);
    std::fflush(stderr);
    return GameResult();
}

}  // namespace tagnet_test

// Process entry of the game program: the start-up constructors and the game thread.
// Linked only into the game (tests build their own image through the test helpers).
#include <cstdio>
#include <cstdlib>
#include <pthread.h>

#include "port/core/data_check.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/quit.h"
#include "port/netplay/net_session.h"

extern "C" int __real_main(int argc, char **argv);

namespace {
int sArgc;
char **sArgv;
int sResult;

// The command line first, before the memory image and its data are looked at: the game has none,
// and a word given to it (a disc image, an option) would otherwise be ignored without a word, so it
// is refused with where the word belongs. Then the crash handler, so a failure while the image is
// built gets a report. (The C library hands start-up constructors the program's arguments.)
__attribute__((constructor(101))) void crash_init(int argc, char **argv, char **) {
    if (argc > 1) {
        Port_Log(LogArea::Platform, LogLevel::Fatal, LogStream::Err,
                 "qor: the game takes no arguments (got \"%s\"); its switches are environment variables "
                 "(README).\n"
                 "  To install the game's data from your disc image: Zarnoth-setup --install <disc image>\n",
                 argv[1]);
        Port_ExitFlushed(ExitStatus::GameUsage);
    }
    Port_CrashInit();
}
__attribute__((constructor(102))) void map_memory() { Port_MapMemory(); }

void *game_thread(void *) {
    int here;
    Port_SetGameStackTop(&here);
    sResult = __real_main(sArgc, sArgv);
    return nullptr;
}
}  // namespace

extern "C" int __wrap_main(int argc, char **argv) {
    sArgc = argc;
    sArgv = argv;
    if (Port_GetEnv(Sw::SignTest)) return ExitCode(Match_SignTest());
    Port_QuitOnSignals();
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) != 0 ||
        pthread_attr_setstack(&attr, Port_Ptr(kPortStackBase), kPortStackSize) != 0 ||
        pthread_create(&thread, &attr, game_thread, nullptr) != 0) {
        Port_Fatal(ExitStatus::Fatal, LogArea::Platform, LogStream::Err, "qor: cannot start the game thread\n");
    }
    pthread_attr_destroy(&attr);
    pthread_join(thread, nullptr);
    return sResult;
}

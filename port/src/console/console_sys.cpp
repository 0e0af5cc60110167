// The console's sound-processor, disc and system calls. The console boots its I/O processor,
// loads driver modules and binds remote calls; here every service runs in this process, so
// these calls succeed at once. Console functions without a host meaning end the process.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "port/console/sce_cd.h"
#include "port/console/sce_file.h"
#include "port/console/sce_kernel.h"
#include "port/console/sce_sd.h"
#include "port/console/sce_sif.h"
#include "port/core/memory.h"
#include "port/core/not_implemented.h"
#include "port/core/quit.h"

// Ends the process through Port_Fatal after printing the function's name. The rest falls into
// three groups: set-up and status calls that return a fixed answer, I/O heap calls served from the
// low arena, and functions that only lead here. The names of that last group sit in two macro
// lists, each expanded once into function bodies and once into the gPortMissingFuncs table, so
// bodies and table cannot drift apart.
void Port_NotImplemented(const char *name) {
    Port_Fatal(ExitStatus::NotImplemented, LogArea::Platform, LogStream::Out, "qor: not implemented yet: %s\n", name);
}

extern "C" {
int sceSifInitRpc(unsigned int) { return 0; }
int FlushCache(int) { return 0; }
// Non-zero means done for the reboot and the sync, so a boot loop that repeats them until they
// succeed passes on its first try.
int sceSifRebootIop(const char *) { return 1; }
int sceSifSyncIop() { return 1; }
int sceSifLoadModule(const char *, int, const char *) { return 0; }
int sceFsReset() { return 0; }
int sceSdRemoteInit() { return 0; }
int sceCdInit(int) { return 1; }
int sceCdMmode(int) { return 1; }
int GetThreadId() { return 1; }
int ChangeThreadPriority(int, int) { return 0; }

void *sceSifInitIopHeap() { return nullptr; }
void *sceSifAllocIopHeap(unsigned int size) { return Port_LowAlloc(size); }
void *sceSifFreeIopHeap(void *block) {
    // A block not from the arena is left alone.
    uintptr_t at = reinterpret_cast<uintptr_t>(block);
    // Arena addresses fit in 32 bits. Without the range test the cast would cut a larger host
    // pointer down to an unrelated arena address and free that; null is skipped too.
    if (at && at <= 0xFFFFFFFFu) Port_GameBigFree(static_cast<GAddr>(at));
    return nullptr;
}
// A fixed 1 MB, whatever sceSifAllocIopHeap has handed out.
int sceSifQueryTotalFreeMemSize() { return 0x100000; }
int sceSifQueryMaxFreeMemSize() { return 0x100000; }

int sceSifBindRpc(sceSifClientData *client, unsigned int, unsigned int) {
    if (!client) return -1;
    // Console programs poll this field and take a non-zero value as a finished binding. The
    // client's own address serves as that mark; there is no server behind it.
    client->server = Port_Addr(client);
    return 0;
}

// A negative status means the transfer has finished, so loops that wait for it end at once.
int sceSifDmaStat(unsigned int) { return -1; }
void *func_002B4AF0() { return nullptr; }
int func_00296B48() { return 0; }

// Has no return statement and depends on Port_NotImplemented not coming back. It is written out by
// hand because the macro makes only functions without parameters or result.
int sceCdSearchFile(void *, const char *) { Port_NotImplemented("sceCdSearchFile"); }

// The table's names: the disc-streaming calls, then sceCdSearchFile (its own signature, above),
// then the functions known only by their console address.
#define PORT_MISSING_CI(X) \
    X(dvCiGetFileSize) X(dvCiOpen) X(dvCiReqRd) X(htCiOpen) \
    X(htCiReqRd) X(mfCiOpen) X(mfCiReqRd)
// A name added here gains its body and its table entry together, but kPortMissingFuncs must be
// raised to match.
#define PORT_MISSING_ADDR(X) \
    X(func_00100000) X(func_0027BCD0) X(func_0027BD48) X(func_0027BDD8) \
    X(func_0027C0F0) X(func_0027C148) X(func_0027C1E0) X(func_0027C3C0) \
    X(func_0027C4A8) X(func_0027C4E0) X(func_0027C4E8) X(func_0027C680) \
    X(func_0027F7A0) X(func_0027F7F8) X(func_0027F810) X(func_0027F9B8) \
    X(func_0027FA00) X(func_0027FAC0) X(func_0027FC80) X(func_0027FCD0) \
    X(func_0027FD08) X(func_0027FD40) X(func_0027FDC0) X(func_0027FE80) \
    X(func_002826A0) X(func_00282758) X(func_002827E8) X(func_00282898) \
    X(func_00282930) X(func_00282978) X(func_00282AB8) X(func_00282BA8) \
    X(func_00282CF8) X(func_00283278) X(func_00283330) X(func_00283338) \
    X(func_00283348) X(func_002833F8) X(func_00283448) X(func_00283648) \
    X(func_00283818) X(func_00283A48) X(func_00283E98) X(func_00283F50) \
    X(func_00283FE0) X(func_00284090) X(func_00284198) X(func_00284298) \
    X(func_00284448) X(func_002845C0) X(func_00284730) X(func_0028B7C0) \
    X(func_0028B838) X(func_0028B850) X(func_0028B8F0) X(func_0028BD28) \
    X(func_0028BDC8) X(func_0028BE60) X(func_0028C028) X(func_0028C120) \
    X(func_0028C158) X(func_0028C160) X(func_0028C288) X(func_0029F2F8) \
    X(func_0029F370) X(func_0029F408) X(func_0029F4C0) X(func_0029F590) \
    X(func_0029F640) X(func_0029F6F8) X(func_0029F7F0) X(func_0029F8F0) \
    X(func_0029F990) X(func_0029FA40) X(func_0029FB20) X(func_0029FC08) \
    X(func_0029FCE0) X(func_0029FDB0) X(func_0029FED0) X(func_002A09D8) \
    X(func_002A0B18) X(func_002A0C00) X(func_002A0C10) X(func_002A0C20) \
    X(func_002A0E08) X(func_002A0E18) X(func_002A11E8) X(func_002A1278) \
    X(func_002A1310) X(func_002BA2D0) X(func_002BA308) X(func_002BA518) \
    X(func_002BA688) X(func_002BA938) X(func_002BC748)

// The # operator turns the name into the text that is printed, so the message names the exact
// function called.
#define PORT_MISSING_BODY(name) \
    [[noreturn]] void name() { Port_NotImplemented(#name); }
// Expanded inside the extern "C" block, so the symbols keep their plain names and game code can
// link to them.
PORT_MISSING_CI(PORT_MISSING_BODY)
PORT_MISSING_ADDR(PORT_MISSING_BODY)
#undef PORT_MISSING_BODY
}

// Pairs each name's text with its function. The array has a fixed size: too many entries fail to
// compile, while too few leave null ones at the end. sceCdSearchFile is cast only to fit the
// common pointer type.
#define PORT_MISSING_ENTRY(name) {#name, name},
const PortMissingFunc gPortMissingFuncs[kPortMissingFuncs] = {
    PORT_MISSING_CI(PORT_MISSING_ENTRY)
    {"sceCdSearchFile", reinterpret_cast<void (*)()>(sceCdSearchFile)},
    PORT_MISSING_ADDR(PORT_MISSING_ENTRY)
};
#undef PORT_MISSING_ENTRY

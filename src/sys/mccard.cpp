// Memory-card save files over the console card calls, one step per call so that the flows can
// draw their message box while an operation runs across frames.
#include "sys/mccard.h"

#include <cstdio>
#include <cstring>

#include "port/console/memory_card.h"
#include "sys/heap.h"

// Runs every card operation as a numbered step sequence: gMcCardStep picks the case, one entry
// issues a card call and a later entry polls for its end. Issue steps go through Call and leave
// the immediate answer in callResult; poll steps go through Done or PollStep and leave the outcome
// in syncResult. The step functions return 0 both while working and when stopped by an error, so
// callers must read syncResult to tell these apart. Command and step are one pair shared by both
// ports, so two operations cannot be interleaved.
s32 gMcCardCmd;
// Several operations leave the step past their last case when they finish; repeating the same
// operation then needs McCard_ResetStep first, since Enter restarts only on a change of command.
s32 gMcCardStep;
McCardPortInfo gMcCardPort[2];
u8 gMcCardIconSys[kMcIconSysSize];

namespace {
constexpr int kOpenRead = 1;
constexpr int kOpenWrite = 2;
constexpr int kOpenReadWrite = 3;
constexpr int kOpenCreateWrite = 0x202;
constexpr int kPollNoWait = 1;
// Used where syncResult is read or relied on straight after the call, with no later poll to
// collect it.
constexpr int kPollWait = 0;
constexpr char kGameDir[] = "BAKVRL-83016KLXM3";

// The file an operation opened and has not closed yet, per port; -1 none. An operation left at
// a failed step keeps its file open, so the next operation's first step closes it (a failed
// write is then dropped by the card, never committed).
s32 sOpen[2] = {-1, -1};

// Masks the index only: port 2 would share the record of port 0, while the card calls still get
// the unmasked value.
McCardPortInfo *Port(s32 port) { return &gMcCardPort[port & 1]; }

// Step protocol: another command in progress makes this one start afresh.
void Enter(s32 code) {
    // Command 0 leaves the step alone; the operations that clear the command set the step to 0
    // with it.
    if (gMcCardCmd != 0 && gMcCardCmd != code) gMcCardStep = 0;
}

void CloseStale(s32 port) {
    if (sOpen[port & 1] < 0) return;
    // The result of this close is polled once and dropped, and sOpen is cleared whatever it was,
    // so the same descriptor is not closed again from here.
    func_002A1FB8(sOpen[port & 1]);
    func_002A2498(kPollNoWait, nullptr, nullptr);
    sOpen[port & 1] = -1;
}

// Step 0 of an operation.
void Begin(s32 port, s32 code) {
    // Must come before the operation's own first call, or the poll inside could swallow that
    // call's result. If step 0 is entered again after a refused call, sOpen is already -1 and this
    // does nothing.
    CloseStale(port);
    // Flows read syncResult as this operation's outcome, so an old error must not survive into it.
    Port(port)->syncResult = 0;
    gMcCardCmd = code;
}

// A card call: 0 or more advances; -200 drains the pending command and the step is issued
// again on the next entry; any other failure stays.
void Call(McCardPortInfo *p, int ret) {
    // This is only the answer to issuing the command. A descriptor, length or byte count arrives
    // later in syncResult.
    p->callResult = ret;
    if (ret >= 0) {
        gMcCardStep++;
    } else if (ret == kMcErrBusy) {
        func_002A2498(kPollNoWait, nullptr, nullptr);
    }
}

// The completion poll into syncResult: true once a command has finished.
bool Done(McCardPortInfo *p) {
    // The finished command's number is not compared with anything, so Done relies on each issue
    // step being followed by its own poll step before the next call goes out.
    int cmd = 0;
    return func_002A2498(kPollNoWait, &cmd, &p->syncResult) == 1;
}

// A poll step that advances on success; a failure stays (the flows read syncResult).
bool PollStep(McCardPortInfo *p) {
    // False means either still running or finished with an error; the step is unchanged in both
    // cases and the next entry polls again.
    if (Done(p) && p->syncResult >= 0) {
        gMcCardStep++;
        return true;
    }
    return false;
}

void OpenCall(s32 port, const char *path, int mode) { Call(Port(port), func_002A1E58(port, 0, path, mode)); }
void CloseCall(s32 port) {
    McCardPortInfo *p = Port(port);
    Call(p, func_002A1FB8(p->fd));
    // Cleared as soon as the close is accepted, before its completion is polled. A refused close
    // keeps the entry, so a later CloseStale can still deal with it.
    if (p->callResult >= 0) sOpen[port & 1] = -1;
}
bool PollOpen(s32 port) {
    McCardPortInfo *p = Port(port);
    if (!PollStep(p)) return false;
    // The result of a finished open is the descriptor. It is also noted in sOpen, so that a stop
    // at any later step does not lose the open file.
    p->fd = p->syncResult;
    sOpen[port & 1] = p->fd;
    return true;
}

// Copies through memcpy because a u8 pointer promises no alignment for a 32-bit store.
void Put32(u8 *at, u32 v) { memcpy(at, &v, 4); }

// Cluster count of a file size: (size + 1,023) / 1,024.
s32 Clusters(s32 bytes) { return (bytes + 1023) / 1024; }
}  // namespace

void McCard_Init() {
    memset(gMcCardPort, 0, sizeof gMcCardPort);
    func_002A1A48();
    gMcCardCmd = kMcOpProbe;
    func_002A25B8(0, 0, nullptr, nullptr, nullptr);
    func_002A2498(kPollWait, nullptr, &gMcCardPort[0].syncResult);
}

s32 McCard_Probe(s32 port) {
    McCardPortInfo *p = Port(port);
    // Set without touching gMcCardStep; the next step operation compares its own code with this
    // one in Enter to decide whether to start afresh.
    gMcCardCmd = kMcOpProbe;
    p->syncResult = 0;
    func_002A25B8(port, 0, nullptr, nullptr, nullptr);
    func_002A2498(kPollWait, nullptr, &p->syncResult);
    return p->syncResult;
}

s32 McCard_GetStep() { return gMcCardStep; }
void McCard_ResetStep() { gMcCardStep = 0; }

s32 McCard_GetInfo(s32 port) {
    McCardPortInfo *p = Port(port);
    Enter(kMcOpInfo);
    switch (gMcCardStep) {
    case 0:
        Begin(port, kMcOpInfo);
        Call(p, func_002A25B8(port, 0, &p->type, &p->freeClusters, &p->format));
        return 0;
    case 1:
        if (!Done(p)) return 0;
        // Any finished query counts, also one with a negative syncResult, so the caller has to
        // judge the result. Step 2 returns 0 from then on, until McCard_ResetStep allows a new
        // query.
        gMcCardStep++;
        return 1;
    default: return 0;
    }
}

// Bypasses Enter and the step counter: query and wait happen in one call, and the answer is in the
// port record on return.
void McCard_GetInfoSync(s32 port) {
    McCardPortInfo *p = Port(port);
    gMcCardCmd = kMcOpInfoWait;
    p->callResult = func_002A25B8(port, 0, &p->type, &p->freeClusters, &p->format);
    func_002A2498(kPollWait, nullptr, &p->syncResult);
}

s32 McCard_CheckChange(s32 port) {
    McCardPortInfo *p = Port(port);
    Enter(kMcOpCheckChange);
    if (gMcCardStep == 0) {
        Begin(port, kMcOpCheckChange);
        Call(p, func_002A25B8(port, 0, nullptr, nullptr, nullptr));
        return 0;
    }
    // The step stays at 1 after the check has finished, so a new check of the card needs
    // McCard_ResetStep or another operation in between.
    return Done(p) ? 1 : 0;
}

s32 McCard_Format(s32 port) {
    McCardPortInfo *p = Port(port);
    Enter(kMcOpFormat);
    if (gMcCardStep == 0) {
        Begin(port, kMcOpFormat);
        Call(p, func_002A2AC8(port));
        return 0;
    }
    // A failed format stays at step 1 and keeps returning 0; the error is visible in syncResult
    // only.
    if (!Done(p) || p->syncResult < 0) return 0;
    gMcCardStep = 0;
    gMcCardCmd = 0;
    return 1;
}

// Steps 0 and 1 make the folder, 2 to 7 write icon.sys and 8 to 13 write the icon. The data file
// is left to McCard_WriteSave.
s32 McCard_CreateSave(s32 port, McCardFile *file) {
    McCardPortInfo *p = Port(port);
    Enter(kMcOpCreateSave);
    switch (gMcCardStep) {
    case 0:
        Begin(port, kMcOpCreateSave);
        Call(p, func_002A1F80(port, 0, file->dir));
        return 0;
    case 1:
        if (Done(p) && (p->syncResult >= 0 || p->syncResult == kMcErrNoFile)) {
            p->syncResult = 0;  // a folder that exists already is fine
            gMcCardStep++;
        }
        return 0;
    case 2: OpenCall(port, file->sysPath, kOpenCreateWrite); return 0;
    case 3: PollOpen(port); return 0;
    case 4:
        // Built in a global buffer because the write goes on after this function returns, when a
        // local array would be gone.
        McCard_BuildIconSys(file, gMcCardIconSys);
        Call(p, func_002A2320(p->fd, gMcCardIconSys, kMcIconSysSize));
        return 0;
    case 5:
    case 7:
    case 9:
    case 11:
        // Step 9 ends an open and must record the new descriptor for steps 10 and 12; steps 5, 7
        // and 11 end a write or a close and only need to advance.
        if (gMcCardStep == 9) PollOpen(port);
        else PollStep(p);
        return 0;
    case 6:
    case 12: CloseCall(port); return 0;
    case 8: OpenCall(port, file->iconPath[0], kOpenCreateWrite); return 0;
    case 10: Call(p, func_002A2320(p->fd, Port_Ptr(file->icon), file->iconSize)); return 0;
    case 13: return PollStep(p) ? 1 : 0;
    default:
        // Step 13 returns 1 and leaves the step at 14. An entry after that lands here, reports 1
        // once more and clears the pair, so the entry after that starts a new save.
        gMcCardStep = 0;
        gMcCardCmd = 0;
        return 1;
    }
}

// Steps 0 to 7 write the data file and 8 to 19 see to the icon, which is rewritten only if it is
// absent or has the wrong length.
s32 McCard_WriteSave(s32 port, const void *data, s32 size, McCardFile *file) {
    McCardPortInfo *p = Port(port);
    Enter(kMcOpWriteSave);
    switch (gMcCardStep) {
    case 0:
        Begin(port, kMcOpWriteSave);
        OpenCall(port, file->dataPath, kOpenCreateWrite);
        return 0;
    case 1:
        if (!Done(p)) return 0;
        if (p->syncResult >= 0) {
            p->fd = p->syncResult;
            sOpen[port & 1] = p->fd;
            // Skips steps 2 and 3, which are the second attempt at opening.
            gMcCardStep = 4;
        } else {
            // A failed create is not yet an error: it is cleared, and step 2 tries a plain write
            // open, whose failure does stop the operation.
            p->syncResult = 0;
            gMcCardStep = 2;
        }
        return 0;
    case 2: OpenCall(port, file->dataPath, kOpenWrite); return 0;
    case 3: PollOpen(port); return 0;
    // The write runs across entries, so data must stay in place and unchanged until step 5 has
    // seen it finish.
    case 4: Call(p, func_002A2320(p->fd, data, size)); return 0;
    case 5:
        if (!Done(p) || p->syncResult < 0) return 0;
        // A partial write ends with a count that is not negative, so it is turned into an error
        // code here. The step stays at 5 with the file still open, for the next Begin to close.
        if (p->syncResult != size) {
            p->syncResult = kMcErrShortWrite;
            return 0;
        }
        gMcCardStep++;
        return 0;
    case 6:
    case 18: CloseCall(port); return 0;
    case 7:
    case 15:
    case 17: PollStep(p); return 0;
    case 8: OpenCall(port, file->iconPath[0], kOpenReadWrite); return 0;
    case 9:
        if (!Done(p)) return 0;
        if (p->syncResult >= 0) {
            p->fd = p->syncResult;
            sOpen[port & 1] = p->fd;
            gMcCardStep = 12;
        } else if (p->syncResult == kMcErrNoFile) {
            // Only a missing icon leads on to creating one; other errors stay in syncResult and
            // hold the step at 9.
            p->syncResult = 0;
            gMcCardStep = 10;
        }
        return 0;
    case 10: OpenCall(port, file->iconPath[0], kOpenCreateWrite); return 0;
    case 11:
        // PollOpen has just moved the step to 12, the measuring path. A newly created icon has no
        // length to check, so it goes straight to the write.
        if (PollOpen(port)) gMcCardStep = 16;
        return 0;
    // Seeking to the end makes the file's length the result that step 13 compares.
    case 12: Call(p, func_002A2078(p->fd, 0, 2)); return 0;
    case 13:
        if (!Done(p) || p->syncResult < 0) return 0;
        gMcCardStep = p->syncResult == file->iconSize ? 18 : 14;  // a whole icon is kept
        return 0;
    // Back to the first byte, so that the write in step 16 replaces the old icon from its start
    // instead of appending.
    case 14: Call(p, func_002A2078(p->fd, 0, 0)); return 0;
    case 16: Call(p, func_002A2320(p->fd, Port_Ptr(file->icon), file->iconSize)); return 0;
    case 19: return PollStep(p) ? 1 : 0;
    default:
        gMcCardStep = 0;
        gMcCardCmd = 0;
        return 1;
    }
}

s32 McCard_ReadFile(s32 port, void *buf, s32 size, McCardFile *file) {
    McCardPortInfo *p = Port(port);
    Enter(kMcOpReadFile);
    switch (gMcCardStep) {
    case 0:
        Begin(port, kMcOpReadFile);
        p->flags = 0;
        OpenCall(port, file->dataPath, kOpenRead);
        return 0;
    case 1:
        if (!Done(p)) return 0;
        if (p->syncResult < 0) {
            // Failures here restart at step 0 instead of holding the step. The next entry clears
            // syncResult in Begin and tries again, so the caller must look at the error before
            // calling once more.
            gMcCardStep = 0;
        } else {
            p->fd = p->syncResult;
            sOpen[port & 1] = p->fd;
            gMcCardStep++;
        }
        return 0;
    case 2: Call(p, func_002A2208(p->fd, buf, size)); return 0;
    case 3:
        if (!Done(p)) return 0;
        if (p->syncResult < 0) {
            gMcCardStep = 0;
            return 0;
        }
        // Compares against the requested size, so a file longer than size also counts as a full
        // read.
        p->flags |= p->syncResult == size ? kMcFullRead : kMcShortRead;
        gMcCardStep++;
        return 0;
    case 4: CloseCall(port); return 0;
    case 5:
        if (!Done(p)) return 0;
        if (p->syncResult < 0) {
            gMcCardStep = 0;
            return 0;
        }
        // Leaves the step at 6, where further entries return 1 without reading again until the
        // step is reset.
        gMcCardStep++;
        return 1;
    default: return 1;
    }
}

// Opens the file, measures it by seeking to its end, rewinds, reads it into a heap block and
// closes it. The block is left in loadBuf for the caller to free.
s32 McCard_LoadFile(s32 port, McCardFile *file) {
    McCardPortInfo *p = Port(port);
    Enter(kMcOpLoadFile);
    switch (gMcCardStep) {
    case 0:
        Begin(port, kMcOpLoadFile);
        // Only forgets the address. A caller must have taken over an earlier buffer before it
        // loads again.
        p->loadBuf = 0;
        p->flags = 0;
        OpenCall(port, file->dataPath, kOpenRead);
        return 0;
    case 1: PollOpen(port); return 0;
    case 2:
    case 4: Call(p, func_002A2078(p->fd, 0, gMcCardStep == 2 ? 2 : 0)); return 0;
    case 3:
        if (PollStep(p)) p->fileSize = p->syncResult;
        return 0;
    case 5:
    case 9:
        if (!PollStep(p)) return 0;
        // PollStep has already advanced: step 5 is now 6 and gives 0, step 9 is now 10 and gives
        // 1.
        return gMcCardStep == 10 ? 1 : 0;
    case 6:
        // A size the heap cannot hold reads nothing: the load counts as short.
        p->loadBuf = p->fileSize > 0 ? Heap_Alloc(p->fileSize, 32, 0, kHeapAny) : 0;
        if (!p->loadBuf) {
            p->flags |= kMcShortRead;
            // Goes to the close, so the operation still ends with 1; the caller learns from flags
            // and a zero loadBuf that there is no data.
            gMcCardStep = 8;
            return 0;
        }
        Call(p, func_002A2208(p->fd, Port_Ptr(p->loadBuf), p->fileSize));
        return 0;
    case 7:
        if (!PollStep(p)) return 0;
        // A short read does not stop the load, so flags must be checked even after a return of 1.
        if (p->syncResult != p->fileSize) p->flags |= kMcShortRead;
        return 0;
    case 8: CloseCall(port); return 0;
    default: return 1;
    }
}

s32 McCard_CheckFiles(s32 port, McCardFile *file) {
    McCardPortInfo *p = Port(port);
    Enter(kMcOpCheckFiles);
    if (gMcCardStep >= 12) return 1;
    const char *paths[3] = {file->dataPath, file->sysPath, file->iconPath[0]};
    // Four steps per file: step 6 is file 1, the icon.sys, in phase 2, its close. A file that
    // cannot be opened holds the step, which then tells which file it was.
    const char *path = paths[gMcCardStep / 4];
    switch (gMcCardStep % 4) {
    case 0:
        if (gMcCardStep == 0) Begin(port, kMcOpCheckFiles);
        OpenCall(port, path, kOpenRead);
        return 0;
    case 1: PollOpen(port); return 0;
    case 2: CloseCall(port); return 0;
    // The step has advanced before the comparison, so 3 becomes 4 and goes on, while 11 becomes 12
    // and ends the check.
    default: return PollStep(p) && gMcCardStep == 12 ? 1 : 0;
    }
}

// Ask before another operation or a reset changes the command and step. A missing icon.sys stops
// at step 5 and gives 1; a missing data file stops at step 1 and gives 0.
s32 McCard_CheckFilesHaveData() {
    // Steps 0 to 3 open and close the data file; a stop at step 4 or later is an icon file's.
    return gMcCardCmd == kMcOpCheckFiles && gMcCardStep >= 4 && gMcCardStep < 12 ? 1 : 0;
}

s32 McCard_ReadDir(s32 port) {
    McCardPortInfo *p = Port(port);
    Enter(kMcOpReadDir);
    if (gMcCardStep == 0) {
        Begin(port, kMcOpReadDir);
        // Asks for no entries and passes no table, so only the result in syncResult comes back.
        Call(p, func_002A27A8(port, 0, "*", 0, 0, nullptr));
        return 0;
    }
    if (!Done(p)) return 0;
    // Ends on an error as well as on success; syncResult tells which.
    gMcCardStep = 0;
    gMcCardCmd = 0;
    return 1;
}

namespace {
s32 FindDir(s32 port, const char *dir) {
    McCardPortInfo *p = Port(port);
    Enter(kMcOpFindDir);
    switch (gMcCardStep) {
    case 0:
        Begin(port, kMcOpFindDir);
        Call(p, func_002A27A8(port, 0, dir, 0, 0, nullptr));
        return 0;
    case 1:
        if (!Done(p)) return 0;
        // Returns 1 for one entry only and whatever the result; whether the folder was found has
        // to be read from syncResult.
        gMcCardStep++;
        return 1;
    default: return 0;
    }
}
}  // namespace

s32 McCard_FindSystemSave(s32 port) { return FindDir(port, kGameDir); }
s32 McCard_FindSave(s32 port, McCardFile *file) { return FindDir(port, file->dir); }

// Sums in fileSize how many clusters the three files still lack, at eight steps per file. A file
// already at its full size adds 0.
s32 McCard_CalcNeed(s32 port, McCardFile *file, s32 replay) {
    McCardPortInfo *p = Port(port);
    Enter(kMcOpCalcNeed);
    if (gMcCardStep >= 24) return 1;
    const char *paths[3] = {file->dataPath, file->sysPath, file->iconPath[0]};
    const s32 base[3] = {replay ? 107 : 16, 1, replay ? 48 : 40};
    int i = gMcCardStep / 8;
    switch (gMcCardStep % 8) {
    case 0:
        if (gMcCardStep == 0) {
            Begin(port, kMcOpCalcNeed);
            p->fileSize = 0;
        }
        OpenCall(port, paths[i], kOpenRead);
        return 0;
    case 1: PollOpen(port); return 0;
    case 2: Call(p, func_002A2078(p->fd, 0, 2)); return 0;
    case 3:
        // A game data file of 5,000 bytes takes 5 clusters, so it adds 16 - 5 = 11; one of 16,384
        // bytes takes 16 and adds 0. The index i was taken before PollStep advanced, so base[i]
        // still belongs to this file.
        if (PollStep(p)) p->fileSize += base[i] - Clusters(p->syncResult);
        return 0;
    case 4: Call(p, func_002A2078(p->fd, 0, 0)); return 0;
    case 5: PollStep(p); return 0;
    case 6: CloseCall(port); return 0;
    default: return PollStep(p) && gMcCardStep == 24 ? 1 : 0;
    }
}

s32 McCard_IsFatalError(s32 code) {
    // Both ends of each range count: -40 and -59 are fatal, -39 and -60 are not. Zero and positive
    // codes never are.
    return (code >= -59 && code <= -40) || (code >= -19 && code <= -11) || (code >= -79 && code <= -70);
}

void McCardFile_SetNames(McCardFile *file, const char *name, s32 num, s32, s32 replay) {
    // Clearing whole arrays leaves zeros after each name, and McCard_BuildIconSys copies all 64
    // bytes of an icon name to the card.
    memset(file->dir, 0, sizeof file->dir);
    memset(file->sysPath, 0, sizeof file->sysPath);
    memset(file->iconPath, 0, sizeof file->iconPath);
    memset(file->dataPath, 0, sizeof file->dataPath);
    memset(file->iconName, 0, sizeof file->iconName);
    // Name KLXM3R with number 2 gives BAKVRL-83016KLXM3R02. A negative number adds no digits, so
    // KLXM3 gives the same folder as kGameDir.
    if (num >= 0) snprintf(file->dir, sizeof file->dir, "BAKVRL-83016%.40s%02d", name, num % 100);
    else snprintf(file->dir, sizeof file->dir, "BAKVRL-83016%.40s", name);
    const char *icon = replay ? "klxsmr.ico" : "klxsm.ico";
    snprintf(file->sysPath, sizeof file->sysPath, "/%.60s/icon.sys", file->dir);
    // All three icon paths name the same file, which is why the operations above write and check
    // iconPath[0] alone.
    for (auto &path : file->iconPath) snprintf(path, sizeof path, "/%.60s/%s", file->dir, icon);
    // The data file carries the name of its folder.
    snprintf(file->dataPath, sizeof file->dataPath, "/%.60s/%.60s", file->dir, file->dir);
    for (auto &n : file->iconName) snprintf(n, sizeof n, "%s", icon);
}

void McCard_BuildIconSys(const McCardFile *file, u8 *out) {
    memset(out, 0, kMcIconSysSize);
    memcpy(out, "PS2D", 4);
    // Byte offset in the title at which its second line begins.
    u16 brk = file->titleBreak;
    memcpy(out + 6, &brk, 2);
    Put32(out + 12, 96);  // background transparency
    const u32 corners[4][4] = {{255, 128, 0, 0}, {255, 128, 0, 0}, {128, 128, 128, 0}, {128, 128, 128, 0}};
    // Four colours of 16 bytes fill offsets 16 to 79, right up to the lights at 80.
    for (int c = 0; c < 4; c++)
        for (int k = 0; k < 4; k++) Put32(out + 16 + 16 * c + 4 * k, corners[c][k]);
    // Light directions, light colours and the ambient light, as float bits.
    const u32 lights[7][4] = {
        {0x3F000000, 0x3F000000, 0x3F000000, 0}, {0x3F000000, 0x3F000000, 0x3F000000, 0},
        {0x3F000000, 0x3F000000, 0x3F000000, 0}, {0x3E999999, 0x3E999999, 0x3CF5C28F, 0},
        {0x3E999999, 0x3E4CCCCC, 0x3E4CCCCC, 0}, {0x3E0F5C28, 0x3E0F5C28, 0x3E4CCCCC, 0},
        {0x3E800000, 0x3E800000, 0x3E800000, 0},
    };
    // Seven rows of 16 bytes fill offsets 80 to 191; the title follows at 192.
    for (int l = 0; l < 7; l++)
        for (int k = 0; k < 4; k++) Put32(out + 80 + 16 * l + 4 * k, lights[l][k]);
    memcpy(out + 192, file->title, sizeof file->title);
    // Forces an end to the text even if the title fills its whole array.
    out[192 + sizeof file->title - 1] = 0;
    for (int i = 0; i < 3; i++) {
        memcpy(out + 260 + 64 * i, file->iconName[i], 64);
        out[260 + 64 * i + 63] = 0;
    }
}

// Adds up 16-bit little-endian pairs from byte 8 on and keeps the low 16 bits. The first 8 bytes
// hold the sum and are not part of it, so the buffer needs at least 8 bytes when writing. Returns
// 0 when the sum was written or matches, 1 on a mismatch or an empty size.
s32 McCard_Checksum(u32 *buf, s32 size, s32 write) {
    if (size <= 0) return 1;
    u8 *b = reinterpret_cast<u8 *>(buf);
    if (write == 1) memset(b, 0, 8);
    u32 sum = 0;
    s32 i = 8;
    for (; i + 1 < size; i += 2) sum = (sum + (b[i] | (b[i + 1] << 8))) & 0xFFFF;
    // An odd last byte counts as a low byte: bytes 01 02 03 from offset 8 give 0x0201 + 0x03 =
    // 0x0204.
    if (i < size) sum = (sum + b[i]) & 0xFFFF;
    if (write == 1) {
        // The sum is stored as two words, high byte first: 0x0204 becomes 2 and 4.
        Put32(b, sum >> 8);
        Put32(b + 4, sum & 0xFF);
        return 0;
    }
    u32 w0, w1;
    memcpy(&w0, b, 4);
    memcpy(&w1, b + 4, 4);
    return w0 == sum >> 8 && w1 == (sum & 0xFF) ? 0 : 1;
}

s32 McCard_GameSaveValid(const u8 *bytes, s32 size) {
    if (size != 16384 || !bytes) return 0;
    // A test leaves the bytes as they are; the routine reads them byte by byte.
    return McCard_Checksum(reinterpret_cast<u32 *>(const_cast<u8 *>(bytes)), size, 0) == 0;
}

s32 McCard_ReplayHeaderValid(const McFlowHeader *hdr) {
    // Works on a copy because McCard_Checksum takes a pointer it could write through. The 48 bytes
    // are the span that BuildReplay signs in mcflow.cpp.
    McFlowHeader copy = *hdr;
    return McCard_Checksum(copy.hdrSum, 48, 0) == 0;
}

void McCard_ResetForTest() {
    gMcCardCmd = gMcCardStep = 0;
    memset(gMcCardPort, 0, sizeof gMcCardPort);
    memset(gMcCardIconSys, 0, sizeof gMcCardIconSys);
    // Forgets open descriptors without closing them.
    sOpen[0] = sOpen[1] = -1;
}

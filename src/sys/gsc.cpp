// The battle-script interpreter. Script files and command tables are game data in the memory
// image; every record holds 32-bit game addresses. What the interpreter does not check
// (unknown handles, ids and actions, full pools) is answered with "nothing happens": a command
// id without a row finishes at once, a missing action or a word of another kind at a command
// position ends its task, an operand read where there is none gives 0 and leaves the cursor.
// Files come from the disc or a mod folder, so the loader walks every chunk, command and operand
// against the file's size first; a file that passes cannot make any later walk leave it.
#include <cstdio>
#include <cstring>

#include "port/core/log.h"
#include "sys/gsc.h"
#include "sys/heap.h"

namespace {
// Set by Gsc_Init and cleared by Gsc_Exit. While it is 0, Gsc_Update, Gsc_NotifyAll,
// Gsc_StepTaskById and the loop in Gsc_RunAction do nothing.
int sActive;
// Game address of the command table, whose end is marked by a row with handler 0.
GAddr sCommands;
// Its low 16 bits become the upper half of the next file handle.
s32 sFileSerial;
int sFileMax, sTaskMax;
GAddr sFilePool, sTaskPool;
// The task whose handler is being called, and the one the operand and option readers work on. It
// is null between steps, when those readers give 0 or their default.
GscTask *sCur;
// Each record of the two pools sits in either the used or the free list of its kind.
List sFiles, sFreeFiles, sTasks, sFreeTasks;

// Strides of the two pools in bytes. They must agree with the layouts of GscFile and GscTask,
// whose list link has to come first because TaskOf and FileOf cast the node itself.
constexpr int kFileBytes = 36;
constexpr int kTaskBytes = 80;

u32 Word(GAddr a) {
    u32 w;
    memcpy(&w, Port_Ptr(a), 4);
    return w;
}
// The low four bits say what a word is: 1 a command, 2 and 3 start another action, 8 an option
// header, 10 an operand. Options and operands both have bit 8 set, so a test with & 8 asks whether
// the word still belongs to the command before it.
int Kind(u32 w) { return static_cast<int>(w & 15); }
bool IsOperand(u32 w) { return Kind(w) == 10; }
bool IsOption(u32 w) { return Kind(w) == 8; }
const GscChunk *Chunk(GAddr a) { return Port_Ptr<const GscChunk>(a); }
// headSize is the distance to the payload, and the next chunk lies 16 bytes past the end of the
// data. With headSize 16 and dataSize 32 it starts 64 bytes after a.
GAddr NextChunk(GAddr a) { return a + Chunk(a)->headSize + Chunk(a)->dataSize + 16; }

GscTask *TaskOf(ListNode *n) { return reinterpret_cast<GscTask *>(n); }
GscFile *FileOf(ListNode *n) { return reinterpret_cast<GscFile *>(n); }

// First word after the command's own operands: where its options start.
GAddr OptionsStart(GAddr command) { return command + 4 + 4 * ((Word(command) >> 8) & 0xFF); }

// The cursor goes back to the first operand before every phase, so a handler reads its operands
// from the start each time. Without a handler the result is 1, which ends the command.
int Call(GscTask *t, GscHandler h, int phase) {
    t->operand = t->pc + 4;
    return h ? h(phase, t->work) : 1;
}

// The upper 24 bits of an operand are an index into the words of the data chunk's payload.
// 0x0000030A has kind 10 and index 3, so its value lies 12 bytes into the payload.
GAddr OperandValue(const GscTask *t, u32 w) { return t->data + Chunk(t->data)->headSize + 4 * (w >> 8); }

// The n-th option (any letter when letter < 0): its header's address, or 0.
GAddr NthOption(GAddr command, int letter, int n) {
    GAddr p = OptionsStart(command);
    // A header holds the letter in bits 8 to 15 and its operand count in bits 16 to 23. 0x00025308
    // is letter 0x53 with two operands, so the next header is 12 bytes on. The continue below
    // still takes this step.
    for (u32 w; (w = Word(p)) & 8; p += 4 * (((w >> 16) & 0xFF) + 1)) {
        if (!IsOption(w)) return 0;
        if (letter >= 0 && static_cast<int>((w >> 8) & 0xFF) != letter) continue;
        if (n-- == 0) return p;
    }
    return 0;
}
}  // namespace

// Overwrites the pool addresses without freeing older pools, so Gsc_Exit has to come before a
// second call. If a pool cannot be allocated its free list stays empty, and loading a file or
// starting an action then returns -1.
void Gsc_Init(const GscCommand *table, int fileMax, int taskMax) {
    sActive = 1;
    sCommands = Port_Addr(table);
    sFileSerial = 0;
    sCur = nullptr;
    sFileMax = fileMax;
    sTaskMax = taskMax;
    sFilePool = Heap_Alloc(fileMax * kFileBytes, 32, 0, 2);
    sTaskPool = Heap_Alloc(taskMax * kTaskBytes, 32, 0, 2);
    List_Init(&sFiles);
    List_Init(&sFreeFiles);
    List_Init(&sTasks);
    List_Init(&sFreeTasks);
    if (sFilePool) {
        memset(Port_Ptr(sFilePool), 0, static_cast<size_t>(fileMax) * kFileBytes);
        for (int i = 0; i < fileMax; i++) List_PushBack(&sFreeFiles, Port_Ptr<ListNode>(sFilePool + i * kFileBytes));
    }
    if (sTaskPool) {
        memset(Port_Ptr(sTaskPool), 0, static_cast<size_t>(taskMax) * kTaskBytes);
        for (int i = 0; i < taskMax; i++) List_PushBack(&sFreeTasks, Port_Ptr<ListNode>(sTaskPool + i * kTaskBytes));
    }
}

void Gsc_InitDefault(const GscCommand *table) { Gsc_Init(table, 10, 50); }

// Frees the pools, which ends every task and forgets every file without calling a handler. The
// script files' own memory is not freed here.
void Gsc_Exit() {
    List_Init(&sFiles);
    List_Init(&sFreeFiles);
    List_Init(&sTasks);
    List_Init(&sFreeTasks);
    Heap_Free(sFilePool);
    Heap_Free(sTaskPool);
    sFilePool = sTaskPool = 0;
    sActive = 0;
    sCommands = 0;
    sCur = nullptr;
}

// Handlers are looked up again at every step, so a new table also applies to commands already
// under way.
void Gsc_SetCommands(const GscCommand *table) { sCommands = Port_Addr(table); }
void Gsc_Nop() {}

// Only 16 bits of the serial are kept: 0x10003 gives 0x00030000. The first file after Gsc_Init
// gets handle 0, so failure has to be tested as -1, not as 0.
s32 Gsc_MakeFileHandle(s32 serial) { return static_cast<s32>((static_cast<u32>(serial) & 0xFFFF) << 16); }
// A task id carries its file's handle in the upper half: handle 0x00030000 with serial 5 gives
// 0x00030005, and Gsc_GetFileHandle masks the handle out again.
s32 Gsc_MakeTaskId(s32 handle, s32 serial) { return handle + (serial & 0xFFFF); }
s32 Gsc_GetFileHandle(s32 taskId) { return static_cast<s32>(static_cast<u32>(taskId) & 0xFFFF0000u); }

// Only looks at the first free record; it stays in the free list until Gsc_LinkFile or
// Gsc_LinkTask moves it.
GscFile *Gsc_GetFreeFile() { return FileOf(List_GetHead(&sFreeFiles)); }
GscTask *Gsc_GetFreeTask() { return TaskOf(List_GetHead(&sFreeTasks)); }

void Gsc_LinkFile(GscFile *file) {
    List_Remove(&sFreeFiles, &file->link);
    List_PushBack(&sFiles, &file->link);
}
// New tasks go to the front, which a running Gsc_Update has already passed.
void Gsc_LinkTask(GscTask *task) {
    List_Remove(&sFreeTasks, &task->link);
    List_PushFront(&sTasks, &task->link);
}

namespace {
// Bounds of one file for the load-time check; 64-bit so that no sum wraps.
struct Span {
    u64 begin, end;
    u64 lastNul;  // one past the last zero byte, or begin
    bool Has(u64 a, u64 n) const { return a >= begin && a + n <= end; }
};

// The chunk header at a and its payload start, or false with why set; next (if given) is where
// its sequence goes on. Sizes the interpreter never uses are not looked at. Every word is read
// whole, so chunks and payloads lie on 4-byte boundaries.
bool CheckChunk(const Span &s, u64 a, const char *what, const char **why, u64 *next = nullptr) {
    // The 16 bytes of the header must be known to lie in the file before any of its fields is
    // read.
    if (!s.Has(a, 16)) return *why = what, false;
    if (a & 3) return *why = "a chunk is not on a 4-byte boundary", false;
    const GscChunk *c = Chunk(static_cast<GAddr>(a));
    if (!s.Has(a, c->headSize)) return *why = what, false;
    if (c->headSize & 3) return *why = "a chunk is not on a 4-byte boundary", false;
    // Worked out in 64 bits and not checked here: an oversized dataSize gives an address beyond
    // the file, which the check at that address then refuses.
    if (next) *next = a + c->headSize + c->dataSize + 16;
    return true;
}

// One action's command stream as the stepper and the operand readers walk it: every word it can
// reach lies in the file and every operand names a pool value (and a string end) in the file.
bool CheckCommands(const Span &s, u64 pc, u64 pool, const char **why) {
    for (;;) {
        if (!s.Has(pc, 4)) return *why = "an action runs past the end", false;
        u32 w = Word(static_cast<GAddr>(pc));
        int kind = Kind(w);
        // Words that start an action are a single word without operands.
        if (kind == 2 || kind == 3) {
            pc += 4;
            continue;
        }
        // The stepper frees the task at such a word, so nothing after it can be reached from here.
        if (kind != 1) return true;
        // Bits 8 to 15 hold the number of the command's own operands; its options follow them.
        u64 p = pc + 4 + 4 * static_cast<u64>((w >> 8) & 0xFF);
        for (;;) {
            if (!s.Has(p, 4)) return *why = "a command's operands run past the end", false;
            u32 o = Word(static_cast<GAddr>(p));
            // The same walk as in Gsc_NextCommand, so p ends up where the stepper will look for
            // its next word.
            if (!(o & 8)) break;
            p += 4 * (static_cast<u64>((o >> 16) & 0xFF) + 1);
        }
        // Covers the command's own operands and those of its options alike, since both lie between
        // pc and p.
        for (u64 q = pc + 4; q < p; q += 4) {
            u32 o = Word(static_cast<GAddr>(q));
            if (!IsOperand(o)) continue;
            u64 v = pool + 4 * static_cast<u64>(o >> 8);
            // The value may be read as a string, so a zero byte must follow at or after it. If the
            // last zero byte is at 0x11F, lastNul is 0x120: a value at 0x11C passes and one at
            // 0x120 fails.
            if (!s.Has(v, 4) || s.lastNul <= v) return *why = "an operand lies past the end", false;
        }
        pc = p;
    }
}

// Returns null for a good file, otherwise the reason for the log line.
const char *CheckFile(GAddr file, u32 size) {
    Span s{file, static_cast<u64>(file) + size, file};
    const u8 *b = Port_Ptr<const u8>(file);
    for (u32 i = size; i > 0; i--)
        if (!b[i - 1]) {
            s.lastNul = static_cast<u64>(file) + i;
            break;
        }
    const char *why = nullptr;
    u64 head = 0, code = 0, data = 0, end = 0;
    if (!CheckChunk(s, file, "the file chunk is cut short", &why)) return why;
    // The head chunk lies in the file chunk's payload; the code chunk follows it and the data
    // chunk follows that.
    head = file + static_cast<u64>(Chunk(file)->headSize);
    if (!CheckChunk(s, head, "the head chunk is cut short", &why, &code)) return why;
    if (!CheckChunk(s, code, "the code chunk is cut short", &why, &data)) return why;
    if (!CheckChunk(s, data, "the data chunk is cut short", &why)) return why;
    // Operands of every action index this one payload, so it has to be located before any command
    // can be checked.
    u64 pool = data + Chunk(static_cast<GAddr>(data))->headSize;
    for (u64 c = code + Chunk(static_cast<GAddr>(code))->headSize;; c = end) {
        if (c & 3) return "a chunk is not on a 4-byte boundary";
        if (!s.Has(c, 4)) return "the action list runs past the end";
        // The action list has no count: the first word that is not an action tag ends it, and
        // Gsc_FindAction stops at the same place.
        if (Chunk(static_cast<GAddr>(c))->tag != kGscTagAction) return nullptr;
        if (!CheckChunk(s, c, "an action chunk is cut short", &why, &end)) return why;
        if (!CheckCommands(s, c + Chunk(static_cast<GAddr>(c))->headSize, pool, &why)) return why;
    }
}
}  // namespace

// Returns the new handle, or -1 if the address is 0, no file record is free or the check fails.
// Only addresses into the file are kept, so its memory must stay in place until the file is
// unloaded.
s32 Gsc_LoadFileSized(GAddr file, u32 size) {
    GscFile *f = Gsc_GetFreeFile();
    if (!f || !file) return -1;
    if (const char *why = CheckFile(file, size)) {
        Port_Log(LogArea::Sys, LogLevel::Error, LogStream::Err,
                 "qor: gsc: the script file at %08x (%u bytes) is not loaded: %s\n", file, size, why);
        return -1;
    }
    // The serial advances only for files that were accepted.
    f->handle = Gsc_MakeFileHandle(sFileSerial++);
    f->taskSerial = 0;
    f->file = file;
    f->head = file + Chunk(file)->headSize;
    f->code = NextChunk(f->head);
    f->data = NextChunk(f->code);
    Gsc_LinkFile(f);
    return f->handle;
}

// Takes the size from the heap block, so a file stored elsewhere has to go through
// Gsc_LoadFileSized.
s32 Gsc_LoadFile(GAddr file) {
    const HeapBlock *b = file ? Heap_FindBlock(file) : nullptr;
    if (file && !b) {
        Port_Log(LogArea::Sys, LogLevel::Error, LogStream::Err,
                 "qor: gsc: the script file at %08x is not loaded: it is no game-heap block\n", file);
        return -1;
    }
    return Gsc_LoadFileSized(file, b ? static_cast<u32>(b->dataSize) : 0);
}

GscFile *Gsc_FindFile(s32 handle) {
    for (ListNode *n = List_GetHead(&sFiles); n; n = List_GetNext(n))
        if (FileOf(n)->handle == handle) return FileOf(n);
    return nullptr;
}
int Gsc_IsFileLoaded(s32 handle) { return Gsc_FindFile(handle) != nullptr; }
int Gsc_GetFileCount() { return List_GetCount(&sFiles); }
int Gsc_GetTaskCount() { return List_GetCount(&sTasks); }

void Gsc_FreeTask(GscTask *task) {
    // A task no longer in the active list is left alone, so freeing one twice does not put it in
    // the free list twice.
    if (!task || !List_Contains(&sTasks, &task->link)) return;
    List_Remove(&sTasks, &task->link);
    List_PushFront(&sFreeTasks, &task->link);
}

// Frees the file's tasks first, as they hold addresses into its code and data. Their handlers get
// no end phase, and the memory of the script itself stays with the caller.
void Gsc_FreeFile(GscFile *file) {
    if (!file) return;
    for (ListNode *n = List_GetHead(&sTasks); n;) {
        // Taken before the task is freed, because freeing moves the node to another list.
        ListNode *next = List_GetNext(n);
        if (Gsc_GetFileHandle(TaskOf(n)->id) == file->handle) Gsc_FreeTask(TaskOf(n));
        n = next;
    }
    List_Remove(&sFiles, &file->link);
    List_PushFront(&sFreeFiles, &file->link);
}

void Gsc_UnloadFile(s32 handle) { Gsc_FreeFile(Gsc_FindFile(handle)); }

// Returns the address of the action's first word, or 0 if there is none. If a number occurs twice,
// the first chunk wins.
GAddr Gsc_FindAction(GAddr code, s32 action) {
    for (GAddr c = code + Chunk(code)->headSize; Chunk(c)->tag == kGscTagAction; c = NextChunk(c))
        if (Chunk(c)->arg == action) return c + Chunk(c)->headSize;
    return 0;
}

int Gsc_HasAction(s32 handle, s32 action) {
    GscFile *f = Gsc_FindFile(handle);
    return f && Gsc_FindAction(f->code, action) != 0;
}

// Links a task but runs nothing yet; its first command runs when the task is stepped. Returns -1
// for an unknown handle or a full pool. The work area is not cleared here and keeps what an
// earlier task left in it.
s32 Gsc_StartAction(s32 handle, s32 action) {
    GscFile *f = Gsc_FindFile(handle);
    GscTask *t = Gsc_GetFreeTask();
    if (!f || !t) return -1;
    t->action = action;
    t->id = Gsc_MakeTaskId(handle, f->taskSerial);
    f->taskSerial++;
    t->data = f->data;
    // A missing action gives 0 here. The task still gets an id, and its first step frees it.
    t->pc = Gsc_FindAction(f->code, action);
    t->operand = 0;
    t->flags = 0;
    t->time = 0;
    t->child = 0;
    t->abort = 0;
    Gsc_LinkTask(t);
    return t->id;
}

// The main action has number -1, which a script word reaches with 0xFFFF in its upper half because
// the stepper sign-extends it.
s32 Gsc_StartMain(s32 handle) { return Gsc_StartAction(handle, -1); }

GscTask *Gsc_FindTask(s32 id) {
    for (ListNode *n = List_GetHead(&sTasks); n; n = List_GetNext(n))
        if (TaskOf(n)->id == id) return TaskOf(n);
    return nullptr;
}
int Gsc_IsTaskAlive(s32 id) { return Gsc_FindTask(id) != nullptr; }

// Time counts up by 10 for each step that leaves the command unfinished and restarts at 0 with the
// next command. An unknown id also gives 0.
s32 Gsc_GetTaskTime(s32 id) {
    GscTask *t = Gsc_FindTask(id);
    return t ? t->time : 0;
}

// Removes the task at once without an end phase. Gsc_AbortTask instead sets a flag, and the
// handlers act on it at the next step.
void Gsc_KillTask(s32 id) { Gsc_FreeTask(Gsc_FindTask(id)); }

GscTask *Gsc_AbortTask(s32 id) {
    GscTask *t = Gsc_FindTask(id);
    if (t) t->abort = 1;
    return t;
}

// The id is the upper half of a command word: 0x00120201 is command 0x12 with two operands.
GscHandler Gsc_FindHandler(s32 id) {
    if (!sCommands) return nullptr;
    for (const GscCommand *c = Port_Ptr<const GscCommand>(sCommands); c->handler; c++)
        if (c->id == id) return reinterpret_cast<GscHandler>(Port_Ptr(c->handler));
    return nullptr;
}

// Skips the command, its operands and its options. With two operands and one option that has one
// operand, that is 4 + 8 + 8 = 20 bytes.
GAddr Gsc_NextCommand(GAddr command) {
    if (Kind(Word(command)) != 1) return command + 4;
    GAddr p = OptionsStart(command);
    for (u32 w; (w = Word(p)) & 8;) p += 4 * (((w >> 16) & 0xFF) + 1);
    return p;
}

// Runs commands one after another until one is not finished, a child has to be waited for or the
// action ends. Several commands may therefore pass in one call, and a command that finishes at
// once costs no extra step.
void Gsc_StepTask(GscTask *t) {
    if (!t) return;
    sCur = t;
    for (;;) {
        // pc 0 stands for a missing action and is treated as an end word.
        u32 w = t->pc ? Word(t->pc) : 0;
        int kind = Kind(w);
        if (kind == 1) {
            GscHandler h = Gsc_FindHandler(static_cast<s32>(w >> 16));
            int done = 0;
            // The begin phase runs once per command. On an aborted task the abort phase runs once
            // instead, whether or not the begin phase came before it. If either returns nonzero,
            // the update phase is skipped and the command goes straight to its end phase.
            if (!t->abort) {
                if (!(t->flags & kGscBegun)) {
                    done = Call(t, h, kGscBegin);
                    t->flags |= kGscBegun;
                }
            } else if (!(t->flags & kGscAbortBegun)) {
                done = Call(t, h, kGscAbortBegin);
                t->flags |= kGscAbortBegun;
            }
            if (!done && !Call(t, h, kGscUpdate)) {
                t->time += 10;
                sCur = nullptr;
                return;
            }
            Call(t, h, kGscEnd);
            t->pc = Gsc_NextCommand(t->pc);
        } else if (kind == 2 || kind == 3) {
            s32 action = static_cast<s16>(w >> 16);
            // Kind 2 starts the action and goes on at once. Kind 3 starts it on the first visit
            // only, remembers it as the child and waits until it is gone.
            if (kind == 2 || !(t->flags & kGscBegun)) {
                s32 id = Gsc_StartAction(Gsc_GetFileHandle(t->id), action);
                // The new task takes its first step right here. That nested call leaves sCur null,
                // so it is set back to this task afterwards.
                Gsc_StepTask(Gsc_FindTask(id));
                sCur = t;
                if (kind == 3) {
                    t->child = id;
                    t->flags |= kGscBegun;
                }
            }
            if (kind == 3) {
                // The child may already have ended in its first step, or never have started
                // because the pool was full; then the parent goes on in the same call.
                GscTask *child = Gsc_FindTask(t->child);
                // An abort travels down to the child, and the parent keeps waiting until the child
                // has ended.
                if (child && t->abort) child->abort = 1;
                if (child) {
                    sCur = nullptr;
                    return;
                }
            }
            t->pc += 4;
        } else {
            // The end word (or a missing action, or a word that cannot stand here).
            Gsc_FreeTask(t);
            sCur = nullptr;
            return;
        }
        // Clears the begun marks so that the next command gets its own begin phase. abort is not
        // cleared, so the later commands of an aborted task get the abort phase too.
        t->flags = 0;
        t->time = 0;
    }
}

void Gsc_StepTaskById(s32 id) {
    if (sActive) Gsc_StepTask(Gsc_FindTask(id));
}

// Runs the action to its end within this call while the other tasks stand still, so it must not
// wait for something that only a later frame or another task brings about.
void Gsc_RunAction(s32 handle, s32 action) {
    s32 id = Gsc_StartAction(handle, action);
    while (sActive && Gsc_IsTaskAlive(id)) Gsc_StepTask(Gsc_FindTask(id));
}

void Gsc_Update() {
    if (!sActive) return;
    for (ListNode *n = List_GetHead(&sTasks); n;) {
        // Taken before the step, since a task that ends moves to the free list.
        ListNode *next = List_GetNext(n);
        Gsc_StepTask(TaskOf(n));
        n = next;
    }
}

// For use inside a handler: starts an action of the same file and gives it its first step. The
// returned id may belong to a task that has already ended. sCur is set back so that the handler
// goes on reading its own operands.
s32 Gsc_CallAction(s32 action) {
    GscTask *caller = sCur;
    if (!caller) return -1;
    s32 id = Gsc_StartAction(Gsc_GetFileHandle(caller->id), action);
    Gsc_StepTask(Gsc_FindTask(id));
    sCur = caller;
    return id;
}

// Calls the notify phase for tasks that stand at a command and ignores the result, so no task
// advances. It leaves sCur null, so a handler that calls it reads no more operands afterwards.
void Gsc_NotifyAll() {
    if (!sActive) return;
    for (ListNode *n = List_GetHead(&sTasks); n;) {
        ListNode *next = List_GetNext(n);
        GscTask *t = TaskOf(n);
        if (t->pc && Kind(Word(t->pc)) == 1) {
            GscHandler h = Gsc_FindHandler(static_cast<s32>(Word(t->pc) >> 16));
            sCur = t;
            if (h) Call(t, h, kGscNotify);
        }
        n = next;
    }
    sCur = nullptr;
}

// Null asks for the first task. A task that has been freed gives null, which ends the caller's
// walk.
GscTask *Gsc_NextTask(GscTask *task) {
    if (!task) return TaskOf(List_GetHead(&sTasks));
    return List_Contains(&sTasks, &task->link) ? TaskOf(List_GetNext(&task->link)) : nullptr;
}
GscTask *Gsc_GetCurrentTask() { return sCur; }
// A handler may have freed its own task, so the list is checked before the time is read.
s32 Gsc_GetCurrentTime() { return sCur && List_Contains(&sTasks, &sCur->link) ? sCur->time : 0; }
// Still 0 during the begin phase, because the flag is set only after that call returns.
int Gsc_IsCurrentBegun() { return sCur ? sCur->flags & kGscBegun : 0; }

// The console's dump routines print nothing in the released game.
void Gsc_DumpFile(s32 handle) { Gsc_DumpFileNode(Gsc_FindFile(handle)); }
void Gsc_DumpFileNode(GscFile *) {}
void Gsc_DumpCurrent() {}
void Gsc_DumpCommand(GAddr) {}
void Gsc_DumpCommandsById(s32) {}

// Gives the address of the operand's value in the data chunk, not the value. It gives 0 at an
// option header or the next command, so reading cannot run on into them.
GAddr GscTask_PeekOperand(GscTask *task) {
    if (!task || !task->operand) return 0;
    u32 w = Word(task->operand);
    return IsOperand(w) ? OperandValue(task, w) : 0;
}

GAddr GscTask_NextOperand(GscTask *task) {
    GAddr v = GscTask_PeekOperand(task);
    if (v) task->operand += 4;
    return v;
}

// 0 may be a real value or a missing operand; Gsc_GetIntOr with another default tells them apart.
s32 Gsc_GetInt() {
    GAddr v = GscTask_NextOperand(sCur);
    return v ? static_cast<s32>(Word(v)) : 0;
}
// The pool word holds the bits of the float, so it is reinterpreted, not converted from an
// integer.
f32 Gsc_GetFloat() { return F32(static_cast<u32>(Gsc_GetInt())); }
// The text itself starts at the value's address, so that address is the result and no further word
// is followed.
GAddr Gsc_GetString() { return GscTask_NextOperand(sCur); }

s32 Gsc_GetIntOr(s32 def) {
    GAddr v = GscTask_NextOperand(sCur);
    return v ? static_cast<s32>(Word(v)) : def;
}
f32 Gsc_GetFloatOr(f32 def) {
    GAddr v = GscTask_NextOperand(sCur);
    return v ? F32(Word(v)) : def;
}
GAddr Gsc_GetStringOr(GAddr def) {
    GAddr v = GscTask_NextOperand(sCur);
    return v ? v : def;
}

int Gsc_SkipOperand() { return GscTask_NextOperand(sCur) != 0; }
int Gsc_HasOperand() { return GscTask_PeekOperand(sCur) != 0; }

void Gsc_ResetOperands() {
    // Returns from an option's operands to the command's own.
    if (sCur) sCur->operand = sCur->pc + 4;
}

int Gsc_FindOption(int letter) {
    if (!sCur) return 0;
    // Goes word by word, not by the header's count: operand words also have bit 8 set, so the walk
    // passes over them and stops at the first word without it.
    for (GAddr p = OptionsStart(sCur->pc); Word(p) & 8; p += 4) {
        u32 w = Word(p);
        if (IsOption(w) && static_cast<int>((w >> 8) & 0xFF) == (letter & 0xFF)) {
            // Leaves the cursor on the option's first operand, so the usual readers go on from
            // there. When nothing is found the cursor stays where it was.
            sCur->operand = p + 4;
            return 1;
        }
    }
    return 0;
}

// n counts from 0 among options with this letter, so 1 asks for its second occurrence.
int Gsc_FindOptionN(int letter, int n) {
    if (!sCur) return 0;
    GAddr p = NthOption(sCur->pc, letter & 0xFF, n);
    if (!p) return 0;
    sCur->operand = p + 4;
    return 1;
}

// Picks by position whatever the letter and returns that letter as a signed byte, so 0x80 and
// above come out negative. 0 means that there is no such option.
int Gsc_SeekOption(int n) {
    if (!sCur) return 0;
    GAddr p = NthOption(sCur->pc, -1, n);
    if (!p) return 0;
    sCur->operand = p + 4;
    return static_cast<s8>((Word(p) >> 8) & 0xFF);
}

// Asks for option 0, 1, 2 and so on until one is missing; the cursor does not move.
int Gsc_CountOptions() {
    if (!sCur) return 0;
    int n = 0;
    while (NthOption(sCur->pc, -1, n)) n++;
    return n;
}

int Gsc_CountOption(int letter) {
    if (!sCur) return 0;
    int n = 0;
    while (NthOption(sCur->pc, letter & 0xFF, n)) n++;
    return n;
}

// Unlike Gsc_Exit it only forgets the pools and does not give them back to the heap.
void Gsc_ResetForTest() {
    sActive = 0;
    sCommands = 0;
    sFileSerial = 0;
    sFileMax = sTaskMax = 0;
    sFilePool = sTaskPool = 0;
    sCur = nullptr;
    List_Init(&sFiles);
    List_Init(&sFreeFiles);
    List_Init(&sTasks);
    List_Init(&sFreeTasks);
}

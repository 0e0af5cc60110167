// Battle scripts (see battle/flow/btl_script.h). Script files, text files and lip files are outside data:
// every walk over them stays inside the bytes the game heap holds for them, and every table a
// command fills is bounded here (requests 50, speakers 0..299, path keys 8, voice slots 4).
#include "battle/flow/btl_script.h"

#include <cstring>

#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/flow/btl_facade.h"
#include "battle/hud/hud.h"
#include "port/core/memory.h"
#include "sys/file.h"
#include "sys/gsc.h"
#include "sys/heap.h"
#include "sys/save.h"
#include "sys/stream.h"

// Battle lifetime: zeroed by BtlScript_Init and BtlScript_Free; the requests, text, shake, path
// and voice slots also at every restart and whenever an event starts.
BtlScriptWork gBtlScript;

namespace {
BtlScriptWork &W() { return gBtlScript; }

// Copies through memcpy, so the address needs no alignment. It checks no bounds: callers make sure
// that four bytes are there first.
u32 Word(GAddr a) {
    u32 w;
    std::memcpy(&w, Port_Ptr(a), 4);
    return w;
}

// Address 0 marks an empty voice slot or no pending request, so it becomes a null pointer here and
// Port_Ptr is not asked to translate it.
BtlScriptLine *LineAt(GAddr a) { return a ? Port_Ptr<BtlScriptLine>(a) : nullptr; }
BtlScriptRequest *RequestAt(GAddr a) { return a ? Port_Ptr<BtlScriptRequest>(a) : nullptr; }
// With no event the flags read as 0, which callers take as group 0, side 0 and no scene.
u8 EventFlags(GAddr a) { return a ? *Port_Ptr<u8>(a) : 0; }

// Bit 15 of a trigger is the side and the low 12 bits are the event: 0x8048 is event 72 on side 1.
int TriggerSide(int trigger) { return (trigger >> 15) & 1; }
int TriggerEvent(int trigger) { return trigger & 0xFFF; }

// The keys themselves stay as they are; what ends is the walk over them. MoveCamera's wait watches
// active, so this also lets that command finish.
void StopPath() {
    W().cam.active = 0;
    W().cam.time = 0;
    W().cam.index = 0;
}

// What every new event and every restart clears.
void ClearScene() {
    // pending and the voice slots hold addresses inside this table, so all three are cleared
    // together. Keeping one of them would leave it pointing at an emptied request.
    std::memset(W().talk.requests, 0, sizeof W().talk.requests);
    W().talk.requestCount = 0;
    W().pending = 0;
    W().textId = -1;
    W().textWindow = 0;
    W().shakeTime = kZero;
    StopPath();
    std::memset(W().voice, 0, sizeof W().voice);
}

void StopPlayers() {
    Voice_Stop(0);
    Voice_Stop(1);
    StreamSe_Stop(0);
    StreamSe_Stop(1);
}

bool AnyActiveDead() { return BtlCtrl_IsActiveDead(0) || BtlCtrl_IsActiveDead(1); }

// The start is passed by value because it normally comes out of a request, and ClearScene wipes
// the request table before the action number is used.
void StartEvent(BtlScriptStart start) {
    BattleEvents &e = *Battle_GetEventWork();
    // cur is set before the action starts, since the scene commands look up their event's flags
    // through it. Clearing also comes before the start, so nothing the new action registers is
    // lost.
    W().cur = start;
    Gsc_KillTask(e.mainTask);
    ClearScene();
    StopPlayers();
    e.mainTask = Gsc_StartAction(e.script, start.action);
}

bool LineTriggerFires(int trigger) {
    // The wait-off value is compared whole, before any decoding, because its bits would otherwise
    // be read as a side and an event number. Unlike events, lines match their number exactly,
    // without the range of BtlScript_IsTriggered.
    if (static_cast<u32>(trigger) == kBtlTriggerWaitOff) return BtlFacade_IsWaitOff() != 0;
    return BtlEvent_IsNew(TriggerSide(trigger), TriggerEvent(trigger)) != 0;
}

// Bounds of a file the game heap holds.
u32 FileBytes(GAddr file) { return file ? Heap_BytesFrom(file) : 0; }
}  // namespace

// ---- life ----

void BtlScript_InitWork() {
    std::memset(&gBtlScript, 0, sizeof gBtlScript);
    W().story = -1;
    W().textId = -1;
    W().textWindow = 0;
    // 0x7FFF means no member. BtlScript_SetSpeaker keeps 12 bits, so a script cannot store this
    // value, and BtlScript_GetSpeakerSlot sends such a speaker to window 1.
    for (BtlScriptSpeaker &s : W().talk.speakers) s = {0, 0x7FFF};
}

void BtlScript_Init() {
    BtlScript_BindCommands();
    BtlScript_InitWork();
}

void BtlScript_Free() {
    // Both blocks are freed before the work is zeroed, as zeroing loses their addresses.
    // BtlScript_Init frees nothing, so it expects no file to be held.
    Heap_Free(W().textFile);
    Heap_Free(W().file8);
    BtlScript_InitWork();
}

// Ends requests, text, shake, path and voices, but keeps the current event, the story, the
// speakers, the windows and both files.
void BtlScript_ResetView() {
    ClearScene();
    StopPlayers();
}

void BtlScript_Restart() {
    // Without a current event, the scene commands behave as in a script started outside the event
    // system.
    W().cur = {};
    BtlScript_ResetView();
}

void BtlScript_Nop() {}

void BtlScript_ResetForTest() { BtlScript_InitWork(); }

// ---- event scan ----

void BtlScript_ScanActions(GAddr actions, GAddr data, GAddr end) {
    // Addresses are added in 64 bits, so a huge size read from the file cannot wrap round and pass
    // the bounds test.
    const u64 stop = end;
    auto has = [stop](u64 a, u64 n) { return a + n <= stop; };
    u64 pool = 0;
    // The pool of constants starts after the data chunk's head. It stays 0 when there is no such
    // chunk, and battle codes are then not looked up.
    if (data && has(data, 16)) pool = static_cast<u64>(data) + Port_Ptr<const GscChunk>(data)->headSize;
    for (u64 c = actions; (c & 3) == 0 && has(c, 16);) {
        const GscChunk *ch = Port_Ptr<const GscChunk>(static_cast<GAddr>(c));
        if (ch->tag != kGscTagAction) break;
        // A chunk spans its head, its data and 16 more bytes: a head of 16 with data of 64 puts
        // the next chunk 96 bytes on.
        const u64 next = c + static_cast<u64>(ch->headSize) + ch->dataSize + 16;
        const s32 action = ch->arg;
        // Only the 52 event actions have flag bytes; others are no events.
        if (action >= kBtlScriptEventFirst && action < kBtlScriptEventFirst + kBtlScriptEventCount) {
            // The group follows from the position among the event actions: n 34 gives group 1, n
            // 40 group 2, n 50 group 3 and n 51 group 4.
            const int n = action - kBtlScriptEventFirst;
            const int group = n < 30 ? 0 : n < 40 ? 1 : n < 50 ? 2 : n == 50 ? 3 : 4;
            u8 &f = W().events[n];
            // Rewrites the group field and sets the present bit; the side, kind and scene bits are
            // left to the command walk below.
            f = static_cast<u8>((f & ~(7 << kBtlEvGroupShift)) | kBtlEvPresent | (group << kBtlEvGroupShift));
            // Commands up to the end word, never past the file's bytes.
            for (u64 pc = c + ch->headSize; (pc & 3) == 0 && has(pc, 4);) {
                const u32 w = Word(static_cast<GAddr>(pc));
                // The low four bits tell the kind of word. Kinds 2 and 3 take one word and are
                // stepped over, 1 is a command, and anything else ends the walk.
                const int kind = static_cast<int>(w & 15);
                if (kind == 2 || kind == 3) {
                    pc += 4;
                    continue;
                }
                if (kind != 1) break;
                const s32 id = static_cast<s32>(w >> 16);
                const u32 operands = (w >> 8) & 0xFF;
                if (id == kBtlScriptCmdBattle && operands >= 1 && has(pc + 4, 4) && pool) {
                    // Operand kind 10 refers to the pool, with the word index from bit 8 up: 0x30A
                    // is index 3, so the code lies at pool + 12. Other operand kinds leave the
                    // flags alone.
                    const u32 o = Word(static_cast<GAddr>(pc + 4));
                    const u64 v = pool + 4 * static_cast<u64>(o >> 8);
                    if ((o & 15) == 10 && has(v, 4)) {
                        const u32 code = Word(static_cast<GAddr>(v));
                        const u32 low = code & 0xFFF;
                        f = static_cast<u8>((f & ~kBtlEvSide) | ((code & 0x8000) ? kBtlEvSide : 0));
                        // These codes match the cases of the Battle command: 16 to 20 change the
                        // member, 21 to 23 transform or fuse. The mask 0x3F drops the old kind, so
                        // the last such command in an action decides; a new code there needs its
                        // range here.
                        if (low >= 16 && low <= 20) f = static_cast<u8>((f & 0x3F) | (1 << kBtlEvKindShift));
                        if (low >= 21 && low <= 23) f = static_cast<u8>((f & 0x3F) | (2 << kBtlEvKindShift));
                    }
                }
                if (id == kBtlScriptCmdBeginScene) f |= kBtlEvCmd4B1;
                // The fixed operands are skipped by count, because some of them, such as kind 10,
                // have bit 3 set just like an option word. After them, each word with bit 3 is an
                // option followed by its own operands: a count of 2 moves 12 bytes.
                u64 p = pc + 4 + 4 * static_cast<u64>(operands);
                while (has(p, 4)) {
                    const u32 o = Word(static_cast<GAddr>(p));
                    if (!(o & 8)) break;
                    p += 4 * (static_cast<u64>((o >> 16) & 0xFF) + 1);
                }
                pc = p;
            }
        }
        if (next <= c) break;
        c = next;
    }
}

void BtlScript_ScanEvents(s32 handle) {
    const GscFile *f = Gsc_FindFile(handle);
    if (!f) return;
    // A loaded file passed the interpreter's whole-file check; the heap block bounds it again.
    const u32 bytes = FileBytes(f->file);
    // When the heap gives no size, the bound becomes the highest 32-bit address and the walk
    // relies on the interpreter's check.
    const u64 end = bytes ? static_cast<u64>(f->file) + bytes : 0xFFFFFFFFull;
    const GAddr actions = f->code + Port_Ptr<const GscChunk>(f->code)->headSize;
    BtlScript_ScanActions(actions, f->data, static_cast<GAddr>(end > 0xFFFFFFFFull ? 0xFFFFFFFFull : end));
}

// ---- per frame ----

namespace {
void (*sUpdateHook)();
}  // namespace
void BtlScript_SetUpdateHookForTest(void (*hook)()) { sUpdateHook = hook; }

// The hook runs in every sequence state, but the events advance in states 3 and 5 alone.
void BtlScript_Update() {
    if (sUpdateHook) sUpdateHook();
    const int s = BtlSeq_GetState();
    if (s == 3 || s == 5) BtlScript_UpdateEvents();
}

// The order matters. Finished lines free their slots first, so another line can start in the same
// frame; then the requests pick the pending event, it is started if allowed, and the cue shows
// what is still waiting.
void BtlScript_UpdateEvents() {
    BtlScript_UpdateLines();
    BtlScript_UpdateRequests();
    BtlScript_StartPending();
    BtlScript_UpdateHud();
}

void BtlScript_UpdateLines() {
    for (int slot = 0; slot < 4; slot++) {
        BtlScriptLine *line = LineAt(W().voice[slot]);
        if (!line) continue;
        const BtlScriptSpeaker *sp = BtlScript_GetSpeaker(line->id);
        // Slots are numbered side * 2 + window, so slots 2 and 3 fall back to side 1 when the line
        // has no speaker entry.
        const int side = sp ? sp->side & 1 : slot >> 1;
        if (!Voice_IsStopped(side)) continue;
        // A line keeps its slot for a while after its voice stops. The timer gains 10 per call:
        // the 60th call reaches 600, which is still held, and the 61st reaches 610 and frees the
        // slot.
        line->timer = static_cast<s16>(line->timer + 10);
        if (line->timer < 601) continue;
        // The text is taken away only if it still belongs to this line; a later text stays.
        if (W().textId == line->id) W().textId = -1;
        line->timer = 0;
        if (line->once) line->enabled = 0;
        W().voice[slot] = 0;
    }
}

void BtlScript_UpdateRequests() {
    const int n = W().talk.requestCount;
    for (int i = 0; i < n && i < kBtlScriptRequestMax; i++) {
        BtlScriptRequest &r = W().talk.requests[i];
        if (r.kind == 2) {
            if (!BtlScript_IsTriggered(r.trigger, 1)) continue;
            const int group = BtlScriptEvent_Group(EventFlags(r.u.start.event));
            // Wait-off gets -1, so its low bits cannot be mistaken for event 72 or 74.
            const int ev = static_cast<u32>(r.trigger) == kBtlTriggerWaitOff ? -1 : TriggerEvent(r.trigger);
            // An ordinary event does not displace one already pending, but groups 1 to 4 and
            // events 72 and 74 do. If a group 0 request and then a group 2 request fire, the
            // second is kept. pending lasts over frames until an event starts or the scene is
            // cleared.
            if (!W().pending || (group >= 1 && group <= 4) || ev == 72 || ev == 74) W().pending = Port_Addr(&r);
        } else if (r.kind == 1) {
            // One held slot blocks all further lines, so a pass starts at most one. A trigger that
            // fires meanwhile is not remembered.
            if (!r.u.line.enabled || BtlScript_IsLinePlaying() || !LineTriggerFires(r.trigger)) continue;
            int side = 0, window = 0;
            BtlScript_GetSpeakerSlot(&side, &window, r.u.line.id);
            if (!W().voice[side * 2 + window]) BtlScript_PlayLine(&r.u.line);
        }
    }
}

void BtlScript_StartPending() {
    const BtlScriptRequest *r = RequestAt(W().pending);
    if (!r) return;
    const u8 f = EventFlags(r->u.start.event);
    const int ev = static_cast<u32>(r->trigger) == kBtlTriggerWaitOff ? -1 : TriggerEvent(r->trigger);
    bool checkSide = false;
    if (f & kBtlEvCmd4B1) {
        // Wait-off and events 34 and 73 start a scene without waiting for both fighters to be
        // interruptible. Every other scene stays pending until they are.
        if (!(static_cast<u32>(r->trigger) == kBtlTriggerWaitOff || ev == 34 || ev == 73)) {
            if (!BtlFacade_AreBothInterruptible()) return;
            checkSide = true;
        }
    } else if (BtlScriptEvent_Kind(f) != 0) {
        // Member changes, transformations and fusions wait until the fighter of the event's own
        // side can act.
        if (!BtlFacade_CanCharAct((f & kBtlEvSide) ? 1 : 0)) return;
        checkSide = true;
    } else if (AnyActiveDead() && !BtlFacade_AreBothInterruptible()) {
        return;
    }
    // While both active fighters live, a checked event of side 0 also needs event 80 to be new on
    // that side. Side 1 events, and any event once a fighter is down, go ahead without it.
    if (checkSide && !AnyActiveDead() && !(f & kBtlEvSide) && !BtlEvent_IsNew(0, 80)) return;
    StartEvent(r->u.start);
}

// Starts the first wait-off event directly, passing over pending and its checks. It must return
// right after the start, because the table being walked has just been emptied.
void BtlScript_StartWaitEvents() {
    for (int i = 0; i < W().talk.requestCount && i < kBtlScriptRequestMax; i++) {
        const BtlScriptRequest &r = W().talk.requests[i];
        if (r.kind == 2 && static_cast<u32>(r.trigger) == kBtlTriggerWaitOff) {
            StartEvent(r.u.start);
            return;
        }
    }
}

void BtlScript_UpdateHud() {
    const BtlScriptRequest *r = RequestAt(W().pending);
    // An event that has just started is no longer pending, so its cue disappears in the same
    // frame.
    if (r && !AnyActiveDead() && !(EventFlags(r->u.start.event) & kBtlEvSide)) {
        HudPrompt_ShowCue();
        HudPrompt_SetCueDim(BtlFacade_CanCharAct(0));
    } else {
        HudPrompt_HideCue();
    }
}

// ---- events ----

namespace {
bool IsEventAction(s32 a) { return a >= kBtlScriptEventFirst && a < kBtlScriptEventFirst + kBtlScriptEventCount; }
}  // namespace

int BtlScript_IsEventRunning() {
    for (GscTask *t = Gsc_NextTask(nullptr); t; t = Gsc_NextTask(t))
        if (IsEventAction(t->action)) return 1;
    return 0;
}

// The tasks are aborted, not killed, so handlers see the abort phase, in which they apply lasting
// changes at once and do not wait.
void BtlScript_AbortEvents() {
    for (GscTask *t = Gsc_NextTask(nullptr); t; t = Gsc_NextTask(t))
        if (IsEventAction(t->action)) Gsc_AbortTask(t->id);
}

// The address is that of the event's flag byte, with 0 for no event; callers test it for both
// purposes.
GAddr BtlScript_GetCurrentEvent() { return W().cur.event; }
int BtlScript_CurrentEventFlags() { return EventFlags(W().cur.event); }

void BtlScript_AddEvent(int trigger, int action) {
    // Only the 52 event actions have a flag byte; a request past the 50th is dropped.
    if (W().talk.requestCount >= kBtlScriptRequestMax || !IsEventAction(action)) return;
    BtlScriptRequest &r = W().talk.requests[W().talk.requestCount++];
    r.kind = 2;
    r.trigger = trigger;
    // The request keeps the flag byte's address, not its value, so flags found by a later scan
    // still count when the trigger fires.
    r.u.start = {action, Port_Addr(&W().events[action - kBtlScriptEventFirst])};
}

// ---- lines ----

void BtlScript_AddLine(int trigger, int lineId, int once) {
    if (W().talk.requestCount >= kBtlScriptRequestMax) return;
    BtlScriptRequest &r = W().talk.requests[W().talk.requestCount++];
    r.kind = 1;
    r.trigger = trigger;
    r.u.line = {1, static_cast<s8>(once ? 1 : 0), 0, lineId};
}

// The slot keeps the line's address, so the line has to stay in place until the slot is released;
// queued lines live in the request table for that reason.
void BtlScript_PlayLine(BtlScriptLine *line) {
    if (!line) return;
    int side = 0, window = 0;
    BtlScript_GetSpeakerSlot(&side, &window, line->id);
    // The voice starts before the slot is taken: a held slot stops voices on that side.
    Voice_PlayDefault(side, BtlScript_GetVoiceFile(line->id));
    line->timer = 0;
    W().voice[side * 2 + window] = Port_Addr(line);
    W().textWindow = static_cast<s16>(window);
    W().textId = static_cast<s16>(line->id);
}

int BtlScript_IsLinePlaying() {
    for (GAddr v : W().voice)
        if (v) return 1;
    return 0;
}

// No line counts as stopped, and a line without a speaker entry is checked on player 0.
int BtlScript_IsLineVoiceStopped(const BtlScriptLine *line) {
    if (!line) return 1;
    const BtlScriptSpeaker *sp = BtlScript_GetSpeaker(line->id);
    return Voice_IsStopped(sp ? sp->side & 1 : 0);
}

int BtlScript_IsSlotBusy(int side, int window) {
    if (side < 0 || side > 1 || window < 0 || window > 1) return 0;
    return W().voice[side * 2 + window] != 0;
}

void BtlScript_StopVoice(int side) {
    if (side < 0 || side > 1) return;
    W().voice[side * 2] = 0;
    Voice_Stop(side);
}

void BtlScript_StopVoices() {
    std::memset(W().voice, 0, sizeof W().voice);
    StopPlayers();
}

int BtlScript_VoiceFileFor(int lineId, int story, int variant, int altVoice) {
    const int base = variant ? 131072 : 3400;
    return base + lineId + story * (variant ? 200 : 300) + (altVoice ? 15000 : 0);
}

int BtlScript_GetVoiceFile(int lineId) {
    const int alt = gSaveData ? (gSaveData->flags & 1) : 0;
    return BtlScript_VoiceFileFor(lineId, W().story, gPortVariant, alt);
}

// ---- speakers ----

void BtlScript_SetSpeaker(int n, int speakerWord) {
    if (n < 0 || n >= kBtlScriptSpeakerMax) return;  // outside the 300 entries: dropped
    // The word is laid out like a trigger: 0x8003 is member 3 of side 1.
    W().talk.speakers[n] = {static_cast<s16>((speakerWord >> 15) & 1), static_cast<s16>(speakerWord & 0xFFF)};
}

const BtlScriptSpeaker *BtlScript_GetSpeaker(int n) {
    return n >= 0 && n < kBtlScriptSpeakerMax ? &W().talk.speakers[n] : nullptr;
}

// Window 0 belongs to the member now fighting and window 1 to everyone else, unknown speakers
// included. The answer changes when the active member does, so a slot in use is found by its index
// and not by asking again.
int BtlScript_GetSpeakerSlot(int *outSide, int *outWindow, int speaker) {
    const BtlScriptSpeaker *sp = BtlScript_GetSpeaker(speaker);
    const int side = sp ? sp->side & 1 : 0;
    const int member = sp ? sp->member : 0x7FFF;
    *outSide = side;
    *outWindow = member == 0x7FFF || member != BtlCtrl_GetActiveMember(side) ? 1 : 0;
    return side;
}

// ---- text ----

void BtlScript_SetText(int window, int lineId) {
    W().textWindow = static_cast<s16>(window & 1);
    W().textId = static_cast<s16>(lineId);
}

void BtlScript_ClearText(int lineId) {
    if (W().textId == lineId) W().textId = -1;
}

int BtlScript_IsTextShown() { return W().textId >= 0; }

// Word 0 of the file is no entry, so item n lies at 4 * (n + 1): item 2 is read from bytes 12 to
// 15. The low two bits of the offset are dropped, and at least min bytes must follow it. The
// 64-bit result keeps -1 apart from every real offset.
s64 BtlScript_TableItem(GAddr file, u32 size, int n, u32 min) {
    if (!file || n < 0) return -1;
    const u64 entry = 4 * (static_cast<u64>(n) + 1);
    if (entry + 4 > size) return -1;
    const u32 off = Word(file + static_cast<GAddr>(entry)) & ~3u;
    if (static_cast<u64>(off) + min > size) return -1;
    return off;
}

// The pointer leads into the loaded file and dies when that file is freed or replaced.
const u16 *BtlScript_GetText(int n) {
    const u32 size = FileBytes(W().textFile);
    const s64 off = BtlScript_TableItem(W().textFile, size, n, 2);
    if (off < 0) return nullptr;
    // The text must end inside the file.
    const u16 *t = Port_Ptr<const u16>(W().textFile + static_cast<GAddr>(off));
    for (u64 i = 0; static_cast<u64>(off) + 2 * i + 2 <= size; i++)
        if (t[i] == 0) return t;
    return nullptr;
}

BtlScriptWindow *BtlScript_GetWindow(int n) { return n == 0 || n == 1 ? &W().talk.windows[n] : nullptr; }

// ---- story and files ----

void BtlScript_SetStory(int n) { W().story = n; }
int BtlScript_GetStory() { return W().story; }

// The old file goes first, and a negative id just leaves none loaded.
void BtlScript_RequestTextFile(int fileId) {
    Heap_Free(W().textFile);
    W().textFile = fileId >= 0 ? File_Request(fileId, 0, 0) : 0;
}

void BtlScript_RequestFile8(int fileId) {
    Heap_Free(W().file8);
    W().file8 = fileId >= 0 ? File_Request(fileId, 0, 0) : 0;
}

GAddr BtlScript_GetFile8Entry(int n) {
    const u32 size = FileBytes(W().file8);
    const s64 off = BtlScript_TableItem(W().file8, size, n, 8);
    if (off < 0) return 0;
    // The face reads a count and that many 4-byte keys after the 8-byte header.
    const GAddr lip = W().file8 + static_cast<GAddr>(off);
    u16 count;
    std::memcpy(&count, Port_Ptr(lip), 2);
    // A count of 10 needs 8 + 40 = 48 bytes from the entry's start; a longer claim than the file
    // holds yields 0, and Talk then goes without lips.
    if (static_cast<u64>(off) + 8 + 4 * static_cast<u64>(count) > size) return 0;
    return lip;
}

// ---- triggers ----

int BtlScript_IsTriggered(int trigger, int range) {
    if (static_cast<u32>(trigger) == kBtlTriggerWaitOff) return BtlFacade_IsWaitOff() ? 1 : 0;
    const int side = TriggerSide(trigger), ev = TriggerEvent(trigger);
    if (range == 0 || ev < 22 || ev > 28) return BtlEvent_IsNew(side, ev) ? 1 : 0;
    // Events 22 to 28 form a ladder when range is set: a trigger on 25 also fires on 26, 27 and
    // 28, but not on 24.
    for (int n = ev; n <= 28; n++)
        if (BtlEvent_IsNew(side, n)) return 1;
    return 0;
}

// ---- view ----

void BtlScript_UpdateView() {
    // A kept shake is asked for again at each call until shakeTime returns to zero.
    if (W().shakeTime != kZero) BtlFacade_ShakeCamera(W().shakeTime);
    BtlScriptCam &cam = W().cam;
    if (cam.active) {
        const int i = cam.index;
        // Nine keys allow eight stretches, so index 7 is the last that still has a next key. The
        // first key without bit 0 ends the path.
        if (i <= 7 && (cam.key[i + 1].flags & 1)) {
            const BtlScriptCamKey &a = cam.key[i], &b = cam.key[i + 1];
            // Time runs in 300ths of a second and advances 10 per call: 2 seconds give 600,
            // reached at the 60th call.
            int d = (b.time * F32(0x43960000)).toInt();  // 300.0
            cam.time += 10;
            // A key under 1/300 s would divide by zero: it is reached at once.
            f32 t = d > 0 ? f32::fromInt(cam.time) / f32::fromInt(d) : kOne;
            if (t > kOne) t = kOne;
            Vec4 pos, rot;
            for (int k = 0; k < 4; k++) {
                pos[k] = a.pos[k] + (b.pos[k] - a.pos[k]) * t;
                // Angles are blended number by number, so going from 350 to 10 degrees turns the
                // long way round, through 180.
                rot[k] = a.rot[k] + (b.rot[k] - a.rot[k]) * t;
            }
            BtlFacade_SetFixedCamera(&pos, &rot);
            // The test is strict, so with d at 600 the end pose is set twice, at 600 and at 610,
            // before the next stretch begins.
            if (cam.time > d) {
                cam.time = 0;
                cam.index++;
            }
        } else {
            StopPath();
        }
    }
    if (W().textId >= 0) {
        const u16 *text = BtlScript_GetText(W().textId);
        const BtlScriptWindow *win = BtlScript_GetWindow(W().textWindow);
        if (text && win) {
            const int from = Font_GetCmdCount();
            Font_PushStyle();
            Font_SetStyle(&win->style);
            // The window's y is the bottom edge and the text grows upward: y 400 with a height of
            // 40 prints at 360.
            Font_PrintAt(win->x, win->y - Font_GetHeight(text), text);
            Font_PopStyle();
            Font_Flush(from);
        }
    }
}

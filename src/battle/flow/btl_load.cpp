// The battle's load steps: every file the battle reads goes through a job of the pool, stepped once
// a frame by the job queue, while flag bits of the battle work tell other code to wait.
#include "battle/flow/btl_load.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "battle/action/btl_act.h"
#include "battle/ai/btl_ai.h"
#include "battle/effect_stage/eft_stage.h"
#include "battle/fighter/btl_change.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_scene.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "battle/object/btl_res.h"
#include "battle/stage/stage.h"
#include "battle/tag/tag_battle.h"
#include "gfx/fade.h"
#include "gfx/mdl_reloc.h"
#include "gfx/tex.h"
#include "menu/core/menu_util.h"
#include "menu/core/progress.h"
#include "port/audio/sound_fx.h"
#include "port/core/env.h"
#include "port/core/extras.h"
#include "port/core/log.h"
#include "port/core/memory.h"
#include "port/core/quit.h"
#include "port/core/test_lines.h"
#include "sys/common.h"
#include "sys/file.h"
#include "sys/gsc.h"
#include "sys/heap.h"
#include "sys/load.h"
#include "sys/snd.h"

namespace {

// Loads what a battle needs, swaps stages and fighters while it runs, and gives the memory back at
// its end. A request takes a job from the pool, names its step function and pushes it; the step is
// then called again and again, moving through its states, until it returns 1 through Release.
// Typical states request files, wait with WaitFiles, then hand the data to sound, models or stage.
// Outside work mostly goes through the table sN, which tests can replace. BtlLoad_PushInitialJob
// starts a battle; BtlLoad_Reload assumes its buffers exist.
constexpr int kBigStage = 7124993;  // stage buffers from this size on come from the low arena
constexpr int kScriptAction = 1000;
constexpr int kMembers = 5;
constexpr u32 kOneSecond = 0x3F800000;

// Battle lifetime: the pool and the jobs waiting for room in the job queue are reset by
// BtlJob_InitPool; the failure mark by BtlLoad_PushInitialJob.
BtlJobPool sPool;
// As long as the pool itself, so every job of the pool could wait here at once. Entries stand in
// order of arrival.
GAddr sBacklog[kBtlJobCount];
int sBacklogCount;
int sObjectLoad = -1;  // resource slot of the object being loaded
int sLastObject = -1;
// Once set, later failures end their jobs without another message.
bool sFailed;
BattleRes sNoRes;  // stands in while there is no common record

// ---- the real neighbours ----
int PendingFile() {
    // The id of the request at the head of the queue, used to name the late file in the failure
    // message. The cast needs the list node to be the first thing in a FileReq.
    const FileReqQueue *q = File_GetRequestQueue();
    const ListNode *head = q->pending.head ? Port_Ptr<ListNode>(q->pending.head) : nullptr;
    return head ? reinterpret_cast<const FileReq *>(head)->id : -1;
}
int ObjCreate(int kind, int slot, int active) {
    BtlResSlot *s = BtlRes_GetSlot(slot);
    return s ? BtlObj_Create(kind, Port_Addr(s), active) : -1;
}
void ObjPlayStart(int objId) {
    if (BtlObj *o = BtlObj_Get(objId)) BtlObjAnim_PlayAuto(o, 0, 2);
}
// -1 for an actor out of range or without a character, which matches none of the actions that
// BtlLoad_StepObject lets continue.
int ChangeAction(int actor) {
    BtlChar *c = actor >= 0 && actor < TagBattle_Count() ? BtlChar_Get(actor) : nullptr;
    return c ? BtlAct_GetCurrent(c) : -1;
}
// The length comes in as the bit pattern of a float, so 0x3F800000 is 1.0.
void FadeStart(int slot, int dir, u32 seconds) { Fade_Start(slot, dir, F32(seconds)); }
GAddr BigAlloc(int size) { return Port_Addr(Port_GameBigAlloc(size)); }
int BattleTextFile() { return Progress_StoryKind() + 6; }
int JobCount() { return Job_GetCount(); }

// Filled by position: a new entry must go in at the same place here and in the struct, and two
// entries of the same type swapped by mistake would still compile.
const BtlLoadNeighbours kReal = {
    File_Request, File_UpdateRequests, File_CancelRequests, PendingFile, File_GetSize,
    Snd_LoadBank, Snd_ReloadBank, Snd_IsUploadDone, Snd_UnloadBank, Snd_Reset,
    Gsc_LoadFile, Gsc_RunAction, Gsc_UnloadFile, BtlScript_ScanEvents, BattleSetup_FinishEx,
    BtlObj_RequestCharaModel, BtlRes_Reload, BtlRes_CommitReload2, BtlRes_CommitReloadEx, BtlRes_Request,
    BtlRes_Free, BtlObj_Rebind, ObjCreate, ObjPlayStart,
    BtlChange_IsPendingType0, BtlChange_IsPendingType1, BtlChange_GetArgs, BtlChange_NotifyTaken,
    BtlChange_NotifyLoaded, BtlChange_IsReady, BtlChange_SetDone,
    BtlChars_OnModelLoaded, BtlAiMgr_ResetSide, BtlScene_CreateChar, BtlScene_FreeChar, BtlCtrl_IsSwitching,
    BtlSide_GetActiveMember, Port_SeActorFile, BtlCtrl_AttachPartner, ChangeAction, TagBattle_Active,
    BtlLoad_BeginStageSwap, BtlLoad_EndStageSwap, EftBurst_Start, EftBurst_IsBusy, EftBurst_End,
    FadeStart, Fade_IsDone, Job_Push, Job_Clear, JobCount, Load_RunBlocking,
    Port_StageBufSize, BigAlloc, Krv_ModelFile, BtlStage_GetBurstKind, BattleTextFile,
};
const BtlLoadNeighbours *sN = &kReal;

u64 &Flags() { return gBattleWork.flags; }
bool Paused() { return (Flags() & kBwPaused) != 0; }
// Gives a usable reference in any case, so the steps need no null test; without a common record
// their writes land in sNoRes.
BattleRes &Res() {
    BattleRes *r = BtlLoad_Res();
    return r ? *r : sNoRes;
}
BattleMember *Member(int actor, int idx) { return BattleSide_GetMember(actor, idx); }

bool Unattended() {
    return Port_GetEnv(Sw::Replay) || Port_EnvOn(Sw::Demo) || Port_EnvOn(Sw::RenderTest);
}

// Differs from the console, which used whatever the allocator answered: a battle without its
// buffers cannot go on.
GAddr Checked(GAddr addr, const char *what, int size) {
    if (addr) return addr;
    // Port_Fatal must not return, as no value is returned after it.
    Port_Fatal(ExitStatus::Fatal, LogArea::Battle, LogStream::Err, "qor: battle load: no room for the %s (%d bytes)\n",
               what, size);
}
GAddr AllocCleared(int size, const char *what) {
    const GAddr a = Checked(Heap_Alloc(size, 64, 0, 2), what, size);
    std::memset(Port_Ptr<void>(a), 0, static_cast<size_t>(size));
    return a;
}

// ---- the queue: jobs that find the job queue full wait here for room ----
bool TryPush(BtlJob *job) {
    // The queue's count is the only answer used here: if it has not grown, the job was not
    // accepted and the caller keeps it.
    const int before = sN->jobCount();
    sN->jobPush(reinterpret_cast<Job *>(job));
    return sN->jobCount() > before;
}
void Feed() {
    // Oldest first, and the first refusal ends the loop, so the order is kept. With three waiting,
    // an accepted job takes the count to 2 and the two addresses behind it move down.
    while (sBacklogCount > 0 && TryPush(Port_Ptr<BtlJob>(sBacklog[0]))) {
        std::memmove(sBacklog, sBacklog + 1, sizeof(GAddr) * static_cast<size_t>(--sBacklogCount));
    }
}
// Differs from the console, whose job queue holds three jobs and dropped the rest of a large
// restart: the rest waits here and is queued as jobs finish.
void Push(BtlJob *job) {
    // Even if the queue has room, a new job may not overtake those already waiting.
    if (sBacklogCount == 0 && TryPush(job)) return;
    if (sBacklogCount < kBtlJobCount) sBacklog[sBacklogCount++] = Port_Addr(job);
    Feed();
}
// The steps return this 1 to tell the queue they are done. The job is back in the pool afterwards
// and may be handed out again, so nothing may touch it after this call.
int Release(BtlJob *job) {
    BtlJob_Free(job);
    Feed();
    return 1;
}

// ---- failures ----
// Differs from the console, where a file that never arrived stalled its job (and a blocking load
// for ever): after a time bound the battle ends.
// `file` >= 0: that file did not arrive; -1: the sound banks did not upload; -2: already told.
int Fail(BtlJob *job, int file, u64 clear) {
    if (!sFailed) {
        if (file >= 0)
            Port_Log(LogArea::Battle, LogLevel::Error, LogStream::Err,
                     "qor: battle load: game file %d did not load within %d seconds; the battle ends\n", file,
                     kBtlLoadWaitFrames / 30);
        else if (file == -1)
            Port_Log(LogArea::Battle, LogLevel::Error, LogStream::Err,
                     "qor: battle load: the sound banks did not upload within %d seconds; the battle ends\n",
                     kBtlLoadWaitFrames / 30);
        // Written out now, since the process may end just below.
        std::fflush(stderr);
        // An unattended run has no menu to go back to.
        if (Unattended()) Port_ExitFlushed(ExitStatus::Fatal);
    }
    sFailed = true;
    // Buffers already handed to the file queue stay in the battle's records, and BtlLoad_FreeAll
    // returns them.
    sN->fileCancel();
    // Only the bit that this step raised comes down, so code waiting for it can go on; steps that
    // have raised none yet pass 0.
    Flags() &= ~clear;
    BattleResult_Set(8, 0);
    return Release(job);
}
// 1 when the file queue is idle; 0 while it works; -1 once the wait has run out.
int WaitFiles(BtlJob *job) {
    // The poll also drives the file queue. Reaching idle resets the count, so each wait of a job
    // gets the full time bound.
    if (sN->fileUpdate() == 1) {
        job->waited = 0;
        return 1;
    }
    return ++job->waited >= kBtlLoadWaitFrames ? -1 : 0;
}
// A file larger than the buffer it goes to would be read past the buffer's end.
bool Fits(int id, int size) { return sN->fileSize(id) <= size; }
// A true result means asked for, not loaded: the data is there once WaitFiles returns 1. A null
// buffer skips the size check.
bool Request(int id, GAddr buf, int size) {
    if (buf && !Fits(id, size)) {
        // The message is given here, which is why callers then pass -2 to Fail.
        if (!sFailed)
            Port_Log(LogArea::Battle, LogLevel::Error, LogStream::Err,
                     "qor: battle load: game file %d (%d bytes) does not fit its %d-byte buffer; the battle ends\n", id,
                     sN->fileSize(id), size);
        return false;
    }
    sN->fileRequest(id, buf, size);
    return true;
}

// A file into a new buffer of its size. The buffer is ours, never the file queue's, so a
// cancelled request frees nothing that the battle's records still name.
GAddr Load(int id) {
    // A missing or empty file gives 0 and makes no request. Otherwise the caller must keep the
    // address, as it is the only way to free the buffer.
    const int size = sN->fileSize(id);
    if (size <= 0) return 0;
    const GAddr buf = Checked(Heap_Alloc(size, 64, 0, 2), "game file buffer", size);
    sN->fileRequest(id, buf, size);
    return buf;
}

// Null when the pool is empty. The job comes cleared, so its state starts at 0 unless the caller
// sets another.
BtlJob *TakeStep(JobStep step) {
    BtlJob *job = BtlJob_Alloc();
    if (job) job->step = Job_StepAddr(step);
    return job;
}

int ModelFile(int chara, int costume, int variant) {
    if (gPortVariant) return sN->modelFile(chara, costume, variant != 0);
    // Ten files per character: costumes 0 to 3, the same four as variants, then two animation
    // files. Character 40 with costume 2 gives 1826, or 1830 as a variant.
    return chara * 10 + costume + (variant ? 1428 : 1424);
}
int AnimFile(int chara, int second) {
    if (gPortVariant) return chara + (second ? 5400 : 5150);
    // The last two of the character's ten: character 40 has 1832 and 1833.
    return chara * 10 + (second ? 1433 : 1432);
}

// Buffer 0 holds the start portrait, buffer 1 that of a later form. The member's data ends up at
// the chosen one; a missing member or buffer is skipped.
void RelocateMember(BattleMember *m, int which) {
    if (m && m->buf[which]) BtlLoad_RelocatePortrait(&m->data, m->buf[which], kBtlPortraitBytes);
}

bool Refused(int stage) {
    // One load at a time, and none for the stage already set: BtlLoad_Reload counts on this to
    // skip a stage that has not changed.
    return (Flags() & (kBwLoadChara | kBwLoadObject | kBwStageLoad)) || stage < 0 || stage == Battle_GetStage();
}

}  // namespace

// ---- pool ----

BtlJobPool *BtlJob_GetPool() { return &sPool; }

// Every job counts as free afterwards, whoever still holds it, so the job queue must be emptied
// first. The backlog goes too, since its addresses point into this pool.
void BtlJob_InitPool() {
    std::memset(&sPool, 0, sizeof sPool);
    SList_Init(&sPool.free);
    for (BtlJob &j : sPool.jobs) SList_PushFront(&sPool.free, reinterpret_cast<SListNode *>(&j));
    sBacklogCount = 0;
}

BtlJob *BtlJob_Alloc() {
    SListNode *n = SList_PopFront(&sPool.free);
    if (!n) return nullptr;
    // Wipes the list link along with the last user's fields.
    std::memset(n, 0, sizeof(BtlJob));
    return reinterpret_cast<BtlJob *>(n);
}

int BtlJob_Free(BtlJob *job) {
    if (!job) return 0;
    const auto *first = sPool.jobs, *end = sPool.jobs + kBtlJobCount;
    // A job that is not the pool's, or is free already, would break the free list.
    SListNode *n = reinterpret_cast<SListNode *>(job);
    if (job < first || job >= end || SList_Contains(&sPool.free, n)) return 0;
    SList_PushFront(&sPool.free, n);
    return 1;
}

int BtlJob_GetFreeCount() { return SList_GetCount(&sPool.free); }

// ---- records ----

BattleRes *BtlLoad_Res() {
    // The battle's part starts 32 bytes into the common record; null while there is no such
    // record.
    const GAddr rec = Common_Res();
    return rec ? Port_Ptr<BattleRes>(rec + 32) : nullptr;
}

int BtlLoad_HasFailed() { return sFailed ? 1 : 0; }

int BtlLoad_RelocatePortrait(GAddr *field, GAddr file, u32 size) {
    // An entry table over the header would have its sizes overwritten by the relocated address.
    const TexFile *t = size >= sizeof(TexFile) ? Port_Ptr<TexFile>(file) : nullptr;
    // Offsets count 4-byte words. Multiplying in 64 bits keeps a huge one from wrapping:
    // 0x40000100 gives 0x100000400, not 0x400, which could pass for a small offset.
    const bool overHeader = t && t->count && 4ull * t->entOfs < sizeof(TexFile);
    if (overHeader || !TexFile_Fits(file, size)) {
        // Differs from the console: a damaged portrait shows as an empty texture file.
        std::memset(Port_Ptr<void>(file), 0, sizeof(TexFile));
        *field = file;
        return 0;
    }
    Res_RelocateOffsets(field, file, Port_Ptr<TexFile>(file));
    return 1;
}

int BtlLoad_StageFile(int stage, int split) {
    // Stages from 99 on have one file for both screen layouts: 99 is file 196608. Below that,
    // stage 5 is 1528, or 1627 for split screen.
    if (stage >= 99) return 196509 + stage;
    return (split ? 1622 : 1523) + stage;
}
// Stages outside 0 to 98 share the bank of stage 0.
int BtlLoad_StageBankFile(int stage) { return stage >= 0 && stage <= 98 ? 1424 + stage : 1424; }
// Two files per character, chosen by the actor's lowest bit: character 40 gives 3480 for actors 0
// and 2, and 3481 for 1 and 3.
int BtlLoad_PortraitFile(int chara, int actor) { return 3400 + 2 * chara + (actor & 1); }
int BtlLoad_BurstFile(int kind) {
    // Here the argument is ignored and the stage module names the kind.
    if (gPortVariant) return 443 + sN->burstKind();
    return kind == 3 ? 447 : 448;
}

// Takes the old stage out of use. Both stage steps call it before they request a new file into the
// stage buffer, which would otherwise change under a live stage.
void BtlLoad_BeginStageSwap() {
    EftStage_ResetAll();
    BtlStage_Term();
    StgFx_SetDisabled(1);
}
// Needs the new stage file fully loaded. The model is set up first; characters, navigation and
// effects follow.
void BtlLoad_EndStageSwap() {
    StgModel_InitStage();
    BtlChars_OnStageLoaded();
    StgNav_Rebind();
    EftStage_Recreate();
    StgFx_Reset();
}

// ---- requests ----

void BtlLoad_PushInitialJob() {
    sFailed = false;
    sObjectLoad = sLastObject = -1;
    BtlJob_InitPool();
    BtlJob *job = TakeStep(BtlLoad_StepInitial);
    // No null test needed: the pool was refilled just above.
    job->kind = Battle_GetScript();
    // Script battles start at 90, load and run the script, and then join the others at state 0.
    job->state = gBattleWork.setup.script > 0 ? 90 : 0;
    Push(job);
}

int BtlLoad_RequestStageChange(int stage) {
    if (Refused(stage)) return 0;
    BtlJob *job = TakeStep(BtlLoad_StepStageChange);
    if (!job) return 0;
    job->kind = stage;
    // The number changes at once, long before the files arrive, so asking again for the same stage
    // is refused.
    Battle_SetStage(stage);
    Push(job);
    sN->fadeStart(2, 1, kOneSecond);
    return 1;
}

// The plain swap, with neither fade nor transition effect, as used by BtlLoad_Reload.
int BtlLoad_RequestStageReload(int stage) {
    if (Refused(stage)) return 0;
    BtlJob *job = TakeStep(BtlLoad_StepStageReload);
    if (!job) return 0;
    job->kind = stage;
    Battle_SetStage(stage);
    Push(job);
    return 1;
}

void BtlLoad_PollCharaRequest() {
    for (int actor = 0; actor < TagBattle_Count(); actor++) {
        if (!sN->isPendingChara(actor)) continue;
        s32 chara = 0, costume = 0, variant = 0, anim = -1, anim2 = -1, voice = -1;
        sN->changeArgs(&chara, &costume, &variant, &anim, &anim2, &voice, nullptr);
        BtlJob *job = TakeStep(BtlLoad_StepChara);
        if (!job) continue;  // taken on a later frame
        job->kind = 1;
        job->side = actor;
        job->chara = chara, job->costume = costume, job->variant = variant;
        job->animChara = anim, job->animChara2 = anim2, job->voiceChara = voice;
        // With no animation or voice named, just the model is replaced: the fighter's scene
        // character, AI, voice and portrait are left alone.
        job->modelOnly = anim < 0 && anim2 < 0 && voice < 0;
        if (!job->modelOnly) sN->sceneFreeChar(actor);
        BattleSide_SetForm(actor, chara, costume, variant);
        Push(job);
        // Sent only once a job exists; a request skipped for lack of one is not reported as taken.
        sN->notifyTaken();
    }
}

void BtlLoad_PollObjectRequest() {
    for (int actor = 0; actor < TagBattle_Count(); actor++) {
        if (!sN->isPendingObject(actor)) continue;
        s32 number = 0, costume = 0, damaged = 0, kind = 0;
        sN->changeArgs(&number, &costume, &damaged, nullptr, nullptr, nullptr, &kind);
        BtlJob *job = TakeStep(BtlLoad_StepObject);
        if (!job) continue;
        job->kind = 2;
        job->side = actor;
        // The job's fields are reused under other meanings: animChara holds the costume,
        // animChara2 the damaged mark and costume the object kind. BtlLoad_StepObject reads them
        // back this way.
        job->chara = number, job->animChara = costume, job->animChara2 = damaged, job->costume = kind;
        Push(job);
        sN->notifyTaken();
    }
}

// ---- steps ----

int BtlLoad_StepInitial(Job *queued) {
    BtlJob *job = reinterpret_cast<BtlJob *>(queued);
    BattleRes &r = Res();
    switch (job->state) {
    case 90:
        r.script = Load(511 + job->kind);
        job->state = 91;
        return 0;
    case 91: {
        const int w = WaitFiles(job);
        if (w < 0) return Fail(job, sN->pendingFile(), 0);
        if (!w) return 0;
        const int handle = sN->gscLoad(r.script);
        gBattleWork.events.script = handle;
        sN->gscRunAction(handle, kScriptAction);
        sN->scanEvents(handle);
        // Setup is finished before state 0 asks for the start stage and characters.
        sN->finishSetup(0);
        job->state = 0;
        return 0;
    }
    case 0:
        r.sndCommon = Load(330);
        r.sndStage = Load(BtlLoad_StageBankFile(Battle_GetStartStage()));
        for (int s = 0; s < 2; s++) r.sndChara[s] = Load(TagBattle_VoiceBank(BattleSide_GetStartChara(s)));
        job->state = 1;
        return 0;
    case 1: {
        const int w = WaitFiles(job);
        if (w < 0) return Fail(job, sN->pendingFile(), 0);
        if (!w) return 0;
        // 4 is the common bank, 8 the stage, 16 and 32 the two sides. Later reloads and
        // BtlLoad_FreeAll use the same numbers.
        sN->loadBank(4, r.sndCommon, 0);
        sN->loadBank(8, r.sndStage, 0);
        sN->loadBank(16, r.sndChara[0], 0);
        sN->loadBank(32, r.sndChara[1], 0);
        job->state = 3;
        return 0;
    }
    case 3:
        // The four buffers are freed below, so the upload must be through with them first.
        if (!sN->uploadDone()) {
            if (++job->waited >= kBtlLoadWaitFrames) return Fail(job, -1, 0);
            return 0;
        }
        job->waited = 0;
        for (GAddr *f : {&r.sndCommon, &r.sndStage, &r.sndChara[0], &r.sndChara[1]}) {
            Heap_Free(*f);
            *f = 0;
        }
        job->state = 4;
        return 0;
    case 4: {
        const int actors = TagBattle_Count();
        for (int a = 0; a < actors; a++)
            if (BattleSide *s = BattleSide_Get(a))
                s->modelSlot = sN->requestCharaModel(a, s->startForm.chara, s->startForm.costume, s->startForm.variant);
        r.stageSize = sN->stageBufSize();
        GAddr stage = 0;
        // 7124992 bytes still come from the heap. A larger buffer tries the low arena first and
        // falls back to the heap if that has no room.
        if (r.stageSize < kBigStage) stage = Heap_Alloc(r.stageSize, 64, 0, 2);
        else if (!(stage = sN->bigAlloc(r.stageSize))) stage = Heap_Alloc(r.stageSize, 64, 0, 2);
        r.stage = Checked(stage, "stage buffer", r.stageSize);
        std::memset(Port_Ptr<void>(r.stage), 0, static_cast<size_t>(r.stageSize));
        r.bankSize = kBtlBankBytes;
        r.bank = AllocCleared(r.bankSize, "sound bank buffer");
        // All five places get both buffers, even where the side has fewer members; files are
        // requested just for those that exist.
        for (int a = 0; a < actors; a++)
            for (int m = 0; m < kMembers; m++)
                if (BattleMember *mem = Member(a, m)) {
                    for (GAddr &b : mem->buf) b = AllocCleared(kBtlPortraitBytes, "portrait buffer");
                    mem->data = mem->buf[0];
                }
        if (!Request(BtlLoad_StageFile(Battle_GetStartStage(), Battle_IsSplitScreen()), r.stage, r.stageSize))
            return Fail(job, -2, 0);
        for (int a = 0; a < actors; a++)
            for (int m = 0; m < BattleSide_GetMemberCount(a) && m < kMembers; m++)
                if (BattleMember *mem = Member(a, m))
                    if (!Request(BtlLoad_PortraitFile(mem->chara, a), mem->buf[0], kBtlPortraitBytes))
                        return Fail(job, -2, 0);
        r.battleText = Load(sN->battleTextFile());
        job->state = 5;
        return 0;
    }
    case 5: {
        const int w = WaitFiles(job);
        if (w < 0) return Fail(job, sN->pendingFile(), 0);
        if (!w) return 0;
        // Offsets can be turned into addresses only now, with the portraits completely read.
        for (int a = 0; a < TagBattle_Count(); a++)
            for (int m = 0; m < BattleSide_GetMemberCount(a) && m < kMembers; m++) RelocateMember(Member(a, m), 0);
        return Release(job);
    }
    default:
        return Release(job);
    }
}

// Serves two callers: kind 1 answers a change request and reports back to the change module, kind
// 0 is the return to the start form made by BtlLoad_Reload.
int BtlLoad_StepChara(Job *queued) {
    BtlJob *job = reinterpret_cast<BtlJob *>(queued);
    BattleRes &r = Res();
    BattleSide *side = BattleSide_Get(job->side);
    const int voiceFile = TagBattle_VoiceBank(job->voiceChara);
    switch (job->state) {
    case 0: {
        // Finished on a later call: the queue ignores what a job's first, immediate call returns.
        if (!side) {
            // State 99 has no case of its own, so the next call lands in default and releases the
            // job.
            job->state = 99;
            return 0;
        }
        const int model = ModelFile(job->chara, job->costume, job->variant);
        if (job->modelOnly) {
            sN->resReload(side->modelSlot, model, -1, -1);
        } else {
            sN->resReload(side->modelSlot, model, AnimFile(job->animChara, 0), AnimFile(job->animChara2, 1));
            // The load bit is not raised yet, hence the 0 to clear.
            if (!Request(voiceFile, r.bank, r.bankSize)) return Fail(job, -2, 0);
            if (!sN->isSwitching(job->side)) {
                BattleMember *m = Member(job->side, job->initial ? 0 : sN->activeMember(job->side));
                // Goes to the second buffer, so the start portrait in the first survives for a
                // restart.
                if (m && !Request(BtlLoad_PortraitFile(job->chara, job->side), m->buf[1], kBtlPortraitBytes))
                    return Fail(job, -2, 0);
            }
        }
        Flags() |= kBwLoadChara;
        job->state = 1;
        return 0;
    }
    case 1: {
        const int w = WaitFiles(job);
        if (w < 0) return Fail(job, sN->pendingFile(), kBwLoadChara);
        if (!w) return 0;
        if (job->kind == 1) sN->notifyLoaded();
        job->state = 2;
        return 0;
    }
    case 2:
        if (job->kind == 1 && !sN->changeReady()) return 0;
        if (!side) return Release(job);
        // The loaded resource is committed before the object is rebound to its slot below.
        sN->resCommit();
        // A tag battle sets the voice file per actor; otherwise even sides use bank 16 and odd
        // ones bank 32.
        if (!job->modelOnly) {
            if (sN->tagBattle()) sN->actorVoiceFile(job->side, voiceFile);
            else sN->reloadBank(job->side & 1 ? 32 : 16, r.bank, 0);
        }
        sN->objRebind(side->objId, side->modelSlot);
        if (job->kind == 1) sN->onModelLoaded(job->side);
        else sN->objPlayStart(side->objId);
        if (!job->modelOnly) {
            sN->aiResetSide(job->side);
            sN->sceneCreateChar(job->side);
            if (!sN->isSwitching(job->side))
                RelocateMember(Member(job->side, job->initial ? 0 : sN->activeMember(job->side)), 1);
        }
        Flags() &= ~kBwLoadChara;
        return Release(job);
    default:
        return Release(job);
    }
}

int BtlLoad_StepObject(Job *queued) {
    BtlJob *job = reinterpret_cast<BtlJob *>(queued);
    switch (job->state) {
    case 0: {
        Flags() |= kBwLoadObject;
        // Numbers above 255 have a model file of their own, 256 being file 3356; the rest are
        // characters and use the character's model.
        const int model = job->chara > 255 ? 3100 + job->chara : ModelFile(job->chara, job->animChara, job->animChara2);
        sObjectLoad = sN->resRequest(0, model, -1, -1);
        job->state = 1;
        return 0;
    }
    case 1: {
        const int w = WaitFiles(job);
        if (w < 0) return Fail(job, sN->pendingFile(), kBwLoadObject);
        if (!w) return 0;
        if (job->kind == 2) sN->notifyLoaded();
        job->state = 2;
        return 0;
    }
    case 2: {
        if (Paused()) return 0;
        if (sN->tagBattle()) {
            const int action = sN->currentAction(job->side);
            static const int kKeep[] = {0xEF, 0xF1, 0xF2, 0x12D, 0x12E, 0x12F};
            bool keep = false;
            for (int k : kKeep) keep = keep || action == k;
            // The actor has left the actions that await this object, so the resource goes back and
            // the change is closed without creating anything.
            if (!keep) {
                sN->resFree(sObjectLoad);
                sN->changeDone(job->side);
                Flags() &= ~kBwLoadObject;
                if (Port_EnvOn(Sw::RenderTest)) {
                    TEST_LINE(TagLoaderCancelled, job->side, action);
                    std::fflush(stdout);
                }
                return Release(job);
            }
        }
        if (!sN->changeReady()) return 0;
        // The costume field carries the object kind here.
        sLastObject = sN->objCreate(job->costume, sObjectLoad, 1);
        sN->attachPartner(job->side, sObjectLoad, sLastObject);
        Flags() &= ~kBwLoadObject;
        return Release(job);
    }
    default:
        return Release(job);
    }
}

int BtlLoad_StepStageChange(Job *queued) {
    BtlJob *job = reinterpret_cast<BtlJob *>(queued);
    BattleRes &r = Res();
    switch (job->state) {
    case 0:
        Flags() |= kBwStageLoad;
        job->state = 1;
        return 0;
    case 1:
        // Kept in the record and not in the job, so that a restart or the battle's end can still
        // free it.
        r.transition = Load(BtlLoad_BurstFile(job->kind));
        sN->beginStageSwap();
        job->state = 2;
        return 0;
    case 2: {
        const int w = WaitFiles(job);
        if (w < 0) return Fail(job, sN->pendingFile(), kBwStageLoad);
        if (w) job->state = 3;
        return 0;
    }
    case 3:
        if (Paused()) return 0;
        sN->burstStart();
        job->state = 4;
        return 0;
    case 4:
        if (!Request(BtlLoad_StageFile(job->kind, 0), r.stage, r.stageSize) ||
            !Request(BtlLoad_StageBankFile(job->kind), r.bank, r.bankSize))
            return Fail(job, -2, kBwStageLoad);
        job->state = 5;
        return 0;
    case 5: {
        const int w = WaitFiles(job);
        if (w < 0) return Fail(job, sN->pendingFile(), kBwStageLoad);
        if (!w) return 0;
        sN->reloadBank(8, r.bank, 0);
        // Set before falling through: if state 6 has to wait, the next call resumes there and does
        // not reload the bank.
        job->state = 6;
        [[fallthrough]];
    }
    case 6:
        // The burst must have run its course before the fade starts; it is ended in state 7, once
        // the fade is done.
        if (Paused() || sN->burstBusy()) return 0;
        sN->fadeStart(2, 0, kOneSecond);
        job->state = 7;
        return 0;
    case 7:
        if (!sN->fadeDone(2)) return 0;
        sN->burstEnd();
        job->state = 8;
        return 0;
    case 8:
        if (Paused()) return 0;
        // Lowered before the swap is completed, so the calls that rebuild the stage do not see a
        // load in progress.
        Flags() &= ~kBwStageLoad;
        sN->endStageSwap();
        Heap_Free(r.transition);
        // Zero marks the change as over; BtlLoad_Reload and BtlLoad_FreeAll take any other value
        // for one cut short.
        r.transition = 0;
        job->state = 9;
        return 0;
    case 9:
        sN->fadeStart(2, 1, kOneSecond);
        return Release(job);
    default:
        return Release(job);
    }
}

int BtlLoad_StepStageReload(Job *queued) {
    BtlJob *job = reinterpret_cast<BtlJob *>(queued);
    BattleRes &r = Res();
    switch (job->state) {
    case 0:
        Flags() |= kBwStageLoad;
        job->state = 1;
        return 0;
    case 1:
        // The old stage goes before its buffer is requested over in the next line.
        sN->beginStageSwap();
        if (!Request(BtlLoad_StageFile(job->kind, Battle_IsSplitScreen()), r.stage, r.stageSize) ||
            !Request(BtlLoad_StageBankFile(job->kind), r.bank, r.bankSize))
            return Fail(job, -2, kBwStageLoad);
        job->state = 2;
        return 0;
    case 2: {
        const int w = WaitFiles(job);
        if (w < 0) return Fail(job, sN->pendingFile(), kBwStageLoad);
        if (!w) return 0;
        sN->reloadBank(8, r.bank, 0);
        job->state = 3;
        return 0;
    }
    case 3:
        if (Paused()) return 0;
        Flags() &= ~kBwStageLoad;
        sN->endStageSwap();
        return Release(job);
    default:
        return Release(job);
    }
}

// ---- restart and end ----

void BtlLoad_Reload() {
    BattleRes &r = Res();
    // A stage change was cut short. With its bit still up, the reload request below would be
    // refused.
    if (r.transition) {
        Flags() &= ~kBwStageLoad;
        Heap_Free(r.transition);
        r.transition = 0;
    }
    sN->resCommitPending();
    // The queue lets go of its jobs before the pool takes them all back; the other way round, it
    // would hold jobs that can be handed out anew.
    sN->jobClear();
    BtlJob_InitPool();
    // Does nothing if the battle is still on its start stage.
    BtlLoad_RequestStageReload(Battle_GetStartStage());
    for (int a = 0; a < TagBattle_Count(); a++) {
        BattleSide *s = BattleSide_Get(a);
        if (!s) continue;
        // The model is still the right one, so the object is bound to it again without loading.
        if (!BattleSide_IsFormChanged(a)) {
            sN->objRebind(s->objId, s->modelSlot);
            continue;
        }
        const BattleForm start = s->startForm;
        BattleSide_SetForm(a, start.chara, start.costume, start.variant);
        BtlJob *job = TakeStep(BtlLoad_StepChara);
        if (!job) continue;  // never a job the pool did not give
        job->kind = 0;
        job->side = a;
        // Everything comes from the start character, and modelOnly stays 0, so animations, voice
        // and portrait are loaded as well.
        job->chara = job->animChara = job->animChara2 = job->voiceChara = start.chara;
        job->costume = start.costume;
        job->variant = start.variant;
        // Makes the step use member 0 instead of whoever is active.
        job->initial = 1;
        sN->sceneFreeChar(a);
        Push(job);
    }
    // A pool that is not full means something was queued, and the restart must not go on until it
    // has loaded.
    if (BtlJob_GetFreeCount() != kBtlJobCount) sN->runBlocking();
    // Back to the start portraits, which form changes never overwrite.
    for (int a = 0; a < TagBattle_Count(); a++)
        for (int m = 0; m < BattleSide_GetMemberCount(a) && m < kMembers; m++)
            if (BattleMember *mem = Member(a, m)) mem->data = mem->buf[0];
}

void BtlLoad_FreeAll() {
    BattleRes &r = Res();
    // The script is unloaded while its file is still in memory; the buffer goes just below.
    if (Battle_GetMode() == 1) sN->gscUnload(gBattleWork.events.script);
    // Differs from the console, which freed the script file in mode 1 only and the start banks
    // only once uploaded: whatever a battle still holds goes back.
    for (GAddr *f : {&r.script, &r.sndCommon, &r.sndStage, &r.sndChara[0], &r.sndChara[1]}) {
        Heap_Free(*f);
        *f = 0;
    }
    // Goes over all five places, as the allocation did, and not just the members in use.
    for (int a = 0; a < TagBattle_Count(); a++)
        for (int m = 0; m < kMembers; m++)
            if (BattleMember *mem = Member(a, m)) {
                for (GAddr &b : mem->buf) {
                    Heap_Free(b);
                    b = 0;
                }
                mem->data = 0;
            }
    for (GAddr *f : {&r.bank, &r.battleText, &r.stage}) {
        Heap_Free(*f);
        *f = 0;
    }
    if (r.transition) {
        Flags() &= ~kBwStageLoad;
        Heap_Free(r.transition);
        r.transition = 0;
    }
    sN->sndReset();
    for (int mask : {4, 8, 16, 32}) sN->unloadBank(mask);
}

// ---- tests ----

const BtlLoadNeighbours &BtlLoad_RealNeighbours() { return kReal; }
// Null brings the real table back.
void BtlLoad_SetNeighboursForTest(const BtlLoadNeighbours *n) { sN = n ? n : &kReal; }
// Queues no job and leaves the neighbour table as it was set.
void BtlLoad_ResetForTest() {
    BtlJob_InitPool();
    sFailed = false;
    sObjectLoad = sLastObject = -1;
    std::memset(&sNoRes, 0, sizeof sNoRes);
}

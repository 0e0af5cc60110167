// Fighter sound requests. Nothing a fighter does starts a sound directly: requests are queued
// during the frame and played once after every fighter's late stage, so a looping sample runs
// exactly as long as some request asks for it each frame.
#include "battle/fighter/btl_char_snd.h"

#include <cstdio>
#include <cstring>

#include "battle/action/btl_act.h"
#include "battle/fighter/btl_anim.h"
#include "battle/fighter/btl_util.h"
#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "btl_char_private.h"
#include "port/audio/adxt.h"
#include "port/audio/audio.h"
#include "port/audio/sound_fx.h"
#include "port/core/test_lines.h"
#include "port/fpu/mathf.h"
#include "sys/file.h"
#include "sys/snd.h"
#include "sys/stream.h"
#include "vu0/vu0.h"

namespace {
// Battle lifetime: the tag battle's list, cleared with the header's at every input stage.
BtlFlagSndReq sTagReq[kBtlSndTagReqs];
// Number of sTagReq entries in use, filled from the front. BtlCharSnd_Request refuses to go past
// kBtlSndTagReqs, so this can index the array without a further check.
s32 sTagCount;
// When set, CameraFrame uses this view in place of the battle camera's. The pointer alone is kept,
// so the view has to outlive its use here.
const View *sViewForTest;

constexpr f32 kFarFar = F32(0x47C35000);    // 100000.0
// Components below this count as zero in Small.
constexpr f32 kAngleEps = F32(0x3A83126E);  // 0.0009999999
// 128.0, the volume a source has at its near distance.
constexpr f32 kSeVolumeFull = F32(0x43000000);
// 64.0, the pan of a source a quarter turn to the side of the camera's heading.
constexpr f32 kSePanRange = F32(0x42800000);

bool Tag() { return BtlChar_N().tagActive() != 0; }

// Blanks the entries as well as the count. Kind 255 and owner -1 cannot be mistaken for a
// fighter's request, because BtlCharSnd_Request accepts kinds 0 to 7.
void ResetHeaderList(BtlFlagSndReqList &l) {
    for (BtlFlagSndReq &r : l.req) {
        r = BtlFlagSndReq{};
        r.param.id = 255;
        r.param.owner = -1;
        r.param.kind = 255;
    }
    l.count = 0;
}

// A free slot is marked by handle -1; a slot merely zeroed would read as taken, since handle 0
// passes Taken. The sounds themselves are not stopped here, their handles are just forgotten.
void FreeSet(BtlFlagSoundSet *s) {
    for (BtlFlagSound &k : s->slot) k = BtlFlagSound{-1, 0, 0};
    s->next = 0;
}

// The sets lie in one array with an entry per fighter, so the player index is checked against the
// header's count before it is added to the base. Null means no header, no array or no such
// fighter.
BtlFlagSoundSet *SetOf(GAddr base, int player) {
    BtlChars *h = BtlChar_Header();
    if (!h || !base || player < 0 || player >= h->count) return nullptr;
    return static_cast<BtlFlagSoundSet *>(Port_Ptr(base)) + player;
}

// Position and distances are left out, so two requests for one sound from different places count
// as the same sound.
bool SameRequest(const BtlFlagSndReq &r, int owner, int kind, int id) {
    return r.param.owner == owner && r.param.kind == kind && r.param.id == id;
}

// The owner a request's sound is kept under: requests without one play as fighter 0's.
int Keeper(int owner) { return owner < 0 ? 0 : owner; }

bool Taken(const BtlFlagSound &s) { return s.handle >= 0; }

// The handle has to be reset along with the stop. Otherwise BtlCharSnd_IsLoopPlaying would go on
// reporting the loop and PlaySample would refuse to start it again.
void StopSlot(BtlFlagSound &s) {
    Snd_StopHandle(s.handle);
    s.handle = -1;
}

// Splits fighters by parity into two neighbouring kinds. With even = 2, players 0 and 2 get kind 2
// and players 1 and 3 get kind 3; with even = 5 the pair is 5 and 6.
int NodeOwnKind(const BtlChar *chr, int even) { return even + (chr->player & 1); }

// The node's position is read at the time of the request, so the sound is placed where the node
// was then, even if the fighter moves before the requests are played.
void Queue(BtlChar *chr, int node, int kind, int id, f32 nearDist, f32 farDist) {
    Vec4 p;
    BtlCharApi_GetNodePos(chr->objId, node, &p);
    BtlCharSnd_Request(&p, chr->player, kind, nearDist, farDist, id);
}

// The member test comes first and overrides both other sources. The object's character is
// preferred to the active member's, which serves when there is no object.
int CharaOf(BtlChar *chr) {
    if (BtlChar_TestMemberUnk70(chr)) return 86;
    BtlObj *obj = BtlChar_GetObj(chr);
    return obj ? obj->chara : BtlChar_ActiveMember(chr)->chara;
}

// Room in a set for a new loop: the first free slot from `next` on, or -1.
int FreeSlotFrom(const BtlFlagSoundSet *s) {
    for (int k = 0; k < 4; ++k) {
        // The mask wraps the search: with next at 3 the slots are tried in the order 3, 0, 1, 2.
        int i = (s->next + k) & 3;
        if (!Taken(s->slot[i])) return i;
    }
    return -1;
}

// A one-shot starts again on each request, while a loop starts just once and is then kept alive by
// its requests. That is why the loop test comes before anything is played.
void PlaySample(const BtlFlagSndReq &r, int owner) {
    int kind = r.param.kind, id = r.param.id, mask = BtlCharSnd_GetBankMask(kind);
    bool tag = Tag();
    // In a tag battle kinds 2 and 3 play from the actor's own samples, so the loop flag has to
    // come from there too; the bank's answer for the same id may differ.
    bool loop = tag && kind >= 2 ? Port_SeActorLoop(owner, id) != 0 : Snd_IsLoopSe(mask, id) != 0;
    BtlChar *chr = BtlChar_Get(owner);
    int vol, pan;
    if (!loop) {
        BtlCharSnd_CalcVolPan(&r.position, &vol, &pan, r.param.near, r.param.far);
        int h = tag ? TagSnd_Sample(owner, kind, id, vol, pan) : Snd_PlaySeEx(mask, id, vol, pan, 0);
        // Forced storing overwrites the slot at next even if it is taken. The older one-shot plays
        // on, but can no longer be stopped through the set.
        BtlCharSnd_StoreHandle(BtlCharSnd_GetSet(owner), h, owner, kind, id, 1);
        return;
    }
    // A loop already held in a slot is left alone, so it keeps the volume and pan of the request
    // that started it. A dead fighter starts none, as BtlCharSnd_StopUnrequestedLoops would stop
    // it again in the same pass.
    if (BtlChar_IsDead(chr) || BtlCharSnd_IsLoopPlaying(owner, kind, id)) return;
    // Differs from the console, which starts the loop even with all four slots taken: such a
    // loop has no slot to be stopped through and would sound for the rest of the battle.
    if (FreeSlotFrom(BtlCharSnd_GetLoopSet(owner)) < 0) return;
    BtlCharSnd_CalcVolPan(&r.position, &vol, &pan, r.param.near, r.param.far);
    int h = tag ? TagSnd_Sample(owner, kind, id, vol, pan) : Snd_PlaySeEx(mask, id, vol, pan, 0);
    BtlCharSnd_StoreHandle(BtlCharSnd_GetLoopSet(owner), h, owner, kind, id, 0);
}

// Kinds 4 to 7 are streams and keep no slot, so they cannot be stopped through the sound sets. The
// remaining kinds go to PlaySample.
void PlayOne(const BtlFlagSndReq &r) {
    int owner = Keeper(r.param.owner);
    BtlChar *chr = BtlChar_Get(owner);
    if (!chr) return;  // the console used the missing record unchecked
    int kind = r.param.kind, id = r.param.id, vol, pan;
    bool tag = Tag();
    switch (kind) {
    case 5:
    case 6:
        BtlCharSnd_CalcVolPan(&r.position, &vol, &pan, r.param.near, r.param.far);
        // A tag battle has streams per actor. Elsewhere the owner is reduced to 0 or 1, so owners
        // 0 and 2 would share a channel.
        if (tag) TagSnd_Stream(owner, 1, Voice_CharaFile(CharaOf(chr), id), vol, pan);
        else Voice_PlayCharaEx(owner & 1, CharaOf(chr), id, vol, pan);
        return;
    case 7:
        BtlCharSnd_CalcVolPan(&r.position, &vol, &pan, r.param.near, r.param.far);
        if (tag) TagSnd_Stream(owner, 1, id, vol, pan);
        else Voice_Play(owner & 1, id, vol, pan);
        return;
    case 4:
        BtlCharSnd_CalcVolPan(&r.position, &vol, &pan, r.param.near, r.param.far);
        if (tag) TagSnd_Stream(owner, 0, id, vol, pan);
        else StreamSe_Play(owner & 1, id, vol, pan);
        return;
    default: PlaySample(r, owner); return;
    }
}

// Camera position and forward axis: rows 3 and 2 of the inverse of the battle camera's view.
void CameraFrame(Vec4 *pos, Vec4 *fwd) {
    // Without a view the listener stands at the origin and faces along +Z, so the volume and pan
    // sums still have usable input.
    const View *v = sViewForTest ? sViewForTest : BtlCam_CurView();
    if (!v) {
        *pos = Vec4{kZero, kZero, kZero, kOne};
        *fwd = Vec4{kZero, kZero, kOne, kZero};
        return;
    }
    Mtx44 inv;
    Mtx_InverseRT(&inv, &v->world2view);
    *pos = inv.row[3];
    *fwd = inv.row[2];
}

// True for a direction with no usable horizontal part, from which atan2 would give a meaningless
// heading.
bool Small(f32 a, f32 b) { return Port_fabsf(a) < kAngleEps && Port_fabsf(b) < kAngleEps; }
}  // namespace

// Kinds 0 to 3 give masks 4, 8, 16 and 32. The stream kinds 4 to 7 have no bank and give -1, as
// does a kind outside the table.
int BtlCharSnd_GetBankMask(int kind) {
    static const s8 kMasks[8] = {4, 8, 16, 32, -1, -1, -1, -1};
    return kind >= 0 && kind < 8 ? kMasks[kind] : -1;  // the console read past the table
}

// The set for one-shots, where a new sound replaces the one at next.
BtlFlagSoundSet *BtlCharSnd_GetSet(int player) {
    BtlChars *h = BtlChar_Header();
    return h ? SetOf(h->sounds, player) : nullptr;
}

// The set for loops, where a taken slot is not overwritten and is freed once the requests for its
// loop cease.
BtlFlagSoundSet *BtlCharSnd_GetLoopSet(int player) {
    BtlChars *h = BtlChar_Header();
    return h ? SetOf(h->loopSounds, player) : nullptr;
}

// Hands out the live list, not a copy, so a later request or clear changes what the caller sees.
// With no header outside a tag battle the count is 0 and the pointer null, so a loop over the
// count reads nothing.
const BtlFlagSndReq *BtlCharSnd_GetRequests(int *count) {
    BtlChars *h = BtlChar_Header();
    if (Tag()) {
        *count = sTagCount;
        return sTagReq;
    }
    *count = h ? h->snd.count : 0;
    return h ? h->snd.req : nullptr;
}

void BtlCharSnd_Request(const Vec4 *pos, int owner, int kind, f32 nearDist, f32 farDist, int id) {
    // The header is required in a tag battle as well, although the request then goes to sTagReq.
    BtlChars *h = BtlChar_Header();
    if (!h) return;
    // Differs from the console: a kind outside 0..7 read past the bank table, and a sample id
    // outside 0..255 was kept by its low byte, so its loop never matched and restarted every frame.
    if (kind < 0 || kind > 7 || (kind <= 3 && (id < 0 || id > 255))) return;
    BtlFlagSndReq *r;
    // A full list drops the new request and keeps the earlier ones. For a loop that means it
    // counts as unrequested in this frame and is stopped.
    if (Tag()) {
        if (sTagCount >= kBtlSndTagReqs) return;
        r = &sTagReq[sTagCount++];
    } else {
        if (h->snd.count >= kBtlSndReqs) return;
        r = &h->snd.req[h->snd.count++];
    }
    r->position = *pos;
    r->param.near = nearDist;
    r->param.far = farDist;
    r->param.id = id;
    r->param.owner = static_cast<s8>(owner);
    r->param.kind = static_cast<u8>(kind);
}

// Owner -1 stays in the request, and PlayOne turns it into fighter 0 when the sound is played.
void BtlCharSnd_RequestAt(const Vec4 *pos, int kind, int id, f32 nearDist, f32 farDist) {
    BtlCharSnd_Request(pos, -1, kind, nearDist, farDist, id);
}

void BtlCharSnd_PlayCommon(BtlChar *chr, int id) { Queue(chr, 3, 0, id, kBtlSndNear, kBtlSndFar); }
void BtlCharSnd_PlayCommonFar(BtlChar *chr, int id) { Queue(chr, 3, 0, id, kFarFar, kFarFar); }
void BtlCharSnd_PlayBank8(BtlChar *chr, int id) { Queue(chr, 3, 1, id, kBtlSndNear, kBtlSndFar); }
// Player 1, for example, gets kind 3 and so bank mask 32. BtlCharSnd_StopOwn relies on the same
// parity rule to find the sound again.
void BtlCharSnd_PlayOwn(BtlChar *chr, int id) { Queue(chr, 48, NodeOwnKind(chr, 2), id, kBtlSndNear, kBtlSndFar); }
void BtlCharSnd_PlayStream(BtlChar *chr, int id) { Queue(chr, 3, 4, id, kBtlSndNear, kBtlSndFar); }
void BtlCharSnd_PlayVoice(BtlChar *chr, int line) {
    Queue(chr, 48, NodeOwnKind(chr, 5), line, kBtlSndNear, kBtlSndFar);
}

// The owner must match exactly, so a request with owner -1 is not found under fighter 0. The
// answer holds until the list is cleared, which includes the time after the requests were played.
int BtlCharSnd_IsRequested(int owner, int kind, int id) {
    int n;
    const BtlFlagSndReq *r = BtlCharSnd_GetRequests(&n);
    for (int i = 0; i < n; ++i)
        if (SameRequest(r[i], owner, kind, id)) return 1;
    return 0;
}

// Tells whether a slot holds the loop; the sound system is not asked. Slots keep the low byte of
// the id, hence the mask.
int BtlCharSnd_IsLoopPlaying(int player, int kind, int id) {
    BtlFlagSoundSet *s = BtlCharSnd_GetLoopSet(player);
    if (!s) return 0;
    for (const BtlFlagSound &k : s->slot)
        if (Taken(k) && k.id == (id & 0xFF) && k.kind == kind) return 1;
    return 0;
}

// With force the slot at next is overwritten. Without it a taken slot sends the handle to the
// first free one, and a full set drops it. In both cases next moves on by one from its old value:
// with next 1 taken and slot 3 the first free, the handle goes to 3 and next becomes 2. A negative
// handle leaves its slot reading as free.
void BtlCharSnd_StoreHandle(BtlFlagSoundSet *set, int handle, int player, int kind, int id, int force) {
    if (!set || !BtlChar_Get(player)) return;
    int i = set->next & 3;
    if (!force && Taken(set->slot[i])) {
        i = FreeSlotFrom(set);
        if (i < 0) return;
    }
    set->slot[i] = BtlFlagSound{handle, id & 0xFF, static_cast<u8>(kind)};
    set->next = (set->next + 1) & 3;
}

// Searches the one-shot set and not the loops. A sound that is also requested in the current frame
// is spared, so a stop does not undo a request queued before it.
void BtlCharSnd_Stop(BtlChar *chr, int kind, int id) {
    BtlFlagSoundSet *s = BtlCharSnd_GetSet(chr->player);
    if (!s) return;
    for (BtlFlagSound &k : s->slot) {
        if (!Taken(k) || BtlCharSnd_IsRequested(chr->player, k.kind, k.id)) continue;
        if (k.kind == kind && k.id == (id & 0xFF)) StopSlot(k);
    }
}

void BtlCharSnd_StopCommon(BtlChar *chr, int id) { BtlCharSnd_Stop(chr, 0, id); }
void BtlCharSnd_StopOwn(BtlChar *chr, int id) { BtlCharSnd_Stop(chr, NodeOwnKind(chr, 2), id); }

// Has to run after the frame's requests were played and before they are cleared, since the list is
// the proof that a loop is still wanted. Death overrides the list: a dead fighter's loops stop
// even while requested.
void BtlCharSnd_StopUnrequestedLoops(BtlChar *chr) {
    BtlFlagSoundSet *s = BtlCharSnd_GetLoopSet(chr->player);
    if (!s) return;
    bool dead = BtlChar_IsDead(chr);
    for (BtlFlagSound &k : s->slot) {
        if (!Taken(k)) continue;
        bool asked = BtlCharSnd_IsRequested(chr->player, k.kind, k.id);
        // A loop without an owner is kept as fighter 0's (see PlayOne), so its request keeps it.
        if (chr->player == 0) asked = asked || BtlCharSnd_IsRequested(-1, k.kind, k.id);
        if (dead || !asked) StopSlot(k);
    }
}

// Tag and split-screen battles return fixed centred values and ignore position, at volume 128 and
// 64. Otherwise volume follows distance and pan follows the angle between the source and the
// camera's heading.
void BtlCharSnd_CalcVolPan(const Vec4 *pos, int *vol, int *pan, f32 nearDist, f32 farDist) {
    if (Tag()) {
        *vol = 128, *pan = 0;
        return;
    }
    if (Battle_IsSplitScreen()) {
        *vol = 64, *pan = 0;
        return;
    }
    Vec4 cam, fwd;
    CameraFrame(&cam, &fwd);
    Vec4 d{pos->x - cam.x, pos->y - cam.y, pos->z - cam.z, kZero};
    f32 dist = Port_sqrtf(d.x * d.x + d.y * d.y + d.z * d.z);
    f32 angle = kZero;
    // A source straight above or below the camera, or a camera looking straight up or down, has no
    // heading. The angle then stays 0 and the sound is centred.
    if (!Small(d.x, d.z) && !Small(fwd.x, fwd.z))
        angle = BtlUtil_WrapAngle(Port_atan2f(d.x, d.z) - Port_atan2f(fwd.x, fwd.z));
    // Linear fall-off from near to far. With near 10 and far 160, a distance of 85 gives 1 - 75 /
    // 150 = 0.5 and so volume 64. Closer than near exceeds 128 and beyond far goes below 0, which
    // the clamp below brings back into range.
    int v = ((kOne - (dist - nearDist) / (farDist - nearDist)) * kSeVolumeFull).toInt();
    // Because of the sine, a source directly behind is centred just like one directly ahead.
    int p = (Port_sinf(angle) * kSePanRange).toInt();
    v = BtlUtil_Clamp(v, 0, 128);
    p = BtlUtil_Clamp(p, -64, 64);
    // Comes after the clamp, so the result stays within 0 to 96: 128 becomes 96, and 32 or less
    // becomes silent.
    if (Battle_GetMode() == 1 && BtlScript_IsTextShown()) v = v > 32 ? v - 32 : 0;
    *vol = v, *pan = p;
}

// Pan, volume and pause are set before the file is started, so the new stream does not begin with
// the settings of the previous one. An actor without a player for this stream is skipped.
void TagSnd_Stream(int actor, int voice, int id, int vol, int pan) {
    ADXT p = Port_ActorAdx(actor, voice);
    if (!p) return;
    ADXT_SetOutPan(p, 0, Adx_ConvPan(pan));
    ADXT_SetOutPan(p, 1, Adx_ConvPan(pan));
    ADXT_SetOutVol(p, Adx_CalcOutVol(voice ? 4 : 2, vol));
    ADXT_Pause(p, 0);
    File_StartAdxById(p, id);
}

int TagSnd_Sample(int actor, int kind, int id, int vol, int pan) {
    int mask = BtlCharSnd_GetBankMask(kind), h;
    // The loop flag comes from the same query PlaySample used to choose the set, so the two agree
    // on what loops. Volume group is 4 for kind 2 and 5 for kind 3.
    if (kind == 2 || kind == 3)
        h = Snd_QueuePlay(mask, id, Snd_ScaleVolume(kind + 2, vol), Snd_ScalePan(pan), 0, Port_SeActorLoop(actor, id));
    else h = Snd_PlaySeEx(mask, id, vol, pan, 0);
    Port_SeBind(h, actor);
    return h;
}

void BtlCharSnd_Init() {
    BtlChars *h = BtlChar_Header();
    // This part does not depend on the header: it empties the tag list, stops the actors' streams
    // and gives each actor the voice bank of its starting character.
    if (Tag()) {
        memset(sTagReq, 0, sizeof sTagReq);
        sTagCount = 0;
        Port_ActorAdxStopAll();
        for (int a = 0; a < BtlChar_GetCount(); ++a)
            Port_SeActorFile(a, TagBattle_VoiceBank(BattleSide_GetStartChara(a)));
    }
    if (!h) return;
    int keep = h->snd.count;
    ResetHeaderList(h->snd);
    h->snd.count = keep;
    for (int i = 0; i < h->count; ++i) {
        FreeSet(BtlCharSnd_GetSet(i));
        FreeSet(BtlCharSnd_GetLoopSet(i));
    }
}

// Empties both lists, whichever is in use. Slots and sounding loops are untouched; a loop not
// requested again ends at the next BtlCharSnd_PlayRequests.
void BtlCharSnd_ClearRequests() {
    memset(sTagReq, 0, sizeof sTagReq);
    sTagCount = 0;
    if (BtlChars *h = BtlChar_Header()) ResetHeaderList(h->snd);
}

// Plays first and then stops loops nobody asked for, both from the same list. The list is not
// cleared here, so a second call would start the one-shots again.
void BtlCharSnd_PlayRequests() {
    int n;
    const BtlFlagSndReq *r = BtlCharSnd_GetRequests(&n);
    for (int i = 0; i < n; ++i) PlayOne(r[i]);
    for (int i = 0; i < BtlChar_GetCount(); ++i) BtlCharSnd_StopUnrequestedLoops(BtlChar_Get(i));
}

void BtlCharSnd_PlayTechSounds(BtlChar *chr) {
    int c = BtlAct_GetCurrentClass(chr);
    if (c < 0) return;
    static const s8 kLine[5] = {83, 85, 87, 89, 91};
    static const s8 kBase[5] = {-1, -1, 45, 49, 53};
    int line = c <= 4 ? kLine[c] : -1, base = c <= 4 ? kBase[c] : -1;
    if (base >= 0) {
        BtlChar *opp = BtlChar_Get(BtlOpp_GetPlayer(chr));
        bool guarded = opp && (BtlParam_GetUnk0(opp) & 0x80);
        int sf = BtlSuper_GetFlags(chr, c);
        if (BtlAnim_TestAttr(chr, 1ull << 16)) BtlCharSnd_PlayOwn(chr, base);
        // Two conditions must meet to mute this sample: bit 0x80 in the opponent's parameters and
        // bit 0x20 in the technique's flags. The next sample uses 0x40 in the same way.
        if (BtlAnim_TestAttr(chr, 1ull << 17) && !(guarded && (sf & 0x20))) BtlCharSnd_PlayOwn(chr, base + 1);
        if (BtlAnim_TestAttr(chr, 1ull << 18) && !(guarded && (sf & 0x40))) BtlCharSnd_PlayOwn(chr, base + 2);
        if (BtlAnim_TestAttr(chr, 1ull << 19)) BtlCharSnd_PlayOwn(chr, base + 3);
    }
    if (line < 0) return;
    BtlObj *obj = BtlChar_GetObj(chr);
    for (int k = 0; k < 2; ++k) {
        // Attribute bit 15 triggers the first line and bit 39 the second, which is the next number
        // up.
        if (!BtlAnim_TestAttr(chr, 1ull << (k ? 39 : 15))) continue;
        BtlCharSnd_PlayVoice(chr, line + k);
        if (obj) BtlObj_SetSubState(obj, 2, line + k);
    }
}

namespace {
int sAuditFailures, sAuditChecks;

void Check(const char *name, bool ok) {
    ++sAuditChecks;
    if (!ok) ++sAuditFailures;
    TEST_LINE(TagAudioAuditCheck, name, ok ? "PASS" : "FAIL");
}

void QueueForAll(int id, int n) {
    Vec4 origin{kZero, kZero, kZero, kOne};
    for (int a = 0; a < n; ++a) BtlCharSnd_Request(&origin, a, 0, F32(0x41200000), F32(0x43200000), id);  // 10, 160
}

// One frame's worth of sound work, so the checks after it see the slots as they stand after a real
// frame.
void PlayAndSend() {
    BtlCharSnd_PlayRequests();
    Snd_Update();
}
}  // namespace

// Works on the running battle: it replaces the queued requests and plays real sounds. The result
// is the number of failed checks, so 0 means a full pass.
int BtlCharSnd_RunAudit() {
    sAuditFailures = sAuditChecks = 0;
    int n = BtlChar_GetCount();
    BtlCharSnd_ClearRequests();
    QueueForAll(0, n);
    int count;
    BtlCharSnd_GetRequests(&count);
    // Needs at least five fighters to pass, whatever the list holds.
    Check("roster_requests_not_limited_to_four", n > 4 && count == n);
    bool owners = true;
    for (int a = 0; a < n; ++a) owners = owners && BtlCharSnd_IsRequested(a, 0, 0);
    Check("each_actor_request_keeps_its_owner", owners);

    // Looks among the first 100 ids of mask 4, the bank of kind 0, for a sample that loops; the
    // remaining loop checks depend on finding one.
    int loop = -1;
    for (int id = 0; id < 100 && loop < 0; ++id)
        if (Snd_IsLoopSe(4, id)) loop = id;
    Check("charge_loop_fixture_available", loop >= 0);
    if (loop >= 0) {
        BtlCharSnd_ClearRequests();
        QueueForAll(loop, n);
        PlayAndSend();
        for (int a = 0; a < n; ++a) Check("each_actor_starts_own_loop", BtlCharSnd_IsLoopPlaying(a, 0, loop));
        // Differs from the console, which read fighter 2 unchecked: with fewer fighters these fail.
        BtlChar *two = BtlChar_Get(2);
        if (two) {
            BtlMemberGauge &g = BtlChar_ActiveMember(two)->gauge;
            int keep = g.health;
            // The requests are deliberately left queued, so fighter 2's loop can end through its
            // zero health alone. The old health is put back after the checks.
            g.health = 0;
            PlayAndSend();
            Check("KO_stops_actor_two_despite_stale_request", !BtlCharSnd_IsLoopPlaying(2, 0, loop));
            Check("KO_does_not_stop_other_actor", BtlCharSnd_IsLoopPlaying(0, 0, loop));
            g.health = keep;
        } else {
            Check("KO_stops_actor_two_despite_stale_request", false);
            Check("KO_does_not_stop_other_actor", false);
        }
        // Now the reverse case: the fighters are alive but nothing is requested, so their loops
        // must end.
        BtlCharSnd_ClearRequests();
        PlayAndSend();
        for (int a = 0; a < n; ++a)
            Check("unrequested_loop_stops_for_entire_roster", !BtlCharSnd_IsLoopPlaying(a, 0, loop));
    }
    Check("independent_streams_for_actor_zero_and_two", Port_ActorAdx(0, 1) != Port_ActorAdx(2, 1));
    Check("voice_and_effect_streams_are_distinct", Port_ActorAdx(2, 1) != Port_ActorAdx(2, 0));
    TEST_LINE(TagAudioAuditResult, sAuditChecks, sAuditFailures);
    return sAuditFailures;
}

// Passing null returns to the battle camera.
void BtlCharSnd_SetViewForTest(const View *view) { sViewForTest = view; }

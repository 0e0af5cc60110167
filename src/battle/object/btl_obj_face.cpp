// The face of a battle object: blinking and forced eyes, the mouth's sub-states, talk keys and
// jaw keys, and lip-sync.
#include "battle/object/btl_obj_face.h"

#include <cstring>

#include "gfx/btl_obj_mdl.h"
#include "gfx/mdl_reloc.h"
#include "gfx/tex.h"
#include "maths/quat.h"
#include "port/core/platform_random.h"

// Drives an object's face one step at a time from a single pooled record. The update first sets
// the eye record from the object's flags or the blink timer. It then advances the lip track, which
// may switch the mouth mode, and runs that mode, turning talk time into a mouth shape or a jaw
// rotation. The texture and jaw getters hand out the outcome. A face has to be created before mode
// and eye requests have any effect, and the talk key tables must be filled before a talking mode
// starts, because the end time is read from the last key.
BtlTalkKey gBtlTalkKeys5[5];
BtlTalkKey gBtlTalkKeys7[7];
BobjJawKey gBtlJawKeys[2][4][7];

namespace {

constexpr f32 kStep = F32(0x40000000);      // 2.0: time counts in 1/60 s
constexpr f32 kJawOpen = F32(0x3EBBA864);   // 0.36651909
constexpr u32 kFlagEyeForced = 0x4000000u;
constexpr u32 kFlagEyesClosed = 0x8000000u;
constexpr u32 kJawFlags = 0xC00000u;

u32 ModelFlags(BtlObj *obj) { return obj->mdl.model ? Port_Ptr<u32>(obj->mdl.model)[3] : 0u; }

int EyeCount(BtlObj *obj) {
    return obj->tbl.eyeTex && obj->tbl.eyeTexSize >= 4 ? Port_Ptr<s32>(obj->tbl.eyeTex)[0] : 0;
}

bool HasJaw(BtlObj *obj) { return (ModelFlags(obj) & kJawFlags) != 0; }

void SetJaw(BObjFace *f, f32 x) { f->jaw = Vec4{x, kZero, kZero, kOne}; }

// The last key of the drawn table sets the end time. The jaw keys are drawn separately but are
// played against the same key count and clock.
void StartTalk(BtlObj *obj, BObjFace *f) {
    bool seven = Port_Rand() & 1;
    f->talkCount = seven ? 7 : 5;
    f->talkTable = Port_Addr(seven ? gBtlTalkKeys7 : gBtlTalkKeys5);
    f->talkTime = kZero;
    f->talkEnd = f32::fromInt(Port_Ptr<BtlTalkKey>(f->talkTable)[f->talkCount - 1].frame);
    f->talkLoops = 0;
    BtlObjFace_PickJawKeys(obj, f);
}

// Lip data: a count, 6 bytes, then the keys.
bool StartLip(BtlObj *obj, BObjFace *f, GAddr data, int arg) {
    if (!data) return false;
    u16 count = Port_Ptr<u16>(data)[0];
    if (!count) return false;  // no last key to end on
    f->lipIndex = 0;
    f->lipCount = count;
    f->lip = data + 8;
    f->lipArg = arg;
    f->lipTime = kZero;
    f->lipEnd = f32::fromInt(Port_Ptr<BtlLipKey>(f->lip)[count - 1].frame);
    BtlObjFace_PickJawKeys(obj, f);
    return true;
}

// Turns talkTime into the visible result. A model with a jaw gets a blend of two jaw keys and
// shape 0; another model gets the shape of the key that opens the current interval, unblended.
// Fewer than two keys make no interval, so the jaw, or without one the shape, stays as it was.
void Evaluate(BtlObj *obj, BObjFace *f) {
    f32 t = f->talkTime;
    if (HasJaw(obj)) {
        if (f->talkCount >= 2 && f->jawTable) {
            const BobjJawKey *k = Port_Ptr<BobjJawKey>(f->jawTable);
            for (int i = 0; i + 1 < f->talkCount; i++) {
                f32 a = f32::fromUint(k[i].frame), b = f32::fromUint(k[i + 1].frame);
                if (t == a) {
                    f->jaw = Vec4{k[i].x, k[i].y, k[i].z, kOne};
                } else if (a < t && t < b) {
                    // With keys at frames 4 and 8 and a time of 5, u is 0.25, a quarter of the way
                    // to the next key. The strict test above also rules out a zero divisor.
                    f32 u = (t - a) / (b - a);
                    f->jaw = Vec4{k[i].x + (k[i + 1].x - k[i].x) * u, k[i].y + (k[i + 1].y - k[i].y) * u,
                                  k[i].z + (k[i + 1].z - k[i].z) * u, kOne};
                }
            }
        }
        f->shape = 0;
        return;
    }
    if (f->talkCount < 2 || !f->talkTable) return;
    const BtlTalkKey *k = Port_Ptr<BtlTalkKey>(f->talkTable);
    for (int i = 1; i < f->talkCount; i++) {
        f32 a = f32::fromInt(k[i - 1].frame), b = f32::fromInt(k[i].frame);
        // Both ends count and the first match wins, so a time equal to an inner key still shows
        // the shape before it: with keys at 0, 4 and 8, time 4 gives the shape of key 0.
        if (t == a || (a <= t && t <= b)) {
            f->shape = k[i - 1].shape;
            return;
        }
    }
}

// Talking in sub-states 3, 4 and 13: the table's end re-picks, ends or counts a loop.
void StepTalk(BtlObj *obj, BObjFace *f) {
    f->talkTime = f->talkTime + f->step;
    if (f->talkTime >= f->talkEnd) {
        if (f->mode == 4) {
            BtlObjFace_Reset(f, 0);
            return;
        }
        // Mode 13 stops when the end is reached for the third time. Mode 3 skips the count and
        // repeats until the mode is changed.
        if (f->mode == 13 && ++f->talkLoops >= 3) {
            BtlObjFace_Reset(f, 0);
            return;
        }
        // StartTalk zeroes the loop count and takes the end from the newly drawn table. Putting
        // both back lets mode 13 go on counting and gives later passes the length of the first.
        int loops = f->talkLoops;
        f32 end = f->talkEnd;
        StartTalk(obj, f);
        f->talkLoops = loops;
        f->talkEnd = end;
        f->shape = Port_Ptr<BtlTalkKey>(f->talkTable)[0].shape;
    }
    Evaluate(obj, f);
}

bool Expression(int mode) { return mode >= 9 && mode <= 12; }

}  // namespace

BObjFace *BtlObj_Face(BtlObj *obj) { return obj && obj->face ? Port_Ptr<BObjFace>(obj->face) : nullptr; }

int BtlObjMdl_HasJaw(BtlObj *obj) { return HasJaw(obj) ? 1 : 0; }

int BtlObjMdl_HasMouth(BtlObj *obj) {
    for (int i = 0; i < 8; i++)
        if (obj->tbl.mouthTexA[i] || obj->tbl.mouthTexB[i]) return 1;
    return HasJaw(obj) ? 1 : 0;
}

// n counts from 1, like the face's shape, and mouthTexA alone decides. BtlObjMdl_HasMouth is
// wider: a mouthTexB entry or a jaw will do there.
int BtlObjMdl_HasMouthSet(BtlObj *obj, int n) { return n >= 1 && n <= 8 && obj->tbl.mouthTexA[n - 1] ? 1 : 0; }

int BtlObjMdl_HasLipTrack(BtlObj *obj, int index) {
    return index >= 0 && index <= 99 && obj->tbl.lip[index] ? 1 : 0;
}

// With keepMode set, the mode, the lip track and the jaw survive and the talk state alone is
// dropped. BObjFace_StepLipData relies on this to stop talk at a key with code 0 without losing
// its place in the track.
void BtlObjFace_Reset(BObjFace *f, int keepMode) {
    f->talkEnd = kZero;
    f->talkTime = kZero;
    f->shape = 0;
    f->talkCount = 0;
    f->talkTable = 0;
    f->talkLoops = 0;
    if (!keepMode) {
        f->mode = 0;
        f->lip = 0;
        f->lipArg = 0;
        f->lipIndex = f->lipCount = 0;
        f->lipTime = f->lipEnd = kZero;
        SetJaw(f, kZero);
    }
    f->step = kStep;
}

void BtlObjFace_PickJawKeys(BtlObj *obj, BObjFace *f) {
    if (!HasJaw(obj)) return;
    // Bit 0x400000 picks set 1; a model with just the other jaw bit gets set 0. One of the set's
    // four rows is then drawn at random.
    int set = (ModelFlags(obj) & 0x400000u) ? 1 : 0;
    f->jawTable = Port_Addr(gBtlJawKeys[set][Port_Rand() % 4]);
}

void BObjFace_InitMouth(BtlObj *obj, BObjFace *f) {
    BtlObjFace_Reset(f, 0);
    f->jawTable = 0;
    for (int i = 0; i < 8; i++)
        if (obj->tbl.mouthTexB[i])
            BtlObjMdl_CopyTexAlpha(obj, obj->mdl.tex, obj->tbl.mouthTexB[i], obj->tbl.mouthTexBSize[i]);
}

// obj->face is overwritten here, so a face the object already holds has to go back through
// BtlObj_FreeFace first.
void BtlObj_CreateFace(BtlObj *obj) {
    bool eyes = EyeCount(obj) > 0, mouth = BtlObjMdl_HasMouth(obj);
    if (!eyes && !mouth) return;
    GAddr rec = BtlObjPool70_Alloc();
    if (!rec) return;  // an empty pool gives no face
    BObjFace *f = Port_Ptr<BObjFace>(rec);
    // The clear steps over the list link at the front of the record. The zeroes behind it matter,
    // because BtlObjFace_Reset leaves the blink counters and the jaw table alone.
    memset(reinterpret_cast<u8 *>(f) + sizeof(SListNode), 0, sizeof(BObjFace) - sizeof(SListNode));
    f->flags = (eyes ? 1 : 0) | (mouth ? 2 : 0);
    BtlObjFace_Reset(f, 0);
    if (eyes) {
        BtlObjMdl_CopyTexAlpha(obj, obj->mdl.tex, obj->tbl.eyeTex, obj->tbl.eyeTexSize);
        // The model's second pair (texture file, face texture file): the same eye table here; the
        // texture file is a source only once binding has checked and relocated it.
        if (obj->mdl.faceTexFile == obj->tbl.eyeTex && obj->mdl.texFile == obj->mdl.tex)
            BtlObjMdl_CopyTexAlpha(obj, obj->mdl.texFile, obj->mdl.faceTexFile, obj->tbl.eyeTexSize);
    }
    if (mouth) BObjFace_InitMouth(obj, f);
    obj->face = rec;
}

namespace {
// Record k of a texture table the model data holds; none when the table leaves its entry (it was
// then never relocated either).
GAddr TableRecord(GAddr table, u32 size, int k) {
    if (!table || !TexFile_Fits(table, size)) return 0;
    const TexEntry *e = TexFile_Entry(Port_Ptr<TexFile>(table), k);
    return e ? Port_Addr(e) : 0;
}
}  // namespace

// Returns 0 when no record is to be shown. A shape from 5 to 8 with a mouthTexA entry takes the
// place of the eye record, so a blink does not show during it. Otherwise eye 1 means record 0 of
// the eye table, and eye 0 means none.
GAddr BtlObj_GetFaceTexture(BtlObj *obj) {
    const BObjFace *f = BtlObj_Face(obj);
    if (!f) return 0;
    // Shape 0 (no mouth shape) shows the eyes too, or a neutral face would never blink.
    if (f->shape <= 4 || !BtlObjMdl_HasMouthSet(obj, f->shape))
        return f->eye >= 1 ? TableRecord(obj->tbl.eyeTex, obj->tbl.eyeTexSize, f->eye - 1) : 0;
    int k = f->shape - 1;
    return TableRecord(obj->tbl.mouthTexB[k], obj->tbl.mouthTexBSize[k], obj->mdl.texFile == obj->mdl.tex ? 1 : 0);
}

void BtlObj_FreeFace(BtlObj *obj) {
    if (!obj->face) return;
    BtlObjPool70_Free(obj->face);
    obj->face = 0;
}

// Forced eyes win over closed eyes, and both win over the blink timer, whose counters stand still
// meanwhile.
void BtlObjFace_StepBlink(BtlObj *obj, BObjFace *f) {
    if (obj->state.flags & kFlagEyeForced) {
        f->eye = f->eyeForced >= 1 && static_cast<int>(f->eyeForced) <= EyeCount(obj) ? static_cast<s32>(f->eyeForced) : 0;
        return;
    }
    if (obj->state.flags & kFlagEyesClosed) {
        f->eye = 1;
        return;
    }
    // The counter is tested before it is lowered, so a wait of 90 starts the next blink 92 calls
    // later.
    if (f->blinkWait-- < 0) {
        f->blinkFrames = static_cast<s32>(Port_Rand() % 3 + 3);
        f->blinkWait = static_cast<s32>(Port_Rand() % 90 + 90);
    }
    // A count of 3 keeps eye 1 for three calls, which read 3, 2 and 1; the next call reads 0 and
    // goes back to eye 0.
    if (f->blinkFrames) {
        if (f->blinkFrames-- < 0) {
            f->blinkFrames = 0;
            f->eye = 0;
        } else {
            f->eye = 1;
        }
    } else {
        f->eye = 0;
    }
}

void BObjFace_StepLipData(BtlObj *obj, BObjFace *f) {
    if (!f->lip) return;
    // A negative time is a delay: it counts up towards zero and leaves the mouth mode alone.
    if (f->lipTime < kZero) {
        f->lipTime = f->lipTime + f->step;
        return;
    }
    const BtlLipKey *k = Port_Ptr<BtlLipKey>(f->lip);
    int found = -1;
    // Time moves forward, so the search resumes at the last interval found. An interval includes
    // its start but not its end, so a time before the first key or at the last one finds nothing
    // and ends the track. The first key therefore has to lie at frame 0 or earlier.
    for (int i = f->lipIndex; i + 1 < f->lipCount; i++)
        if (f32::fromInt(k[i].frame) <= f->lipTime && f->lipTime < f32::fromInt(k[i + 1].frame)) {
            found = i;
            break;
        }
    if (found < 0 || f->lipTime > f->lipEnd) {
        BtlObjFace_Reset(f, 0);
        return;
    }
    f->lipIndex = static_cast<u16>(found);
    if (k[found].code == 0) {
        if (!Expression(f->mode)) {
            f->mode = 1;
            BtlObjFace_Reset(f, 1);
        }
    } else if (f->mode != 3) {
        // Talk starts on entry to mode 3, so neighbouring keys with non-zero codes carry on one
        // run of talk instead of restarting it at each step.
        f->mode = 3;
        StartTalk(obj, f);
    }
    f->lipTime = f->lipTime + f->step;
}

void BtlObjFace_Step(BtlObj *obj, BObjFace *f) {
    switch (f->mode) {
    case 0:
        BtlObjFace_Reset(f, 0);
        break;
    case 1:
    case 2:
    case 14:
        Evaluate(obj, f);
        break;
    case 3:
    case 4:
    case 13:
        StepTalk(obj, f);
        break;
    case 10:
        SetJaw(f, kJawOpen);
        break;
    default:
        break;
    }
}

void BtlObj_UpdateFace(BtlObj *obj) {
    BObjFace *f = BtlObj_Face(obj);
    if (!f) return;
    if (f->flags & 1) BtlObjFace_StepBlink(obj, f);
    if (f->flags & 2) {
        // The lip track goes first, so a mode it switches to is played in the same step.
        BObjFace_StepLipData(obj, f);
        BtlObjFace_Step(obj, f);
    }
}

// An expression, modes 9 to 12, gives way to mode 0 or to another expression: in mode 10 a request
// for 3 is refused and one for 12 is accepted.
int BtlObjFace_CanStart(BObjFace *f, int mode) { return !Expression(f->mode) || mode == 0 || Expression(mode); }

void BtlObj_SetSubState(BtlObj *obj, int mode, int arg) {
    BObjFace *f = BtlObj_Face(obj);
    if (!f || !(f->flags & 2)) return;
    // A negative track number names no track.
    if (mode == 2 && !BtlObjMdl_HasLipTrack(obj, arg)) return;
    if (!BtlObjFace_CanStart(f, mode)) return;
    // In mode 14 arg is the address of the lip data itself, so 0 means no data. In mode 2 it is a
    // track number, and 0 is a valid one.
    if (mode == 14 && !arg) return;
    f->mode = mode;
    switch (mode) {
    case 0:
        BtlObjFace_Reset(f, 0);
        break;
    case 1:
        BtlObjFace_Reset(f, 1);
        break;
    case 2:
    case 14:
        if (!StartLip(obj, f, mode == 2 ? obj->tbl.lip[arg] : static_cast<GAddr>(arg), arg)) BtlObjFace_Reset(f, 0);
        break;
    case 3:
    case 4:
    case 13:
        StartTalk(obj, f);
        break;
    case 5:
    case 6:
    case 7:
    case 8:
        f->shape = mode - 4;
        break;
    case 9:
    case 10:
    case 11:
    case 12:
        // The reset drops running talk and lip data but clears the mode as well, so the mode has
        // to be set again after it.
        BtlObjFace_Reset(f, 0);
        f->mode = mode;
        f->shape = mode - 4;
        if (mode == 10) SetJaw(f, kJawOpen);
        break;
    default:
        break;
    }
}

// Reports the mouth shape counted from 0, not the mode: shape 6 gives 5 if its mouthTexA entry
// exists.
int BtlObj_GetSubState(BtlObj *obj) {
    BObjFace *f = BtlObj_Face(obj);
    if (!f || f->shape <= 0) return -1;
    return BtlObjMdl_HasMouthSet(obj, f->shape) ? f->shape - 1 : -1;
}

int BtlObj_GetMouthMode(BtlObj *obj) {
    BObjFace *f = BtlObj_Face(obj);
    return f ? f->mode : -1;
}

void BtlObj_SetEyeFrame(BtlObj *obj, int frame) {
    BObjFace *f = BtlObj_Face(obj);
    if (!f || !(f->flags & 1)) return;
    // Frame 9 hands the eyes back to the blink timer. Other frames hold them, though one above the
    // eye count leaves the record forced before in place.
    if (frame == 9) {
        obj->state.flags &= ~kFlagEyeForced;
        return;
    }
    obj->state.flags |= kFlagEyeForced;
    if (frame <= EyeCount(obj)) f->eyeForced = static_cast<u32>(frame);
}

int BtlObj_GetJawRot(BtlObj *obj, Quat *out) {
    BObjFace *f = BtlObj_Face(obj);
    if (!f) {
        *out = Quat{kZero, kZero, kZero, kOne};
        return 0;
    }
    Quat_FromEuler(out, &f->jaw);
    return 1;
}

// Face and eye textures come from the model's own eye texture entry again.
void BtlObj_ResetFaceTables(BtlObj *obj) {
    if (obj) obj->mdl.faceTexFile = obj->tbl.eyeTex;
}

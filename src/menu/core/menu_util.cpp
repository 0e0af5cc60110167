// Voice lines with lip sync, the sound-option step and small menu utilities.
#include "menu/core/menu_util.h"

#include <cstring>

#include "sys/heap.h"
#include "sys/save.h"
#include "sys/snd.h"
#include "sys/stream.h"

// Lip sync lives from a voice line's start to its last key (or until stopped).
LipSync gLipSync;
s32 gLipSyncOpen;
s32 gLipSyncWaiting;

namespace {
constexpr int kAltVoiceOffset = 1372;  // the alternative voice set's files follow the normal set
constexpr int kVoicePlaying = 3;

u32 ReadWord(const u8 *p) {
    u32 w;
    memcpy(&w, p, 4);
    return w;
}

u16 KeyCount(const u8 *data) { return static_cast<u16>(ReadWord(data + 8) & 0xFFFF); }

// Keys are read by bytes: lip data need not lie on a word boundary.
LipKey KeyAt(u32 i) {
    LipKey k;
    memcpy(&k, Port_Ptr<u8>(gLipSync.keys + 4 * i), sizeof k);
    return k;
}

void StartChecked(GAddr data, u32 size) {
    LipSync_Clear();
    // Lip data comes from the user's disc: a track without keys (its length would be read before
    // the first key) or with keys past its end starts nothing.
    if (!data || !LipSync_CheckData(Port_Ptr<u8>(data), size)) return;
    const u8 *p = Port_Ptr<u8>(data);
    gLipSync.active = 1;
    gLipSync.index = 0;
    gLipSync.count = KeyCount(p);
    gLipSync.keys = data + kLipKeysAt;
    gLipSync.time = kZero;
    gLipSync.length = f32::fromInt(KeyAt(gLipSync.count - 1u).time);
    gLipSyncOpen = 0;
    gLipSyncWaiting = 1;
}
}  // namespace

int LipSync_CheckData(const u8 *data, u32 size) {
    if (!data || size < kLipKeysAt) return 0;
    const u32 count = KeyCount(data);
    return count != 0 && count <= (size - kLipKeysAt) / sizeof(LipKey);
}

void LipSync_StartSized(GAddr data, u32 size) { StartChecked(data, size); }
void LipSync_Start(GAddr data) { StartChecked(data, Heap_BytesFrom(data)); }

void Voice_PlayWithSubtitleSized(GAddr pack, u32 size, int base, int line) {
    int id = base + line;
    const int alt = gSaveData && (gSaveData->flags & 1) ? 1 : 0;
    if (alt) id += kAltVoiceOffset;
    Voice_Play(0, id, 128, 0);
    if (!pack) return;
    // The pair of offsets of this line, after the pack's first word.
    const s64 at = 4 + 8 * static_cast<s64>(line) + 4 * alt;
    if (line < 0 || at + 4 > size) {
        LipSync_Clear();
        return;
    }
    const u32 ofs = ReadWord(Port_Ptr<u8>(pack) + at) & ~3u;
    if (ofs >= size) {
        LipSync_Clear();
        return;
    }
    StartChecked(pack + ofs, size - ofs);
}

void Voice_PlayWithSubtitle(GAddr pack, int base, int line) {
    Voice_PlayWithSubtitleSized(pack, pack ? Heap_BytesFrom(pack) : 0, base, line);
}

void LipSync_Update() {
    gLipSyncOpen = 0;
    if (gLipSyncWaiting) {
        if (Voice_GetStat(0) != kVoicePlaying) return;
        gLipSyncWaiting = 0;
    }
    if (!gLipSync.active) return;
    int found = -1;
    for (int i = gLipSync.index; i + 1 < gLipSync.count; i++) {
        if (f32::fromInt(KeyAt(i).time) <= gLipSync.time && gLipSync.time < f32::fromInt(KeyAt(i + 1).time)) {
            found = i;
            break;
        }
    }
    if (found < 0) {
        LipSync_Clear();
        return;
    }
    gLipSync.index = static_cast<u16>(found);
    if (gLipSync.time > gLipSync.length) {
        LipSync_Clear();
        return;
    }
    gLipSyncOpen = KeyAt(found).mouth != 0;
    gLipSync.time += kOne;
}

int LipSync_IsOpen() { return gLipSyncOpen; }

void LipSync_Clear() { memset(&gLipSync, 0, sizeof(gLipSync)); }

void Voice_StopWithLip() {
    Voice_Stop(0);
    LipSync_Clear();
}

void Dbg_ProfMark(int) {}
int Dbg_ProfColor(int, int) { return 0; }
void Dbg_Stub262FF0() {}
int Dbg_Stub263018() { return 0; }
void Dbg_Stub263090() {}

void SndOpt_Apply() {
    Bgm_SetVolume(64);
    const s32 mode = gSaveData ? gSaveData->soundMode : 0;
    Snd_SetStereo(mode ^ 1);
}

int MenuUtil_ClassifyId(int id) {
    if ((id >= 20102 && id <= 20109) || (id >= 20111 && id <= 20999)) return 0;
    if (id == 20101 || (id >= 23000 && id <= 23999)) return 1;
    if (id == 20110) return 2;
    if (id == 29000) return 3;
    if (id == 29001) return 4;
    if (id == 20100 || (id >= 50000 && id <= 59999)) return 5;
    if (id == 80430) return 6;
    return 7;
}

void Text_FindBullet(GAddr text, int line, GAddr *out) {
    if (!out || !text || line < 0) return;
    // The block is disc data: its line table and the scan stay inside its heap block.
    const u32 size = Heap_BytesFrom(text);
    if (4 * (2 + static_cast<u64>(line)) > size) return;
    const u32 ofs = ReadWord(Port_Ptr<u8>(text) + 4 * (1 + line));
    for (u32 at = ofs; at < size && size - at >= 2; at += 2) {
        u16 unit;
        memcpy(&unit, Port_Ptr<u8>(text) + at, 2);
        if (!unit) return;
        if (unit == 0xCF25) {
            *out = text + at;
            return;
        }
    }
}

void Text_PutNumber(u16 *dst, u32 value) {
    if (value > 99999) value = 99999;
    u32 scale = 10000;
    for (int i = 0; i < 5; i++, scale /= 10) dst[i] = static_cast<u16>(0x10FF + 0x100 * (value / scale % 10));
}

// The console's sound-effect driver served in-process: the game's remote calls bind banks, pause
// them, set their volume and play or stop effects; its DMA and transfer calls fill a 20 MiB sound
// RAM image (the console's 2 MiB, the alternate voice set's banks, the fighters' own banks). The
// voices are mixed on SDL's audio thread by snd_se_mix.cpp; every change from the game thread
// holds the effect stream's lock so the mixer sees whole changes.
#include <SDL3/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gs/chip/gs_private.h"
#include "port/audio/audio.h"
#include "port/audio/sound_fx.h"
#include "port/console/sce_sd.h"
#include "port/console/sce_sif.h"
#include "port/core/env.h"
#include "port/core/files.h"
#include "port/core/memory.h"
#include "port/core/test_lines.h"
#include "port/gs/gpu_services.h"
#include "port/gs/gs_entry.h"
#include "port/netplay/net_session.h"
#include "snd_se_private.h"

// Answers the game's calls by changing gSe, the state that the mixer shares. A bind points a slot
// at header, sequence and sample data; a play record then resolves its effect id through that bank
// and fills a voice, while a stop only marks voices as stopping. Each started voice gets a new
// serial and is logged under its tick, so a tick that is run again can tell what was already
// heard. For that, PortSe_BlankBegins must open a tick's record before its plays, and
// PortSe_RunAgainEnds settles the records afterwards. Sound RAM is split by MiB: 0-1 for
// transfers, 2-9 for slots with alternate voices, 10-19 for actors.
SeState gSe;
// Outside the game image so that state snapshots do not carry it.
u8 *const gSeSpu = static_cast<u8 *>(calloc(kSeSpuBytes, 1));

namespace {
enum : u32 {
    kRecords = 32,  // records of one command list
    kRecordBytes = 12,
    kHandles = 65536,
    kVoiceBanks = 161,  // voice banks of the current data, from file kVoiceFirst
    kVoiceFirst = 3195,
    // The two sets adjoin: files 3034 to 3194 hold one and 3195 to 3355 the other, 161 banks each.
    // The V values are laid out the same way, 250 banks apart.
    kVoiceOther = 3034,  // the other voice set's bank k is file k + this
    kVoiceBanksV = 250,
    kVoiceFirstV = 119052,
    kVoiceOtherV = 118802,
    kActorFileMax = 4u << 20,
};

bool Verbose() { return Port_GetEnv(Sw::SeVerbose) != nullptr; }

// The readable part (at most `limit` bytes) of data at a game address.
SeBytes GameBytes(GAddr a, u32 limit) {
    // A null or unreadable address gives an empty range, which the chunk search treats as holding
    // nothing.
    if (!a || !gs_readable(a, 1)) return {nullptr, 0};
    u32 lo = 1, hi = limit;
    if (gs_readable(a, hi)) lo = hi;
    // Binary search for the longest readable length, relying on readability ending once and not
    // resuming. The midpoint rounds up so that the range shrinks: with lo 1 and hi 2 it tries 2,
    // where rounding down would try 1 forever.
    while (lo < hi) {
        u32 mid = lo + (hi - lo + 1) / 2;
        if (gs_readable(a, mid)) lo = mid;
        else hi = mid - 1;
    }
    return {Port_Ptr<const u8>(a), lo};
}

// Words beyond the end of the request read as 0, so a request too short to hold its slot mask
// touches no slot. The copy avoids any need for the request to be aligned.
u32 Word(const void *send, int sendSize, int k) {
    if (!send || sendSize < 4 * (k + 1)) return 0;
    u32 v;
    memcpy(&v, static_cast<const u8 *>(send) + 4 * k, 4);
    return v;
}

// ---- alternate voice set ----

std::vector<std::vector<u8>> sVoiceHds;  // the current data's voice bank headers, read once
bool sVoiceHdsRead;

// Reads a whole bank file by id, for example 3195 as number 3194 of partition 1. Every failure,
// including a short read or a size outside the limits, returns an empty vector, which
// SeSplitBankFile rejects.
std::vector<u8> BankFile(int id) {
    char path[1024];
    int ok = gPortVariant ? Port_FilePath(0, id - 68800, nullptr, path, sizeof path)
                          : Port_FilePath(1, id - 1, nullptr, path, sizeof path);
    std::vector<u8> data;
    if (!ok) return data;
    FILE *f = fopen(path, "rb");
    if (!f) return data;
    if (fseek(f, 0, SEEK_END) == 0) {
        long n = ftell(f);
        if (n > 80 && static_cast<unsigned long>(n) <= kActorFileMax && fseek(f, 0, SEEK_SET) == 0) {
            data.resize(static_cast<size_t>(n));
            if (fread(data.data(), 1, data.size(), f) != data.size()) data.clear();
        }
    }
    fclose(f);
    return data;
}

void ReadVoiceHds() {
    if (sVoiceHdsRead) return;
    // Set before reading, so banks that could not be read are not tried again on each bind.
    sVoiceHdsRead = true;
    int count = gPortVariant ? kVoiceBanksV : kVoiceBanks;
    int first = gPortVariant ? kVoiceFirstV : kVoiceFirst;
    // Unreadable banks keep an empty entry: the index k must stay true because it also selects the
    // matching file of the other set.
    sVoiceHds.resize(static_cast<size_t>(count));
    for (int k = 0; k < count; k++) {
        std::vector<u8> file = BankFile(first + k);
        SeBankParts parts;
        if (SeSplitBankFile(file.data(), file.size(), &parts) && parts.hdSize >= 64)
            sVoiceHds[static_cast<size_t>(k)].assign(file.begin() + parts.hd, file.begin() + parts.hd + parts.hdSize);
    }
}

// Recognises the bank by its header bytes and swaps in its counterpart. With no match, or an
// unusable replacement file, the slot keeps what the game bound.
void AlternateVoices(int slot) {
    SeBank &b = gSe.banks[slot];
    if (b.hdSize < 64) return;
    ReadVoiceHds();
    for (size_t k = 0; k < sVoiceHds.size(); k++) {
        const std::vector<u8> &hd = sVoiceHds[k];
        // The first 64 bytes reject most banks cheaply before the full compare. Only the file
        // header's length is compared, because b.hd covers everything readable up to the search
        // limit and may run on past the real header.
        if (hd.size() < 64 || memcmp(hd.data(), b.hd, 64) || hd.size() > b.hdSize || memcmp(hd.data(), b.hd, hd.size()))
            continue;
        std::vector<u8> file = BankFile(static_cast<int>(k) + (gPortVariant ? kVoiceOtherV : kVoiceOther));
        SeBankParts parts;
        if (!SeSplitBankFile(file.data(), file.size(), &parts) || parts.bdSize > kSeMiB) return;
        SeOwnTable &own = gSe.own[slot];
        own.hd.assign(file.begin() + parts.hd, file.begin() + parts.hd + parts.hdSize);
        own.sq.assign(file.begin() + parts.sq, file.begin() + parts.sq + parts.sqSize);
        // Slot 4 gets the MiB starting at 6 MiB. Clearing the rest of it keeps a shorter bank from
        // leaving the previous bank's samples behind.
        u8 *dst = gSeSpu + (static_cast<u32>(slot) + 2) * kSeMiB;
        memcpy(dst, file.data() + parts.bd, parts.bdSize);
        memset(dst + parts.bdSize, 0, kSeMiB - parts.bdSize);
        b.spu = (static_cast<u32>(slot) + 2) * kSeMiB;
        // These pointers reach into gSe.own[slot], so its vectors must stay unchanged for as long
        // as the bank refers to them.
        b.hd = own.hd.data(), b.hdSize = static_cast<u32>(own.hd.size());
        b.sq = own.sq.data(), b.sqSize = static_cast<u32>(own.sq.size());
        if (Verbose())
            fprintf(stderr, "se: bank slot %d is fighter %zu's voices: playing the other voice set's bank\n", slot, k);
        return;
    }
}

// ---- handle owners ----

s8 sHandleOwner[kHandles];
// Until the first bind fills the table with -1, its zeroes would read as actor 0; this flag makes
// OwnerOf report no owner instead.
bool sOwnersReady;

int OwnerOf(int handle) {
    if (!sOwnersReady || handle < 0 || handle >= static_cast<int>(kHandles)) return -1;
    return sHandleOwner[handle];
}

// ---- play ----

int (*sNetResim)() = Port_NetResim;
u32 (*sNetTick)() = Port_NetTick;

float sSeGain = -1;  // QOR_SE_GAIN, read once

int CategoryPercent(int slot) {
    const PortAudioLevels &l = Port_AudioLevels();
    if (slot == 3) return l.stage;
    if (slot == 4 || slot == 5) return l.voices;
    return l.effects;
}

// Run-again rules: true when the effect is to start now.
bool RunAgainStarts(int slot, int id, int handle) {
    if (!sNetResim()) return false;
    u32 tick = sNetTick();
    // The ring holds 32 ticks, so tick 40 shares an entry with tick 8; comparing the stored tick
    // rejects a stale record.
    SeHeard &r = gSe.heard[tick & 31];
    if (r.tick != tick) return false;
    for (int i = 0; i < r.n; i++) {
        SeHeardEntry &e = r.e[i];
        // Each logged start answers one play only, so two identical plays in a tick need two
        // entries.
        if (e.used || e.slot != slot || e.id != id) continue;
        e.used = 1;
        SeVoice &v = gSe.voices[e.voice];
        // The sound goes on without restarting, but takes the new run's handle so that a later
        // stop by handle finds it. The serial check skips a voice that has since been given to
        // another effect.
        if (v.on && v.serial == e.serial) v.handle = handle;
        return false;
    }
    if (Verbose())
        fprintf(stderr, "se: blank %u run again: bank %d effect %d was not heard the first time, started now\n", tick,
                slot, id);
    return true;
}

void Heard(int slot, int id, int voice, u32 serial) {
    u32 tick = sNetTick();
    SeHeard &r = gSe.heard[tick & 31];
    if (r.tick != tick || r.n >= 32) return;
    // A sound first started during a run again is logged as already used, otherwise
    // PortSe_RunAgainEnds would stop it as not repeated.
    r.e[r.n++] = {static_cast<u8>(slot), static_cast<u8>(id), static_cast<u8>(gPortResim ? 1 : 0),
                  static_cast<u8>(voice), serial};
}

// Record bytes: 1 loop, 2-3 handle, 4 slot mask, 5 effect id, 6 volume, 7 pan, 8-11 signed pitch.
void Play(const u8 *rec) {
    int mask = rec[4];
    if (!mask) return;
    // The lowest set bit picks the slot, so mask 0x30 plays on slot 4. The zero check above is
    // required because counting trailing zeroes of 0 is undefined.
    int slot = __builtin_ctz(static_cast<unsigned>(mask));
    int loop = rec[1], id = rec[5], volume = rec[6], pan = rec[7];
    u16 handle;
    s32 pitch;
    memcpy(&handle, rec + 2, 2);
    memcpy(&pitch, rec + 8, 4);
    int owner = OwnerOf(handle);
    const SeBank *b = &gSe.banks[slot];
    // An owner's own bank replaces only the sample data of slots 4 and 5; the volume below still
    // comes from the shared slot.
    if ((slot == 4 || slot == 5) && owner >= 0 && gSe.actors[owner].set) b = &gSe.actors[owner];
    if (gPortResim && !RunAgainStarts(slot, id, handle)) return;
    if (!b->set) return;
    SeSample s;
    if (!SeResolve({b->hd, b->hdSize}, {b->sq, b->sqSize}, id, &s)) return;
    // Summed in 64 bits so it cannot wrap; at least one 16-byte ADPCM block must fit in the image.
    u64 start = static_cast<u64>(b->spu) + s.offset;
    if (start + 16 > kSeSpuBytes || !s.rate) return;
    int vi = -1;
    // Voice choice goes from a free voice to one already stopping, and as a last resort to voice
    // 0, which is cut off.
    for (u32 i = 0; i < kSeVoices && vi < 0; i++)
        if (!gSe.voices[i].on) vi = static_cast<int>(i);
    for (u32 i = 0; i < kSeVoices && vi < 0; i++)
        if (gSe.voices[i].stopping) vi = static_cast<int>(i);
    if (vi < 0) vi = 0;
    SeVoice &v = gSe.voices[vi];
    v = SeVoice{};
    v.bank = slot, v.owner = owner, v.id = id, v.loopSound = loop, v.handle = handle;
    v.pos = static_cast<u32>(start);
    v.proximity = owner >= 0 ? PortAudio_Gain(owner, slot == 4 || slot == 5) : 1.0f;
    v.fade = 1.0f;
    // Pitch is in cents, 1200 to the octave: a 24000 Hz sample steps 0.5 per output frame at pitch
    // 0 and 1.0 at pitch 1200.
    v.step = s.rate * std::pow(2.0, pitch / 1200.0) / kSeRate;
    float level = Se_Gain() * static_cast<float>(CategoryPercent(slot)) / 100.0f * static_cast<float>(volume) / 127.0f *
                  gSe.banks[slot].volume;
    if (gSe.mono) {
        v.gl = v.gr = level;
    } else {
        // Equal-power panning: pan 0 puts about 1.41 times the level on the left and none on the
        // right, 127 the reverse, and 64 nearly the plain level on both.
        double theta = pan / 127.0 * M_PI / 2;
        v.gl = static_cast<float>(std::sqrt(2.0) * std::cos(theta) * level);
        v.gr = static_cast<float>(std::sqrt(2.0) * std::sin(theta) * level);
    }
    v.serial = ++gSe.serial;
    v.on = 1;
    Heard(slot, id, vi, v.serial);
    if (Verbose())
        fprintf(stderr, "se: play bank %d effect %d: %u Hz, volume %d, pan %d, pitch %d, handle %d\n", slot, id, s.rate,
                volume, pan, pitch, handle);
}

void AllOff() {
    for (SeVoice &v : gSe.voices) v.on = 0;
}

void Bind(u32 mask, GAddr spu, GAddr hd, GAddr sq) {
    for (u32 slot = 0; slot < kSeSlots; slot++) {
        if (!(mask & (1u << slot))) continue;
        SeBank &b = gSe.banks[slot];
        SeBytes h = GameBytes(hd, kSeHdLimit), q = GameBytes(sq, kSeSqLimit);
        b.set = 1, b.spu = spu, b.paused = 0;
        b.hd = h.p, b.hdSize = h.size, b.sq = q.p, b.sqSize = q.size;
        // A slot standing at volume 0 goes back to full; any other volume survives the rebind.
        if (b.volume == 0) b.volume = 1;
        // Released only after b.hd and b.sq point elsewhere, since they may have pointed into this
        // table.
        gSe.own[slot] = SeOwnTable{};
        if (Port_NetVoiceAlt() && hd) AlternateVoices(static_cast<int>(slot));
    }
}
}  // namespace

// ---- stream lock ----

float Se_Gain() {
    if (sSeGain < 0) {
        const char *v = Port_GetEnv(Sw::SeGain);
        sSeGain = v ? static_cast<float>(atoi(v)) / 100.0f : 0.25f;
    }
    return sSeGain;
}

SeLock::SeLock() {
    if (gSe.stream) SDL_LockAudioStream(gSe.stream);
}
SeLock::~SeLock() {
    if (gSe.stream) SDL_UnlockAudioStream(gSe.stream);
}

bool Se_StreamReady() {
    if (gSe.stream || gSe.streamless) return true;
    if (gSe.gaveUp) return false;
    unsigned dev = Port_AudioDevice();
    if (!dev) {
        // Without a device, later calls try again until one of these conditions holds; after that
        // the driver stays silent until it is reset.
        if (GsGpu_Enabled() || gGsFrame > 2) gSe.gaveUp = true;
        return false;
    }
    SDL_AudioSpec spec = {SDL_AUDIO_S16, 2, kSeRate};
    gSe.stream = SDL_CreateAudioStream(&spec, &spec);
    if (!gSe.stream) {
        gSe.gaveUp = true;
        return false;
    }
    SDL_SetAudioStreamGetCallback(gSe.stream, Se_StreamCallback, nullptr);
    if (!Port_AudioBind(gSe.stream)) fprintf(stderr, "qor: sound: effects: %s\n", SDL_GetError());
    return true;
}

void Se_Stop(int mask, int id, int handle) {
    for (SeVoice &v : gSe.voices) {
        if (!v.on) continue;
        // A handle other than -1 decides alone, and mask and id are ignored. Otherwise the voice's
        // slot must be in the mask, with id -1 matching every effect.
        bool hit = handle != -1 ? v.handle == handle : (mask & (1 << v.bank)) && (id == -1 || v.id == id);
        if (hit) v.stopping = 1;
    }
}

// ---- console calls ----

extern "C" int sceSifCallRpc(sceSifClientData *, unsigned int function, unsigned int, void *send, int sendSize,
                             void *receive, int receiveSize, void (*)(void *), void *) {
    if (receive && receiveSize >= 4) memset(receive, 0, 4);
    // Must come before the lock: creating the stream while `hold` exists would make its destructor
    // unlock a stream it never locked.
    bool ready = Se_StreamReady();
    SeLock hold;
    switch (function) {
    case 0:
    case 2: AllOff(); break;
    case 3:
        Bind(Word(send, sendSize, 0), Word(send, sendSize, 1), Word(send, sendSize, 2), Word(send, sendSize, 3));
        break;
    case 4: {
        u32 mask = Word(send, sendSize, 0);
        for (u32 slot = 0; slot < kSeSlots; slot++)
            if (mask & (1u << slot)) gSe.banks[slot].set = 0;
        // Voices of unbound slots are cut at once, not marked as stopping.
        for (SeVoice &v : gSe.voices)
            if (mask & (1u << v.bank)) v.on = 0;
        break;
    }
    case 5: gSe.mono = Word(send, sendSize, 0) != 0; break;
    case 6:
    case 7: {
        u32 mask = Word(send, sendSize, 0), value = Word(send, sendSize, 1);
        for (u32 slot = 0; slot < kSeSlots; slot++) {
            if (!(mask & (1u << slot))) continue;
            if (function == 6) gSe.banks[slot].paused = value != 0;
            else gSe.banks[slot].volume = static_cast<float>(static_cast<s32>(value)) / 127.0f;
        }
        break;
    }
    case 10: Se_Stop(static_cast<int>(Word(send, sendSize, 0) & 0xFF), -1, -1); break;
    case 13: {
        // The request is a count word followed by 12-byte records, so 28 bytes hold at most two.
        // Byte 0 selects play (0), stop by slot mask and id (1) or stop by handle (2). Without a
        // stream the whole list is dropped.
        if (!ready || sendSize < 4) break;
        // Mended: the count is bounded by the records the request really holds.
        u32 n = std::min(
            {Word(send, sendSize, 0), static_cast<u32>(kRecords), static_cast<u32>(sendSize - 4) / kRecordBytes});
        const u8 *rec = static_cast<const u8 *>(send) + 4;
        for (u32 i = 0; i < n; i++, rec += kRecordBytes) {
            if (rec[0] == 0) {
                Play(rec);
            } else if (rec[0] == 1) {
                Se_Stop(rec[4], rec[5], -1);
            } else if (rec[0] == 2) {
                u16 handle;
                memcpy(&handle, rec + 2, 2);
                Se_Stop(0, -1, handle);
            }
        }
        break;
    }
    default: break;
    }
    return 0;
}

extern "C" int sceSifSetDma(SifDmaData *requests, int count) {
    if (!requests || count <= 0) return 1;
    for (int i = 0; i < count; i++) {
        const SifDmaData &r = requests[i];
        // An unusable request is skipped and the rest still run; the call returns 1 either way.
        if (!r.data || !r.addr || r.size <= 0) continue;
        // Mended: both ends of every copy must lie inside the game's image.
        if (!gs_readable(r.data, static_cast<u64>(r.size)) || !gs_readable(r.addr, static_cast<u64>(r.size))) continue;
        memmove(Port_Ptr(r.addr), Port_Ptr(r.data), static_cast<size_t>(r.size));
    }
    return 1;
}

extern "C" int func_002967C0(int, int command, int, int, GAddr source, u32 spuAddr, u32 size) {
    if (command == 0x80F0) return 1;
    if (command != 0x80D0) return 0;
    // Mended: a transfer that would run past the console's 2 MiB is refused as a whole.
    if (!source || size > kSeConsoleSpu || static_cast<u64>(spuAddr) + size > kSeConsoleSpu) return 0;
    SeLock hold;
    memcpy(gSeSpu + spuAddr, Port_Ptr(source), size);
    return 0;
}

void Port_SeBind(int handle, int actor) {
    // Mended: a handle beyond the table is ignored rather than written past it.
    if (handle < 0 || handle >= static_cast<int>(kHandles)) return;
    if (!sOwnersReady) {
        memset(sHandleOwner, -1, sizeof sHandleOwner);
        sOwnersReady = true;
    }
    // An actor outside the table is stored as -1, which clears the handle's owner.
    sHandleOwner[handle] = static_cast<s8>(actor >= 0 && actor < static_cast<int>(kSeActors) ? actor : -1);
}

void Port_SeActorFile(int actor, int file) {
    // Asking for the file already loaded does nothing. The id is recorded only after a successful
    // load, so a failed one keeps the old bank and can be tried again.
    if (actor < 0 || actor >= static_cast<int>(kSeActors) || file <= 0 || gSe.actorFileIds[actor] == file) return;
    int partition, number;
    // Ids map to partitions by range: 3399 is partition 1 number 3398, 3400 is partition 2 number
    // 0, 68800 is partition 0 number 0 and 0x20000 is partition 3 number 0.
    if (file >= 0x20000) partition = 3, number = file - 0x20000;
    else if (file > 68799) partition = 0, number = file - 68800;
    else if (file < 3400) partition = 1, number = file - 1;
    else partition = 2, number = file - 3400;
    char path[1024];
    if (!Port_FilePath(partition, number, nullptr, path, sizeof path)) return;
    FILE *f = fopen(path, "rb");
    if (!f) return;
    std::vector<u8> data;
    if (fseek(f, 0, SEEK_END) == 0) {
        long n = ftell(f);
        if (n >= 64 && static_cast<unsigned long>(n) <= kActorFileMax && fseek(f, 0, SEEK_SET) == 0) {
            data.resize(static_cast<size_t>(n));
            if (fread(data.data(), 1, data.size(), f) != data.size()) data.clear();
        }
    }
    fclose(f);
    SeBankParts parts;
    if (!SeSplitBankFile(data.data(), data.size(), &parts) || parts.bdSize > kSeMiB) return;
    // Taken only after the file is read and checked, so the mixer never waits on the disk.
    SeLock hold;
    // These voices may be playing from the MiB about to be overwritten, so they are cut first.
    for (SeVoice &v : gSe.voices)
        if (v.on && v.owner == actor && (v.bank == 4 || v.bank == 5)) v.on = 0;
    std::vector<u8> &keep = gSe.actorFiles[actor];
    // The bank's header and sequence pointers reach into this vector, which must therefore live
    // until the next load replaces both.
    keep = std::move(data);
    gSe.actorFileIds[actor] = file;
    SeBank &b = gSe.actors[actor];
    b.spu = (static_cast<u32>(actor) + 10) * kSeMiB;
    b.hd = keep.data() + parts.hd, b.hdSize = parts.hdSize;
    b.sq = keep.data() + parts.sq, b.sqSize = parts.sqSize;
    b.set = 1, b.volume = 1, b.paused = 0;
    memcpy(gSeSpu + b.spu, keep.data() + parts.bd, parts.bdSize);
    if (Verbose())
        fprintf(stderr, "tag audio bank: actor=%d file=%x bytes=%ld\n", actor, file, static_cast<long>(keep.size()));
}

// Reads the loop flag with `id` as a direct index into the sample list, without the sequence and
// set steps of SeResolve. For id 5 the entry's offset is the word at Vagi + 36, and the flag is
// byte 6 of that entry. Anything missing or out of bounds counts as not looping.
int Port_SeActorLoop(int actor, int id) {
    if (actor < 0 || actor >= static_cast<int>(kSeActors) || id < 0 || id > 255) return 0;
    const SeBank &b = gSe.actors[actor];
    if (!b.set) return 0;
    SeBytes hd = {b.hd, b.hdSize};
    long vagi = SeChunk(hd, b.hdSize, "Vagi");
    if (vagi < 0 || static_cast<u64>(vagi) + 16 > hd.size) return 0;
    u32 highest, off;
    memcpy(&highest, hd.p + vagi + 12, 4);
    if (highest < static_cast<u32>(id)) return 0;
    u64 slot = static_cast<u64>(vagi) + 16 + 4ull * static_cast<u32>(id);
    if (slot + 4 > hd.size) return 0;
    memcpy(&off, hd.p + slot, 4);
    u64 entry = static_cast<u64>(vagi) + off;
    if (entry + 7 > hd.size) return 0;
    return hd.p[entry + 6] != 0;
}

// ---- rollback ----

void PortSe_BlankBegins(u32 tick) {
    SeLock hold;
    // Empties the ring entry for this tick. Calling it again for a tick being run again would lose
    // what was heard, and the repeated plays would start a second time.
    SeHeard &r = gSe.heard[tick & 31];
    r.tick = tick;
    r.n = 0;
}

void PortSe_RunAgainEnds(u32 first, u32 live) {
    SeLock hold;
    // Only the last 32 ticks can still be in the ring: with first 60 and live 100 the walk starts
    // at 68. Testing live first keeps the unsigned subtraction from wrapping.
    u32 from = live >= 32 ? std::max(first, live - 32) : first;
    for (u32 t = from; t < live; t++) {
        SeHeard &r = gSe.heard[t & 31];
        if (r.tick != t) continue;
        int kept = 0;
        for (int i = 0; i < r.n; i++) {
            SeHeardEntry e = r.e[i];
            if (e.used) {
                // Repeated sounds stay in the record with the mark cleared, so another run of the
                // same tick can match them again.
                e.used = 0;
                r.e[kept++] = e;
                continue;
            }
            SeVoice &v = gSe.voices[e.voice];
            // The sound was heard but not repeated, so it is stopped, unless its voice has already
            // passed to a newer serial. Its entry is dropped from the record.
            if (v.on && v.serial == e.serial) v.stopping = 1;
            if (Verbose())
                fprintf(stderr, "se: blank %u run again: bank %d effect %d not started this time, stopped\n", t, e.slot,
                        e.id);
        }
        r.n = kept;
    }
}

void Port_SeTagCue(int direction) {
    if (Port_EnvOn(Sw::RenderTest)) TEST_LINE(TagRadarCueDirection, direction);
    if (!Se_StreamReady()) return;
    // Passed atomically, without the stream lock. There is a single value, so a newer cue replaces
    // one not yet taken.
    SDL_SetAtomicInt(&gSe.cueRequest, direction < 0 ? 1 : direction == 0 ? 2 : 3);
}

// ---- tests ----

u8 *PortSe_Spu() { return gSeSpu; }

SeVoiceInfo PortSe_VoiceForTest(int voice) {
    const SeVoice &v = gSe.voices[voice];
    return {v.on, v.bank, v.id, v.handle, v.stopping, v.serial, v.step, v.gl, v.gr, v.fade};
}

void PortSe_SetNetForTest(int (*resim)(), u32 (*tick)()) {
    sNetResim = resim ? resim : Port_NetResim;
    sNetTick = tick ? tick : Port_NetTick;
}

void PortSe_ResetForTest(int streamless) {
    // The stream goes first, so its callback cannot run while the state is being rebuilt.
    if (gSe.stream) SDL_DestroyAudioStream(gSe.stream);
    gSe.~SeState();
    new (&gSe) SeState();
    memset(gSeSpu, 0, kSeSpuBytes);
    gSe.streamless = streamless;
    sOwnersReady = false;
    sSeGain = -1;
    sVoiceHds.clear();
    sVoiceHdsRead = false;
    // Restores the real session functions, so a test must install its own after the reset.
    PortSe_SetNetForTest(nullptr, nullptr);
}

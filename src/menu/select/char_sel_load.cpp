// The versus select's background loaders: fighter faces and stage pictures stream through the one
// file request queue, one file at a time, while the cursors move.
#include <cstdio>
#include <cstring>

#include "battle/flow/battle.h"
#include "battle/flow/battle_work.h"
#include "char_sel_private.h"
#include "gfx/sprite.h"
#include "gfx/tex.h"
#include "menu/core/menu_pack.h"
#include "port/core/env.h"
#include "port/core/log.h"
#include "port/core/test_lines.h"
#include "port/menutext/menu_text.h"
#include "sys/bpe.h"
#include "sys/file.h"
#include "sys/snd.h"
#include "sys/stream.h"

namespace {
// Steps two small state machines, one for the two fighter faces and one for the stage picture,
// each moved on by its own update call. A request call only sets flags and, where a load must
// begin again, a restart state; the updates then pass through take, request, wait and unpack, one
// step per call. Both share one file queue, so an idle loader starts only when the other is idle
// too, and a read is issued only while the other has none outstanding. Finished pictures land in
// the select's texture slots and background pointers.
GAddr RealRequest(int id, GAddr buf, int bufSize) { return File_Request(id, buf, bufSize); }
int RealSize(int id) { return File_GetSize(id); }
void RealSetMember(int side, int idx, int chara, int costume, int variant, int cpuLevel, f32 health,
                   const BattleItemSet *items) {
    BattleSetup_SetMember(side, idx, chara, costume, variant, cpuLevel, health, items);
}

constexpr CharSelNeighbours kReal = {
    RealRequest,     File_UpdateRequests, File_CancelRequests, RealSize, Battle_ClearWork, BattleSetup_SetRule,
    BattleSetup_SetSide, RealSetMember,   BattleSetup_Finish,  Snd_PlaySe, Bgm_Play,
};
CharSelNeighbours sN = kReal;

// A null src picks def, so a test can replace one function and keep the real ones for the rest.
template <typename F>
void Fill(F &dst, F src, F def) {
    dst = src ? src : def;
}

// The top byte is widened before its shift, because p[3] << 24 as an int would reach the sign bit
// from 0x80 up.
u32 Le32(const u8 *p) { return static_cast<u32>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<u32>(p[3]) << 24; }

CharSelSide *Side(CharSel *c, int i) { return &c->sideData[i & 1]; }

int FaceFile(int chara) { return kCharSelFaceFile + chara; }
// Ids outside 0 to 98 fall back to the file of stage 0.
int StagePictureFile(int stage) { return stage >= 0 && stage < 99 ? kCharSelStagePictureFile + stage : kCharSelStagePictureFile; }

// A loader issues its read only while the other one has none outstanding (the two share the
// queue, and each request step cancels whatever the queue holds).
bool Outstanding(s32 state) { return state == kCharSelLoadWait || state == kCharSelLoadUnpack; }

// Queues `id` into buf when the file fits it; a file larger than the buffer is never read.
bool RequestInto(int id, GAddr buf, u32 bytes) {
    const int size = sN.fileSize(id);
    // A negative size counts as a file that does not fit; false sends the calling loader back to
    // idle.
    if (size < 0 || static_cast<u32>(size) > bytes) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                 "qor: select picture file %d (%d bytes) does not fit its %u-byte buffer\n", id, size, bytes);
        return false;
    }
    return sN.fileRequest(id, buf, static_cast<int>(bytes)) != 0;
}
}  // namespace

namespace charsel {
int sPortStagesAdded;
GAddr sPortStagePictures[2];
GAddr sStagePicture[2];
}  // namespace charsel

const CharSelNeighbours &CharSel_N() { return sN; }

void CharSel_SetNeighboursForTest(const CharSelNeighbours *n) {
    // The whole table is rebuilt on each call: members left null in n return to the real function
    // instead of keeping an earlier test's, and a null n restores them all.
    const CharSelNeighbours none{};
    const CharSelNeighbours &t = n ? *n : none;
    Fill(sN.fileRequest, t.fileRequest, kReal.fileRequest);
    Fill(sN.fileUpdate, t.fileUpdate, kReal.fileUpdate);
    Fill(sN.fileCancel, t.fileCancel, kReal.fileCancel);
    Fill(sN.fileSize, t.fileSize, kReal.fileSize);
    Fill(sN.clearWork, t.clearWork, kReal.clearWork);
    Fill(sN.setRule, t.setRule, kReal.setRule);
    Fill(sN.setSide, t.setSide, kReal.setSide);
    Fill(sN.setMember, t.setMember, kReal.setMember);
    Fill(sN.finish, t.finish, kReal.finish);
    Fill(sN.playSe, t.playSe, kReal.playSe);
    Fill(sN.bgmPlay, t.bgmPlay, kReal.bgmPlay);
}

// The file starts with two little-endian words, the unpacked and the packed size. Files under 8
// bytes are refused first, so that fileBytes - 8 cannot wrap; with a 1000-byte buffer a packed
// size of 992 passes and 993 does not. Returns res, or 0 for a refused picture.
GAddr CharSel_UnpackPicture(GAddr file, u32 fileBytes, GAddr res, u32 resBytes) {
    if (!file || !res || fileBytes < 8) return 0;
    const u8 *head = Port_Ptr<u8>(file);
    const u32 decoded = Le32(head), packed = Le32(head + 4);
    // The header sizes come from the disc: the decoder trusts them, so they must fit both buffers.
    if (decoded > resBytes || packed > fileBytes - 8 || static_cast<s32>(packed) < 0) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err,
                 "qor: select picture at %08x claims %u packed and %u unpacked bytes\n", file, packed, decoded);
        return 0;
    }
    Sprite_Unpack(file, res, resBytes, nullptr);
    // The unpacked bytes are checked as a texture file before the relocation works on their
    // offsets.
    if (!MenuPack_TexFileOk(res, decoded)) {
        Port_Log(LogArea::Menu, LogLevel::Warn, LogStream::Err, "qor: select picture at %08x is no texture file\n",
                 file);
        return 0;
    }
    GAddr out;
    Res_RelocateOffsets(&out, res, Port_Ptr<TexFile>(res));
    return res;
}

// Marks the side as wanting a face. If its face is shown, only that flag drops and the idle step
// picks the side up later; if its own load is under way, that load restarts, since the fighter
// under the cursor has changed. A load for the other side is left alone.
void CharSel_RequestFace(int side) {
    CharSel *c = CharSel_Get();
    if (!c) return;
    CharSelSide *s = Side(c, side);
    if (s->flags & kCharSelSideFaceShown)
        s->flags &= ~kCharSelSideFaceShown;  // the shown face fades away
    else if ((side & 1) == c->faceSide && c->faceState != kCharSelLoadIdle)
        c->faceState = kCharSelLoadRestart;
    s->flags |= kCharSelSideFaceWanted;
}

void CharSel_UpdateFaceLoad() {
    CharSel *c = CharSel_Get();
    if (!c) return;
    const int side = c->faceSide & 1, other = side ^ 1;
    switch (c->faceState) {
    case kCharSelLoadRequest:
        if (Outstanding(c->stageState)) break;
        // Clears out a read that a restart left behind in the queue. If the new request fails the
        // loader goes idle, and the wanted flag is already gone, so nothing is retried until the
        // next request.
        sN.fileCancel();
        c->faceState = RequestInto(FaceFile(Side(c, side)->chara), c->faceFile[side], kCharSelFaceFileBytes)
                           ? kCharSelLoadWait
                           : kCharSelLoadIdle;
        break;
    case kCharSelLoadWait:
        if (sN.fileUpdate()) c->faceState = kCharSelLoadUnpack;
        break;
    case kCharSelLoadUnpack: {
        const GAddr pic = CharSel_UnpackPicture(c->faceFile[side], kCharSelFaceFileBytes, c->faceRes[side],
                                                kCharSelFaceResBytes);
        c->tex[kCharSelFaceSlot[side]] = MenuPack_TexEntry(pic, 0);
        // Set whether or not the picture was accepted, so the next request for this side takes the
        // shown branch.
        Side(c, side)->flags |= kCharSelSideFaceShown;
        // The other side goes straight to take, without the idle step that would also wait for the
        // stage loader.
        if (Side(c, other)->flags & kCharSelSideFaceWanted) {
            c->faceSide = other;
            c->faceState = kCharSelLoadTake;
        } else {
            c->faceState = kCharSelLoadIdle;
        }
        break;
    }
    case kCharSelLoadIdle:
        if (c->stageState != kCharSelLoadIdle) break;
        for (int i = 0; i < 2; i++) {
            if (!(Side(c, i)->flags & kCharSelSideFaceWanted)) continue;
            // The old face leaves its slot here; the unpack step fills it again.
            c->tex[kCharSelFaceSlot[i]] = 0;
            c->faceSide = i;
            c->faceState = kCharSelLoadTake;
            break;
        }
        break;
    case kCharSelLoadRestart:
        // A waiting other side goes first. This side keeps its wanted flag and gets its turn after
        // that unpack.
        if (Side(c, other)->flags & kCharSelSideFaceWanted) c->faceSide = other;
        c->faceState = kCharSelLoadTake;
        break;
    case kCharSelLoadTake:
        // Cleared before the read, so a request arriving during the load sets it anew and is not
        // lost.
        Side(c, c->faceSide)->flags &= ~kCharSelSideFaceWanted;
        c->faceState = kCharSelLoadRequest;
        break;
    default:
        c->faceState = kCharSelLoadIdle;
        break;
    }
}

void CharSel_RequestStage() {
    CharSel *c = CharSel_Get();
    if (!c) return;
    // A set fading flag means the last picture has arrived and the loader is idle, so the pending
    // flag alone starts the next load. Otherwise the load in progress is restarted for the new
    // stage.
    if (c->flags & kCharSelStageFading)
        c->flags &= ~kCharSelStageFading;
    else
        c->stageState = kCharSelLoadRestart;
    c->flags |= kCharSelStagePending;
    // stageBuf names the buffer to fill next, so b ^ 1 holds the latest picture. With stageBuf 1,
    // the picture in buffer 0 moves to bg[1] and bg[0] gets what buffer 1 still holds, until the
    // new load replaces it.
    const int b = c->stageBuf & 1;
    // Only buffers holding a checked picture are drawn.
    c->bg[0] = sStagePicture[b];
    c->bg[1] = sPortStagePictures[b ^ 1] ? sPortStagePictures[b ^ 1] : sStagePicture[b ^ 1];
    if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::MapBrowseTest))
        TEST_LINE(MapBrowseRequest, c->stageData.stage, c->stageData.row, c->stageData.col);
}

void CharSel_UpdateStageLoad() {
    CharSel *c = CharSel_Get();
    if (!c) return;
    switch (c->stageState) {
    case kCharSelLoadRequest:
        if (Outstanding(c->faceState)) break;
        sN.fileCancel();
        c->stageState = RequestInto(StagePictureFile(c->stageData.stage), c->stageFile, kCharSelStageFileBytes)
                            ? kCharSelLoadWait
                            : kCharSelLoadIdle;
        break;
    case kCharSelLoadWait:
        if (sN.fileUpdate()) c->stageState = kCharSelLoadUnpack;
        break;
    case kCharSelLoadUnpack: {
        const int b = c->stageBuf & 1;
        if (Port_EnvOn(Sw::RenderTest) && Port_EnvOn(Sw::MapBrowseTest)) {
            const u8 *head = Port_Ptr<u8>(c->stageFile);
            TEST_LINE(MapBrowseDecode, c->stageData.stage, Le32(head), Le32(head + 4));
        }
        const GAddr pic = CharSel_UnpackPicture(c->stageFile, kCharSelStageFileBytes, c->stageRes[b], kCharSelStageResBytes);
        sStagePicture[b] = pic;
        // Added art wins over the disc picture, which is still unpacked and recorded for this
        // buffer.
        const GAddr art = Port_StageArt(c->stageData.stage, 1);
        sPortStagePictures[b] = art;
        c->bg[0] = art ? art : pic;
        // The next load writes the other buffer, so the picture now in bg[0] is not overwritten
        // while it is on screen.
        c->stageBuf = b ^ 1;
        c->flags |= kCharSelStageFading;
        c->stageState = kCharSelLoadIdle;
        break;
    }
    case kCharSelLoadIdle:
        // Waits for the face loader as well; the pending flag stays set until the take step.
        if (c->faceState == kCharSelLoadIdle && (c->flags & kCharSelStagePending)) c->stageState = kCharSelLoadTake;
        break;
    case kCharSelLoadRestart:
        c->stageState = kCharSelLoadTake;
        break;
    case kCharSelLoadTake:
        c->flags &= ~kCharSelStagePending;
        c->stageState = kCharSelLoadRequest;
        break;
    default:
        c->stageState = kCharSelLoadIdle;
        break;
    }
}

// The cancel runs even when no select exists. The wanted and pending flags stay, so a later update
// call would start those loads again.
void CharSel_StopLoaders() {
    CharSel *c = CharSel_Get();
    sN.fileCancel();
    if (!c) return;
    c->faceState = c->stageState = kCharSelLoadIdle;
}

// What the shot kinds' headless duels share: fighter 0's slot 2 armed with a test-built shot pack
// and super table and asked for as fighter code asks, the shot found under the slot's group,
// fighter 1's body sphere, and the pictures before the fire and at the checked frame.
#pragma once
#include <algorithm>
#include <vector>

#include "battle/action/btl_char_param.h"
#include "battle/effect/btl_task.h"
#include "battle/effect/fx_req.h"
#include "battle/effect_sets/eft_shot.h"
#include "battle/fighter/btl_capi.h"
#include "battle/fighter/btl_char.h"
#include "battle/flow/battle.h"
#include "battle/flow/btl_scene.h"
#include "battle/object/btl_obj.h"
#include "effect_duel.h"
#include "gfx/gfx.h"
#include "support/eft_files.h"
#include "support/eft_ptcl_file.h"
#include "support/eft_set_file.h"

namespace shot_duel {
// Fighter 0's technique as its motion would mark it: the shot is asked for after update
// kRequestAt, the motion's start mark comes on update kStartAt and its fire mark on kFireAt.
constexpr int kRequestAt = 4, kStartAt = 6, kFireAt = 8;
constexpr u32 kStartMark = 0x200, kFireMark = 0x400;

// Whether fighter `objId`'s motion carries `mask` on `update` (counted from 1).
inline bool MarkedOn(int update, int objId, int mask) {
    const u32 m = static_cast<u32>(mask);
    return objId == 0 && ((m == kStartMark && update == kStartAt) || (m == kFireMark && update == kFireAt));
}
inline int InTechniqueOn(int update, int objId) { return objId == 0 && update >= kRequestAt; }

constexpr int kSlot = 2;
constexpr u32 kShotPackWord = 33;  // word 33 + slot of the object's tables: the slot's shot pack

// As fighter 0's effect step asks for the technique shot of slot 2 (the duel's fighters carry no
// super data of their own, so the request's time and speed are given here).
inline void Request() {
    const FxShotReq r{0, kSlot, 0, 0, f32::fromInt(3), f32::fromInt(8), kZero};
    EftShot_Request(&r);
}

// The first shot under slot 2's group, or null.
inline BtlTask *SlotShot() {
    const EftShotSlot *s = EftShot_GetSlot(0, kSlot);
    if (!s || !s->task) return nullptr;
    const BtlTask *g = Port_Ptr<BtlTask>(s->task);
    if (!g->child) return nullptr;
    const GAddr t = Port_Ptr<BtlTaskList>(g->child)->head;
    return t ? Port_Ptr<BtlTask>(t) : nullptr;
}

// Fighter 1's body: one sphere (radius 40, kept in `b`) round its middle, wherever it stands.
inline void PlaceBody(BtlBodyPart *b) {
    BtlChar *c = BtlChar_Get(1);
    BtlObj *o = c ? BtlChar_GetObj(c) : nullptr;
    if (!o) return;
    Vec4 mid;
    BtlCharApi_GetNodePos(1, 3, &mid);
    *b = BtlBodyPart{};
    b->flags = 1;
    b->center = Vec4{mid.x, mid.y, mid.z, kOne};
    b->radius = f32::fromInt(40);
    o->body.parts = Port_Addr(b);
    const f32 r = b->radius;
    const f32 lo[3] = {mid.x - r, mid.y - r, mid.z - r}, hi[3] = {mid.x + r, mid.y + r, mid.z + r};
    for (int i = 0; i < 3; i++) o->body.centerBox[i] = lo[i], o->body.centerBox[3 + i] = hi[i];
}

// The pack's one group: a particle part of phase 1 (the fire event) at node code 5 playing white
// particles `size` wide and high that live `life`, one a frame.
inline EftSetFileGroup ParticleGroup(f32 life, f32 size) {
    EftPtclDef d = EftPtclFile_PlainDef();
    eft_ptcl_file::Keys(d.interval, F32(0x3D088889));  // a particle a frame
    eft_ptcl_file::Keys(d.life, life);
    eft_ptcl_file::Points(d.speed, kZero);
    eft_ptcl_file::Points(d.width, size);
    eft_ptcl_file::Points(d.height, size);
    EftSetFileGroup g;
    g.kind = 5;
    g.parts = {EftSetFile::Part(1, 0, 5)};
    g.tex.push_back(EftTexFile(
        1, [](u32, u32, u32) { return 1u; }, [](u32, u32 i) { return i == 1 ? 0x80FFFFFFu : 0u; }));
    g.recs.push_back(EftPtclFile_Bytes(d));
    g.recs.push_back(EftPtclFile_Bytes(EftPtclFile_WhiteColours()));
    return g;
}

// The table's bytes, for the fields it does not name.
inline u8 *SuperBytes(BtlSuperData *s) { return reinterpret_cast<u8 *>(s); }

// A super table whose entry 0 is of shot kind `kind` with id `id`; every entry's speed `speed`,
// scale 1 and three seconds (the fighter's request reads them by its own index); hits as two
// spheres; node slots 0 and 1 from the record (node 3); no blur.
inline BtlSuperData ShotSuper(u8 kind, s16 id, f32 speed) {
    BtlSuperData s{};
    for (int e = 0; e < 3; e++) {
        s.shotSpeed[e] = speed;
        s.shotUnk6C[e] = kOne;
        s.shotTime[e] = f32::fromInt(3);
    }
    s.id[0] = id;
    u8 *t = SuperBytes(&s);
    t[312] = kind;
    t[153] = 0;           // two spheres
    t[168] = t[171] = 3;  // node slots 0 and 1
    t[348] = 2;           // no blur
    return s;
}

// After the chain drawn at update `frame`: the frame buffer just drawn read as `bare` at update
// `bareAt` and as `picture` at update `at`. True when `picture` was read (after `bare`).
inline bool ReadPictures(int frame, int bareAt, int at, std::vector<u32> *bare, std::vector<u32> *picture) {
    const u32 drawn = (gGfx.frame - 1) & 1 ? 0 : 3584;
    if (frame == bareAt) *bare = effect_duel::Picture(drawn);
    if (frame != at || bare->empty()) return false;
    *picture = effect_duel::Picture(drawn);
    return true;
}

// The points of `at` on the picture (added to `onPicture`) and those a particle lightens, every
// channel by more than 24 against `bare` at a pixel within `reach` of it (added to `lit`).
inline void CountLit(const std::vector<u32> &picture, const std::vector<u32> &bare, const std::vector<Vec4> &at,
                     int reach, int *onPicture, int *lit) {
    using effect_duel::kPicH;
    using effect_duel::kPicW;
    for (const Vec4 &p : at) {
        int x, y;
        if (!effect_duel::Project(p, &x, &y)) continue;
        ++*onPicture;
        bool near = false;
        for (int dy = -reach; dy <= reach && !near; dy++)
            for (int dx = -reach; dx <= reach && !near; dx++) {
                const int px = std::clamp(x + dx, 0, kPicW - 1), py = std::clamp(y + dy, 0, kPicH - 1);
                const size_t i = static_cast<size_t>(py) * kPicW + px;
                const u32 c = picture[i], b = bare[i];
                near = true;
                for (int k = 0; k < 24; k += 8)
                    near = near && static_cast<int>(c >> k & 0xFF) > static_cast<int>(b >> k & 0xFF) + 24;
            }
        *lit += near;
    }
}
}  // namespace shot_duel

// A shot duel's battle: started with fighter 0's slot 2 armed, ended with it disarmed.
class ShotDuel : public EffectDuel {
protected:
    // The battle started through `chip` with `pack` placed in the heap as slot 2's shot pack and
    // `super` as the object's super table; the load's steps for a fighter whose model was
    // replaced make the slots read them. Fighter 0's object, or null.
    static BtlObj *StartArmed(const PortDmaTargets *chip, std::vector<u8> (*pack)(), const BtlSuperData *super) {
        StartDuel(chip);
        Gfx_Init();
        Battle_Init();
        const GAddr packAt = Place(pack());
        BtlObj *obj = BtlChar_GetObj(BtlChar_Get(0));
        EXPECT_TRUE(obj) << "the load made fighter 0's object";
        if (obj) Arm(obj, packAt, Port_Addr(super));
        BtlScene_FreeChar(0);
        BtlScene_CreateChar(0);
        return obj;
    }
    // The slot disarmed and the battle ended.
    static void EndArmed(BtlObj *obj) {
        if (obj) Arm(obj, 0, 0);
        Battle_Term();
        gJobQueue = 0;
    }

private:
    static void Arm(BtlObj *obj, GAddr pack, GAddr super) {
        reinterpret_cast<u32 *>(&obj->tbl)[shot_duel::kShotPackWord + shot_duel::kSlot] = pack;
        obj->tbl.params[1] = super;
    }
};

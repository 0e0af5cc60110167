// A character's parameter section for tests: the records the battle reads in place, edited
// through their views, bound straight to a battle object or packed as the character's pack 0.
// Declare a section as static storage (`static inline CharParamSection s;`): the game reads it at
// its memory-image address.
#pragma once
#include <cstring>
#include <vector>

#include "battle/btl_char_param.h"
#include "battle/btl_obj.h"
#include "battle/btl_obj_anim.h"
#include "port/memory.h"

struct CharParamSection {
    alignas(16) u8 bytes[kBtlSectionBytes];

    void Clear() { std::memset(bytes, 0, sizeof bytes); }
    template <class T>
    T &At(u32 off) {
        return *reinterpret_cast<T *>(bytes + off);
    }
    BtlParamRec &Param() { return At<BtlParamRec>(kBtlParamAt); }
    BtlAtkRec &Atk(int id) { return At<BtlAtkRec>(kBtlAtkAt + kBtlAtkBytes * static_cast<u32>(id)); }
    BtlMoveData &Move() { return At<BtlMoveData>(kBtlMoveAt); }
    BtlKiBlastData &KiBlast(int kind) { return At<BtlKiBlastData>(kBtlKiBlastAt + kBtlKiBlastBytes * static_cast<u32>(kind)); }
    BtlSuperData &Super() { return At<BtlSuperData>(kBtlSuperAt); }
    BtlSkillData &Skill() { return At<BtlSkillData>(kBtlSkillAt); }

    // The object reads this section's records as character `chara`.
    void BindTo(BtlObj *obj, int chara) {
        static const u32 kAt[9] = {0, 256, 8768, kBtlMoveAt, kBtlSuperAt, kBtlSkillAt, kBtlParamAt, kBtlAtkAt, kBtlKiBlastAt};
        GAddr base = Port_Addr(bytes);
        for (int i = 0; i < 9; ++i) obj->tbl.params[i] = base + kAt[i];
        obj->param = base;
        obj->chara = chara;
    }

    // Pack 0 of a character: a package whose entry 1 is the first `len` bytes of the section (all
    // by default) and whose entries 0 and 2 are absent.
    std::vector<u8> Pack(u32 len = kBtlSectionBytes) const {
        const u32 head = 20;
        std::vector<u8> f(head + len);
        const u32 words[5] = {0, head, head, head + len, head + len};
        std::memcpy(f.data(), words, sizeof words);
        std::memcpy(f.data() + head, bytes, len);
        return f;
    }
};

// A motion that declares `hits` hit events (attribute bit 0) at frames 10, 20, ...: what the
// attack getters count as the current attack's hits.
struct CharParamMotion {
    alignas(16) u8 bytes[kBtlMotionHeader + 16 * 8];
    void Set(int hits) {
        std::memset(bytes, 0, sizeof bytes);
        bytes[1] = static_cast<u8>(hits);
        for (int i = 0; i < hits; ++i) {
            u8 *e = bytes + kBtlMotionHeader + 16 * i;
            e[0] = 1;
            e[8] = static_cast<u8>(10 * (i + 1));
        }
    }
    void PlayOn(BtlObj *obj) { obj->anim.layer[0].data = Port_Addr(bytes); }
};

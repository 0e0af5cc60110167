// A character's parameter section for tests: the records the battle reads in place, edited
// through their views, bound straight to a battle object or packed as the character's pack 0.
// Declare a section as static storage (`static inline CharParamSection s;`): the game reads it at
// its memory-image address.
#pragma once
#include <cstring>
#include <vector>

#include "battle/action/btl_char_param.h"
#include "battle/object/btl_obj.h"
#include "battle/object/btl_obj_anim.h"
#include "port/core/memory.h"
#include "sys/common.h"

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
    // by default), entry 0 absent and entry 2 the given bytes (the package of the placement files).
    std::vector<u8> Pack(u32 len = kBtlSectionBytes, const std::vector<u8> &entry2 = {}) const {
        const u32 head = 20, end2 = head + len + static_cast<u32>(entry2.size());
        std::vector<u8> f(end2);
        const u32 words[5] = {0, head, head, head + len, end2};
        std::memcpy(f.data(), words, sizeof words);
        std::memcpy(f.data() + head, bytes, len);
        if (!entry2.empty()) std::memcpy(f.data() + head + len, entry2.data(), entry2.size());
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

// A character file of an object (pack table k + 1, technique class k + 2) holding a stage
// placement table: a 16-byte head whose word 3 addresses the table, then 35 stages x 5 entries.
struct CharPlaceFile {
    static constexpr u32 kHead = 16;
    alignas(16) u8 bytes[kHead + kBtlPlaceTableBytes];

    void Clear() {
        std::memset(bytes, 0, sizeof bytes);
        const u32 at = kHead;
        std::memcpy(bytes + 12, &at, 4);
    }
    BtlPlaceEntry &Entry(int stage, int n) {
        return *reinterpret_cast<BtlPlaceEntry *>(bytes + kHead + kBtlPlaceEntryBytes * (kBtlPlaceEntries * stage + n));
    }
    // The object's file k is this one, `size` bytes of it readable.
    void BindTo(BtlObj *obj, int k, u32 size = sizeof bytes) {
        obj->tbl.pack[k] = Port_Addr(bytes);
        obj->tbl.packSize[k] = size;
    }
};

// A package of up to three placement files (entries 0..2; an empty one is absent).
inline std::vector<u8> PlacePackage(const std::vector<std::vector<u8>> &files) {
    const u32 head = 20;
    std::vector<u8> f(head);
    u32 words[5] = {0, head, head, head, head};
    for (size_t k = 0; k < files.size() && k < 3; ++k) {
        f.insert(f.end(), files[k].begin(), files[k].end());
        words[k + 2] = static_cast<u32>(f.size());
        for (size_t j = k + 3; j < 5; ++j) words[j] = words[k + 2];
    }
    std::memcpy(f.data(), words, sizeof words);
    return f;
}

// Common file 2 as the fighter header's tables read it: words 3..8 address a zeroed block (the
// animation flags, voice and per-character tables), word 9 the prompt rows at its end. Install
// before the fighters are allocated; Remove puts the common resources back.
struct CommonPromptRows {
    static constexpr u32 kRows = 8, kRowsAt = 8192;
    alignas(64) u8 bytes[kRowsAt + kBtlPromptRowBytes * kRows];
    CommonRes common;
    GamePtr<CommonRes> saved;

    u8 *Row(int r) { return bytes + kRowsAt + kBtlPromptRowBytes * r; }
    // The file read as `size` bytes long (a short size cuts rows off its end).
    void Install(u32 size = sizeof bytes) {
        std::memset(bytes, 0, sizeof bytes);
        u32 words[10] = {0, 0, 0, 64, 0, 64, 64, 64, 64, kRowsAt};
        std::memcpy(bytes, words, sizeof words);
        saved = gCommonRes;
        common = CommonRes{};
        common.data[0] = Port_Addr(bytes);
        common.size[0] = static_cast<s32>(size);
        gCommonRes.set(&common);
    }
    void Remove() { gCommonRes = saved; }
};

// Costume captions: a 16-entry cache of number, name and count, drawn as the system's rendered
// text lines over a clip with an outline and a vertical colour gradient.
#include "menu/core/costume_caption.h"

#include <cstdio>
#include <cstring>

#include "gfx/gfx.h"
#include "maths/levels.h"
#include "menu/hub/screen_kit.h"
#include "port/core/env.h"
#include "port/core/switches.h"
#include "port/core/test_lines.h"
#include "port/menutext/game_profile.h"
#include "port/menutext/menu_text.h"
#include "port/overlay/menu_parts.h"
#include "port/pacing/aspect.h"
#include "sys/heap.h"

namespace {

constexpr u32 kCaptionClipFlags = 2048;
constexpr u32 kArrowFlags = 4;
constexpr s32 kNameUnits = 96;
constexpr int kNameStop = 120;       // conversion stops before a unit once this many bytes are written
constexpr u32 kNameReach = 65536;    // the name lies at most this far after its text block
constexpr int kFixedNameChara = 86, kFixedNameCostume = 3;
constexpr const char kFixedName[] = "Special Costume";

// The caption's three lines: offset below the panel's top, cap height and widest width
// (number 18, 18, 42; name 43, 10, 184; count 61, 9, 150).
constexpr f32 kCaptionDx = F32(0x41C00000);  // 24
constexpr f32 kNumberDy = F32(0x41900000), kNumberCap = F32(0x41900000), kNumberWidth = F32(0x42280000);
constexpr f32 kNameDy = F32(0x422C0000), kNameCap = F32(0x41200000), kNameWidth = F32(0x43380000);
constexpr f32 kCountDy = F32(0x42740000), kCountCap = F32(0x41100000), kCountWidth = F32(0x43160000);
// Caps taller than this get the three-band gradient.
constexpr f32 kBandedCapMin = F32(0x41100000);  // 9
// Glyph metrics are in thousandths of the cap height.
constexpr f32 kGlyphUnitsPerCap = F32(0x447A0000);  // 1000
constexpr f32 kGlyphAspect = F32(0x3F5B645A);  // 0.857
constexpr f32 kPageCentreX = F32(0x43800000), kPageRightX = F32(0x44000000);  // 256, 512
constexpr f32 kAspect4By3Milli = F32(0x44A6AAAA);  // 1333.3333

// Process lifetime: the cache lives for the whole run.
KrvCostumeCaption sCostumeCaptions[kCostumeCaptions];
u32 sCostumeCaptionStamp;
s32 sFallbackLogs;

s32 RealTextId(const char *text, s32 kind) { return PortMko_TextId(text, kind); }
s32 RealTextInfo(s32 id, s32 item) { return PortMko_TextInfo(id, item); }
constexpr KrvCostumeNeighbours kReal = {RealTextId, RealTextInfo, Ps_SpriteScreen, Gfx_AddDefaultEnv};
KrvCostumeNeighbours sN = kReal;

u32 Rgba(s32 r, s32 g, s32 b, s32 a) {
    return static_cast<u32>(r) | static_cast<u32>(g) << 8 | static_cast<u32>(b) << 16 | static_cast<u32>(a) << 24;
}

// The name as UTF-8: control units, specials and surrogates dropped. At most `units` are read;
// the name's address comes from data and may be odd, so units are read bytewise.
void ToUtf8(char *out, const u8 *name, s32 units) {
    int n = 0;
    for (s32 i = 0; i < units; i++) {
        u16 unit;
        memcpy(&unit, name + 2 * i, 2);
        if (!unit || n >= kNameStop) break;
        const u32 c = unit;
        if (c < 32 || c >= 0xFFF0 || (c >= 0xD800 && c <= 0xDFFF)) continue;
        if (c < 0x80) {
            out[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            out[n++] = static_cast<char>(0xC0 | c >> 6);
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out[n++] = static_cast<char>(0xE0 | c >> 12);
            out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out[n] = 0;
}

f32 WidePull(f32 x) {
    const int part = Port_MenuPartNow();
    const f32 pivot = (part == 2 || part == 5) ? kZero : (part == 3 || part == 6) ? kPageRightX : kPageCentreX;
    const int milli = Port_PageAspectMilli();
    const f32 factor = milli >= 1334 ? kAspect4By3Milli / f32::fromInt(milli) : kOne;
    return pivot + (x - pivot) * factor;
}

}  // namespace

void KrvCostume_SetNeighboursForTest(const KrvCostumeNeighbours *n) { sN = n ? *n : kReal; }

void KrvCostume_ResetForTest() {
    memset(sCostumeCaptions, 0, sizeof sCostumeCaptions);
    sCostumeCaptionStamp = 0;
    sFallbackLogs = 0;
    sN = kReal;
}

const KrvCostumeCaption *KrvCostume_Find(GAddr storage) {
    for (const KrvCostumeCaption &c : sCostumeCaptions)
        if (c.key == storage && storage) return &c;
    return nullptr;
}

void KrvCostume_AttachCaption(Flash *flash, const FlashRef *ref, int chara, int number, int total, GAddr name,
                              GAddr storage) {
    KrvCostumeCaption *e = nullptr;
    for (KrvCostumeCaption &c : sCostumeCaptions)
        if (c.key == storage) {
            e = &c;
            break;
        }
    if (!e) {
        e = &sCostumeCaptions[0];
        for (KrvCostumeCaption &c : sCostumeCaptions)
            if (c.stamp < e->stamp) e = &c;
    }
    e->key = storage;
    e->stamp = ++sCostumeCaptionStamp;
    e->number = number;
    e->total = total;
    e->name[0] = 0;

    // The storage record's second word is the text block holding the name. The name's address was
    // worked out from archive data: it is read only inside the heap block that holds it.
    GAddr block = 0;
    if (storage) memcpy(&block, Port_Ptr<u8>(storage + 4), 4);
    const u32 offset = name - block;
    // The offset table's end is worked out wide: a large costume number must not wrap it small.
    const u64 tableEnd = 4 * static_cast<u64>(number < 0 ? 0 : number) + 4;
    const bool inBlock = block && name && name > block && offset >= tableEnd && offset <= kNameReach;
    if (!inBlock) {
        if (Port_EnvOn(Sw::RenderTest) && sFallbackLogs < kCostumeFallbackLogs) {
            sFallbackLogs++;
            u32 header = 0;
            if (block && Heap_BytesFrom(block) >= 4) memcpy(&header, Port_Ptr<u8>(block), 4);
            TEST_LINE(CostumeCaptionFallback, number, total, block ? offset : 0u, header);
        }
    } else if (chara == kFixedNameChara && number == kFixedNameCostume) {
        snprintf(e->name, sizeof e->name, "%s", kFixedName);
    } else {
        const s32 room = static_cast<s32>(Heap_BytesFrom(name) / 2);
        ToUtf8(e->name, Port_Ptr<u8>(name), room < kNameUnits ? room : kNameUnits);
    }
    Flash_ClipSetFlags(flash, ref, kCaptionClipFlags, 1);
    Flash_ClipSetCallbackC(flash, ref, KrvCostume_DrawCaption, Port_Addr(e));
}

void KrvCostume_Line(const char *text, f32 cx, f32 base, f32 cap, f32 maxWidth, u32 top, u32 bottom, s32 alpha) {
    const s32 id = sN.textId(text, 0);
    if (id < 0) return;
    s32 info[5];
    for (int i = 0; i < 5; i++) info[i] = sN.textInfo(id, i);
    const f32 g = cap / kGlyphUnitsPerCap;
    f32 kx = g * kGlyphAspect;
    f32 width = kx * f32::fromInt(info[0]);
    if (width > maxWidth) {
        kx = kx * (maxWidth / width);
        width = maxWidth;
    }
    f32 x0 = cx - width * kHalf - kx * f32::fromInt(info[4]);
    f32 x1 = x0 + kx * f32::fromInt(info[1]);
    const f32 y0 = base - g * f32::fromInt(info[3]);
    const f32 h = g * f32::fromInt(info[2]);
    if (Port_MenusWide()) {
        x0 = WidePull(x0);
        x1 = WidePull(x1);
    }
    sN.sprite(id, x0, y0, x1, y0 + h, kZero, kHalf, kOne, kOne, Ps_Tint(Ps_Rgba(10, 35, 49, 255)), alpha);
    const s32 n = cap > kBandedCapMin ? 3 : 1;
    const f32 nf = f32::fromInt(n);
    for (s32 b = 0; b < n; b++) {
        const f32 fb = f32::fromInt(b), fb1 = f32::fromInt(b + 1);
        const u32 colour = Ps_Tint(Ps_Mix(top, bottom, (fb + kHalf) / nf));
        sN.sprite(id, x0, y0 + h * fb / nf, x1, y0 + h * fb1 / nf, kZero, kHalf * fb / nf, kOne, kHalf * fb1 / nf,
                  colour, alpha);
    }
}

void KrvCostume_DrawCaption(u32 arg, FlashProp *prop) {
    const KrvCostumeCaption *e = Port_Ptr<KrvCostumeCaption>(arg);
    if (!e || !prop) return;
    s32 alpha = (prop->cx.mul[3] * kColourFull).toInt() + prop->cx.add[3];
    if (alpha <= 0) return;
    if (alpha > 128) alpha = 128;
    const f32 cx = prop->x + kCaptionDx;
    const bool english = Port_GameProfileEnglish();
    char number[16], count[48], name[kCostumeNameBytes];
    snprintf(number, sizeof number, "%02d", e->number);
    snprintf(count, sizeof count, english ? "COSTUME %d/%d" : "TRAJE %d/%d", e->number, e->total);
    if (e->name[0]) snprintf(name, sizeof name, "%s", e->name);
    else snprintf(name, sizeof name, english ? "Costume %d" : "Traje %d", e->number);
    KrvCostume_Line(number, cx, prop->y + kNumberDy, kNumberCap, kNumberWidth,
                    Rgba(255, 255, 235, 255), Rgba(105, 231, 240, 255), alpha);
    KrvCostume_Line(name, cx, prop->y + kNameDy, kNameCap, kNameWidth,
                    Rgba(255, 255, 243, 255), Rgba(225, 249, 248, 255), alpha);
    const u32 countColour = Rgba(248, 255, 255, 255);
    KrvCostume_Line(count, cx, prop->y + kCountDy, kCountCap, kCountWidth, countColour, countColour, alpha);
    sN.defaultEnv();
}

void KrvCostume_FixArrows(Flash *flash) {
    FlashRef r{-1, 0};
    Flash_FindLabel(flash, "mc_yajirusi_right", "mc_yajirusi_icon_right", &r);
    Flash_ClipSetFlags(flash, &r, kArrowFlags, 1);
}

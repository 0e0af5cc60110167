// Added stage and song names over the select screens, in the game's lettering when a font can draw
// it (a replacement menu font, else the name font built from the disc's lettering), else as plain
// outlined text. Rendering a name costs a rasterisation and an upload, so the last twelve stay.
#include "added_names.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/core/extras.h"
#include "port/menutext/menu_text.h"
#include "port/overlay/menu_parts.h"
#include "ui_core.h"

namespace {

// Pixels per lettering unit with a menu font. Ui_FontName divides the rendered size by it, so a
// picture 1024 pixels wide is recorded as 256 units.
constexpr int kFineResolution = 4;
constexpr float kLetteringW = 512, kSongLineH = 32;
constexpr float kScreenW = 512, kScreenH = 448;
// The stage box is 384 units wide inside a 512-unit lettering line, so the line starts (512 - 384)
// / 2 = 64 units left of the box.
constexpr float kStageBoxW = 384, kStageBoxH = 48, kStageLeft = 64, kStageUp = 12.5f;

// Filled by position: the entries must stay in the order of UiLettering's fields.
const UiLettering kReal = {
    MenuText_GetFont,     MenuText_FontCount,  MenuText_FontAvailable, NameFont_Ready,
    MenuText_RenderStage, MenuText_RenderSong, NameFont_Compose,       PortStages_Count,
    PortStages_Name,      PortSongs_Count,     PortSongs_Name,
};
const UiLettering *sLettering = &kReal;

// Presenting thread, process lifetime.
UiFontName sFontNames[kFontNames];
unsigned sFontNext;

// Written by the select screens on the game thread while they show; read by the overlay's frame.
PortUiNameHooks sHooks = {0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0};

// A chosen menu font is returned as it is. With choice 0 the first available font from 1 up is
// taken, and 0 as the result sends Ui_FontName to the name font.
int MenuLetteringFont() {
    const UiLettering &l = *sLettering;
    const int chosen = l.menuFont();
    if (chosen != 0) return chosen;
    for (int f = 1; f <= l.fontCount(); f++)
        if (l.fontAvailable(f, MENU_TEXT_MENU)) return f;
    return 0;
}

}  // namespace

PortUiNameHooks *Port_UiNameHooks() { return &sHooks; }

// The record returned belongs to the cache and is overwritten after twelve further misses, so use
// it at once and do not keep it. A hit does not renew a record: replacement goes by age of
// rendering, not by last use.
const UiFontName *Ui_FontName(int style, const char *text) {
    const UiLettering &l = *sLettering;
    const int font = MenuLetteringFont();
    const int resolution = font ? kFineResolution : 1;
    if (!text || !*text) return nullptr;
    if (!font && !l.nameFontReady()) return nullptr;
    char key[kFontNameText];
    // Cut to the length a record can hold, so that a longer name still matches its own record on
    // the next call.
    snprintf(key, sizeof key, "%s", text);
    // Font and resolution are part of the match, so changing the menu font renders the name anew.
    // A matching record without a texture is an earlier failure and returns null without another
    // try.
    for (const UiFontName &r : sFontNames)
        if (r.used && r.style == style && r.choice == font && r.resolution == resolution && strcmp(r.text, key) == 0)
            return r.tex ? &r : nullptr;
    // Slots are reused in a ring: the thirteenth miss lands in slot 0 again, whose texture has to
    // be freed before the record is cleared.
    UiFontName &r = sFontNames[sFontNext++ % kFontNames];
    if (r.tex) Ui_N().freeTexture(r.tex);
    r = UiFontName{};
    // The record is complete before rendering starts, so each failure exit below leaves it with
    // tex 0 and the failure is remembered.
    r.used = true;
    r.style = style, r.choice = font, r.resolution = resolution;
    memcpy(r.text, key, sizeof key);
    int w = 0, h = 0;
    u8 *px = nullptr;
    if (font)
        px = style == kNameStage ? l.renderStage(text, resolution, &w, &h)
                                 : l.renderSong(text, style == kNameSongLit, resolution, &w, &h);
    else px = l.compose(style, text, &w, &h);
    if (!px) return nullptr;
    if (w <= 0 || h <= 0) {
        // The pixels are still owned here, as makeTexture has not been reached.
        free(px);
        return nullptr;
    }
    r.tex = Ui_N().makeTexture(px, w, h);  // takes the pixels
    if (!r.tex) return nullptr;
    r.w = w / resolution, r.h = h / resolution;
    return &r;
}

// For a name 640 units wide k is 0.8: it is drawn 512 units wide and 0.8 of its height, moved down
// by a tenth of the height to stay in the middle of the line.
void Ui_FontDraw(ImDrawList *dl, const UiFontName *name, float x, float y, float kx, float ky, bool centre) {
    if (!name || !name->tex) return;
    const float w = static_cast<float>(name->w), h = static_cast<float>(name->h);
    const float k = w > kLetteringW ? kLetteringW / w : 1;
    const float left = x + (centre ? (kx * kLetteringW - w * kx * k) / 2 : 0);
    const float top = y + (ky * h - k * ky * h) / 2;
    dl->AddImage(ImTextureRef(Ui_TextureId(name->tex)), ImVec2(left, top), ImVec2(left + w * kx * k, top + h * ky * k));
}

void Ui_NameText(ImDrawList *dl, const char *text, float x, float y, float w, float h, bool centre) {
    if (!text || !*text) return;
    ImFont *font = ImGui::GetFont();
    float size = centre ? 0.42f * h : 0.72f * h;
    ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text);
    // Both dimensions shrink with the font size, so the text is measured again before it is
    // placed.
    if (extent.x > 0.96f * w && extent.x > 0) {
        size *= 0.96f * w / extent.x;
        extent = font->CalcTextSizeA(size, FLT_MAX, 0, text);
    }
    const float px = centre ? x + (w - extent.x) / 2 : x + 0.15f * h;
    const float py = y + (h - extent.y) / 2;
    const float d = 0.07f * size + 1;
    // Eight dark copies around the position form the outline and the light one goes on top, so it
    // must be drawn last. At size 20 the offset is 2.4 pixels.
    const float offs[8][2] = {{-d, -d}, {-d, 0}, {-d, d}, {0, -d}, {0, d}, {d, -d}, {d, 0}, {d, d}};
    for (const auto &o : offs) dl->AddText(font, size, ImVec2(px + o[0], py + o[1]), IM_COL32(40, 20, 0, 255), text);
    dl->AddText(font, size, ImVec2(px, py), IM_COL32(255, 236, 170, 255), text);
}

void Ui_AddedNamesShow(bool *stage, bool *song) {
    const UiLettering &l = *sLettering;
    const PortUiNameHooks &u = sHooks;
    *stage = u.nameReady && u.nameIdx >= 0 && u.nameIdx < l.stageCount();
    *song = u.songReady && u.songIdx >= 0 && u.songIdx < l.songCount();
}

void Ui_AddedNames(ImDrawList *dl, ImVec4 present, bool stage, bool song) {
    const UiLettering &l = *sLettering;
    const PortUiNameHooks u = sHooks;  // one copy: the game thread may write meanwhile
    const float sx = present.z / kScreenW, sy = present.w / kScreenH;
    // The index is checked again on the copy, because the flags may come from an earlier reading
    // of the hooks.
    if (stage && u.nameIdx >= 0 && u.nameIdx < l.stageCount()) {
        const char *text = l.stageName(u.nameIdx);
        const float bx = static_cast<float>(u.nameX) * sx + present.x,
                    by = static_cast<float>(u.nameY) * sy + present.y;
        // Presented pixels per lettering unit: a box 384 wide at a screen scale of 2 gives kx = 2.
        const float kx = static_cast<float>(u.nameW) * sx / kStageBoxW,
                    ky = static_cast<float>(u.nameH) * sy / kStageBoxH;
        if (const UiFontName *n = Ui_FontName(kNameStage, text))
            Ui_FontDraw(dl, n, bx - kStageLeft * kx, by - kStageUp * ky, kx, ky, true);
        else Ui_NameText(dl, text, bx, by, static_cast<float>(u.nameW) * sx, static_cast<float>(u.nameH) * sy, true);
    }
    if (song && u.songIdx >= 0 && u.songIdx < l.songCount()) {
        const char *text = l.songName(u.songIdx);
        const float bx = static_cast<float>(u.songX) * sx + present.x,
                    by = static_cast<float>(u.songY) * sy + present.y;
        const float w = static_cast<float>(u.songW) * sx, h = static_cast<float>(u.songH) * sy;
        if (const UiFontName *n = Ui_FontName(u.songLit ? kNameSongLit : kNameSong, text))
            Ui_FontDraw(dl, n, bx, by, w / kLetteringW, h / kSongLineH, false);
        else Ui_NameText(dl, text, bx, by, w, h, false);
    }
}

// Cached records do not note which lettering made them, so names already rendered stay until
// Ui_FontNamesResetForTest.
void Ui_SetLetteringForTest(const UiLettering *l) { sLettering = l ? l : &kReal; }

void Ui_FontNamesResetForTest() {
    for (UiFontName &r : sFontNames) {
        if (r.tex) Ui_N().freeTexture(r.tex);
        r = UiFontName{};
    }
    sFontNext = 0;
    sHooks = PortUiNameHooks{0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, -1, 0};
}

const UiFontName *Ui_FontNameRecordForTest(int i) { return i >= 0 && i < kFontNames ? &sFontNames[i] : nullptr; }

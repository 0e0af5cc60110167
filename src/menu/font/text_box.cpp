// Text boxes over animation clips.
#include "menu/font/text_box.h"

#include <cstring>

#include "gfx/gfx.h"
#include "menu/core/menu_pack.h"
#include "menu/font/font_text.h"
#include "port/menutext/menu_text.h"

namespace {
// Takes red from the highest byte, the reverse of the font style's packing: 0xFFFF0080 becomes
// 255, 255, 0, 128.
void SetRgba(u8 *out, u32 rgba) {
    out[0] = static_cast<u8>(rgba >> 24);
    out[1] = static_cast<u8>(rgba >> 16);
    out[2] = static_cast<u8>(rgba >> 8);
    out[3] = static_cast<u8>(rgba);
}

int Clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Turns the box's settings into its draw record and registers that record with the clip;
// TextBox_DrawClip later prints from it. The clip gets the record's address, so the box and the
// text must live until the drawing is done. A box has one record, so attaching it to a second clip
// overwrites the first one's data.
void Attach(Flash *flash, const FlashRef *ref, int x, int y, const u16 *text, TextBox *box) {
    f32 a = Flash_ClipGetAlpha(flash, ref);
    TextBoxDraw &d = box->draw;
    d.scaleX = d.scaleY = kOne;
    // Text is squeezed only when it exceeds the limit: 300 wide with a limit of 225 gives 0.75.
    // The width is measured with the font style in force during this call.
    if (box->flags & kTextBoxMaxW) {
        int w = Font_GetWidth(text);
        if (w > box->unk14[5]) d.scaleX = f32::fromInt(box->unk14[5]) / f32::fromInt(w);
    }
    // Height is limited independently of width, so the two scales can differ.
    if (box->flags & kTextBoxMaxH) {
        int h = Font_GetHeight(text);
        if (h > box->unk14[6]) d.scaleY = f32::fromInt(box->unk14[6]) / f32::fromInt(h);
    }
    int lineOfs = 0;
    // The offset depends on the number of lines, so short texts can sit lower than long ones.
    // Above five lines there is none.
    if (box->flags & kTextBoxLineOfs) {
        int lines = Font_CountLines(text);
        if (lines >= 1 && lines <= 5) lineOfs = box->unk14[lines - 1];
    }
    d.x = x + box->unkC;
    d.y = y + lineOfs + box->unk10;
    static constexpr u8 kWhite[4] = {255, 255, 255, 128}, kGrey[4] = {32, 32, 32, 64};
    // Each flag selects the box's own value; without it the default applies.
    memcpy(d.color, box->flags & kTextBoxColor ? box->color : kWhite, 4);
    memcpy(d.shadow, box->flags & kTextBoxShadow ? box->color2 : kGrey, 4);
    // The clip's alpha multiplies the copies in the draw record, not the box's colours, so
    // repeated attaching does not fade them further.
    d.color[3] = static_cast<u8>(static_cast<u32>((a * f32::fromInt(d.color[3])).toInt()));
    d.shadow[3] = static_cast<u8>(static_cast<u32>((a * f32::fromInt(d.shadow[3])).toInt()));
    static constexpr s32 kScreen[4] = {0, 0, 511, 447};
    memcpy(d.clip, box->flags & kTextBoxRect ? box->rect : kScreen, sizeof d.clip);
    d.spacingX = box->flags & kTextBoxSpacing ? box->unk48[0] : 0;
    d.spacingY = box->flags & kTextBoxSpacing ? box->unk48[1] : 0;
    d.str = Port_Addr(text);
    // The callback argument is the address of the draw record.
    Flash_ClipSetCallbackC(flash, ref, TextBox_DrawClip, Port_Addr(&d));
}
}  // namespace

// Clears the whole box, flags included, so every other setter has to come after it. Presets 1 and
// 3 are presets 2 and 4 with right alignment and an x offset of 256. A preset not listed leaves a
// plain box.
void TextBox_Init(TextBox *box, GAddr text, int preset) {
    memset(box, 0, sizeof *box);
    box->text = text;
    switch (preset) {
    case 1:
    case 3:
        box->draw.align = 2;
        box->unkC = 256;
        break;
    default: break;
    }
    switch (preset) {
    case 1:
    case 2: TextBox_SetMaxWidth(box, 225); break;
    case 3:
    case 4:
        TextBox_SetColor(box, 0xFFFF0080u);
        TextBox_SetMaxWidth(box, 212);
        break;
    case 5:
        // Leaves the text in the font queue instead of flushing it in TextBox_DrawClip.
        box->draw.noFlush = 1;
        TextBox_SetLineOffsets(box, 32, 20, 10, 0, 0);
        break;
    case 6: TextBox_SetMaxWidth(box, 352); break;
    default: break;
    }
}

// Goes straight into the draw record, which works because Attach leaves this field as it is. The
// same holds for noFlush.
void TextBox_SetUnk50(TextBox *box, int align) { box->draw.align = align; }
void TextBox_SetUnk80(TextBox *box, int noFlush) { box->draw.noFlush = noFlush; }
// An offset that Attach adds to the position it is given.
void TextBox_SetUnkC(TextBox *box, int x, int y) {
    box->unkC = x;
    box->unk10 = y;
}
void TextBox_SetColor(TextBox *box, u32 rgba) {
    SetRgba(box->color, rgba);
    box->flags |= kTextBoxColor;
}
void TextBox_SetColor2(TextBox *box, u32 rgba) {
    SetRgba(box->color2, rgba);
    box->flags |= kTextBoxShadow;
}
// Takes both x values before both y values, but stores them as x0, y0, x1, y1, the order
// Font_SetClip is given in TextBox_DrawClip.
void TextBox_SetRect(TextBox *box, int x0, int x1, int y0, int y1) {
    box->rect[0] = x0;
    box->rect[1] = y0;
    box->rect[2] = x1;
    box->rect[3] = y1;
    box->flags |= kTextBoxRect;
}
// Entries 0 to 4 of unk14 hold the line offsets, 5 the width limit and 6 the height limit.
void TextBox_SetMaxWidth(TextBox *box, int w) {
    box->unk14[5] = w;
    box->flags |= kTextBoxMaxW;
}
void TextBox_SetMaxHeight(TextBox *box, int h) {
    box->unk14[6] = h;
    box->flags |= kTextBoxMaxH;
}
void TextBox_SetMaxSize(TextBox *box, int w, int h) {
    TextBox_SetMaxWidth(box, w);
    TextBox_SetMaxHeight(box, h);
}
// y1 is used for a one-line text, y2 for two lines, and so on to five.
void TextBox_SetLineOffsets(TextBox *box, int y1, int y2, int y3, int y4, int y5) {
    const int v[5] = {y1, y2, y3, y4, y5};
    for (int i = 0; i < 5; i++) box->unk14[i] = v[i];
    box->flags |= kTextBoxLineOfs;
}
void TextBox_SetSpacing(TextBox *box, int x, int y) {
    box->unk48[0] = x;
    box->unk48[1] = y;
    box->flags |= kTextBoxSpacing;
}

// Shows one line of the box's text table on a clip. When there is nothing to show, the callback is
// removed, so the clip does not keep drawing an earlier text.
void TextBox_AttachLine(Flash *flash, const FlashRef *ref, int x, int y, int line, TextBox *box) {
    if (line < 0 || ref->index < 0 || !box->text) {
        Flash_ClipSetCallbackC(flash, ref, nullptr, 0);
        return;
    }
    // Differs from the console: a table in a game-heap block (a menu pack's) is read only inside
    // its block, so a damaged pack's line shows no text instead of reading past it.
    const u32 bytes = MenuPack_BytesFrom(box->text);
    const u16 *str = bytes ? TextBlock_LineSized(box->text, bytes, line) : nullptr;
    if (bytes && !str) {
        Flash_ClipSetCallbackC(flash, ref, nullptr, 0);
        return;
    }
    // Reached only when the table is not in a game-heap block. Line n has its offset in word n +
    // 1, counted from the table's start, with the low two bits cleared.
    if (!str) {
        const u32 *words = Port_Ptr<u32>(box->text);
        str = Port_Ptr<u16>(box->text + (words[1 + line] & ~3u));
    }
    Attach(flash, ref, x, y, UiText_TranslateLine(Port_Ptr<void>(box->text), line, str), box);
}

// Attaches a string directly, without using box->text, so the box may have been set up with no
// table. The string must stay valid until drawn, as only its address is kept.
void TextBox_AttachString(Flash *flash, const FlashRef *ref, int x, int y, const u16 *str, TextBox *box) {
    if (ref->index < 0 || !str) {
        Flash_ClipSetCallbackC(flash, ref, nullptr, 0);
        return;
    }
    Attach(flash, ref, x, y, str, box);
}

// Runs for the clip with the record filled by Attach. The clip's position and colour change are
// written back into that record, so Attach must refill it before the next draw, or they would be
// applied twice.
void TextBox_DrawClip(u32 arg, TextBoxClipProp *prop) {
    auto *d = Port_Ptr<TextBoxDraw>(arg);
    if (prop) {
        d->x = (prop->x + f32::fromInt(d->x)).toInt();
        d->y = (prop->y + f32::fromInt(d->y)).toInt();
        for (int i = 0; i < 4; i++) {
            // Scales, adds and then clamps: 200 with factor 0.5 and 20 added gives 120. Without
            // the clamp, a result of 300 would wrap to 44 in a byte.
            d->color[i] = static_cast<u8>(Clamp255(prop->cx.add[i] + (prop->cx.mul[i] * f32::fromInt(d->color[i])).toInt()));
            d->shadow[i] =
                static_cast<u8>(Clamp255(prop->cx.add[i] + (prop->cx.mul[i] * f32::fromInt(d->shadow[i])).toInt()));
        }
    }
    // Looks at the text's alpha alone, so invisible text takes its shadow with it.
    if (d->color[3] == 0) return;
    // Push and pop keep the caller's style. The pop may directly follow the print, because the
    // queued command has its own copy of the style.
    Font_PushStyle();
    Font_SetAlign(d->align);
    Font_SetScaleXY(d->scaleX, d->scaleY);
    Font_SetColorRGBA(d->color[0], d->color[1], d->color[2], d->color[3]);
    Font_SetShadowMode(2);
    Font_SetShadowOffset(1, 2);
    Font_SetShadowColorRGBA(d->shadow[0], d->shadow[1], d->shadow[2], d->shadow[3]);
    Font_SetClip(d->clip[0], d->clip[1], d->clip[2], d->clip[3]);
    Font_SetSpacing(d->spacingX, d->spacingY);
    Font_PrintAt(d->x, d->y, Port_Ptr<u16>(d->str));
    Font_PopStyle();
    // The text is flushed here and the default environment added after it. With noFlush set to 1
    // the command stays in the queue.
    if (d->noFlush != 1) {
        Font_FlushAll();
        Gfx_AddDefaultEnv();
    }
}

// Clip calls shared by the menu screens' drawing.
#include "menu/core/clip_draw.h"

namespace {

// The instance of the drawing step in progress; each step picks its own before its first call.
Flash *sFlash;

}  // namespace

// Keeps only the pointer, so a step must select its own instance, or null, before the previous one
// goes away.
void Clip_Use(Flash *flash) { sFlash = flash; }
Flash *Clip_Flash() { return sFlash; }

// Without an instance the reference stays at -1, and the drawing calls that use sFlash then do
// nothing.
FlashRef Clip_Ref(const char *parent, const char *name) {
    FlashRef r{-1, 0};
    if (sFlash) Flash_FindLabel(sFlash, parent, name, &r);
    return r;
}

void Clip_Show(const FlashRef &ref, bool on) {
    if (sFlash) Flash_ClipSetFlags(sFlash, &ref, kFlashClipVisible, on ? 1 : 0);
}
void Clip_Show(const char *name, bool on) { Clip_Show(Clip_Ref(nullptr, name), on); }

void Clip_Uv(const FlashRef &ref, s32 x0, s32 y0, s32 x1, s32 y1) {
    const s32 rect[5] = {x0, y0, x1, y1, 0};
    if (sFlash) Flash_ClipSetUv(sFlash, &ref, rect);
}
void Clip_Uv(const char *name, s32 x0, s32 y0, s32 x1, s32 y1) { Clip_Uv(Clip_Ref(nullptr, name), x0, y0, x1, y1); }

void Clip_Alpha(const char *name, f32 a) {
    // The name is looked up on every call, so no reference from an earlier instance can linger.
    const FlashRef r = Clip_Ref(nullptr, name);
    if (sFlash) Flash_ClipSetAlpha(sFlash, &r, a);
}
void Clip_Color(const char *name, f32 c) {
    const FlashRef r = Clip_Ref(nullptr, name);
    if (sFlash) Flash_ClipSetColor(sFlash, &r, c);
}

// Works on the instance passed in: it needs no Clip_Use beforehand and leaves the selected one as
// it was.
void Clip_Goto(Flash *flash, const char *clip, const char *label) {
    FlashRef ref{-1, 0};
    Flash_FindLabel(flash, nullptr, clip, &ref);
    Flash_ClipGotoLabel(flash, &ref, label);
}
void Clip_GotoLabel(Flash *flash, const char *label) { Flash_GotoLabel(flash, label, 1); }

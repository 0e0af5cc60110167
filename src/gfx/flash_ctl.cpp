// Clip instance control and the nested-clip setters. A setter changes the referenced clip and
// then the further clips of the same name the reference counted.
#include <cstring>

#include "flash_private.h"
#include "gfx/flash.h"

namespace {
constexpr f32 kAlphaScale = F32(0x43000000);  // 128
// The reciprocal of kAlphaScale, so Flash_ClipGetAlpha takes a multiplier of 1 to 128 and back to
// 1.
constexpr f32 kInv128 = F32(0x3C000000);

// Does not test whether a list is loaded; callers check flash->root first and use null in its
// place.
FlashClipList *Clips(const Flash *flash) { return Port_Ptr<FlashClipList>(flash->clips); }
FlashClip *Items(const FlashClipList *list) { return Port_Ptr<FlashClip>(list->items); }

// The referenced clip, or null when the reference does not name a clip of the list.
FlashClip *First(const FlashClipList *list, const FlashRef *ref) {
    // A failed lookup leaves the index at -1, which is refused here, so such a reference can be
    // handed to a setter and nothing happens.
    if (!list || ref->index < 0 || static_cast<u32>(ref->index) >= list->count) return nullptr;
    return &Items(list)[ref->index];
}

// Calls fn on the referenced clip, then walks forward over clips of the same name until ref->more
// of them are done or the list ends. With index 3, more 2 and the name at 3, 5, 8 and 9, fn gets
// 3, 5 and 8. fn must leave the name alone, since later clips are compared with the first one
// after fn has changed it.
template <class Fn>
void EachCopy(FlashClipList *list, const FlashRef *ref, Fn fn) {
    FlashClip *first = First(list, ref);
    if (!first) return;
    fn(first);
    s32 left = ref->more;
    for (u32 i = static_cast<u32>(ref->index) + 1; i < list->count && left > 0; i++) {
        FlashClip *c = &Items(list)[i];
        if (!strncmp(c->name, first->name, sizeof(c->name))) {
            fn(c);
            left--;
        }
    }
}

// Every Flash_Clip operation: nothing for a reference that names no clip.
FlashClipList *ListFor(Flash *flash, const FlashRef *ref) {
    // Without a root the list counts as null, and First then refuses the reference.
    FlashClipList *list = flash->root ? Clips(flash) : nullptr;
    return First(list, ref) ? list : nullptr;
}

void SetBits(u32 *word, u32 mask, int on) {
    if (on) *word |= mask;
    else *word &= ~mask;
}
}  // namespace

void Flash_Play(Flash *flash, int speed) {
    flash->speed = speed;
    flash->flags |= kFlashPlaying;
}

// Leaves speed as it was, so Flash_ClipGotoLabel still advances with the last speed given.
void Flash_Stop(Flash *flash) { flash->flags &= ~kFlashPlaying; }

void Flash_SetOffset(Flash *flash, int x, int y) {
    // FlashDraw_TransformQuad adds this offset after the clip scaling, so it moves the picture by
    // the same amount at any scale. Clips with kFlashPropNoOfs set ignore it.
    flash->ofs[0] = x;
    flash->ofs[1] = y;
}

void Flash_SetFlag(Flash *flash, u32 mask, int on) { SetBits(&flash->flags, mask, on); }

// With a parent, searches just that clip's own slots and returns the first match with more left at
// 0. Without one, scans the whole list: for the names a, b, a, a a search for a gives index 0 and
// more 2. Returns 0 when found and -1 otherwise.
int FlashClipList_FindRef(FlashClipList *list, const char *parent, const char *name, FlashRef *out) {
    out->index = -1;
    out->more = 0;
    if (!list) return -1;
    if (parent) {
        FlashClip *p = FlashClipList_FindByName(list, parent);
        if (p) {
            FlashSlot *slots = Port_Ptr<FlashSlot>(p->tl.slots);
            for (u32 i = 0; i < p->tl.depths; i++) {
                if (!slots[i].clip) continue;
                FlashClip *c = Port_Ptr<FlashClip>(slots[i].clip);
                if (!strncmp(c->name, name, sizeof(c->name))) {
                    // The clip's stored index is used because a slot number is a depth, not a
                    // position in the list that First looks up.
                    out->index = c->index;
                    return 0;
                }
            }
        }
        // A named parent that is missing or lacks the child is a failure; there is no fallback to
        // the whole list.
        return -1;
    }
    for (u32 i = 0; i < list->count; i++) {
        if (strncmp(Items(list)[i].name, name, sizeof(Items(list)[i].name))) continue;
        // A negative index still means nothing found, so the first match sets it and later matches
        // are counted.
        if (out->index < 0) out->index = static_cast<s32>(i);
        else out->more++;
    }
    return out->index < 0 ? -1 : 0;
}

int Flash_FindLabel(Flash *flash, const char *parent, const char *name, FlashRef *out) {
    out->index = -1;
    out->more = 0;
    return FlashClipList_FindRef(flash->root ? Clips(flash) : nullptr, parent, name, out);
}

int Flash_ClipGotoLabel(Flash *flash, const FlashRef *ref, const char *label) {
    FlashClipList *list = ListFor(flash, ref);
    if (!list) return 0;
    EachCopy(list, ref, [&](FlashClip *c) {
        FlashTl_GotoLabel(&c->tl, label, 1);
        // Advances at once when the label call leaves a jump pending, so the jump does not wait
        // for another call. A clip without that bit is not advanced here.
        if (c->tl.state & kFlashTlJump) FlashTl_Advance(&c->tl, flash->speed, 1, (c->flags & kFlashClipForce) != 0);
    });
    return 0;
}

// The callback is stored as a 32-bit value and widened again in FlashSlot_Draw, so its address
// must fit in 32 bits. Null is stored as 0, which FlashSlot_Draw skips, so passing null removes
// the callback.
int Flash_ClipSetCallbackA(Flash *flash, const FlashRef *ref, FlashDrawFn fn, u32 arg) {
    if (FlashClipList *list = ListFor(flash, ref))
        EachCopy(list, ref, [&](FlashClip *c) {
            c->preDraw = static_cast<u32>(reinterpret_cast<uintptr_t>(fn));
            c->preArg = arg;
        });
    return 0;
}

int Flash_ClipSetCallbackB(Flash *flash, const FlashRef *ref, FlashDrawFn fn, u32 arg) {
    if (FlashClipList *list = ListFor(flash, ref))
        EachCopy(list, ref, [&](FlashClip *c) {
            c->postDraw = static_cast<u32>(reinterpret_cast<uintptr_t>(fn));
            c->postArg = arg;
        });
    return 0;
}

int Flash_ClipSetCallbackC(Flash *flash, const FlashRef *ref, FlashOverFn fn, u32 arg) {
    if (FlashClipList *list = ListFor(flash, ref))
        EachCopy(list, ref, [&](FlashClip *c) {
            c->drawOver = static_cast<u32>(reinterpret_cast<uintptr_t>(fn));
            c->overArg = arg;
        });
    return 0;
}

int Flash_ClipSetCustomDraw(Flash *flash, const FlashRef *ref, FlashOverFn fn, u32 arg) {
    FlashClipList *list = ListFor(flash, ref);
    if (!list) return 0;
    // A null fn clears the bit again, which brings the clip's own slots back. The bit goes to the
    // referenced clip alone, while the callback also goes to the counted copies.
    SetBits(&First(list, ref)->flags, kFlashClipNoSlots, fn != nullptr);
    return Flash_ClipSetCallbackC(flash, ref, fn, arg);
}

int Flash_ClipSetOffset(Flash *flash, const FlashRef *ref, int x, int y) {
    if (FlashClipList *list = ListFor(flash, ref))
        EachCopy(list, ref, [&](FlashClip *c) {
            c->prop.x = f32::fromInt(x);
            c->prop.y = f32::fromInt(y);
            // The file's matrix stays unchanged; this bit makes drawing and Flash_ClipGetPos add x
            // and y to it.
            c->prop.flags |= kFlashPropOffset;
        });
    return 0;
}

int Flash_ClipSetScale(Flash *flash, const FlashRef *ref, f32 sx, f32 sy) {
    FlashClipList *list = ListFor(flash, ref);
    // A negative factor is refused and the earlier scale stays; zero is accepted.
    if (!list || sx < kZero || sy < kZero) return 0;
    EachCopy(list, ref, [&](FlashClip *c) {
        c->prop.scaleX = sx;
        c->prop.scaleY = sy;
        c->prop.flags |= kFlashPropScale;
    });
    return 0;
}

int Flash_ClipSetAlpha(Flash *flash, const FlashRef *ref, f32 a) {
    FlashClipList *list = ListFor(flash, ref);
    // A negative alpha changes nothing, while one above 1 is limited: -0.1 is ignored and 1.5 is
    // stored as 1.
    if (!list || a < kZero) return 0;
    if (a > kOne) a = kOne;
    EachCopy(list, ref, [&](FlashClip *c) {
        c->prop.alpha = a;
        c->prop.flags |= kFlashPropAlpha;
    });
    return 0;
}

int Flash_ClipSetColor(Flash *flash, const FlashRef *ref, f32 v) {
    FlashClipList *list = ListFor(flash, ref);
    if (!list || v < kZero) return 0;
    if (v > kOne) v = kOne;
    EachCopy(list, ref, [&](FlashClip *c) {
        // One factor for red, green and blue together; alpha has its own override.
        c->prop.color = v;
        c->prop.flags |= kFlashPropColor;
    });
    return 0;
}

int Flash_ClipSetTex(Flash *flash, const FlashRef *ref, s32 entry) {
    if (FlashClipList *list = ListFor(flash, ref))
        EachCopy(list, ref, [&](FlashClip *c) {
            // Used in FlashDraw_Quad as an index into the quad's texture entries without a range
            // check, so the caller must keep it within them.
            c->prop.uv.tex = entry;
            c->prop.flags |= kFlashPropTex;
        });
    return 0;
}

int Flash_ClipSetUv(Flash *flash, const FlashRef *ref, const s32 *rect) {
    if (FlashClipList *list = ListFor(flash, ref))
        EachCopy(list, ref, [&](FlashClip *c) {
            c->prop.uv.u0 = rect[0];
            c->prop.uv.v0 = rect[1];
            c->prop.uv.u1 = rect[2];
            c->prop.uv.v1 = rect[3];
            c->prop.flags |= kFlashPropUv;
        });
    return 0;
}

// x and y stay untouched when the reference names no clip, and the result is 0 either way, so the
// caller must preset them. The position is relative to the parent clip and leaves out the flash
// offset.
int Flash_ClipGetPos(Flash *flash, const FlashRef *ref, int *x, int *y) {
    FlashClipList *list = ListFor(flash, ref);
    if (!list) return 0;
    const FlashProp &p = First(list, ref)->prop;
    *x = p.mtx.m[2].toInt();
    *y = p.mtx.m[5].toInt();
    if (p.flags & kFlashPropOffset) {
        *x = static_cast<int>(static_cast<u32>(*x) + static_cast<u32>(p.x.toInt()));  // wraps as on the console
        *y = static_cast<int>(static_cast<u32>(*y) + static_cast<u32>(p.y.toInt()));
    }
    return 0;
}

f32 Flash_ClipGetAlpha(Flash *flash, const FlashRef *ref) {
    FlashClipList *list = ListFor(flash, ref);
    if (!list) return kZero;
    const FlashProp &p = First(list, ref)->prop;
    // Works on the 128 scale: a multiplier of 0.5 with an addend of 32 gives 64 + 32 = 96, an
    // override of 0.5 makes that 48, and the result is 0.375. The 64-bit sum cannot overflow
    // before the limit to 0..255, and the result can reach nearly 2.
    s64 v = static_cast<s64>((p.cx.mul[3] * kAlphaScale).toInt()) + p.cx.add[3];
    f32 a = f32::fromInt(v < 0 ? 0 : v > 255 ? 255 : static_cast<int>(v));
    if (p.flags & kFlashPropAlpha) a = a * p.alpha;
    return a * kInv128;
}

void FlashClipList_SetFlags(FlashClipList *list, const FlashRef *ref, u32 mask, int on) {
    EachCopy(list, ref, [&](FlashClip *c) { SetBits(&c->flags, mask, on); });
}

void FlashClipList_SetOverride(FlashClipList *list, const FlashRef *ref, u32 mask, int on) {
    EachCopy(list, ref, [&](FlashClip *c) { SetBits(&c->prop.flags, mask, on); });
}

void FlashClipList_Play(FlashClipList *list, const FlashRef *ref) {
    EachCopy(list, ref, [&](FlashClip *c) { c->tl.state |= kFlashTlPlaying; });
}

void FlashClipList_Stop(FlashClipList *list, const FlashRef *ref) {
    EachCopy(list, ref, [&](FlashClip *c) { c->tl.state &= static_cast<u8>(~kFlashTlPlaying); });
}

// Maps the caller's bits to clip, timeline and override flags. The same on value applies to each
// bit given, so props 0x003 with on 0 stops and hides the clip; setting one bit while clearing
// another takes two calls.
int Flash_ClipSetFlags(Flash *flash, const FlashRef *ref, u32 props, int on) {
    FlashClipList *list = ListFor(flash, ref);
    if (!list) return 0;
    if (props & 0x800) FlashClipList_SetFlags(list, ref, kFlashClipNoSlots, on);
    if (props & 0x001) {
        if (on) FlashClipList_Play(list, ref);
        else FlashClipList_Stop(list, ref);
    }
    if (props & 0x002) FlashClipList_SetFlags(list, ref, kFlashClipVisible, on);
    if (props & 0x400) FlashClipList_SetFlags(list, ref, kFlashClipForce, on);
    // Pairs of caller bit and override flag. A new override needs just a row here, and bits found
    // neither here nor above are ignored.
    constexpr u32 kOverrides[][2] = {{0x004, kFlashPropMirrorU}, {0x008, kFlashPropMirrorV}, {0x010, kFlashPropNoOfs},
                                     {0x020, kFlashPropAdd},     {0x040, kFlashPropSub},     {0x080, kFlashPropMasked},
                                     {0x100, kFlashPropMask},    {0x200, kFlashPropRepeat}};
    for (const auto &o : kOverrides)
        if (props & o[0]) FlashClipList_SetOverride(list, ref, o[1], on);
    return 0;
}

// Views and their projection into the GS screen plane. Every float step goes through the console
// float operations in the order the console forms it, so the matrices are bit-identical everywhere.
#include "battle/camera/view.h"

#include "port/fpu/mathf.h"
#include "port/pacing/aspect.h"
#include "vu0/vec.h"
#include "vu0/vu0.h"

// Address of the current view, 0 until one is set. View_UpdateMatrices and View_Apply both set it,
// so the last view updated or applied is the one BtlCam_CurView returns.
GAddr gBtlCamView = 0;

namespace {

constexpr f32 kBaseAspect = F32(0x3F955555);  // 7/6
constexpr f32 kScreenDist = F32(0x43D88000);  // 433.0
constexpr f32 kZMax = F32(0x4B25F848);        // 10,877,000.0
constexpr f32 kNear = F32(0x3E999999);        // 0.3
constexpr f32 kFar = F32(0x47800000);         // 65,536.0
constexpr f32 kSizeZ = F32(0x3DCCCCCC);       // 0.1
constexpr f32 kSizeW = F32(0x4B7FFFFF);       // 16,777,215.0
constexpr f32 kRebuildEps = F32(0x3A03126E);  // 0.0005
constexpr f32 kCentre = F32(0x45000000);      // 2048.0
constexpr f32 kMinusCentre = F32(0xC5000000);
constexpr f32 kProjDepthK = F32(0xC0000000);  // -2 of the projection's depth term -2nf / (f - n)

// Sizes and centres are float bit patterns; the x and y pairs are inclusive scissor edges in
// pixels.
struct Layout {
    u32 sizeX, sizeY, centerX, centerY;
    s32 x0, x1, y0, y1;
};
// The pane centres are 1920 and 2176, 128 to either side of 2048. Their scissors leave columns 255
// and 256 undrawn between the panes.
constexpr Layout kLayouts[3] = {
    {0x44FFE000, 0x44FFE000, 0x45000000, 0x45000000, 0, 511, 0, 447},  // full screen
    {0x44EFE000, 0x44FFE000, 0x44F00000, 0x45000000, 0, 254, 0, 447},  // left pane
    {0x44EFE000, 0x44FFE000, 0x45080000, 0x45000000, 257, 511, 0, 447},  // right pane
};

u32 sBuilds = 0;

// aspectX and aspectY of a view with base aspect `aspect` on the current display.
void AspectRule(f32 aspect, f32 *ax, f32 *ay) {
    // Shrinks one axis and keeps the other at 1, so neither scale exceeds 1. With a factor of 1,
    // the base aspect 7/6 gives x 6/7 and y 1.
    const f32 e = aspect * Port_WideFactor();
    if (e > kOne) {
        *ax = kOne / e;
        *ay = kOne;
    } else {
        *ax = kOne;
        *ay = e;
    }
}

Mtx44 Identity() {
    Mtx44 m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = m.m[3][3] = kOne;
    return m;
}

f32 Abs(f32 v) { return v < kZero ? -v : v; }

}  // namespace

// Sets up a view for one of the three layouts. An unknown layout changes nothing but the aspect.
void View_InitLayout(View *view, s32 layout) {
    view->aspect = kBaseAspect;
    if (layout < 0 || layout > 2) return;
    const Layout &l = kLayouts[layout];
    view->screenSize = Vec4{{{F32(l.sizeX), F32(l.sizeY), kSizeZ, kSizeW}}};
    view->screenDist = kScreenDist;
    view->centerX = F32(l.centerX);
    view->centerY = F32(l.centerY);
    view->zMin = kOne;
    view->zMax = kZMax;
    view->nearZ = kNear;
    view->farZ = kFar;
    view->zoom = kOne;
    // Has to come before the build, which reads both aspect scales.
    AspectRule(view->aspect, &view->aspectX, &view->aspectY);
    View_BuildProjection(view);
    view->scissor = ViewScissor{l.x0, l.x1, l.y0, l.y1};
}

// Takes explicit aspect scales instead of deriving them. view->aspect is left alone, so if it is
// positive the next View_UpdateMatrices replaces these scales with its own.
void View_SetProjection(View *view, const Vec4 *screenSize, f32 screenDist, f32 aspectX, f32 aspectY, f32 centerX,
                        f32 centerY, f32 zMin, f32 zMax, f32 nearZ, f32 farZ, f32 zoom) {
    view->screenSize = *screenSize;
    view->screenDist = screenDist;
    aspectY = aspectY * Port_WideFactor();
    // The two steps bring both scales to at most 1 while keeping their ratio: 2 and 1 become 1 and
    // 0.5, while 1 and 1.25 become 0.8 and 1.
    if (aspectX > kOne) {
        aspectY = aspectY / aspectX;
        aspectX = kOne;
    }
    if (aspectY > kOne) {
        aspectX = aspectX / aspectY;
        aspectY = kOne;
    }
    view->aspectX = aspectX;
    view->aspectY = aspectY;
    view->centerX = centerX;
    view->centerY = centerY;
    view->zMin = zMin;
    view->zMax = zMax;
    view->nearZ = nearZ;
    view->farZ = farZ;
    view->zoom = zoom;
    View_BuildProjection(view);
}

// Rebuilds the four matrices that depend on the lens and not on the camera's place. The world
// matrices made from them stay old until View_UpdateMatrices runs.
void View_BuildProjection(View *view) {
    ++sBuilds;
    const f32 n = view->nearZ, f = view->farZ, d = view->screenDist, k = view->zoom;
    const f32 sx = view->screenSize.x, sy = view->screenSize.y;
    const f32 ax = view->aspectX, ay = view->aspectY, cx = view->centerX, cy = view->centerY;
    const f32 z0 = view->zMin, z1 = view->zMax;

    // With az below, screen depth is cz + az / z, which gives zMax at the near plane and zMin at
    // the far plane, so nearer points have larger depth values.
    const f32 cz = ((z0 * f) - (z1 * n)) / (f - n);
    const f32 hx = (n * sx) / d;
    const f32 hy = (n * sy) / d;
    const f32 az = ((z1 - z0) * (n * f)) / (f - n);
    const f32 ox = (cx + kMinusCentre) / (sx * ax);
    const f32 oy = (cy + kMinusCentre) / (sy * ay);

    // Swaps z and w: the view depth becomes the divisor, and the constant 1 becomes the term that
    // az scales into az / z.
    Mtx44 s = Identity();
    s.m[0][0] = s.m[1][1] = d * k;
    s.m[2][2] = kZero;
    s.m[2][3] = kOne;
    s.m[3][2] = kOne;
    s.m[3][3] = kZero;
    Mtx44 a = Identity();
    a.m[0][0] = ax;
    a.m[1][1] = ay;
    a.m[2][2] = az;
    a.m[3][0] = cx;
    a.m[3][1] = cy;
    a.m[3][2] = cz;
    Mtx_Mul(&s, &a, &s);
    view->view2screen = s;

    // Edges of the 512 by 448 screen on the near plane, measured from the view's centre. For the
    // left pane rx is -128, so the edges are -128 and 384 before scaling and the frustum is
    // off-centre.
    const f32 q = n / d, rx = cx + kMinusCentre, ry = cy + kMinusCentre;
    const f32 l = q * ((F32(0xC3800000) - rx) / ax);
    const f32 r = q * ((F32(0x43800000) - rx) / ax);
    const f32 t = ((F32(0xC3600000) - ry) / ay) * (-q);
    const f32 b = ((F32(0x43600000) - ry) / ay) * (-q);
    const f32 nn = n + n;
    // Laid out for column vectors looking down negative z, the transpose of the convention used by
    // the other matrices here. Depth runs from -1 at the near plane to 0 at the far plane.
    Mtx44 fr{};
    fr.m[0][0] = nn * (kOne / (r - l));
    fr.m[0][2] = (r + l) * (kOne / (r - l));
    fr.m[1][1] = nn * (kOne / (t - b));
    fr.m[1][2] = (t + b) * (kOne / (t - b));
    fr.m[2][2] = (kOne / (f - n)) * (-n);
    fr.m[2][3] = (f * (-n)) * (kOne / (f - n));
    fr.m[3][2] = kMinusOne;
    view->frustum = fr;

    // Depth here runs from -1 at the near plane to 1 at the far plane, with w equal to the view
    // depth.
    Mtx44 c = Identity();
    c.m[0][0] = k * ((n + n) / (hx + hx));
    c.m[1][1] = k * ((n + n) / (hy + hy));
    c.m[2][2] = (n + f) / (f - n);
    c.m[2][3] = kOne;
    c.m[3][2] = ((n * f) * kProjDepthK) / (f - n);
    c.m[3][3] = kZero;
    Mtx44 bm = Identity();
    bm.m[3][0] = ox;
    bm.m[3][1] = oy;
    Mtx_Mul(&c, &bm, &c);
    view->view2clip = c;

    Mtx44 cs = Identity();
    cs.m[0][0] = (hx * (d * ax)) / n;
    cs.m[1][1] = (hy * (d * ay)) / n;
    // Maps clip depth -1 to zMax and 1 to zMin, matching the direction of view2screen.
    cs.m[2][2] = (z0 - z1) * kHalf;
    cs.m[3][0] = kCentre;  // the same constant whatever the view's centre
    cs.m[3][1] = kCentre;
    cs.m[3][2] = (z0 + z1) * kHalf;
    cs.m[3][3] = kOne;
    view->clip2screen = cs;
}

// Needs world2view2 to be set already. Refreshes the world matrices, leaves them loaded in VU0 and
// makes this view current.
void View_UpdateMatrices(View *view, const Vec4 *pos) {
    if (view->aspect > kZero) {
        f32 ax, ay;
        AspectRule(view->aspect, &ax, &ay);
        // The display's width factor can change between frames; the projection is rebuilt only
        // when a scale moves by more than 0.0005.
        if (Abs(ax - view->aspectX) > kRebuildEps || Abs(ay - view->aspectY) > kRebuildEps) {
            view->aspectX = ax;
            view->aspectY = ay;
            View_BuildProjection(view);
        }
    }
    Vu0Screen_SetMulMtx(&view->view2screen, &view->world2view2);
    Vu0Screen_StoreMtx(&view->world2screen);
    Vu0Clip_SetMulMtx(&view->view2clip, &view->world2view2);
    Vu0Clip_StoreMtx(&view->world2clip);
    view->pos = *pos;
    gBtlCamView = Port_Addr(view);
}

// Writes the same matrix to both outputs and sets the caller's rot->w to 1. The camera position is
// negated because the world moves opposite to the camera.
void View_SetTransform(Mtx44 *world2view, Mtx44 *world2view2, const Vec4 *pos, Vec4 *rot) {
    rot->w = kOne;
    const Vec4 t{{{-pos->x, -pos->y, -pos->z, kOne}}};
    Vu0View_SetRotTrans(rot, &t);
    Mtx44 m;
    Vu0View_StoreMtx(&m);
    *world2view = m;
    *world2view2 = m;
}

// Reloads the matrices stored by the last View_UpdateMatrices without recomputing them, so a moved
// camera must be updated first.
void View_Apply(View *view, int scissor) {
    Vu0Screen_LoadMtx(&view->world2screen);
    Vu0Clip_LoadMtx(&view->world2clip);
    if (scissor) View_ApplyScissor(&view->scissor);
    gBtlCamView = Port_Addr(view);
}

// The result is the squared distance: offsets of 3 and 4 give 25. Without a current view it is 0,
// which looks the same as standing at the camera.
f32 View_GetDistXZ(const Vec4 *pos) {
    const View *v = BtlCam_CurView();
    if (!v) return kZero;
    const Vec4 a{{{pos->x, kZero, pos->z, kOne}}};
    const Vec4 b{{{v->pos.x, kZero, v->pos.z, kOne}}};
    return Vec3_DistSq(&a, &b);
}

View *BtlCam_CurView() { return gBtlCamView ? Port_Ptr<View>(gBtlCamView) : nullptr; }

u32 View_BuildCount() { return sBuilds; }

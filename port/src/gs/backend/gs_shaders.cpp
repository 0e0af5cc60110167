// The shader program texts. Colours are 0..1 for 0..255; the GS's alpha is carried with
// 1.0 = 0x80. Depth grows towards the camera (0 is the far end).
#include "gs_shaders.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {
// Joins string literals at compile time (shared pieces of several program texts).
template <size_t... N>
constexpr std::array<char, (N + ...) - sizeof...(N) + 1> Join(const char (&...parts)[N]) {
    // A literal's N counts its closing NUL, so the size is the sum of the lengths less one NUL per
    // piece, plus one for the whole text. Joining "ab" (N = 3) and "c" (N = 2) gives 5 - 2 + 1 = 4
    // chars. The copies below leave the last element alone, so the {} here is what puts the
    // terminator there.
    std::array<char, (N + ...) - sizeof...(N) + 1> out{};
    // The write position. The comma fold runs left to right, so pieces land in argument order;
    // each copies N - 1 chars and moves on by the same amount, dropping its NUL. For "ab" and "c"
    // it goes 0, 2, 3 and stops on the terminator.
    size_t at = 0;
    ((std::copy(parts, parts + N - 1, out.begin() + at), at += N - 1), ...);
    // Returned by value, so a result must be kept in an object that outlives any pointer taken
    // from its data(). The pieces bind as arrays of known length, which is why the shared ones are
    // declared as char arrays: a const char * would not match the parameters.
    return out;
}
}  // namespace

// Program texts are joined from shared pieces, one piece a line.
// clang-format off

// Block members are read through a test that is never true but that the compiler cannot fold
// (a select on it, "KEEP"): a branch on a value read straight from a uniform block is
// specialised by drivers that inline uniforms, and Mesa's software Vulkan driver compiles such
// a copy on every pipeline change and keeps it (about 200 KB a draw, growing without end).
constexpr char kKeepFrag[] = R"(
#define KEEP(v) (gl_FragCoord.x < 0.0 ? (v) * 0.0 : (v))
#define KEEPI(v) (gl_FragCoord.x < 0.0 ? (v) * 0 : (v))
)";
// Vertex programs have no gl_FragCoord, so the test here is on the vertex index, which does not go
// below zero. Whole mat4 members pass through it as well as vectors. There is no whole-number twin
// because the vertex blocks hold only float members, while the GS fragment block has the ivec4
// uMode.
constexpr char kKeepVert[] = R"(
#define KEEP(v) (gl_VertexIndex < 0 ? (v) * 0.0 : (v))
)";

// GS vertex: x and y in GS pixels (0..1024 covers the target), z already 0..1.
const char *const kGsVertGlsl = R"(#version 450
layout(location = 0) in vec3 inPos;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec3 inStq;
layout(location = 0) out vec4 vColor;
layout(location = 1) out vec3 vStq;
void main() {
    gl_Position = vec4(inPos.x / 512.0 - 1.0, 1.0 - inPos.y / 512.0, inPos.z, 1.0);
    vColor = inColor;
    vStq = inStq;
}
)";

// The GS fragment program: texture function, alpha tests and whole-number depth. Variants are
// made by the defines NO_FRAG_DEPTH and GS_BLOCK after the version line.
constexpr char kGsFragBody[] = R"(
layout(location = 0) in vec4 vColor;
layout(location = 1) in vec3 vStq;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outAux;
#ifndef NO_FRAG_DEPTH
layout(depth_less) out float gl_FragDepth;
#endif
layout(set = 2, binding = 0) uniform sampler2D tex;
layout(set = 2, binding = 1) uniform sampler2D dateTex;
layout(set = 3, binding = 0) uniform Params {
    ivec4 uMode;  // textured kind, TFX, TCC, alpha test (ATST + 1, 0 off)
    vec4 uMisc;   // AREF, destination alpha test, FBA, 2D output pixels per GS pixel
    vec4 uRect;   // the uv rectangle that may be sampled
    vec4 uOrig;   // replacements: replaced size, its largest alpha, smooth rule; work buffers: scale
    vec4 uExtra;  // depth maximum, colour scaled by alpha, portrait fade start and width
};
#define mode KEEPI(uMode)
#define misc KEEP(uMisc)
#define rect KEEP(uRect)
#define orig KEEP(uOrig)
#define extra KEEP(uExtra)

const float k = 255.0 / 128.0;

#ifdef GS_BLOCK
// A work buffer drawn at the console's resolution, sampled as the GS would at 1x.
vec4 gsBlock(vec2 c, vec2 G) {
    c = clamp(c, rect.xy, rect.zw);
    if (orig.x < 2.5) return textureLod(tex, c, 0.0);
    vec2 q = 0.25 / G;
    return (textureLod(tex, c - q, 0.0) + textureLod(tex, c + vec2(q.x, -q.y), 0.0) +
            textureLod(tex, c + vec2(-q.x, q.y), 0.0) + textureLod(tex, c + q, 0.0)) * 0.25;
}
vec4 gsBlockBilinear(vec2 uv) {
    vec2 G = vec2(textureSize(tex, 0)) / orig.x;
    vec2 at = uv * G - 0.5;
    vec2 i = floor(at);
    vec2 f = at - i;
    vec2 c = (i + 0.5) / G;
    vec2 d = 1.0 / G;
    vec4 top = mix(gsBlock(c, G), gsBlock(c + vec2(d.x, 0.0), G), f.x);
    vec4 bottom = mix(gsBlock(c + vec2(0.0, d.y), G), gsBlock(c + d, G), f.x);
    return mix(top, bottom, f.y);
}
#endif

void main() {
    if (misc.y != 0.0) {
        bool set = texelFetch(dateTex, ivec2(gl_FragCoord.xy), 0).r >= 127.5 / 255.0;
        if (set != (misc.y > 1.5)) discard;
    }
    vec3 rgb = vColor.rgb;
    float a = vColor.a * k;
    float fade = 1.0;
    bool repl = mode.x == 3;
    if (mode.x != 0) {
        vec2 uv = vStq.xy / vStq.z;
        vec2 dx = dFdx(uv);
        vec2 dy = dFdy(uv);
        vec2 half_texel = 0.5 / vec2(textureSize(tex, 0));
        if (misc.w != 0.0) {
            float n = abs(misc.w);
            vec2 f = floor(gl_FragCoord.xy);
            vec2 g = floor(f / n) * n;
            vec2 at = uv - (dx * (f.x - g.x) + dy * (f.y - g.y));
            if (misc.w > 0.0) {
                uv = at;
            } else if (!repl || orig.w != 0.0) {
                uv = clamp(uv, rect.xy + half_texel, rect.zw - half_texel);
            } else {
                vec2 o = (f - g) / n;
                vec2 d = vec2(dx.x, dy.y);
                vec2 stp = d * n * orig.xy;
                vec2 snapped = (floor(at * orig.xy + sign(stp) / 64.0) + mix(1.0 - o, o, step(0.0, stp))) / orig.xy;
                vec2 carried = at + (o - 0.5) * d * n;
                bvec2 grid = lessThan(abs(abs(stp) - 1.0), vec2(0.02));
                uv = vec2(grid.x ? snapped.x : carried.x, grid.y ? snapped.y : carried.y);
                uv = clamp(uv, rect.xy + half_texel, rect.zw - half_texel);
            }
        }
        if (mode.x == 2) uv = clamp(uv, rect.xy, rect.zw);
        vec4 t;
#ifdef GS_BLOCK
        if (mode.x == 2 && orig.x > 1.5) t = gsBlockBilinear(uv);
        else t = textureGrad(tex, uv, dx, dy);
#else
        t = textureGrad(tex, uv, dx, dy);
#endif
        if (extra.w != 0.0) fade = smoothstep(0.0, 1.0, (gl_FragCoord.x - extra.z) / extra.w);
        float ta = t.a;
        if (mode.x == 1 || repl) ta *= k;
        if (repl) {
            if (orig.z < 1.0) ta = min(ta, orig.z);
            else if (ta > 0.93 && ta < 1.0) ta = 1.0;
        }
        bool tcc = mode.z != 0;
        if (mode.y == 0) {
            rgb = t.rgb * rgb * k;
            if (tcc) a = ta * a;
        } else if (mode.y == 1) {
            rgb = t.rgb;
            if (tcc) a = ta;
        } else {
            rgb = t.rgb * rgb * k + vColor.a;
            if (tcc) a = mode.y == 2 ? ta + a : ta;
        }
    }
    if (mode.w != 0) {
        float ag = floor(a * 128.0 + 0.5);
        float ref = repl ? misc.x / 2.0 : misc.x;
        float tol = repl ? max(ref, 0.5) : 0.5;
        int atst = mode.w - 1;
        bool pass = atst == 1 || (atst == 2 && ag < ref) || (atst == 3 && ag <= ref) ||
                    (atst == 4 && abs(ag - misc.x) < tol) || (atst == 5 && ag >= ref) ||
                    (atst == 6 && ag > ref) || (atst == 7 && abs(ag - misc.x) >= tol);
        if (!pass) discard;
    }
#ifndef NO_FRAG_DEPTH
    // A whole GS depth step, never above z: a second pass without depth output still passes.
    float z = gl_FragCoord.z;
    float m = extra.x;
    float depth = z;
    if (m > 0.0 && m < 20000000.0) {
        float zn = floor(z * m);
        float zq = zn / m;
        depth = zq > z ? (zn - 1.0) / m : zq;
    }
    gl_FragDepth = depth;
#endif
    a *= fade;
    if (extra.y != 0.0) rgb *= a;
    outColor = vec4(clamp(rgb, 0.0, 1.0), clamp(a, 0.0, 1.0));
    float ab = clamp(a * 128.0 / 255.0, 0.0, 1.0);
    if (misc.z != 0.0) ab = float(int(ab * 255.0 + 0.5) | 128) / 255.0;
    outAux = vec4(ab, 0.0, 0.0, 1.0);
}
)";

// The variant that writes depth. With a maximum of 1000, z = 0.1234 becomes floor(123.4) / 1000 =
// 0.123; if the division rounds up past z, one more step is taken off, because depth_less promises
// a value no greater than the rasterised one. A maximum of 0, or of 20000000 and up, leaves z as
// it was. GLSL wants the version line first, so it leads every join.
constexpr auto kGsFrag = Join("#version 450\n", kKeepFrag, kGsFragBody);
// The define has to come before the body, whose #ifndef blocks test it. Without gl_FragDepth the
// rasterised z goes to the depth test unchanged. Colour, alpha and discards are the same source as
// kGsFrag, so a change to them reaches all three variants, while a change to the depth rounding
// reaches kGsFrag alone.
constexpr auto kGsnzFrag = Join("#version 450\n#define NO_FRAG_DEPTH\n", kKeepFrag, kGsFragBody);
// Adds the block sampler on top of the variant without depth output. It is used only when the
// texture kind is 2 and the scale in orig.x is above 1.5; other draws with this program take the
// same textureGrad path as the other two variants.
constexpr auto kGswbFrag = Join("#version 450\n#define NO_FRAG_DEPTH\n#define GS_BLOCK\n", kKeepFrag, kGsFragBody);
// Alpha inside main runs with 1.0 = 0x80, so k turns a vertex alpha of 128/255 into 1.0 and the
// alpha test gets its whole number back as floor(a * 128 + 0.5). The test mode is stored plus one,
// so 0 means off, 1 rejects everything and 2 passes everything. Replacement textures compare the
// ordered tests against half of AREF: 128 becomes 64. The aux output goes back to the byte scale,
// and FBA sets its top bit, so 64 becomes 192.
const char *const kGsFragGlsl = kGsFrag.data();
// For 2D draws a positive misc.w gives every output pixel of a GS pixel the uv of that block's
// first pixel: at 4 per GS pixel, x = 10 belongs to the block at 8, so two steps of dx are taken
// off. A negative value keeps the finer uv and clamps it half a texel inside the rectangle. The
// derivatives are taken before uv is altered, since stepped coordinates would give zero inside a
// block and jumps at its edges, and textureGrad needs the true ones.
const char *const kGsnzFragGlsl = kGsnzFrag.data();
// At scale 4 a 2048-texel buffer counts as 512 console pixels across. Each console pixel is then
// four reads a quarter pixel from its centre, which fall on texel corners, so with a linear
// sampler they cover its 4x4 texels. At scale 2 the centre itself is such a corner and one read is
// enough. The bilinear weights are then worked out between console pixels, and each block centre
// is clamped to the rectangle first.
const char *const kGswbFragGlsl = kGswbFrag.data();

// The 320-byte per-draw block of the VU programs.
constexpr char kVuBlock[] = R"(
layout(set = 1, binding = 0) uniform U {
    mat4 uBoneA;
    mat4 uBoneB;
    vec4 uPivotA;
    vec4 uPivotB;
    mat4 uScreen;
    vec4 uLight;
    vec4 uColor0;
    vec4 uColor1;
    vec4 uVmisc;   // offset x, y, depth scale, layer
    vec4 uLight2;
    vec4 uTarget;  // x: target scale
};
#define boneA KEEP(uBoneA)
#define boneB KEEP(uBoneB)
#define pivotA KEEP(uPivotA)
#define pivotB KEEP(uPivotB)
#define screen KEEP(uScreen)
#define light KEEP(uLight)
#define color0 KEEP(uColor0)
#define color1 KEEP(uColor1)
#define vmisc KEEP(uVmisc)
#define light2 KEEP(uLight2)
#define target KEEP(uTarget)
layout(location = 0) out vec4 vColor;
layout(location = 1) out vec3 vStq;

// The GS's screen transform in clip space; depth as the GS's whole number plus a half.
vec4 gsClip(vec4 s) {
    float tx = target.x > 0.0 ? 512.0 * target.x : 512.0;
    vec4 c = vec4((s.x - vmisc.x * s.w) / tx - s.w, s.w - (s.y - vmisc.y * s.w) / tx, s.z / abs(vmisc.z), s.w);
    if (s.w > 0.0 && vmisc.z > 0.0) c.z = (floor(s.z / s.w) + 0.5) / vmisc.z * s.w;
    return c;
}
)";

// VU program 0: two-bone skinning and the layers drawn from it.
constexpr auto kVu0Vert = Join("#version 450\n", kKeepVert, R"(
layout(location = 0) in vec4 inPos;
layout(location = 1) in vec4 inNormal;
layout(location = 2) in vec4 inSt;
)", kVuBlock, R"(
void main() {
    int layer = int(vmisc.w + 0.5);
    float w = layer == 4 ? 1.0 : inPos.w;
    vec4 pa = boneA * vec4(inPos.xyz - pivotA.xyz, 1.0);
    vec4 pb = boneB * vec4(inPos.xyz - pivotB.xyz, 1.0);
    vec4 s = screen * vec4(mix(pb.xyz, pa.xyz, w), 1.0);
    if (layer == 2 && s.w < 0.0) s = -s;
    vec4 c = gsClip(s);
    if (layer == 2) c.z = clamp(s.z / abs(vmisc.z), 0.0, s.w);
    gl_Position = c;
    vec2 st = inSt.xy;
    if (layer == 5) {
        vec4 en = vec4(inNormal.xyz, 1.0);
        vColor = color1 / 255.0;
        st = vec2(dot(light, en) * 0.5 + 0.5, dot(light2, en) * 0.5 + 0.5);
    } else if (layer == 6) {
        vec3 n = normalize(mix(mat3(boneB) * inNormal.xyz, mat3(boneA) * inNormal.xyz, w));
        vec3 fwd = normalize(vec3(screen[0][3], screen[1][3], screen[2][3]));
        float edge = pow(clamp(1.0 - abs(dot(n, fwd)), 0.0, 1.0), 2.6);
        float lit = dot(light.xyz, light.xyz) == 0.0 ? 0.5 : clamp(dot(n, normalize(light.xyz)), 0.0, 1.0);
        float alpha = clamp(edge * (0.35 + 0.65 * lit) * light2.w, 0.0, 1.0);
        vColor = vec4(light2.rgb / 255.0, alpha * 128.0 / 255.0);
        st = vec2(0.0);
    } else if (layer == 3 || layer == 4) {
        vColor = clamp(floor(vec4(inNormal.rgb, layer == 4 ? color0.a : inNormal.a)), 0.0, 255.0) / 255.0;
    } else if (layer == 1) {
        float na = dot(light.xyz, mat3(boneA) * inNormal.xyz);
        float nb = dot(light.xyz, mat3(boneB) * inNormal.xyz);
        vColor = color1 / 255.0;
        st = vec2((mix(nb, na, w) + light.w) * 0.5 + 0.5, 0.0);
    } else {
        vColor = color0 / 255.0;
    }
    vStq = vec3(st, 1.0);
}
)");
// The weight in inPos.w goes from bone B at 0 to bone A at 1; layer 4 ignores it and uses bone A
// alone. Layer 2 negates a point with negative w, which keeps its projected position but makes w
// positive, then clamps z to 0..w so the depth planes do not cut it. Normals go through mat3,
// which drops the bones' translation. Layers 1 and 5 turn dot products of -1..1 into texture
// coordinates of 0..1. Layer 6 scales its alpha by 128/255 because the GS fragment program
// multiplies it by 255/128.
const char *const kVu0VertGlsl = kVu0Vert.data();

// VU program 4: static geometry with colours as 0..255 floats.
constexpr auto kVu4Vert = Join("#version 450\n", kKeepVert, R"(
layout(location = 0) in vec4 inPos;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec4 inSt;
)", kVuBlock, R"(
void main() {
    gl_Position = gsClip(screen * inPos);
    vColor = clamp(floor(inColor), 0.0, 255.0) / 255.0;
    vStq = vec3(inSt.xy, 1.0);
}
)");
// In gsClip every term is kept multiplied by w, ready for the hardware's divide. With w = 1 and
// target.x at 0, x = offset + 512 lands on 0, the centre, and offset + 1024 on 1, the right edge;
// a target.x of 2 fits twice the width. The half step keeps whole depths stable: z = 100.7 becomes
// 100.5 / scale, so a later floor(z * scale) gives 100 and cannot slip to 99. A w of zero or less
// skips this, as it divides by w.
const char *const kVu4VertGlsl = kVu4Vert.data();

// VU program 6: the ground shadow, textured from the shadow camera. The block's first four
// members are read as the shadow camera, the second bone, the scale and the texture scale.
constexpr auto kVu6Vert = Join("#version 450\n", kKeepVert, R"(
layout(location = 0) in vec4 inPos;
layout(location = 1) in vec4 inColor;
layout(location = 2) in vec4 inUnused;
layout(set = 1, binding = 0) uniform U {
    mat4 uShadowCam;
    mat4 uBoneB;
    vec4 uScale;
    vec4 uTexScale;
    mat4 uScreen;
    vec4 uLight;
    vec4 uColor0;
    vec4 uColor1;
    vec4 uVmisc;
    vec4 uLight2;
    vec4 uTarget;
};
#define shadowCam KEEP(uShadowCam)
#define boneB KEEP(uBoneB)
#define scale KEEP(uScale)
#define texScale KEEP(uTexScale)
#define screen KEEP(uScreen)
#define light KEEP(uLight)
#define color0 KEEP(uColor0)
#define color1 KEEP(uColor1)
#define vmisc KEEP(uVmisc)
#define light2 KEEP(uLight2)
#define target KEEP(uTarget)
layout(location = 0) out vec4 vColor;
layout(location = 1) out vec3 vStq;
void main() {
    vec4 p = vec4(inPos.xyz, 1.0);
    vec4 s = screen * p;
    float tx = target.x > 0.0 ? 512.0 * target.x : 512.0;
    vec4 c = vec4((s.x - vmisc.x * s.w) / tx - s.w, s.w - (s.y - vmisc.y * s.w) / tx, s.z / abs(vmisc.z), s.w);
    if (s.w > 0.0 && vmisc.z > 0.0) c.z = (floor(s.z / s.w) + 0.5) / vmisc.z * s.w;
    gl_Position = c;
    vColor = clamp(floor(inColor), 0.0, 255.0) / 255.0;
    vStq = vec3(((shadowCam * p).xy * scale.x + 1.0) * 0.5 * texScale.xy, 1.0);
}
)");
// Member order and sizes must match kVuBlock: two mat4 and two vec4 put uScreen at byte 160 in
// both, and the total stays 320 bytes. The clip transform is a copy of gsClip, so a change to one
// belongs in the other, or shadow and ground round to different depths. Shadow camera coordinates
// of -1..1 after scaling become 0..texScale, with 0 landing in the middle.
const char *const kVu6VertGlsl = kVu6Vert.data();

// One triangle covering the target, no vertex input.
const char *const kFxVertGlsl = R"(#version 450
layout(location = 0) out vec2 vUv;
void main() {
    vec2 p = vec2((gl_VertexIndex << 1) & 2, gl_VertexIndex & 2);
    vUv = vec2(p.x, 1.0 - p.y);
    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
}
)";

// The object number table of the outline and the alpha key: the alpha byte of the aux copy.
constexpr char kAuxId[] = R"(
int auxId(vec2 uv) { return int(textureLod(aux, uv, 0.0).r * 255.0 + 0.5); }
)";

// The game's outline of every model, drawn where an object's number is above a neighbour's.
constexpr auto kOutlineFrag = Join("#version 450\n", kKeepFrag, R"(
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColor;
layout(set = 2, binding = 0) uniform sampler2D aux;
layout(set = 3, binding = 0) uniform Params {
    vec4 uLine;  // width across in uv, one console pixel down in uv, darkness, debug
};
#define line KEEP(uLine)
)", kAuxId, R"(
float table(vec2 uv) {
    int id = auxId(uv);
    if (id == 255) return 0.0;
    int c = (id << 3) & 255;
    return float(c == 0 ? 128 : c);
}
void main() {
    bool debug = line.w != 0.0;
    float here = table(vUv);
    if (here == 0.0 && !debug) discard;
    float tx = 1.0 / float(textureSize(aux, 0).x);
    float width = line.x / tx;
    float amount = here > table(vUv + vec2(0.0, line.y)) || here > table(vUv - vec2(0.0, line.y)) ? 1.0 : 0.0;
    for (int k = 1; k <= 8; k++) {
        if (float(k) >= width + 1.0) break;
        if (here > table(vUv + vec2(float(k) * tx, 0.0)) || here > table(vUv - vec2(float(k) * tx, 0.0))) {
            amount = max(amount, clamp(width - float(k) + 1.0, 0.0, 1.0));
            break;
        }
    }
    if (amount == 0.0 && !debug) discard;
    if (debug) {
        int id = auxId(vUv);
        outColor = id == 255 ? vec4(0.0) : vec4(0.3 + float(id) / 16.0, id == 0 ? 0.6 : 0.0, 0.0, 0.0);
    } else {
        outColor = vec4(vec3(line.z * amount), 0.0);
    }
}
)");
// Comparing table values draws a border between two objects once, on the side with the higher
// value. Number 1 gives 8 and 2 gives 16; 0, and any number whose shifted byte is zero, gives 128;
// 255 gives 0, no object. The sideways search stops at the first hit, the nearest edge, and the
// last pixel is partly covered: for a width of 2.5, k = 1 and 2 give 1.0, k = 3 gives 0.5 and k =
// 4 ends the loop. Eight pixels is the limit.
const char *const kOutlineFragGlsl = kOutlineFrag.data();

// Fighters between the camera and the action, drawn see-through (ids 0xF4..0xFE).
constexpr auto kAlphakeyFrag = Join(R"(#version 450
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColor;
layout(set = 2, binding = 0) uniform sampler2D aux;
)", kAuxId, R"(
const vec3 kKey[11] = vec3[11](vec3(63.0, 63.0, 255.0), vec3(128.0, 0.0, 255.0), vec3(255.0, 255.0, 32.0),
                               vec3(255.0, 0.0, 0.0), vec3(0.0, 255.0, 0.0), vec3(84.0, 253.0, 255.0),
                               vec3(255.0, 0.0, 255.0), vec3(64.0, 0.0, 255.0), vec3(255.0, 255.0, 32.0),
                               vec3(255.0, 255.0, 42.0), vec3(255.0, 255.0, 52.0));
void main() {
    int id = auxId(vUv);
    if (id < 244 || id == 255) discard;
    outColor = vec4(kKey[id - 244] / 255.0, 48.0 / 128.0);
}
)");
// The discard also guards the array: 244..254 map to entries 0..10, while 243 would read -1 and
// 255 would read 11. Every kept pixel has the alpha 48/128 = 0.375. auxId reads a sampler named
// aux, so that declaration has to come before the shared piece. With no uniform block there is
// nothing to pass through KEEP.
const char *const kAlphakeyFragGlsl = kAlphakeyFrag.data();

// A depth or alpha byte through a 256-entry table: depth tint, glare alpha and object glow.
constexpr auto kDclutFrag = Join("#version 450\n", kKeepFrag, R"(
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColor;
layout(location = 1) out vec4 outAux;
layout(set = 2, binding = 0) uniform sampler2D depthTex;
layout(set = 2, binding = 1) uniform sampler2D auxTex;
layout(set = 2, binding = 2) uniform sampler2D clutTex;
layout(set = 3, binding = 0) uniform Params {
    vec4 uP;  // x: 0 fog from depth, 1 alpha byte; y: depth scale
};
#define p KEEP(uP)
void main() {
    int index;
    if (p.x < 0.5) {
        float z = textureLod(depthTex, vUv, 0.0).r * p.y;
        index = z >= 65448.0 ? 0 : clamp(255 - int(z / 256.0), 0, 255);
    } else {
        index = int(textureLod(auxTex, vUv, 0.0).r * 255.0 + 0.5);
    }
    vec4 c = texelFetch(clutTex, ivec2(index, 0), 0);
    outColor = vec4(c.rgb, clamp(c.a * 255.0 / 128.0, 0.0, 1.0));
    outAux = vec4(c.a, 0.0, 0.0, 1.0);
}
)");
// In fog mode a scaled depth of 1000 gives int(3.9) = 3 and so entry 252; the far end, 0, gives
// 255, and the nearest depths give 0. In byte mode the added half rounds, so a byte that comes
// back slightly low still finds its own entry. texelFetch reads one entry without filtering. A
// table alpha of 128 becomes 1.0 in the colour output and larger ones are clamped, while the aux
// output keeps the byte unscaled.
const char *const kDclutFragGlsl = kDclutFrag.data();

// The picture's mean colour over 16 reads of a mip level, blended slowly into the balance.
constexpr auto kAvgFrag = Join("#version 450\n", kKeepFrag, R"(
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColor;
layout(set = 2, binding = 0) uniform sampler2D src;
layout(set = 3, binding = 0) uniform Params {
    vec4 uP;  // x: mip level, yz: the picture's corner in uv
};
#define p KEEP(uP)
void main() {
    vec3 sum = vec3(0.0);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) sum += textureLod(src, (vec2(x, y) + 0.5) / 4.0 * p.yz, p.x).rgb;
    outColor = vec4(sum / 16.0, 1.0);
}
)");
// The reads sit at the centres of a 4x4 grid over the used part of the picture: with a corner at
// 0.5 they fall at 0.0625, 0.1875, 0.3125 and 0.4375. vUv plays no part, so every pixel of the
// target gets the same colour. Alpha is always 1, so the rate of the slow blend is not set in this
// text.
const char *const kAvgFragGlsl = kAvgFrag.data();

// The look: ambient shadows, energy light, balance and vivid colours over the fight's picture.
constexpr auto kGradeFrag = Join("#version 450\n", kKeepFrag, R"(
layout(location = 0) in vec2 vUv;
layout(location = 0) out vec4 outColor;
layout(set = 2, binding = 0) uniform sampler2D src;
layout(set = 2, binding = 1) uniform sampler2D depthTex;
layout(set = 2, binding = 2) uniform sampler2D balanceTex;
layout(set = 3, binding = 0) uniform Params {
    vec4 uColour;      // saturation, vibrance, contrast, strength
    vec4 uTint;        // shadow tint, GS pixel width over height
    vec4 uAmbient;     // ambient strength, radius across and down, debug view
    vec4 uState;       // depth maximum / 65536, balance, energy light, light count
    vec4 uLights[32];  // per light: x, y, reach, depth; r, g, b, strength
};
#define colour KEEP(uColour)
#define tint KEEP(uTint)
#define ambient KEEP(uAmbient)
#define state KEEP(uState)
#define lights(i) KEEP(uLights[i])
const vec3 kLuma = vec3(0.2126, 0.7152, 0.0722);
float far(vec2 uv) { return 1.0 - clamp(textureLod(depthTex, uv, 0.0).r * state.x, 0.0, 1.0); }
float maxc(vec3 c) { return max(c.r, max(c.g, c.b)); }
void main() {
    vec3 c = textureLod(src, vUv, 0.0).rgb;
    float here = far(vUv);
    float ao = 1.0;
    if (ambient.x > 0.0 && here < 0.9999) {
        const vec2 disc[8] = vec2[8](vec2(0.25, 0.05), vec2(-0.10, 0.40), vec2(0.55, -0.30), vec2(0.20, 0.70),
                                     vec2(-0.75, 0.25), vec2(0.90, 0.20), vec2(-0.30, -0.90), vec2(0.60, 0.75));
        float scale = clamp(0.05 / max(here, 0.002), 0.35, 2.5);
        float occlusion = 0.0;
        for (int i = 0; i < 8; i++) {
            vec2 off = disc[i] * ambient.yz * scale;
            float r1 = (here - far(vUv + off)) / max(here, 0.0005);
            float r2 = (here - far(vUv - off)) / max(here, 0.0005);
            float spread = max(abs(r1), abs(r2));
            float crease = (r1 + r2) / 2.0;
            float sym = crease / max(spread, 0.00001);
            float valid = 1.0 - smoothstep(0.06, 0.15, spread);
            float contact = 1.0 - smoothstep(0.008, 0.02, spread);
            occlusion += smoothstep(0.0015, 0.012, crease) * max(smoothstep(0.65, 0.9, sym), contact) * valid;
        }
        ao = 1.0 - ambient.x * clamp(occlusion / 8.0 * 1.8, 0.0, 1.0);
        float glow = maxc(c) * 0.5 + dot(c, kLuma) * 0.5;
        ao = mix(ao, 1.0, smoothstep(0.6, 0.85, glow));
        c *= ao;
    }
    if (ambient.w > 0.5) {
        vec3 view;
        if (ambient.w > 3.5) {
            vec2 px = 1.0 / vec2(textureSize(src, 0));
            view = (textureLod(src, vUv + px * 2.0, 0.0).rgb + textureLod(src, vUv - px * 2.0, 0.0).rgb +
                    textureLod(src, vUv + vec2(px.x, -px.y) * 2.0, 0.0).rgb +
                    textureLod(src, vUv - vec2(px.x, -px.y) * 2.0, 0.0).rgb) * 0.25;
        } else if (ambient.w > 2.5) {
            view = textureLod(balanceTex, vec2(0.5), 0.0).rgb;
        } else if (ambient.w > 1.5) {
            view = vec3(fract(here * 10.0), fract(here * 100.0), fract(here * 1000.0));
        } else {
            view = vec3(ao);
        }
        outColor = vec4(clamp(view, 0.0, 1.0), 1.0);
        return;
    }
    if (state.z > 0.0 && state.w > 0.0 && here <= 0.9999) {
        vec2 pixel = vUv * vec2(textureSize(src, 0)) / (float(textureSize(src, 0).x) / 1024.0);
        vec3 sum = vec3(0.0);
        int n = min(int(state.w), 16);
        for (int i = 0; i < n; i++) {
            vec4 a = lights(2 * i);
            vec4 b = lights(2 * i + 1);
            vec2 d = (pixel - a.xy) * vec2(tint.w, 1.0);
            float reach = a.z * 2.4 + 24.0;
            float fall = exp(-dot(d, d) / (reach * reach) * 2.2);
            float there = 1.0 - a.w;
            float near = 1.0 - smoothstep(0.08, 0.45, abs(here - there) / max(there, 0.002));
            sum += b.rgb * fall * near * clamp(b.w / 40.0, 0.25, 1.0);
        }
        sum *= 1.0 - smoothstep(0.75, 0.95, maxc(c)) * 0.8;
        c += (c * 1.7 + 0.05) * sum * state.z;
    }
    if (state.y > 0.0) {
        vec3 avg = textureLod(balanceTex, vec2(0.5), 0.0).rgb;
        float l = dot(avg, kLuma);
        float al = max(l, 0.02);
        float kb = state.y * (1.0 - smoothstep(0.55, 0.8, l)) * (1.0 - smoothstep(0.6, 0.9, maxc(c)));
        vec3 corr = clamp(mix(vec3(1.0), al / max(avg, vec3(0.02)), kb), 0.85, 1.15);
        c = c * corr / max(dot(corr, kLuma), 0.5);
    }
    if (colour.w > 0.0) {
        vec3 c0 = c;
        float l = dot(c, kLuma);
        float sat = maxc(c) - min(c.r, min(c.g, c.b));
        float boost = colour.x + colour.y * (1.0 - sat);
        float warm = c.g > c.r ? 0.0 : smoothstep(0.08, 0.4, c.r - c.b);
        boost = mix(boost, 1.0 + (boost - 1.0) * 0.35, warm);
        c = mix(vec3(l), c, boost);
        c = (c - 0.5) * colour.z + 0.5;
        float lc = clamp(dot(c, kLuma), 0.0, 1.0);
        c += tint.xyz * (1.0 - lc) * (1.0 - lc) * 0.08;
        c = mix(c0, clamp(c, 0.0, 1.0), colour.w);
    }
    outColor = vec4(clamp(c, 0.0, 1.0), 1.0);
}
)");
// The steps build on each other: shadows, energy light, balance, then colour; a debug view returns
// right after the shadows. Depth is turned round so 0 is near and 1 far, and anything beyond
// 0.9999 gets neither shadow nor light. Shadows use opposite pairs of reads: on an even slope
// +0.02 and -0.02 cancel, while in a crease both are positive and add up. Each light takes two of
// the 32 vectors, hence the limit of 16. Balance divides by the correction's own luma to hold
// brightness, and the colour step is mixed back over its input by colour.w.
const char *const kGradeFragGlsl = kGradeFrag.data();

// clang-format on
namespace {
// The last field is 1 for a vertex program and 0 for a fragment program; it is set by hand and has
// to agree with the text. The thirteen entries copy the pointers defined above, so the table must
// stay below them. A new text is not handed out by GsShaders_All until it has a row here.
const GsShaderText kAll[] = {
    {"gs.vert", kGsVertGlsl, 1},           {"gs.frag", kGsFragGlsl, 0},
    {"gsnz.frag", kGsnzFragGlsl, 0},       {"gswb.frag", kGswbFragGlsl, 0},
    {"vu0.vert", kVu0VertGlsl, 1},         {"vu4.vert", kVu4VertGlsl, 1},
    {"vu6.vert", kVu6VertGlsl, 1},         {"fx.vert", kFxVertGlsl, 1},
    {"outline.frag", kOutlineFragGlsl, 0}, {"alphakey.frag", kAlphakeyFragGlsl, 0},
    {"dclut.frag", kDclutFragGlsl, 0},     {"avg.frag", kAvgFragGlsl, 0},
    {"grade.frag", kGradeFragGlsl, 0},
};
}  // namespace

// The one way to the table from outside, as the table itself has internal linkage. count is
// written without a test, so it must point to an int.
const GsShaderText *GsShaders_All(int *count) {
    *count = static_cast<int>(sizeof kAll / sizeof kAll[0]);
    // The table is static and lasts as long as the process: callers may keep the pointer and must
    // not free it. There is no end marker, so a loop over it has to stop at count.
    return kAll;
}

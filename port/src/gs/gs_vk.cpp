// The SDL GPU back end on Vulkan: the device on the game window, SPIR-V modules, pipelines made
// from keys (and remembered in the pipeline file), geometry buffers that grow, textures with a
// per-frame upload queue, render targets, and the frame end that replays the draw list with
// clears folded into pass starts and the aux output written only where it is read.
#include <SDL3/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "gs_draw.h"
#include "gs_mem.h"
#include "gs_shaders.h"
#include "gs_spirv.h"
#include "gs_start.h"
#include "gs_vk.h"
#include "gs_window.h"
#include "port/aspect.h"
#include "port/env.h"
#include "port/gs_entry.h"
#include "port/gs_regs.h"
#include "port/overlay.h"
#include "port/sce_gs.h"
#include "port/settings.h"
#include "port/vblank.h"
#include "port/video.h"

namespace {
// Draws the game's draw list through SDL's GPU interface. VkInit builds the device and its fixed
// objects; afterwards the draw layer calls in through the kVkBackend table. Textures are only
// queued and draws only listed until VkFrameEnd, which uploads geometry and textures, replays the
// list in render passes and shows the result in the window. The shared state is in sVk, so a
// failed start can be undone in one place. Copies, blits and passes cannot overlap on a command
// buffer, so the replay ends its open pass before other work.
constexpr int kSamplers = 16;
constexpr int kUploadMax = 4096;
constexpr u32 kParamBytes = 80;

struct Pipe {
    u32 key;
    SDL_GPUGraphicsPipeline *pipe;
    int noAux;  // 0 not looked up, else 1 + the pipeline drawn where the aux is not needed
};

// A device buffer and the transfer buffer that fills it, made with the same size and replaced
// together.
struct Geometry {
    SDL_GPUBuffer *buf;
    SDL_GPUTransferBuffer *xfer;
    u32 capacity;
};

struct Upload {
    SDL_GPUTexture *tex;
    u32 w, h;
    // Allocated with malloc and owned by the queue entry, which frees it after the upload or when
    // the texture is destroyed first.
    void *px;
    u32 bytes, level;
};

// Process lifetime: the device and everything made at start-up.
struct Vk {
    SDL_Window *window;
    SDL_GPUDevice *dev;
    SDL_GPUTextureFormat depthFormat;
    bool stencil;
    SDL_GPUShader *vs, *vu[3], *fxVs, *fs, *fsNz, *fsWb, *dclutFs;
    SDL_GPUGraphicsPipeline *outlinePipe, *keyPipe;
    SDL_GPUSampler *samplers[kSamplers];
    Geometry gs, vuv, vui;
    SDL_GPUTexture *white, *auxCopy, *dateCopy, *fbTex[2];
    SDL_GPUTexture *tgCol[kGsTargetMax], *tgAux[kGsTargetMax], *tgDep[kGsTargetMax];
    Pipe pipes[kVkPipeMax];
    int pipeCount;
    Upload pending[kUploadMax];
    int pendingCount;
    SDL_GPUTransferBuffer *texXfer;
    u32 texXferSize;
    // -1 when nothing is asked for, else the vsync state that the next frame end applies.
    int vsyncPending = -1;
    // The value SDL last accepted; -1 makes the first frame end set it.
    int framesInFlight = -1;
    u8 auxBegan[kGsTargetMax];
    // One entry per possible draw, filled by the aux plan and read by DrawOrdinary under the same
    // draw index.
    VkAuxNeed *auxNeed;
    bool magenta, claimed;
};
Vk sVk;

// Targets are squares of this side: 1024 at scale 1, 2048 at scale 2.
int Side() { return static_cast<int>(1024 * gsScale); }

void Failed(const char *step) {
    fprintf(stderr, "qor: %s\n", step);
    fprintf(stderr, "qor: %s initialization failed: %s\n", "vulkan", SDL_GetError());
}

// The sampler and uniform buffer counts must agree with what the SPIR-V module declares, since SDL
// lays out the bindings from them. Null comes back both for an unknown name and for a module that
// the device refuses.
SDL_GPUShader *Shader(const char *name, SDL_GPUShaderStage stage, u32 samplers, u32 uniforms) {
    const GsSpirv *s = GsSpirv_Find(name);
    if (!s) return nullptr;
    SDL_GPUShaderCreateInfo ci{};
    ci.code_size = s->size;
    ci.code = s->code;
    ci.entrypoint = "main";
    ci.format = SDL_GPU_SHADERFORMAT_SPIRV;
    ci.stage = stage;
    ci.num_samplers = samplers;
    ci.num_uniform_buffers = uniforms;
    return SDL_CreateGPUShader(sVk.dev, &ci);
}

SDL_GPUTexture *Texture(SDL_GPUTextureFormat format, SDL_GPUTextureUsageFlags usage, u32 w, u32 h, u32 levels) {
    SDL_GPUTextureCreateInfo ci{};
    ci.type = SDL_GPU_TEXTURETYPE_2D;
    ci.format = format;
    ci.usage = usage;
    ci.width = w;
    ci.height = h;
    ci.layer_count_or_depth = 1;
    ci.num_levels = levels ? levels : 1;
    return SDL_CreateGPUTexture(sVk.dev, &ci);
}

// Takes the handle by reference and clears it, so a second call does nothing and TargetEnsure can
// see that the texture is gone.
void Release(SDL_GPUTexture *&t) {
    if (t) SDL_ReleaseGPUTexture(sVk.dev, t);
    t = nullptr;
}

// ---- pipelines ----

SDL_GPUBlendFactor Factor(u32 code, u32 alphaSel) {
    // The selector picks whose alpha counts: 0 the source's, 1 the target's, 2 and up the blend
    // constant that the replay sets per draw.
    bool constant = alphaSel >= 2;
    switch (code) {
    case 0: return SDL_GPU_BLENDFACTOR_ZERO;
    case 1:
    case 5: return SDL_GPU_BLENDFACTOR_ONE;
    case 4:
        return constant ? SDL_GPU_BLENDFACTOR_ONE_MINUS_CONSTANT_COLOR
               : alphaSel ? SDL_GPU_BLENDFACTOR_ONE_MINUS_DST_ALPHA
                          : SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
    // Takes in code 3 as well. PipelineCreate gives that code a second meaning by turning the
    // blend operation into a subtraction, while the factor stays the plain alpha.
    default:
        return constant ? SDL_GPU_BLENDFACTOR_CONSTANT_COLOR
               : alphaSel ? SDL_GPU_BLENDFACTOR_DST_ALPHA
                          : SDL_GPU_BLENDFACTOR_SRC_ALPHA;
    }
}

std::string PipelineFile() {
    const char *v = Port_GetEnv(Sw::Pipelines);
    return v ? v : "qor_pipelines.txt";
}

// Index of the new pipeline; -1 on failure or with the table full (the draw layer skips such
// draws rather than drawing them with another key's blend and depth state, as with OpenGL).
int PipelineCreate(u32 key, int remember) {
    if (sVk.pipeCount >= kVkPipeMax) return -1;
    // Program 0 reads the flat vertices; 1 to 3 read the vector unit vertices and pick the vertex
    // shader at index vu - 1.
    u32 vu = (key >> kPipeVuShift) & 3;
    bool fx = (key & kPipeFx) != 0;
    SDL_GPUVertexBufferDescription vb{};
    vb.slot = 0;
    vb.input_rate = SDL_GPU_VERTEXINPUTRATE_VERTEX;
    SDL_GPUVertexAttribute attr[3]{};
    for (u32 a = 0; a < 3; a++) attr[a].location = a;
    SDL_GPUGraphicsPipelineCreateInfo ci{};
    if (vu == 0) {
        vb.pitch = sizeof(Vtx);
        attr[0].format = SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3, attr[0].offset = 0;
        attr[1].format = SDL_GPU_VERTEXELEMENTFORMAT_UBYTE4_NORM, attr[1].offset = 12;
        attr[2].format = SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3, attr[2].offset = 16;
        ci.vertex_shader = sVk.vs;
    } else {
        vb.pitch = sizeof(GsVuVtx);
        for (u32 a = 0; a < 3; a++) attr[a].format = SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, attr[a].offset = 16 * a;
        ci.vertex_shader = sVk.vu[vu - 1];
    }
    ci.fragment_shader = (key & kPipeBlockSample) ? sVk.fsWb : (key & kPipeNoDepthOut) ? sVk.fsNz : sVk.fs;
    ci.vertex_input_state.vertex_buffer_descriptions = &vb;
    ci.vertex_input_state.num_vertex_buffers = 1;
    ci.vertex_input_state.vertex_attributes = attr;
    ci.vertex_input_state.num_vertex_attributes = 3;
    static const SDL_GPUPrimitiveType kTopo[4] = {SDL_GPU_PRIMITIVETYPE_TRIANGLELIST, SDL_GPU_PRIMITIVETYPE_LINELIST,
                                                  SDL_GPU_PRIMITIVETYPE_POINTLIST, SDL_GPU_PRIMITIVETYPE_POINTLIST};
    ci.primitive_type = kTopo[PipeKey_Topo(key)];
    ci.rasterizer_state.fill_mode = SDL_GPU_FILLMODE_FILL;
    ci.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
    // With depth clipping off, geometry beyond the depth range is clamped to it instead of being
    // cut away.
    ci.rasterizer_state.enable_depth_clip = false;
    // A greater depth value is the nearer one here, which is why fresh targets start with a depth
    // of 0.
    static const SDL_GPUCompareOp kDepth[4] = {SDL_GPU_COMPAREOP_NEVER, SDL_GPU_COMPAREOP_ALWAYS,
                                               SDL_GPU_COMPAREOP_GREATER_OR_EQUAL, SDL_GPU_COMPAREOP_GREATER};
    ci.depth_stencil_state.compare_op = kDepth[PipeKey_Depth(key)];
    // Stays on even where the comparison lets everything through, because Vulkan writes no depth
    // with the test disabled.
    ci.depth_stencil_state.enable_depth_test = true;
    ci.depth_stencil_state.enable_depth_write = (key & kPipeDepthWrite) != 0;
    if (key & kPipeShadow) {
        // Passes where the stencil still equals the reference 0 and then increments it. The first
        // shadow fragment on a pixel is drawn and later ones fail, so overlapping parts of a
        // shadow darken a pixel once. This needs a zeroed stencil at the start of each shadow run,
        // which ReplayDraws arranges.
        SDL_GPUStencilOpState s{SDL_GPU_STENCILOP_KEEP, SDL_GPU_STENCILOP_INCREMENT_AND_CLAMP, SDL_GPU_STENCILOP_KEEP,
                                SDL_GPU_COMPAREOP_EQUAL};
        ci.depth_stencil_state.front_stencil_state = s;
        ci.depth_stencil_state.back_stencil_state = s;
        ci.depth_stencil_state.compare_mask = 0xFF;
        ci.depth_stencil_state.write_mask = 0xFF;
        ci.depth_stencil_state.enable_stencil_test = true;
    }
    SDL_GPUColorTargetDescription ct[2]{};
    ct[0].format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    u32 mask = PipeKey_Mask(key);
    ct[0].blend_state.color_write_mask = static_cast<SDL_GPUColorComponentFlags>(mask);
    ct[0].blend_state.enable_color_write_mask = true;
    if (key & kPipeBlend) {
        u32 src = PipeKey_Src(key), dst = PipeKey_Dst(key), sel = PipeKey_AlphaSel(key);
        auto &b = ct[0].blend_state;
        b.enable_blend = true;
        b.src_color_blendfactor = (key & kPipePremul) ? SDL_GPU_BLENDFACTOR_ONE : Factor(src, sel);
        b.dst_color_blendfactor = Factor(dst, sel);
        // Code 3 on the source side gives target minus source, on the target side source minus
        // target; without it the two are added.
        b.color_blend_op = src == 3 ? SDL_GPU_BLENDOP_REVERSE_SUBTRACT
                           : dst == 3 ? SDL_GPU_BLENDOP_SUBTRACT
                                      : SDL_GPU_BLENDOP_ADD;
        // Alpha is never blended: the source's alpha replaces the target's wherever the mask lets
        // it through.
        b.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
        b.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
        b.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
    }
    ct[1].format = SDL_GPU_TEXTUREFORMAT_R8_UNORM;
    ct[1].blend_state.enable_color_write_mask = true;
    // Aux is written together with alpha, unless the key asks for none. Even then the second
    // target stays declared, because a pipeline must match the attachments of its pass, and both
    // variants are used within one pass.
    ct[1].blend_state.color_write_mask =
        ((mask & 8) && !(key & kPipeNoAux)) ? SDL_GPU_COLORCOMPONENT_R : static_cast<SDL_GPUColorComponentFlags>(0);
    ci.target_info.color_target_descriptions = ct;
    ci.target_info.num_color_targets = 2;
    ci.target_info.depth_stencil_format = sVk.depthFormat;
    ci.target_info.has_depth_stencil_target = true;
    // The depth table effect replaces much of the setup above. It draws a triangle without vertex
    // buffers, and it has no depth attachment because its shader samples the target's depth
    // texture.
    if (fx) {
        ci.vertex_shader = sVk.fxVs;
        ci.fragment_shader = sVk.dclutFs;
        ci.vertex_input_state = {};
        ci.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
        ci.depth_stencil_state = {};
        ci.target_info.has_depth_stencil_target = false;
        ci.target_info.depth_stencil_format = SDL_GPU_TEXTUREFORMAT_INVALID;
    }
    auto t0 = std::chrono::steady_clock::now();
    SDL_GPUGraphicsPipeline *p = SDL_CreateGPUGraphicsPipeline(sVk.dev, &ci);
    // Creation time is added up even when it fails, so the frame statistics show what a stall was
    // spent on.
    GsDraw_Stats().pipeNs +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
    if (!p) {
        fprintf(stderr, "qor: pipeline %08x: %s\n", key, SDL_GetError());
        return -1;
    }
    // Entries are only appended until the whole state is released, so draws can hold an index for
    // as long as the device lives.
    int i = sVk.pipeCount++;
    sVk.pipes[i] = Pipe{key, p, 0};
    // Keys that come from the file are created with remember 0; appending them again would make
    // the file grow at each start.
    if (remember) {
        if (FILE *f = fopen(PipelineFile().c_str(), "a")) {
            fprintf(f, "%08x\n", key);
            fclose(f);
        }
    }
    return i;
}

int PipeFind(u32 key) {
    for (int i = 0; i < sVk.pipeCount; i++)
        if (sVk.pipes[i].key == key) return i;
    return -1;
}

int PipeGet(u32 key) {
    // Without a stencil the flag is dropped before the search, so shadow and plain keys share one
    // pipeline and the table holds no duplicates.
    if (!sVk.stencil) key &= ~kPipeShadow;
    int i = PipeFind(key);
    return i >= 0 ? i : PipelineCreate(key, 1);
}

// Finds or makes the twin of pipeline i that leaves aux alone. The answer is stored as index + 1,
// since 0 means not looked up. When no twin can be made the pipeline itself is stored, so the
// failed creation is not repeated for each draw; callers must therefore expect to get i back.
int PipeNoAux(int i) {
    Pipe &p = sVk.pipes[i];
    if (p.noAux) return p.noAux - 1;
    u32 want = p.key | kPipeNoAux;
    if (!sVk.stencil) want &= ~kPipeShadow;
    int j = PipeFind(want);
    if (j < 0) j = PipelineCreate(want, 1);
    int use = j >= 0 && sVk.pipes[j].key == (p.key | kPipeNoAux) ? j : i;
    sVk.pipes[i].noAux = use + 1;
    return use;
}

SDL_GPUGraphicsPipeline *EffectPipe(SDL_GPUShader *fs, SDL_GPUBlendFactor src, SDL_GPUBlendFactor dst,
                                    SDL_GPUBlendOp op) {
    SDL_GPUColorTargetDescription ct{};
    ct.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    ct.blend_state.enable_blend = true;
    ct.blend_state.src_color_blendfactor = src;
    ct.blend_state.dst_color_blendfactor = dst;
    ct.blend_state.color_blend_op = op;
    // Zero times source plus one times target leaves the target's alpha unchanged, and the write
    // mask leaves alpha out too. These pipelines have one colour target and no depth, so their
    // pass must be begun the same way.
    ct.blend_state.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
    ct.blend_state.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
    ct.blend_state.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
    ct.blend_state.color_write_mask = SDL_GPU_COLORCOMPONENT_R | SDL_GPU_COLORCOMPONENT_G | SDL_GPU_COLORCOMPONENT_B;
    ct.blend_state.enable_color_write_mask = true;
    SDL_GPUGraphicsPipelineCreateInfo ci{};
    ci.vertex_shader = sVk.fxVs;
    ci.fragment_shader = fs;
    ci.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
    ci.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
    ci.target_info.color_target_descriptions = &ct;
    ci.target_info.num_color_targets = 1;
    return SDL_CreateGPUGraphicsPipeline(sVk.dev, &ci);
}

// ---- geometry ----

bool GeometryDynamic() {
    // Buffers grow on demand unless the switch holds 0, in which case VkInit allocates them at
    // their full size.
    const char *v = Port_GetEnv(Sw::DynamicGeometry);
    return !v || atoi(v) != 0;
}

// Makes sure the pair holds `needed` bytes and returns 0 when it cannot. The contents are not
// carried over, which is fine because the whole list is uploaded after the reserve at each frame
// end.
int GeometryReserve(Geometry &g, u32 needed, u32 limit, SDL_GPUBufferUsageFlags usage, const char *label) {
    u32 size = GsVk_GeometryGrow(g.capacity, needed, limit);
    if (size == 0) return 0;
    // The usual case: the capacity is already enough and nothing is made.
    if (size == g.capacity && g.buf) return 1;
    SDL_GPUBufferCreateInfo bi{usage, size, 0};
    SDL_GPUTransferBufferCreateInfo ti{SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, size, 0};
    SDL_GPUBuffer *b = SDL_CreateGPUBuffer(sVk.dev, &bi);
    SDL_GPUTransferBuffer *t = SDL_CreateGPUTransferBuffer(sVk.dev, &ti);
    // The new pair is complete before the old one goes, so a failure leaves the old buffers and
    // their capacity in use.
    if (!b || !t) {
        if (b) SDL_ReleaseGPUBuffer(sVk.dev, b);
        if (t) SDL_ReleaseGPUTransferBuffer(sVk.dev, t);
        return 0;
    }
    if (g.buf) SDL_ReleaseGPUBuffer(sVk.dev, g.buf);
    if (g.xfer) SDL_ReleaseGPUTransferBuffer(sVk.dev, g.xfer);
    g = Geometry{b, t, size};
    fprintf(stderr, "gpu geometry: %s capacity=%u bytes (device + transfer)\n", label, size);
    return 1;
}

// ---- textures and targets ----

GsTex WhiteTex() { return reinterpret_cast<GsTex>(sVk.white); }

GsTex TexCreate(u32 w, u32 h, int format, int levels) {
    static const SDL_GPUTextureFormat kFormat[4] = {
        SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, SDL_GPU_TEXTUREFORMAT_BC1_RGBA_UNORM,
        SDL_GPU_TEXTUREFORMAT_BC2_RGBA_UNORM, SDL_GPU_TEXTUREFORMAT_BC3_RGBA_UNORM};
    if (format < 0 || format > 3 || w == 0 || h == 0) return 0;
    // Block compression is optional on a device. Returning 0 lets the caller see that the format
    // is not available.
    if (!SDL_GPUTextureSupportsFormat(sVk.dev, kFormat[format], SDL_GPU_TEXTURETYPE_2D, SDL_GPU_TEXTUREUSAGE_SAMPLER))
        return 0;
    return reinterpret_cast<GsTex>(
        Texture(kFormat[format], SDL_GPU_TEXTUREUSAGE_SAMPLER, w, h, static_cast<u32>(levels > 1 ? levels : 1)));
}

// Takes over `pixels` on every path: queued, or freed at once on a refusal. The caller must not
// touch or free them afterwards, whatever the result.
int TexUpload(GsTex tex, int level, u32 w, u32 h, int format, void *pixels, u32 bytes) {
    if (sVk.pendingCount >= kUploadMax || !tex || !pixels) {
        free(pixels);
        return 0;
    }
    // A size of 0 is accepted for plain RGBA and means tightly packed rows.
    if (format == kGsTexRgba8 && bytes == 0) bytes = w * h * 4;
    // The copy reads a whole level from the queued bytes: a short block would be read past.
    u64 blocks = (static_cast<u64>(w) + 3) / 4 * ((static_cast<u64>(h) + 3) / 4);
    // Compressed sizes go by 4 x 4 blocks, rounded up: 10 x 6 texels are 3 x 2 = 6 blocks, so 48
    // bytes at 8 per block or 96 at 16.
    u64 need = format == kGsTexRgba8 ? static_cast<u64>(w) * h * 4 : blocks * (format == kGsTexBc1 ? 8 : 16);
    if (bytes < need) {
        free(pixels);
        return 0;
    }
    sVk.pending[sVk.pendingCount++] =
        Upload{reinterpret_cast<SDL_GPUTexture *>(tex), w, h, pixels, bytes, static_cast<u32>(level)};
    return 1;
}

void TexDestroy(GsTex tex) {
    if (!tex) return;
    // A texture still waiting for its upload loses it.
    for (int i = 0; i < sVk.pendingCount; i++)
        if (sVk.pending[i].tex == reinterpret_cast<SDL_GPUTexture *>(tex)) {
            free(sVk.pending[i].px);
            // The last entry fills the gap, and stepping i back makes the loop check that moved
            // entry too, since a texture can have several levels queued.
            sVk.pending[i] = sVk.pending[--sVk.pendingCount];
            i--;
        }
    // SDL puts off the actual release until the GPU no longer uses the texture, so frames in
    // flight are not disturbed.
    SDL_ReleaseGPUTexture(sVk.dev, reinterpret_cast<SDL_GPUTexture *>(tex));
}

int TexSlotsLeft() { return kUploadMax - sVk.pendingCount; }

void TargetDrop(int i) {
    if (i < 0 || i >= kGsTargetMax) return;
    Release(sVk.tgCol[i]);
    Release(sVk.tgAux[i]);
    Release(sVk.tgDep[i]);
}

// Makes colour, aux and depth as one set. The colour texture alone tells whether a target exists,
// so if one of the three fails the others are dropped, and a later call can try again.
void TargetEnsure(int i) {
    if (i < 0 || i >= kGsTargetMax || sVk.tgCol[i]) return;
    u32 w = static_cast<u32>(Side());
    sVk.tgCol[i] = Texture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM,
                           SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, w, w, 1);
    sVk.tgAux[i] =
        Texture(SDL_GPU_TEXTUREFORMAT_R8_UNORM, SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, w, w, 1);
    // Depth is sampled too, by the depth table effect, hence the sampler usage.
    sVk.tgDep[i] =
        Texture(sVk.depthFormat, SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET, w, w, 1);
    if (!sVk.tgCol[i] || !sVk.tgAux[i] || !sVk.tgDep[i]) TargetDrop(i);
}

GsTex TargetColor(int i) { return i >= 0 && i < kGsTargetMax ? reinterpret_cast<GsTex>(sVk.tgCol[i]) : 0; }
GsTex TargetAux(int i) { return i >= 0 && i < kGsTargetMax ? reinterpret_cast<GsTex>(sVk.tgAux[i]) : 0; }
GsTex TargetDepth(int i) { return i >= 0 && i < kGsTargetMax ? reinterpret_cast<GsTex>(sVk.tgDep[i]) : 0; }

bool CopiesCreate() {
    u32 w = static_cast<u32>(Side());
    auto usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
    sVk.auxCopy = Texture(SDL_GPU_TEXTUREFORMAT_R8_UNORM, usage, w, w, 1);
    sVk.dateCopy = Texture(SDL_GPU_TEXTUREFORMAT_R8_UNORM, usage, w, w, 1);
    return sVk.auxCopy && sVk.dateCopy;
}

void ScaleChanged() {
    // Targets may still be in use by submitted frames, so the GPU is drained before the change.
    // Targets are then made again at the new size by the next TargetEnsure, while the two copies
    // are needed by the replay at once.
    SDL_WaitForGPUIdle(sVk.dev);
    for (int i = 0; i < gsTargetCount && i < kGsTargetMax; i++) TargetDrop(i);
    Release(sVk.auxCopy);
    Release(sVk.dateCopy);
    CopiesCreate();
}

// Downloads the visible part, 512 x 448 times the scale, and reduces it for the caller. It waits
// on a fence for the GPU to finish, so it stalls the calling thread. Draws still waiting in the
// list are not in the result, as they are replayed at frame end.
int TargetRead(int i, u8 *rgba) {
    if (i < 0 || i >= kGsTargetMax || !sVk.tgCol[i] || !rgba) return 0;
    u32 w = static_cast<u32>(512 * gsScale), h = static_cast<u32>(448 * gsScale);
    SDL_GPUTransferBufferCreateInfo ti{SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD, w * h * 4, 0};
    SDL_GPUTransferBuffer *tb = SDL_CreateGPUTransferBuffer(sVk.dev, &ti);
    if (!tb) return 0;
    SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(sVk.dev);
    int ok = 0;
    if (cmd) {
        SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
        SDL_GPUTextureRegion src{};
        src.texture = sVk.tgCol[i];
        src.w = w, src.h = h, src.d = 1;
        SDL_GPUTextureTransferInfo dst{tb, 0, w, h};
        SDL_DownloadFromGPUTexture(copy, &src, &dst);
        SDL_EndGPUCopyPass(copy);
        SDL_GPUFence *fence = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
        // The transfer buffer holds the picture only after the fence has signalled; mapping it
        // earlier could read unfinished data.
        if (fence && SDL_WaitForGPUFences(sVk.dev, true, &fence, 1)) {
            if (const u8 *px = static_cast<const u8 *>(SDL_MapGPUTransferBuffer(sVk.dev, tb, false))) {
                GsDraw_ReduceToConsole(px, static_cast<int>(w), rgba);
                SDL_UnmapGPUTransferBuffer(sVk.dev, tb);
                ok = 1;
            }
        }
        if (fence) SDL_ReleaseGPUFence(sVk.dev, fence);
    }
    SDL_ReleaseGPUTransferBuffer(sVk.dev, tb);
    return ok;
}

// Copies colour alone, over the full square. It is submitted at once, so it runs ahead of draws
// that still wait in the list.
void TargetCopy(int src, int dst) {
    if (src < 0 || dst < 0 || src >= kGsTargetMax || dst >= kGsTargetMax || !sVk.tgCol[src] || !sVk.tgCol[dst]) return;
    SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(sVk.dev);
    if (!cmd) return;
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    SDL_GPUTextureLocation a{sVk.tgCol[src], 0, 0, 0, 0, 0}, b{sVk.tgCol[dst], 0, 0, 0, 0, 0};
    u32 w = static_cast<u32>(Side());
    SDL_CopyGPUTextureToTexture(copy, &a, &b, w, w, 1, false);
    SDL_EndGPUCopyPass(copy);
    SDL_SubmitGPUCommandBuffer(cmd);
}

// ---- start-up ----

void VsyncApply(int on) {
    if (!sVk.dev || !sVk.window) return;
    SDL_WaitForGPUIdle(sVk.dev);
    SDL_GPUPresentMode mode = SDL_GPU_PRESENTMODE_VSYNC;
    const char *name = "vsync";
    // Without vsync, mailbox is preferred because it shows whole pictures; immediate may tear. If
    // neither is offered, vsync stays, the mode SDL guarantees.
    if (!on) {
        if (SDL_WindowSupportsGPUPresentMode(sVk.dev, sVk.window, SDL_GPU_PRESENTMODE_MAILBOX))
            mode = SDL_GPU_PRESENTMODE_MAILBOX, name = "mailbox";
        else if (SDL_WindowSupportsGPUPresentMode(sVk.dev, sVk.window, SDL_GPU_PRESENTMODE_IMMEDIATE))
            mode = SDL_GPU_PRESENTMODE_IMMEDIATE, name = "immediate";
    }
    SDL_SetGPUSwapchainParameters(sVk.dev, sVk.window, SDL_GPU_SWAPCHAINCOMPOSITION_SDR, mode);
    fprintf(stderr, "qor: present mode %s\n", name);
}

// Everything made so far, released after a failed start.
void ReleaseAll() {
    // Pixel memory comes from malloc and not from the device, so it is freed even when there is no
    // device.
    for (int i = 0; i < sVk.pendingCount; i++) free(sVk.pending[i].px);
    sVk.pendingCount = 0;
    if (sVk.dev) {
        for (int i = 0; i < sVk.pipeCount; i++) SDL_ReleaseGPUGraphicsPipeline(sVk.dev, sVk.pipes[i].pipe);
        if (sVk.outlinePipe) SDL_ReleaseGPUGraphicsPipeline(sVk.dev, sVk.outlinePipe);
        if (sVk.keyPipe) SDL_ReleaseGPUGraphicsPipeline(sVk.dev, sVk.keyPipe);
        SDL_GPUShader *shaders[] = {sVk.vs, sVk.vu[0], sVk.vu[1], sVk.vu[2], sVk.fxVs, sVk.fs, sVk.fsNz, sVk.fsWb, sVk.dclutFs};
        for (SDL_GPUShader *s : shaders)
            if (s) SDL_ReleaseGPUShader(sVk.dev, s);
        for (Geometry *g : {&sVk.gs, &sVk.vuv, &sVk.vui}) {
            if (g->buf) SDL_ReleaseGPUBuffer(sVk.dev, g->buf);
            if (g->xfer) SDL_ReleaseGPUTransferBuffer(sVk.dev, g->xfer);
        }
        for (SDL_GPUSampler *s : sVk.samplers)
            if (s) SDL_ReleaseGPUSampler(sVk.dev, s);
        for (int i = 0; i < kGsTargetMax; i++) TargetDrop(i);
        Release(sVk.white);
        Release(sVk.auxCopy);
        Release(sVk.dateCopy);
        // The window is detached while the device still exists, then the device goes, and the
        // window itself goes last.
        if (sVk.claimed) SDL_ReleaseWindowFromGPUDevice(sVk.dev, sVk.window);
        SDL_DestroyGPUDevice(sVk.dev);
    }
    if (sVk.window) GsDraw_WindowDestroy();
    delete[] sVk.auxNeed;
    // Back to the initial values, including the -1 markers, so a later VkInit starts over.
    sVk = Vk{};
}

int Fail(const char *step) {
    // Reported before the release, whose SDL calls could replace the error text. The 0 returned
    // below lets VkInit leave in one statement.
    Failed(step);
    ReleaseAll();
    return 0;
}

void LoadPipelineFile() {
    std::string name = PipelineFile();
    FILE *f = fopen(name.c_str(), "rb");
    if (!f) return;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0 && text.size() < (16u << 20)) text.append(chunk, n);
    fclose(f);
    auto t0 = std::chrono::steady_clock::now();
    u32 known[kVkPipeMax], keys[kVkPipeMax];
    for (int i = 0; i < sVk.pipeCount; i++) known[i] = sVk.pipes[i].key;
    // The keys of existing pipelines go in as known, and the room left in the table limits the
    // result. The stencil flag is passed along because what a key stands for depends on it.
    int count = GsVk_PipelineFileKeys(text.data(), text.size(), sVk.stencil, known, sVk.pipeCount, keys,
                                      kVkPipeMax - sVk.pipeCount);
    int made = 0;
    // Making them now moves the compile time to the start instead of the first draw that needs
    // each one. A key that fails is left out of the count.
    for (int i = 0; i < count; i++) made += PipelineCreate(keys[i], 0) >= 0;
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    fprintf(stderr, "qor: %d pipelines of earlier runs created in %.0f ms (%s)\n", made, ms, name.c_str());
}

int VkInit() {
    if (sVk.dev) {  // made once per process; a second start keeps the device and drops the targets
        SDL_WaitForGPUIdle(sVk.dev);
        for (int i = 0; i < kGsTargetMax; i++) TargetDrop(i);
        Release(sVk.auxCopy);
        Release(sVk.dateCopy);
        return CopiesCreate() ? 1 : 0;
    }
    sVk.magenta = Port_EnvOn(Sw::GpuMagenta);
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) {
        fprintf(stderr, "qor: SDL_Init: %s\n", SDL_GetError());
        return 0;
    }
    sVk.dev = SDL_CreateGPUDevice(SDL_GPU_SHADERFORMAT_SPIRV, Port_EnvOn(Sw::GpuDebug), "vulkan");
    if (!sVk.dev) {
        fprintf(stderr, "qor: %s device: %s\n", "vulkan", SDL_GetError());
        return 0;
    }
    // Asks for a depth format that has a stencil and can also be sampled. Where it is missing,
    // plain depth is used, and PipeGet strips the shadow flag from keys.
    sVk.stencil = SDL_GPUTextureSupportsFormat(
        sVk.dev, SDL_GPU_TEXTUREFORMAT_D32_FLOAT_S8_UINT, SDL_GPU_TEXTURETYPE_2D,
        SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET);
    sVk.depthFormat = sVk.stencil ? SDL_GPU_TEXTUREFORMAT_D32_FLOAT_S8_UINT : SDL_GPU_TEXTUREFORMAT_D32_FLOAT;
    if (!sVk.stencil) fputs("qor: shadow stencil unavailable; flat shadows may show overlapping model parts\n", stderr);
    sVk.window = GsDraw_WindowCreate(0);
    // Claiming gives the window its swapchain, so it has to come before the present mode is set.
    sVk.claimed = sVk.window && SDL_ClaimWindowForGPUDevice(sVk.dev, sVk.window);
    if (!sVk.claimed) {
        fprintf(stderr, "qor: no GPU window: %s\n", SDL_GetError());
        return Fail("the window could not be used");
    }
    VsyncApply(Port_Setting("vsync", 0));
    sVk.vs = Shader("gs.vert", SDL_GPU_SHADERSTAGE_VERTEX, 0, 0);
    sVk.fs = Shader("gs.frag", SDL_GPU_SHADERSTAGE_FRAGMENT, 2, 1);
    sVk.fsNz = Shader("gsnz.frag", SDL_GPU_SHADERSTAGE_FRAGMENT, 2, 1);
    sVk.fsWb = Shader("gswb.frag", SDL_GPU_SHADERSTAGE_FRAGMENT, 2, 1);
    if (!sVk.vs || !sVk.fs || !sVk.fsNz || !sVk.fsWb) {
        fprintf(stderr, "qor: shaders: %s\n", SDL_GetError());
        return Fail("the GS programs did not load");
    }
    // Dynamic buffers start small and grow at frame end up to the same limits; fixed ones take the
    // limit at once.
    bool dyn = GeometryDynamic();
    if (!GeometryReserve(sVk.gs, dyn ? 0x70000 : kGsVertBufBytes, kGsVertBufBytes, SDL_GPU_BUFFERUSAGE_VERTEX,
                         "GS vertices"))
        return Fail("no GS vertex buffer");
    // The index is a set of bits: 1 linear filter, 2 clamp in u, 4 clamp in v, 8 use smaller
    // levels. Sampler 6 is thus nearest and clamped both ways on level 0, the one used for reading
    // the aux copies and depth.
    for (int i = 0; i < kSamplers; i++) {
        SDL_GPUSamplerCreateInfo si{};
        si.min_filter = si.mag_filter = (i & 1) ? SDL_GPU_FILTER_LINEAR : SDL_GPU_FILTER_NEAREST;
        si.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_LINEAR;
        si.address_mode_u = (i & 2) ? SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE : SDL_GPU_SAMPLERADDRESSMODE_REPEAT;
        si.address_mode_v = (i & 4) ? SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE : SDL_GPU_SAMPLERADDRESSMODE_REPEAT;
        si.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
        si.max_lod = (i & 8) ? 16.0f : 0.0f;
        sVk.samplers[i] = SDL_CreateGPUSampler(sVk.dev, &si);
    }
    sVk.vu[0] = Shader("vu0.vert", SDL_GPU_SHADERSTAGE_VERTEX, 0, 1);
    sVk.vu[1] = Shader("vu4.vert", SDL_GPU_SHADERSTAGE_VERTEX, 0, 1);
    sVk.vu[2] = Shader("vu6.vert", SDL_GPU_SHADERSTAGE_VERTEX, 0, 1);
    // The result is not looked at here; the check of vuv.buf and vui.buf further down covers both
    // buffers.
    GeometryReserve(sVk.vuv, dyn ? 0x300000 : kGsVuVertBufBytes, kGsVuVertBufBytes, SDL_GPU_BUFFERUSAGE_VERTEX,
                    "VU vertices");
    GeometryReserve(sVk.vui, dyn ? 0x80000 : kGsVuIdxBufBytes, kGsVuIdxBufBytes, SDL_GPU_BUFFERUSAGE_INDEX,
                    "VU indices");
    sVk.white = Texture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, SDL_GPU_TEXTUREUSAGE_SAMPLER, 1, 1, 1);
    // A single white texel stands in for draws without a texture. Its upload waits in the queue
    // like any other and happens at the first frame end.
    if (sVk.white) {
        void *px = malloc(4);
        if (px) memset(px, 0xFF, 4);
        TexUpload(reinterpret_cast<GsTex>(sVk.white), 0, 1, 1, kGsTexRgba8, px, 4);
    }
    sVk.fxVs = Shader("fx.vert", SDL_GPU_SHADERSTAGE_VERTEX, 0, 0);
    SDL_GPUShader *outline = Shader("outline.frag", SDL_GPU_SHADERSTAGE_FRAGMENT, 1, 1);
    if (sVk.fxVs && outline)
        sVk.outlinePipe = EffectPipe(outline, SDL_GPU_BLENDFACTOR_ONE, SDL_GPU_BLENDFACTOR_ONE,
                                     SDL_GPU_BLENDOP_REVERSE_SUBTRACT);
    // A finished pipeline no longer needs its shader object, so it is released whether or not the
    // creation worked.
    if (outline) SDL_ReleaseGPUShader(sVk.dev, outline);
    if (!sVk.outlinePipe) {
        fprintf(stderr, "qor: outline pipeline: %s\n", SDL_GetError());
        return Fail("no outline pipeline");
    }
    SDL_GPUShader *key = Shader("alphakey.frag", SDL_GPU_SHADERSTAGE_FRAGMENT, 1, 0);
    if (key)
        sVk.keyPipe = EffectPipe(key, SDL_GPU_BLENDFACTOR_SRC_ALPHA, SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                 SDL_GPU_BLENDOP_ADD);
    if (key) SDL_ReleaseGPUShader(sVk.dev, key);
    if (!sVk.keyPipe) {
        fprintf(stderr, "qor: alpha key pipeline: %s\n", SDL_GetError());
        return Fail("no alpha key pipeline");
    }
    // Its three samplers are the target's depth, the aux copy and the draw's texture, bound in
    // that order in ReplayDraws.
    sVk.dclutFs = Shader("dclut.frag", SDL_GPU_SHADERSTAGE_FRAGMENT, 3, 1);
    bool copies = CopiesCreate();
    bool samplers = true;
    for (SDL_GPUSampler *s : sVk.samplers) samplers = samplers && s;
    // Gathers the results left unchecked above, so that after this point the replay can use these
    // objects without testing them.
    if (!sVk.vuv.buf || !sVk.vui.buf || !sVk.vu[0] || !sVk.vu[1] || !sVk.vu[2] || !sVk.white || !sVk.dclutFs ||
        !copies || !samplers)
        return Fail("a buffer, program, texture or sampler is missing");
    // The nothrow form gives null instead of an exception, which lets Fail release what has been
    // made.
    sVk.auxNeed = new (std::nothrow) VkAuxNeed[kGsDrawMax];
    if (!sVk.auxNeed) return Fail("no memory for the aux plan");
    const char *driver = SDL_GetGPUDeviceDriver(sVk.dev);
    if (!Ui_Init(sVk.window, sVk.dev, nullptr, driver ? driver : "vulkan"))
        fputs("qor: the settings window could not be set up\n", stderr);
    fprintf(stderr, "qor: GPU renderer: %s\n", driver ? driver : "?");
    fprintf(stderr, "qor: %d logical processors, %d MB of memory\n", SDL_GetNumLogicalCPUCores(), SDL_GetSystemRAM());
    // Comes last because pipelines need the shaders and the depth format chosen above.
    LoadPipelineFile();
    return 1;
}

// ---- frame end ----

static_assert(sizeof(GsParams) == kParamBytes);

void DrawParams(const GsDraw &d, GsParams *out) {
    u32 key = d.pipeline >= 0 && d.pipeline < sVk.pipeCount ? sVk.pipes[d.pipeline].key : 0;
    GsShaders_DrawParams(d, key, out);
}

// Replay state of one frame.
struct Replay {
    SDL_GPUCommandBuffer *cmd = nullptr;
    SDL_GPURenderPass *pass = nullptr;
    int slot = -1;
    int vbuf = -1;
    // The last bound state, kept to skip repeated binds; -1 means unknown and forces the next one.
    int pipe = -1, uniform = -1, sampler = -1;
    SDL_GPUTexture *tex = nullptr;
    bool haveParams = false;
    GsParams params{};
    bool haveScissor = false;
    SDL_Rect scissor{};
    float blendc = -1.0f;

    void end() {
        if (pass) SDL_EndGPURenderPass(pass);
        // Clearing the slot makes the next ordinary draw open a new pass, even on the same target.
        pass = nullptr;
        slot = -1;
    }
    void forget() {
        // A new pass starts without a pipeline, buffers or textures bound, so remembered state
        // from the one before would wrongly skip a bind.
        vbuf = pipe = uniform = sampler = -1;
        tex = nullptr;
        haveParams = haveScissor = false;
        blendc = -1.0f;
    }
    // A pass on the slot's colour, aux and depth.
    // `black`: a folded clear, black even where new targets show magenta.
    void begin(int t, SDL_GPULoadOp load, float depth, SDL_GPULoadOp stencilLoad, bool black = false) {
        // Passes cannot be nested. Ending here lets callers switch targets with a single call.
        end();
        SDL_GPUColorTargetInfo ct[2]{};
        ct[0].texture = sVk.tgCol[t];
        // The debug switch paints new targets magenta, so areas that no draw covered stand out.
        ct[0].clear_color = sVk.magenta && !black ? SDL_FColor{1, 0, 1, 1} : SDL_FColor{0, 0, 0, 0};
        ct[0].load_op = load;
        ct[0].store_op = SDL_GPU_STOREOP_STORE;
        ct[1].texture = sVk.tgAux[t];
        ct[1].clear_color = SDL_FColor{0, 0, 0, 0};
        ct[1].load_op = load;
        ct[1].store_op = SDL_GPU_STOREOP_STORE;
        SDL_GPUDepthStencilTargetInfo ds{};
        ds.texture = sVk.tgDep[t];
        ds.clear_depth = depth;
        ds.load_op = load;
        ds.store_op = SDL_GPU_STOREOP_STORE;
        ds.stencil_load_op = stencilLoad;
        // Stencil values are not kept when a pass ends. A shadow run therefore has to clear them
        // as it starts and cannot build on an earlier pass.
        ds.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
        ds.clear_stencil = 0;
        pass = SDL_BeginGPURenderPass(cmd, ct, 2, &ds);
        // When the pass could not be begun the slot stays -1, and the replay skips the draw and
        // tries again at the next one.
        slot = pass ? t : -1;
        forget();
        if (pass && sVk.stencil) SDL_SetGPUStencilReference(pass, 0);
        // From now on the target has contents, so later passes load them instead of clearing.
        gsTargets[t].cleared = 1;
    }
    void setScissor(int x, int y, int w, int h) {
        SDL_Rect r{x, y, w, h};
        if (haveScissor && memcmp(&r, &scissor, sizeof r) == 0) return;
        SDL_SetGPUScissor(pass, &r);
        scissor = r;
        haveScissor = true;
    }
    void bindPipe(int i) {
        if (i == pipe) return;
        SDL_BindGPUGraphicsPipeline(pass, sVk.pipes[i].pipe);
        pipe = i;
    }
    void draw(const GsDraw &d) {
        // `first` is an index position for vector unit draws and a vertex position for the others.
        if (d.vu) SDL_DrawGPUIndexedPrimitives(pass, d.count, 1, d.first, 0, 0);
        else SDL_DrawGPUPrimitives(pass, d.count, 1, d.first, 0);
    }
};

void Blit(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *src, u32 sw, u32 sh, SDL_GPUTexture *dst, u32 dx, u32 dy, u32 dw,
          u32 dh, SDL_GPULoadOp load) {
    SDL_GPUBlitInfo bi{};
    bi.source.texture = src;
    bi.source.w = sw, bi.source.h = sh;
    bi.destination.texture = dst;
    bi.destination.x = dx, bi.destination.y = dy, bi.destination.w = dw, bi.destination.h = dh;
    bi.load_op = load;
    bi.clear_color = SDL_FColor{0, 0, 0, 1};
    bi.filter = SDL_GPU_FILTER_LINEAR;
    SDL_BlitGPUTexture(cmd, &bi);
}

// The region lands at the same place in the copy, so the shaders can read it with the target's own
// coordinates.
void CopyAux(SDL_GPUCommandBuffer *cmd, int t, SDL_GPUTexture *dst, int x, int y, int w, int h) {
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    SDL_GPUTextureLocation a{sVk.tgAux[t], 0, 0, static_cast<u32>(x), static_cast<u32>(y), 0};
    SDL_GPUTextureLocation b{dst, 0, 0, static_cast<u32>(x), static_cast<u32>(y), 0};
    SDL_CopyGPUTextureToTexture(copy, &a, &b, static_cast<u32>(w), static_cast<u32>(h), 1, false);
    SDL_EndGPUCopyPass(copy);
}

void UploadGeometry(SDL_GPUCopyPass *copy, Geometry &g, const void *data, u32 bytes) {
    if (!bytes) return;
    // Mapping with cycling on hands out fresh memory when the buffer is still in use, so a frame
    // in flight keeps its data. The upload below cycles the device buffer for the same reason.
    void *m = SDL_MapGPUTransferBuffer(sVk.dev, g.xfer, true);
    if (!m) return;
    memcpy(m, data, bytes);
    SDL_UnmapGPUTransferBuffer(sVk.dev, g.xfer);
    SDL_GPUTransferBufferLocation src{g.xfer, 0};
    SDL_GPUBufferRegion dst{g.buf, 0, bytes};
    SDL_UploadToGPUBuffer(copy, &src, &dst, true);
}

void UploadTextures(SDL_GPUCopyPass *copy) {
    u64 total = 0;
    // Each entry is rounded up to 16 bytes, the largest block size, so that compressed levels
    // start on a block boundary: 100 bytes take 112.
    for (int i = 0; i < sVk.pendingCount; i++) total += (sVk.pending[i].bytes + 15u) & ~15u;
    if (total) {
        // At least 4 MB, beyond that whole megabytes: 5,000,000 bytes ask for 5,242,880. The
        // buffer is kept between frames and replaced only by a larger one.
        u32 want = total <= 0x400000 ? 0x400000 : static_cast<u32>((total + 0xFFFFF) & ~0xFFFFFull);
        if (!sVk.texXfer || sVk.texXferSize < want) {
            if (sVk.texXfer) SDL_ReleaseGPUTransferBuffer(sVk.dev, sVk.texXfer);
            SDL_GPUTransferBufferCreateInfo ti{SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, want, 0};
            sVk.texXfer = SDL_CreateGPUTransferBuffer(sVk.dev, &ti);
            sVk.texXferSize = sVk.texXfer ? want : 0;
        }
    }
    u8 *m = total && sVk.texXfer ? static_cast<u8 *>(SDL_MapGPUTransferBuffer(sVk.dev, sVk.texXfer, true)) : nullptr;
    u32 at = 0;
    for (int i = 0; i < sVk.pendingCount; i++) {
        Upload &u = sVk.pending[i];
        if (m) {
            memcpy(m + at, u.px, u.bytes);
            // The zero row length and height tell SDL that the texels are tightly packed.
            SDL_GPUTextureTransferInfo src{sVk.texXfer, at, 0, 0};
            SDL_GPUTextureRegion dst{};
            dst.texture = u.tex;
            dst.mip_level = u.level;
            dst.w = u.w, dst.h = u.h, dst.d = 1;
            SDL_UploadToGPUTexture(copy, &src, &dst, false);
            // Must use the same rounding as the sum above, or the entries would run past the
            // buffer.
            at += (u.bytes + 15u) & ~15u;
        }
        // Freed whether or not it could be copied; the queue is emptied either way, so its memory
        // cannot pile up over frames.
        free(u.px);
    }
    if (m) SDL_UnmapGPUTransferBuffer(sVk.dev, sVk.texXfer);
    sVk.pendingCount = 0;
}

void UploadFrameBuffers(SDL_GPUCopyPass *copy, std::vector<SDL_GPUTransferBuffer *> &used) {
    // Bit 0 stands for the first frame buffer and bit 1 for the second; both may be set in one
    // frame.
    int bits = GsDraw_Stats().fbUploads;
    for (int n = 0; n < 2; n++) {
        if (!(bits & (1 << n))) continue;
        if (!sVk.fbTex[n]) sVk.fbTex[n] = Texture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, SDL_GPU_TEXTUREUSAGE_SAMPLER,
                                                  1024, 1024, 1);
        SDL_GPUTransferBufferCreateInfo ti{SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, 0x400000, 0};
        SDL_GPUTransferBuffer *tb = sVk.fbTex[n] ? SDL_CreateGPUTransferBuffer(sVk.dev, &ti) : nullptr;
        if (!tb) continue;
        if (u32 *px = static_cast<u32 *>(SDL_MapGPUTransferBuffer(sVk.dev, tb, false))) {
            u32 bp = n ? 0xE00 : 0;
            for (u32 y = 0; y < 1024; y++)
                for (u32 x = 0; x < 1024; x++) px[y * 1024 + x] = Gs_VramRead(bp, 8, kPsmCt32, x, y) | 0xFF000000u;
            SDL_UnmapGPUTransferBuffer(sVk.dev, tb);
            SDL_GPUTextureTransferInfo src{tb, 0, 1024, 1024};
            SDL_GPUTextureRegion dst{};
            dst.texture = sVk.fbTex[n];
            dst.w = dst.h = 1024, dst.d = 1;
            SDL_UploadToGPUTexture(copy, &src, &dst, false);
        }
        // The copy is only recorded so far. The buffer is handed back to VkFrameEnd, which
        // releases it after submitting.
        used.push_back(tb);
    }
}

// Key 0 stands for a draw whose pipeline is missing. The aux plan calls this for the draws it
// looks at.
u32 KeyOf(int pipeline) {
    return pipeline >= 0 && pipeline < sVk.pipeCount ? sVk.pipes[pipeline].key : 0;
}

// One ordinary draw, its aux output only where the plan needs it.
void DrawOrdinary(Replay &r, u32 i, const GsDraw &d, bool planned) {
    int own = d.pipeline;
    const int *s = d.scissor;
    // Without a plan, or when the mask leaves out alpha and so aux as well, the draw's own
    // pipeline is already right.
    if (!planned || !(sVk.pipes[own].key & (8u << kPipeMaskShift))) {
        r.bindPipe(own);
        r.setScissor(s[0], s[1], s[2], s[3]);
        r.draw(d);
        return;
    }
    const VkAuxNeed &n = sVk.auxNeed[i];
    // An empty rectangle means that nobody reads the aux this draw would write, so the twin
    // without aux covers the whole scissor.
    if (n.x0 >= n.x1 || n.y0 >= n.y1) {
        r.bindPipe(PipeNoAux(own));
        r.setScissor(s[0], s[1], s[2], s[3]);
        r.draw(d);
        return;
    }
    bool inside = s[0] >= n.x0 && s[1] >= n.y0 && s[0] + s[2] <= n.x1 && s[1] + s[3] <= n.y1;
    int other = PipeNoAux(own);
    // Vector unit draws are not split, so their geometry is processed once. A draw also stays
    // whole when the needed part covers its scissor or when there is no twin.
    if (d.vu || inside || other == own) {
        r.bindPipe(own);
        r.setScissor(s[0], s[1], s[2], s[3]);
        r.draw(d);
        return;
    }
    // The needed rectangle is drawn with aux and the area around it without. The parts do not
    // overlap, so a blended pixel is still blended once; this relies on the rectangle lying inside
    // the scissor.
    r.bindPipe(own);
    r.setScissor(n.x0, n.y0, n.x1 - n.x0, n.y1 - n.y0);
    r.draw(d);
    r.bindPipe(other);
    int sx1 = s[0] + s[2], sy1 = s[1] + s[3];
    // Top, bottom, left and right of the needed part. With a scissor of 512 x 448 at 0,0 and need
    // x 100..200, y 50..150, they measure 512 x 50, 512 x 298, 100 x 100 and 312 x 100.
    const int bands[4][4] = {{s[0], s[1], s[2], n.y0 - s[1]},
                             {s[0], n.y1, s[2], sy1 - n.y1},
                             {s[0], n.y0, n.x0 - s[0], n.y1 - n.y0},
                             {n.x1, n.y0, sx1 - n.x1, n.y1 - n.y0}};
    for (const auto &b : bands) {
        // A band is empty where the needed part touches the scissor's edge, and a scissor of no
        // size must not be set.
        if (b[2] <= 0 || b[3] <= 0) continue;
        r.setScissor(b[0], b[1], b[2], b[3]);
        r.draw(d);
    }
}

void ReplayDraws(Replay &r) {
    const int w = Side();
    // Made from the whole list before the first draw, because whether aux is needed depends on the
    // draws that come later.
    bool planned = GsVk_AuxPlan(KeyOf, sVk.auxBegan, sVk.auxNeed) != 0;
    for (u32 i = 0; i < gsDrawCount; i++) {
        const GsDraw &d = gsDraws[i];
        int t = d.target;
        if (t < 0 || t >= kGsTargetMax || !sVk.tgCol[t]) continue;
        GsTarget &tg = gsTargets[t];
        // Shows a frame buffer the CPU wrote by stretching its texture over the entire target.
        // Blits must run outside a pass, and the old contents need not be loaded since they are
        // fully covered.
        if (d.native >= kGsNativeFbUpload0) {
            r.end();
            int n = d.native - kGsNativeFbUpload0;
            if (n > 1 || !sVk.fbTex[n]) continue;
            Blit(r.cmd, sVk.fbTex[n], 1024, 1024, sVk.tgCol[t], 0, 0, static_cast<u32>(w), static_cast<u32>(w),
                 SDL_GPU_LOADOP_DONT_CARE);
            tg.cleared = 1;
            continue;
        }
        if (d.native != kGsNativeNone) {
            r.end();
            // An effect on a target without contents would read undefined texels, so it is passed
            // over.
            if (!tg.cleared) continue;
            if (d.native == kGsNativeAuxCopy) {
                int x = 0, y = 0, rw = w, rh = w;
                // When no smaller region can be worked out, the whole target is copied, which is
                // slower but covers every reader.
                if (!GsVk_AuxRegion(i, &x, &y, &rw, &rh)) x = y = 0, rw = rh = w;
                CopyAux(r.cmd, t, sVk.auxCopy, x, y, rw, rh);
            } else if (d.native == kGsNativeDateCopy) {
                int x, y, rw, rh;
                if (GsDraw_DateRegion(i, &x, &y, &rw, &rh)) CopyAux(r.cmd, t, sVk.dateCopy, x, y, rw, rh);
            } else if (d.native == kGsNativeOutline || d.native == kGsNativeAlphaKey) {
                SDL_GPUColorTargetInfo ct{};
                ct.texture = sVk.tgCol[t];
                ct.load_op = SDL_GPU_LOADOP_LOAD;
                ct.store_op = SDL_GPU_STOREOP_STORE;
                // Colour only, to match the effect pipelines. They read auxCopy, so the draw that
                // makes the copy has to stand earlier in the list.
                SDL_GPURenderPass *p = SDL_BeginGPURenderPass(r.cmd, &ct, 1, nullptr);
                if (!p) continue;
                SDL_BindGPUGraphicsPipeline(p, d.native == kGsNativeOutline ? sVk.outlinePipe : sVk.keyPipe);
                SDL_GPUTextureSamplerBinding b{sVk.auxCopy, sVk.samplers[6]};
                SDL_BindGPUFragmentSamplers(p, 0, &b, 1);
                float step[4];
                GsShaders_OutlineStep(step);
                if (d.native == kGsNativeOutline) SDL_PushGPUFragmentUniformData(r.cmd, 0, step, sizeof step);
                SDL_Rect sc{d.scissor[0], d.scissor[1], d.scissor[2], d.scissor[3]};
                SDL_SetGPUScissor(p, &sc);
                // Three vertices without a buffer: the vertex shader makes them from their number,
                // and the scissor limits what is drawn.
                SDL_DrawGPUPrimitives(p, 3, 1, 0, 0);
                SDL_EndGPURenderPass(p);
            } else if (d.native == kGsNativeDepthTable) {
                if (d.pipeline < 0 || d.pipeline >= sVk.pipeCount) continue;
                SDL_GPUColorTargetInfo ct[2]{};
                ct[0].texture = sVk.tgCol[t];
                ct[1].texture = sVk.tgAux[t];
                for (auto &c : ct) c.load_op = SDL_GPU_LOADOP_LOAD, c.store_op = SDL_GPU_STOREOP_STORE;
                // No depth attachment, because the target's depth is bound as a texture below and
                // cannot serve as both in one pass.
                SDL_GPURenderPass *p = SDL_BeginGPURenderPass(r.cmd, ct, 2, nullptr);
                if (!p) continue;
                SDL_BindGPUGraphicsPipeline(p, sVk.pipes[d.pipeline].pipe);
                SDL_SetGPUBlendConstants(p, SDL_FColor{d.blendc, d.blendc, d.blendc, d.blendc});
                SDL_GPUTexture *tex = d.tex ? reinterpret_cast<SDL_GPUTexture *>(d.tex) : sVk.white;
                SDL_GPUTextureSamplerBinding b[3] = {
                    {sVk.tgDep[t], sVk.samplers[6]}, {sVk.auxCopy, sVk.samplers[6]}, {tex, sVk.samplers[6]}};
                SDL_BindGPUFragmentSamplers(p, 0, b, 3);
                float u[4] = {static_cast<float>(d.src), d.misc[0], 0, 0};
                SDL_PushGPUFragmentUniformData(r.cmd, 0, u, sizeof u);
                SDL_Rect sc{d.scissor[0], d.scissor[1], d.scissor[2], d.scissor[3]};
                SDL_SetGPUScissor(p, &sc);
                SDL_DrawGPUPrimitives(p, 3, 1, 0, 0);
                SDL_EndGPURenderPass(p);
            }
            // The look grade is not drawn by this back end yet.
            continue;
        }
        if (d.pipeline < 0 || d.pipeline >= sVk.pipeCount) continue;
        float clearDepth = 0;
        // A draw that only clears becomes the load operation of a new pass, so nothing is drawn
        // for it. Colour, aux and depth are cleared together, depth to the value the draw carried.
        if (GsVk_ClearDraw(d, sVk.pipes[d.pipeline].key, &clearDepth)) {
            r.begin(t, SDL_GPU_LOADOP_CLEAR, clearDepth, SDL_GPU_LOADOP_DONT_CARE, true);
            continue;
        }
        u32 key = sVk.pipes[d.pipeline].key;
        bool shadowStart = false;
        if (key & kPipeShadow) {
            // A shadow run starts when the draw before it in the list is missing, an effect, on
            // another target or not a shadow. Only then is the stencil cleared; doing it within
            // the run would let overlapping parts darken twice.
            const GsDraw *prev = i ? &gsDraws[i - 1] : nullptr;
            shadowStart = !prev || prev->native != kGsNativeNone || prev->target != t ||
                          !(KeyOf(prev->pipeline) & kPipeShadow);
        }
        // Clearing the stencil takes a new pass, even when one is already open on this target;
        // colour and depth are loaded so they carry on.
        if (shadowStart && tg.cleared) r.begin(t, SDL_GPU_LOADOP_LOAD, 0, SDL_GPU_LOADOP_CLEAR);
        else if (r.slot != t) {
            r.begin(t, tg.cleared ? SDL_GPU_LOADOP_LOAD : SDL_GPU_LOADOP_CLEAR, 0,
                    shadowStart ? SDL_GPU_LOADOP_CLEAR : SDL_GPU_LOADOP_DONT_CARE);
        }
        if (!r.pass) continue;
        int kind = d.vu ? 1 : 0;
        // Flat and vector unit draws use different vertex buffers, and just the latter need the
        // index buffer.
        if (kind != r.vbuf) {
            SDL_GPUBufferBinding vb{kind ? sVk.vuv.buf : sVk.gs.buf, 0};
            SDL_BindGPUVertexBuffers(r.pass, 0, &vb, 1);
            if (kind) {
                SDL_GPUBufferBinding ib{sVk.vui.buf, 0};
                SDL_BindGPUIndexBuffer(r.pass, &ib, SDL_GPU_INDEXELEMENTSIZE_32BIT);
            }
            r.vbuf = kind;
        }
        if (d.vu && d.uniform != r.uniform && d.uniform >= 0 && static_cast<u32>(d.uniform) < gsVuUniCount) {
            SDL_PushGPUVertexUniformData(r.cmd, 0, &gsVuUni[d.uniform], sizeof(Vu0Uniform));
            r.uniform = d.uniform;
        }
        SDL_GPUTexture *tex = d.tex ? reinterpret_cast<SDL_GPUTexture *>(d.tex) : sVk.white;
        if (tex != r.tex || d.sampler != r.sampler) {
            // The second slot holds the dateCopy texture for each ordinary draw, so a change of
            // texture or sampler rebinds both.
            SDL_GPUTextureSamplerBinding b[2] = {{tex, sVk.samplers[d.sampler & 15]}, {sVk.dateCopy, sVk.samplers[6]}};
            SDL_BindGPUFragmentSamplers(r.pass, 0, b, 2);
            r.tex = tex;
            r.sampler = d.sampler;
        }
        GsParams p;
        DrawParams(d, &p);
        // Neighbouring draws often share their parameters, so the block is pushed only when its
        // bytes differ from the last one pushed in this pass.
        if (!r.haveParams || memcmp(&p, &r.params, sizeof p) != 0) {
            SDL_PushGPUFragmentUniformData(r.cmd, 0, &p, sizeof p);
            r.params = p;
            r.haveParams = true;
        }
        if (d.blendc != r.blendc) {
            SDL_SetGPUBlendConstants(r.pass, SDL_FColor{d.blendc, d.blendc, d.blendc, d.blendc});
            r.blendc = d.blendc;
        }
        DrawOrdinary(r, i, d, planned);
        tg.draws++;
    }
    r.end();
}

// The target to show: the one at the main frame buffer's address, else the first. -1 means that
// there is no texture or nothing was drawn into it, and the window stays black.
int PictureSlot() {
    int slot = gGsMainFbp >= 0 ? GsDraw_TargetGet(static_cast<u32>(gGsMainFbp), 0) : -1;
    if (slot < 0 && gsTargetCount > 0) slot = 0;
    if (slot < 0 || slot >= kGsTargetMax || !sVk.tgCol[slot] || !gsTargets[slot].cleared) return -1;
    return slot;
}

void Present(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *image, u32 ww, u32 wh, int slot) {
    float a = Port_PageAspectMilli() / 1000.0f;
    u32 pw = ww, ph = wh, left = 0, top = 0;
    // Fits the picture without distortion. At aspect 1.333 a 1920 x 1080 window is too wide, so
    // the picture becomes 1440 wide with 240 black on each side; a narrower window gets bars above
    // and below.
    if (ww > wh * a) {
        pw = static_cast<u32>(wh * a + 0.5f);
        left = (ww - pw) / 2;
    } else {
        ph = static_cast<u32>(ww / a + 0.5f);
        top = (wh - ph) / 2;
    }
    // Published for the settings window, even when there is no picture to put there.
    gUiPresentX = static_cast<int>(left), gUiPresentY = static_cast<int>(top);
    gUiPresentW = static_cast<int>(pw), gUiPresentH = static_cast<int>(ph);
    // Clear the whole window image, then put the picture into the fitted rectangle.
    SDL_GPUColorTargetInfo ct{};
    ct.texture = image;
    ct.clear_color = SDL_FColor{0, 0, 0, 1};
    ct.load_op = SDL_GPU_LOADOP_CLEAR;
    ct.store_op = SDL_GPU_STOREOP_STORE;
    if (SDL_GPURenderPass *p = SDL_BeginGPURenderPass(cmd, &ct, 1, nullptr)) SDL_EndGPURenderPass(p);
    if (slot < 0 || pw == 0 || ph == 0) return;
    // Reads 512 x 448 times the scale, the visible corner of the larger square target.
    Blit(cmd, sVk.tgCol[slot], static_cast<u32>(512 * gsScale), static_cast<u32>(448 * gsScale), image, left, top, pw,
         ph, SDL_GPU_LOADOP_LOAD);
}

void VkFrameEnd() {
    GsGpu_TitlePoll();
    // Applied here, before a command buffer is acquired for the frame, because changing the
    // present mode waits for the GPU.
    if (sVk.vsyncPending == 0 || sVk.vsyncPending == 1) {
        VsyncApply(sVk.vsyncPending);
        sVk.vsyncPending = -1;
    }
    int frames = GsVk_FramesInFlight(Port_GetEnv(Sw::FramesInFlight), Port_LateInput());
    // The new value is stored only if SDL took it, so a refused one is tried again at the next
    // frame.
    if (frames != sVk.framesInFlight && SDL_SetGPUAllowedFramesInFlight(sVk.dev, static_cast<u32>(frames)))
        sVk.framesInFlight = frames;
    GsDraw_PollEvents();
    // Done before a command buffer exists, so a failure can drop the frame without leaving one
    // open. GsDraw_FrameDone is called on this way out as on the others.
    if (!GeometryReserve(sVk.gs, gsVertCount * static_cast<u32>(sizeof(Vtx)), kGsVertBufBytes,
                         SDL_GPU_BUFFERUSAGE_VERTEX, "GS vertices") ||
        !GeometryReserve(sVk.vuv, gsVuVertCount * static_cast<u32>(sizeof(GsVuVtx)), kGsVuVertBufBytes,
                         SDL_GPU_BUFFERUSAGE_VERTEX, "VU vertices") ||
        !GeometryReserve(sVk.vui, gsVuIdxCount * 4, kGsVuIdxBufBytes, SDL_GPU_BUFFERUSAGE_INDEX, "VU indices")) {
        fprintf(stderr, "gpu: geometry allocation failed: %s\n", SDL_GetError());
        GsDraw_FrameDone();
        return;
    }
    Replay r;
    r.cmd = SDL_AcquireGPUCommandBuffer(sVk.dev);
    if (!r.cmd) {
        fprintf(stderr, "gpu: no command buffer: %s\n", SDL_GetError());
        GsDraw_FrameDone();
        return;
    }
    std::vector<SDL_GPUTransferBuffer *> fbBuffers;
    // The uploads are recorded ahead of the passes, so the draws read this frame's geometry and
    // textures. One copy pass serves them all.
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(r.cmd);
    UploadGeometry(copy, sVk.gs, gsVerts, gsVertCount * static_cast<u32>(sizeof(Vtx)));
    UploadGeometry(copy, sVk.vuv, gsVuVerts, gsVuVertCount * static_cast<u32>(sizeof(GsVuVtx)));
    UploadGeometry(copy, sVk.vui, gsVuIdx, gsVuIdxCount * 4);
    UploadTextures(copy);
    UploadFrameBuffers(copy, fbBuffers);
    SDL_EndGPUCopyPass(copy);
    // Cleared once the uploads are recorded, so each CPU write to a frame buffer is sent once.
    GsDraw_Stats().fbUploads = 0;
    ReplayDraws(r);
    int slot = PictureSlot();
    SDL_GPUTexture *image = nullptr;
    u32 ww = 0, wh = 0;
    // No image is a normal outcome, for example with a minimised window. The commands are
    // submitted regardless, because later frames build on the targets drawn here.
    bool got = SDL_WaitAndAcquireGPUSwapchainTexture(r.cmd, sVk.window, &image, &ww, &wh);
    if (got && image) Present(r.cmd, image, ww, wh, slot);
    SDL_SubmitGPUCommandBuffer(r.cmd);
    // With nothing presented, waiting for the GPU keeps submitted frames from piling up.
    if (!got || !image) SDL_WaitForGPUIdle(sVk.dev);
    for (SDL_GPUTransferBuffer *tb : fbBuffers) SDL_ReleaseGPUTransferBuffer(sVk.dev, tb);
    GsDraw_FrameDone();
}

// Filled by position, so the order must follow the fields of GsBackend.
const GsBackend kVkBackend = {
    "vulkan",     VkInit,     VkFrameEnd,  ScaleChanged, WhiteTex,    TexCreate, TexUpload,  TexDestroy, TexSlotsLeft,
    TargetEnsure, TargetDrop, TargetColor, TargetAux,    TargetDepth, PipeGet,   TargetRead, TargetCopy,
};
}  // namespace

const GsBackend *GsVk_Backend() { return &kVkBackend; }

void GsGpu_Vsync(int on) {
    // Only noted here, since the call may come in the middle of a frame. Without a device it is
    // dropped, and VkInit reads the setting itself.
    if (sVk.dev) sVk.vsyncPending = on ? 1 : 0;
}

// The SDL GPU back end on Vulkan: the device on the game window, SPIR-V modules, pipelines made
// from keys (and remembered in the pipeline file), geometry buffers that grow, textures with a
// per-frame upload queue, render targets, and the frame end that replays the draw list with
// clears folded into pass starts and the aux output written only where it is read.
#include <SDL3/SDL.h>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "gs/chip/gs_mem.h"
#include "gs/chip/gs_private.h"
#include "gs/draw/gs_draw.h"
#include "gs/draw/gs_look.h"
#include "gs/window/gs_start.h"
#include "gs/window/gs_window.h"
#include "gs_capture.h"
#include "gs_shaders.h"
#include "gs_spirv.h"
#include "gs_vk.h"
#include "port/console/sce_gs.h"
#include "port/core/env.h"
#include "port/core/settings.h"
#include "port/gs/gs_entry.h"
#include "port/gs/gs_regs.h"
#include "port/gs/video.h"
#include "port/netplay/net_session.h"
#include "port/online/replay_clip.h"
#include "port/overlay/overlay.h"
#include "port/overlay/replay_video.h"
#include "port/pacing/aspect.h"
#include "port/pacing/vblank.h"

namespace {
// The index is a set of four bits built in VkInit: 1 linear filtering, 2 clamp across, 4 clamp
// down, 8 mipmaps. Index 6, used by the effect passes, is therefore nearest, clamped both ways,
// base level.
constexpr int kSamplers = 16;
// Room in the upload queue between two frame ends. TexUpload refuses and frees the pixels beyond
// it, and TexSlotsLeft tells the draw layer how much is left.
constexpr int kUploadMax = 4096;
// Five vectors of 16 bytes. The assert before DrawParams ties it to GsParams, because the block is
// pushed as raw bytes.
constexpr u32 kParamBytes = 80;

// One entry per key. The index in sVk.pipes is the handle that PipeGet gives the draw layer and
// that draws carry in `pipeline`, so entries must keep their place for as long as the device
// lives.
struct Pipe {
    u32 key;
    SDL_GPUGraphicsPipeline *pipe;
    int noAux;  // 0 not looked up, else 1 + the pipeline drawn where the aux is not needed
};

// A device buffer and the upload buffer that feeds it. Both have `capacity` bytes and are replaced
// together by GeometryReserve, so a size that fits one fits the other.
struct Geometry {
    SDL_GPUBuffer *buf;
    SDL_GPUTransferBuffer *xfer;
    u32 capacity;
};

// A queued copy of one mip level. The entry owns `px`, a malloc block, until UploadTextures,
// TexDestroy or ReleaseAll frees it; `w` and `h` are the size of that level, not of the whole
// texture.
struct Upload {
    SDL_GPUTexture *tex;
    u32 w, h;
    void *px;
    u32 bytes, level;
};

// Spares of one texture size, made in spare time and handed out by texCreate.
struct PoolClass {
    u32 w, h;
    SDL_GPUTexture *spare[kVkPoolSpares];
    // Entries 0 to count - 1 of `spare` are valid. They are added and taken at the end, so the
    // last one made goes out first.
    int count;
    VkPoolDemand demand;
};

// One set of a target slot's three textures.
struct TargetSet {
    SDL_GPUTexture *col, *aux, *dep;
};

// Counters of the frame for the draw log: textures made (and the time), taken from the pool,
// released, and bytes queued for upload.
struct ImageCounters {
    u32 made, pooled, freed;
    u64 ns, upBytes;
};

// Process lifetime: the device and everything made at start-up.
struct Vk {
    SDL_Window *window;
    SDL_GPUDevice *dev;
    // Chosen once in VkInit and then used by every target's depth texture and every pipeline that
    // draws with depth. The two must agree, or the pipeline does not fit the pass.
    SDL_GPUTextureFormat depthFormat;
    bool stencil;
    SDL_GPUShader *vs, *vu[3], *fxVs, *fs, *fsNz, *fsWb, *dclutFs;
    SDL_GPUGraphicsPipeline *outlinePipe, *keyPipe;
    SDL_GPUSampler *samplers[kSamplers];
    Geometry gs, vuv, vui;
    // `white` stands in for the texture of draws that have none. The two copies hold the aux
    // output as it was at a certain draw, since a pass cannot sample the texture it is writing.
    SDL_GPUTexture *white, *auxCopy, *dateCopy, *fbTex[2];
    SDL_GPUTexture *tgCol[kGsTargetMax], *tgAux[kGsTargetMax], *tgDep[kGsTargetMax];
    Pipe pipes[kVkPipeMax];
    int pipeCount;
    Upload pending[kUploadMax];
    int pendingCount;
    SDL_GPUTransferBuffer *texXfer;
    u32 texXferSize;
    // A present mode asked for by GsGpu_Vsync: 0 or 1 until the next frame end applies it, -1 when
    // nothing is waiting.
    int vsyncPending = -1;
    // The last limit that SDL accepted; -1 differs from any real limit, so the first frame end
    // sets it.
    int framesInFlight = -1;
    u8 auxBegan[kGsTargetMax];
    // One entry per draw, by its index in the frame's list: the rectangle in which the aux output
    // is read later. GsVk_AuxPlan fills it and DrawOrdinary reads it during the same replay.
    VkAuxNeed *auxNeed;
    bool magenta, claimed;
    PoolClass pool[kVkPoolClasses];
    int poolCount;
    int poolOn = -1;  // -1 until read
    // Memory held by all spares together, at 4 bytes a texel. PoolFill adds to it and TexCreate
    // takes off again, so a texture counts only while it waits in the pool.
    u64 poolBytes;
    TargetSet spares[kVkSpareSets];
    int spareCount;
    // The look: grade and balance pipelines, the picture's mipmapped copy and the followed mean.
    SDL_GPUGraphicsPipeline *gradePipe, *avgPipe;
    SDL_GPUSampler *gradeSampler;
    SDL_GPUTexture *balance, *gradeCopy;
    // The side `gradeCopy` was made for, 0 when there is none. GradePass compares it with the
    // current side, which is why a change of scale need not release the copy itself.
    u32 gradeW, gradeLevels;
    // True until the balance texture has received its first mean. The first pass then replaces the
    // undefined contents instead of mixing with them.
    bool balanceFresh = true;
    int spareOn = -1;
    int targetPeak = -1;  // "gpu_targets_peak", -1 until read
    ImageCounters img;
};
Vk sVk;

// The lag log's waiter: fences of submitted frames, signalled by the device, marked 'G' when done.
// Process lifetime; the ring is guarded by sLagLock.
constexpr u32 kLagRing = 16;
pthread_mutex_t sLagLock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t sLagWake = PTHREAD_COND_INITIALIZER;
SDL_GPUFence *sLagFences[kLagRing];
// Running counters, taken modulo the ring size only when indexing. Their unsigned difference is
// the number of waiting fences and stays right when they wrap, because 16 divides the range of a
// u32.
u32 sLagHead, sLagTail;
bool sLagStarted;

// Replay-clip capture: a 160 x 90 copy of the picture downloaded with a fence, handed over when
// the fence has signalled. The clip side converts it on its own thread, so the buffer stays
// mapped (`held`) until it is done; no capture is taken meanwhile. Process lifetime.
constexpr u32 kClipW = 160, kClipH = 90;
// The capture is in one of three states: idle, downloading (`fence` set), or being converted
// (`held`, with the buffer mapped). ClipCapture moves it along by at most one capture a frame, and
// one texture and one buffer serve them all.
struct Clip {
    SDL_GPUTexture *tex;
    SDL_GPUTransferBuffer *buf;
    SDL_GPUFence *fence;
    bool held;
    u32 epoch;
    u64 lastMs;
    // Replacements for the clip side, set by GsVk_SetClipForTest; null means that the real capture
    // functions are called.
    u32 (*epochFn)();
    void (*frameFn)(u32, const u8 *);
};
Clip sClip;

// Frame-end statistics: sums of the five phase times over the frames since the last report.
struct Phases {
    // In the order of enum Phase: uploads, issue, image wait, show, hand over.
    u64 ns[5];
};
Phases sPhaseSum;
u32 sPhaseFrames;
// "QOR_DRAW_LOG": the frame time in ms that earns the report (0: none), and the draw layer's
// running counters at the end of the previous frame.
struct DrawLog {
    bool read, done;
    int ms;
    u64 vuNs, xferNs;
};
DrawLog sDrawLog;

// Side of the square work page in texels at the current scale: 1024 at scale 1, 2048 at scale 2.
// The picture itself is the top-left 512 x 448 part times the scale.
int Side() { return static_cast<int>(1024 * gsScale); }

void Failed(const char *step) {
    fprintf(stderr, "qor: %s\n", step);
    fprintf(stderr, "qor: %s initialization failed: %s\n", "vulkan", SDL_GetError());
}

// `samplers` and `uniforms` must match what the program declares, since SDL lays out its bindings
// from these counts. Returns null when the program was not compiled in or the device refuses it;
// the caller owns the result.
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

// Takes the handle by reference and clears it, so releasing twice does nothing. SDL keeps the real
// texture until the device has finished with it, so it may still be in use by submitted work.
void Release(SDL_GPUTexture *&t) {
    if (t) SDL_ReleaseGPUTexture(sVk.dev, t);
    t = nullptr;
}

// ---- pipelines ----

SDL_GPUBlendFactor Factor(u32 code, u32 alphaSel) {
    // `alphaSel` picks the alpha that the factor uses: 0 the source's, 1 the target's, 2 and above
    // the blend constant. Codes 2 and 4 with selector 0 give source alpha and one minus source
    // alpha, the usual mix. Code 3 falls to the default as well, and PipelineCreate turns it into
    // a subtraction.
    bool constant = alphaSel >= 2;
    switch (code) {
    case 0: return SDL_GPU_BLENDFACTOR_ZERO;
    case 1:
    case 5: return SDL_GPU_BLENDFACTOR_ONE;
    case 4:
        return constant ? SDL_GPU_BLENDFACTOR_ONE_MINUS_CONSTANT_COLOR
               : alphaSel ? SDL_GPU_BLENDFACTOR_ONE_MINUS_DST_ALPHA
                          : SDL_GPU_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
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
    // 0 is a GS primitive; 1 to 3 pick one of the three VU vertex programs, stored at index vu -
    // 1.
    u32 vu = (key >> kPipeVuShift) & 3;
    bool fx = (key & kPipeFx) != 0;
    SDL_GPUVertexBufferDescription vb{};
    vb.slot = 0;
    vb.input_rate = SDL_GPU_VERTEXINPUTRATE_VERTEX;
    SDL_GPUVertexAttribute attr[3]{};
    for (u32 a = 0; a < 3; a++) attr[a].location = a;
    SDL_GPUGraphicsPipelineCreateInfo ci{};
    if (vu == 0) {
        // These offsets describe Vtx byte for byte: three floats at 0, four normalised bytes at
        // 12, three floats at 16. A change to the struct must be repeated here.
        vb.pitch = sizeof(Vtx);
        attr[0].format = SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3, attr[0].offset = 0;
        attr[1].format = SDL_GPU_VERTEXELEMENTFORMAT_UBYTE4_NORM, attr[1].offset = 12;
        attr[2].format = SDL_GPU_VERTEXELEMENTFORMAT_FLOAT3, attr[2].offset = 16;
        ci.vertex_shader = sVk.vs;
    } else {
        vb.pitch = sizeof(GsVuVtx);
        // Three vectors of four floats at offsets 0, 16 and 32, the layout of GsVuVtx.
        for (u32 a = 0; a < 3; a++) attr[a].format = SDL_GPU_VERTEXELEMENTFORMAT_FLOAT4, attr[a].offset = 16 * a;
        ci.vertex_shader = sVk.vu[vu - 1];
    }
    // The block filter is tested first and wins when both bits are set; its program has no depth
    // output either, so nothing is lost.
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
    // Depth outside the range is clamped rather than the primitive being cut at the near or far
    // plane.
    ci.rasterizer_state.enable_depth_clip = false;
    // Larger depth is nearer, hence the greater-than tests and the clear to 0 in Replay::begin.
    static const SDL_GPUCompareOp kDepth[4] = {SDL_GPU_COMPAREOP_NEVER, SDL_GPU_COMPAREOP_ALWAYS,
                                               SDL_GPU_COMPAREOP_GREATER_OR_EQUAL, SDL_GPU_COMPAREOP_GREATER};
    ci.depth_stencil_state.compare_op = kDepth[PipeKey_Depth(key)];
    // Stays on even for draws that pass everywhere, because the device writes depth only while the
    // test is enabled; such draws use ALWAYS instead.
    ci.depth_stencil_state.enable_depth_test = true;
    ci.depth_stencil_state.enable_depth_write = (key & kPipeDepthWrite) != 0;
    // Each pixel takes a shadow once. The stencil must equal the reference 0 and goes up by one
    // when the draw passes: the first fragment finds 0 and leaves 1, the next one at that pixel
    // finds 1 and is dropped. Without this, overlapping model parts would darken the ground twice.
    if (key & kPipeShadow) {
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
    // The mask counts only while this is set; otherwise all four channels would be written
    // whatever the key says.
    ct[0].blend_state.enable_color_write_mask = true;
    if (key & kPipeBlend) {
        u32 src = PipeKey_Src(key), dst = PipeKey_Dst(key), sel = PipeKey_AlphaSel(key);
        auto &b = ct[0].blend_state;
        b.enable_blend = true;
        // With a premultiplied key the fragment program has already applied the alpha to the
        // colour, so the factor must be one or it would be applied twice.
        b.src_color_blendfactor = (key & kPipePremul) ? SDL_GPU_BLENDFACTOR_ONE : Factor(src, sel);
        b.dst_color_blendfactor = Factor(dst, sel);
        // Code 3 marks a subtraction. As the source code it gives target minus source, as the
        // target code source minus target; the source code is tested first.
        b.color_blend_op = src == 3 ? SDL_GPU_BLENDOP_REVERSE_SUBTRACT
                           : dst == 3 ? SDL_GPU_BLENDOP_SUBTRACT
                                      : SDL_GPU_BLENDOP_ADD;
        // Alpha is not blended: the fragment's alpha replaces the target's, whatever happens to
        // the colour.
        b.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
        b.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
        b.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
    }
    // The aux target is always declared, even when it is not written, because the passes opened by
    // Replay::begin have two colour targets and a pipeline must match its pass.
    ct[1].format = SDL_GPU_TEXTUREFORMAT_R8_UNORM;
    ct[1].blend_state.enable_color_write_mask = true;
    // The aux is written under the same mask bit as alpha (8), unless the key asks for the variant
    // without it. The variants that PipeNoAux makes differ from their originals only in this mask.
    ct[1].blend_state.color_write_mask =
        ((mask & 8) && !(key & kPipeNoAux)) ? SDL_GPU_COLORCOMPONENT_R : static_cast<SDL_GPUColorComponentFlags>(0);
    ci.target_info.color_target_descriptions = ct;
    ci.target_info.num_color_targets = 2;
    ci.target_info.depth_stencil_format = sVk.depthFormat;
    ci.target_info.has_depth_stencil_target = true;
    // The depth-table pass samples the target's depth texture, so its pipeline must not have that
    // texture attached. It also needs no vertex buffer, as the vertex program makes its triangle
    // from the vertex number. These settings replace the ones made above for ordinary draws.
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
    // Counted in the frame's draw statistics, since a pipeline first needed during play is made in
    // the middle of building the list.
    GsDraw_Stats().pipeNs +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count();
    // The key is not entered in the table, so a later request for it tries again.
    if (!p) {
        fprintf(stderr, "qor: pipeline %08x: %s\n", key, SDL_GetError());
        return -1;
    }
    int i = sVk.pipeCount++;
    sVk.pipes[i] = Pipe{key, p, 0};
    // Keys are appended one per line as eight hex digits, for LoadPipelineFile of the next run.
    // That function passes 0 here, otherwise every start would write its keys a second time.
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
    // Without a stencil buffer the shadow bit is taken off before the lookup, so that the key
    // searched for is the one under which the pipeline is stored.
    if (!sVk.stencil) key &= ~kPipeShadow;
    int i = PipeFind(key);
    return i >= 0 ? i : PipelineCreate(key, 1);
}

// Finds the twin of a pipeline that leaves the aux alone, making it on first use. The answer is
// kept one too high so that 0 can mean not looked up: a stored 5 is pipeline 4.
int PipeNoAux(int i) {
    Pipe &p = sVk.pipes[i];
    if (p.noAux) return p.noAux - 1;
    u32 want = p.key | kPipeNoAux;
    if (!sVk.stencil) want &= ~kPipeShadow;
    int j = PipeFind(want);
    if (j < 0) j = PipelineCreate(want, 1);
    // When the twin could not be made, the pipeline is its own twin. The aux is then written where
    // nobody reads it, which costs time but leaves the picture right; DrawOrdinary recognises this
    // by equal indices.
    int use = j >= 0 && sVk.pipes[j].key == (p.key | kPipeNoAux) ? j : i;
    sVk.pipes[i].noAux = use + 1;
    return use;
}

// A pass over the whole target with the effect vertex program: one colour target, no culling.
SDL_GPUGraphicsPipeline *FxPipe(SDL_GPUShader *fs, const SDL_GPUColorTargetDescription &ct) {
    // No depth target and no vertex input are declared, so a pass using it must have one colour
    // target and nothing else. `ct` is read only during the call.
    SDL_GPUGraphicsPipelineCreateInfo ci{};
    ci.vertex_shader = sVk.fxVs;
    ci.fragment_shader = fs;
    ci.primitive_type = SDL_GPU_PRIMITIVETYPE_TRIANGLELIST;
    ci.rasterizer_state.cull_mode = SDL_GPU_CULLMODE_NONE;
    ci.target_info.color_target_descriptions = &ct;
    ci.target_info.num_color_targets = 1;
    return SDL_CreateGPUGraphicsPipeline(sVk.dev, &ci);
}

SDL_GPUGraphicsPipeline *EffectPipe(SDL_GPUShader *fs, SDL_GPUBlendFactor src, SDL_GPUBlendFactor dst,
                                    SDL_GPUBlendOp op) {
    SDL_GPUColorTargetDescription ct{};
    ct.format = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    ct.blend_state.enable_blend = true;
    ct.blend_state.src_color_blendfactor = src;
    ct.blend_state.dst_color_blendfactor = dst;
    ct.blend_state.color_blend_op = op;
    // Factors zero and one keep the target's alpha as it was, and the mask leaves it out as well:
    // outline and alpha key change colour only.
    ct.blend_state.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
    ct.blend_state.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
    ct.blend_state.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
    ct.blend_state.color_write_mask = SDL_GPU_COLORCOMPONENT_R | SDL_GPU_COLORCOMPONENT_G | SDL_GPU_COLORCOMPONENT_B;
    ct.blend_state.enable_color_write_mask = true;
    return FxPipe(fs, ct);
}

// A full-screen pass's pipeline: no blending, or `avg`'s constant-weighted mean into a float target.
SDL_GPUGraphicsPipeline *LookPipe(SDL_GPUShader *fs, bool avg) {
    SDL_GPUColorTargetDescription ct{};
    ct.format = avg ? SDL_GPU_TEXTUREFORMAT_R16G16B16A16_FLOAT : SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
    // The result is k times the new mean plus (1 - k) times the old one, with k set as the blend
    // constant in GradePass.
    if (avg) {
        ct.blend_state.enable_blend = true;
        ct.blend_state.src_color_blendfactor = SDL_GPU_BLENDFACTOR_CONSTANT_COLOR;
        ct.blend_state.dst_color_blendfactor = SDL_GPU_BLENDFACTOR_ONE_MINUS_CONSTANT_COLOR;
        ct.blend_state.color_blend_op = SDL_GPU_BLENDOP_ADD;
        ct.blend_state.src_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ONE;
        ct.blend_state.dst_alpha_blendfactor = SDL_GPU_BLENDFACTOR_ZERO;
        ct.blend_state.alpha_blend_op = SDL_GPU_BLENDOP_ADD;
    } else {
        ct.blend_state.color_write_mask =
            SDL_GPU_COLORCOMPONENT_R | SDL_GPU_COLORCOMPONENT_G | SDL_GPU_COLORCOMPONENT_B;
        ct.blend_state.enable_color_write_mask = true;
    }
    return FxPipe(fs, ct);
}

// The look's programs, sampler and balance; without them the colours stay as they are.
void LookCreate() {
    SDL_GPUShader *grade = Shader("grade.frag", SDL_GPU_SHADERSTAGE_FRAGMENT, 3, 1);
    if (grade) sVk.gradePipe = LookPipe(grade, false);
    // A pipeline keeps what it needs of its programs, so the program can be released as soon as
    // the pipeline exists.
    if (grade) SDL_ReleaseGPUShader(sVk.dev, grade);
    if (!sVk.gradePipe) {
        fprintf(stderr, "qor: look pipeline: %s (the colours stay as they are)\n", SDL_GetError());
        return;
    }
    SDL_GPUShader *avg = Shader("avg.frag", SDL_GPU_SHADERSTAGE_FRAGMENT, 1, 1);
    if (avg) sVk.avgPipe = LookPipe(avg, true);
    if (avg) SDL_ReleaseGPUShader(sVk.dev, avg);
    SDL_GPUSamplerCreateInfo si{};
    si.min_filter = si.mag_filter = SDL_GPU_FILTER_LINEAR;
    si.mipmap_mode = SDL_GPU_SAMPLERMIPMAPMODE_LINEAR;
    si.address_mode_u = si.address_mode_v = si.address_mode_w = SDL_GPU_SAMPLERADDRESSMODE_CLAMP_TO_EDGE;
    // A limit far above any mip count leaves the whole chain open to the grade programs.
    si.max_lod = 1000.0f;
    sVk.gradeSampler = SDL_CreateGPUSampler(sVk.dev, &si);
    sVk.balance = Texture(SDL_GPU_TEXTUREFORMAT_R16G16B16A16_FLOAT,
                          SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, 1, 1, 1);
    if (sVk.avgPipe && sVk.gradeSampler && sVk.balance) return;
    fprintf(stderr, "qor: look balance: %s (the colours stay as they are)\n", SDL_GetError());
    // `gradePipe` is the single sign that the look works. If any of the other parts is missing it
    // is dropped too, so GradePass needs to test only this pointer.
    SDL_ReleaseGPUGraphicsPipeline(sVk.dev, sVk.gradePipe);
    sVk.gradePipe = nullptr;
}

// ---- geometry ----

bool GeometryDynamic() {
    const char *v = Port_GetEnv(Sw::DynamicGeometry);
    // On unless the switch is given as 0. When off, VkInit makes the buffers at their full limit
    // at once and they do not have to grow during play.
    return !v || atoi(v) != 0;
}

// Makes sure that `needed` bytes fit. Growing does not carry the old contents over, which is fine
// because VkFrameEnd reserves first and then uploads the whole frame's geometry. Returns 0 when
// the limit does not allow the size or a buffer cannot be made.
int GeometryReserve(Geometry &g, u32 needed, u32 limit, SDL_GPUBufferUsageFlags usage, const char *label) {
    u32 size = GsVk_GeometryGrow(g.capacity, needed, limit);
    if (size == 0) return 0;
    if (size == g.capacity && g.buf) return 1;
    SDL_GPUBufferCreateInfo bi{usage, size, 0};
    SDL_GPUTransferBufferCreateInfo ti{SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, size, 0};
    SDL_GPUBuffer *b = SDL_CreateGPUBuffer(sVk.dev, &bi);
    SDL_GPUTransferBuffer *t = SDL_CreateGPUTransferBuffer(sVk.dev, &ti);
    // The new pair is complete before the old one goes, so a failure leaves `g` as it was and
    // still usable.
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

bool PoolOn() {
    // Read from the environment on first use and then kept as 0 or 1, because texture creation
    // asks every time.
    if (sVk.poolOn < 0) {
        const char *v = Port_GetEnv(Sw::TexPool);
        sVk.poolOn = !v || atoi(v) != 0;
    }
    return sVk.poolOn != 0;
}

// The size class of a poolable request, added when new; null when every class is taken.
PoolClass *PoolClassFor(u32 w, u32 h) {
    for (int i = 0; i < sVk.poolCount; i++)
        if (sVk.pool[i].w == w && sVk.pool[i].h == h) return &sVk.pool[i];
    // Classes are not removed while the device lives, so the first kVkPoolClasses sizes keep their
    // places and any later size is created directly.
    if (sVk.poolCount >= kVkPoolClasses) return nullptr;
    PoolClass &c = sVk.pool[sVk.poolCount++];
    c = PoolClass{};
    c.w = w, c.h = h;
    return &c;
}

// Returns 0 when the format, size or device does not allow the texture. The contents are undefined
// until TexUpload has queued each level and a frame end has copied it, also for a texture from the
// pool.
GsTex TexCreate(u32 w, u32 h, int format, int levels) {
    static const SDL_GPUTextureFormat kFormat[4] = {
        SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, SDL_GPU_TEXTUREFORMAT_BC1_RGBA_UNORM,
        SDL_GPU_TEXTUREFORMAT_BC2_RGBA_UNORM, SDL_GPU_TEXTUREFORMAT_BC3_RGBA_UNORM};
    if (format < 0 || format > 3 || w == 0 || h == 0) return 0;
    if (PoolOn() && GsVk_Poolable(w, h, format, levels)) {
        if (PoolClass *c = PoolClassFor(w, h)) {
            // The demand is noted before looking for a spare, so a request that finds the pool
            // empty still tells PoolFill how many to make.
            GsVk_PoolDemand(&c->demand, w, h, gGsFrame);
            if (c->count > 0) {
                // From here the texture belongs to the caller. TexDestroy releases it like any
                // other and does not put it back.
                sVk.poolBytes -= static_cast<u64>(w) * h * 4;
                sVk.img.pooled++;
                return reinterpret_cast<GsTex>(c->spare[--c->count]);
            }
        }
    }
    if (!SDL_GPUTextureSupportsFormat(sVk.dev, kFormat[format], SDL_GPU_TEXTURETYPE_2D, SDL_GPU_TEXTUREUSAGE_SAMPLER))
        return 0;
    u64 t0 = gs_now_ns();
    SDL_GPUTexture *t =
        Texture(kFormat[format], SDL_GPU_TEXTUREUSAGE_SAMPLER, w, h, static_cast<u32>(levels > 1 ? levels : 1));
    sVk.img.made++;
    sVk.img.ns += gs_now_ns() - t0;
    return reinterpret_cast<GsTex>(t);
}

// Spare time after a quick frame: spare textures for the classes short of their want, within the
// pool's byte limit, until `deadline`.
void PoolFill(u64 deadline) {
    // The time is checked before each texture, so one slow creation can run past the deadline but
    // no further one starts. A 256 x 256 spare counts as 262144 bytes towards the limit.
    for (int i = 0; i < sVk.poolCount; i++) {
        PoolClass &c = sVk.pool[i];
        u64 bytes = static_cast<u64>(c.w) * c.h * 4;
        while (c.count < c.demand.want && c.count < kVkPoolSpares && sVk.poolBytes + bytes <= kVkPoolBytesMax &&
               gs_now_ns() < deadline) {
            SDL_GPUTexture *t =
                Texture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, SDL_GPU_TEXTUREUSAGE_SAMPLER, c.w, c.h, 1);
            // A failure ends the whole round, not just this class; the next quick frame tries
            // again.
            if (!t) return;
            c.spare[c.count++] = t;
            sVk.poolBytes += bytes;
        }
    }
}

// Takes over `pixels` on every path: it is freed here on refusal and otherwise by the queue, so
// the caller must not touch it again. Returns 1 when queued; the copy happens at the next frame
// end.
int TexUpload(GsTex tex, int level, u32 w, u32 h, int format, void *pixels, u32 bytes) {
    if (sVk.pendingCount >= kUploadMax || !tex || !pixels) {
        free(pixels);
        return 0;
    }
    if (format == kGsTexRgba8 && bytes == 0) bytes = w * h * 4;
    // The copy reads a whole level from the queued bytes: a short block would be read past.
    u64 blocks = (static_cast<u64>(w) + 3) / 4 * ((static_cast<u64>(h) + 3) / 4);
    // Compressed formats are stored in blocks of 4 x 4 texels with the size rounded up. A 5 x 5
    // level has 2 x 2 = 4 blocks: 32 bytes as BC1, 64 in the other two formats.
    u64 need = format == kGsTexRgba8 ? static_cast<u64>(w) * h * 4 : blocks * (format == kGsTexBc1 ? 8 : 16);
    if (bytes < need) {
        free(pixels);
        return 0;
    }
    sVk.img.upBytes += bytes;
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
            // The last entry moves into the gap, and stepping back makes the loop look at that one
            // too, since a texture can have several levels waiting.
            sVk.pending[i] = sVk.pending[--sVk.pendingCount];
            i--;
        }
    SDL_ReleaseGPUTexture(sVk.dev, reinterpret_cast<SDL_GPUTexture *>(tex));
    sVk.img.freed++;
}

int TexSlotsLeft() { return kUploadMax - sVk.pendingCount; }

// A null colour texture marks the slot as empty, which lets TargetEnsure fill it again.
void TargetDrop(int i) {
    if (i < 0 || i >= kGsTargetMax) return;
    Release(sVk.tgCol[i]);
    Release(sVk.tgAux[i]);
    Release(sVk.tgDep[i]);
}

// One set of target textures at the current size; all three or none.
TargetSet TargetMake() {
    u32 w = static_cast<u32>(Side());
    TargetSet t{};
    t.col = Texture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM,
                    SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, w, w, 1);
    t.aux = Texture(SDL_GPU_TEXTUREFORMAT_R8_UNORM, SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, w,
                    w, 1);
    // Depth is sampled as well as attached, because the depth-table and grade passes read it.
    t.dep = Texture(sVk.depthFormat, SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET, w, w, 1);
    // Releasing also clears the handles, so after a failure the set is all null and callers need
    // to test only `col`.
    if (!t.col || !t.aux || !t.dep) {
        Release(t.col);
        Release(t.aux);
        Release(t.dep);
    }
    return t;
}

// Needed whenever the scale may have changed, since a spare has the size of the time it was made
// and TargetEnsure hands it out unchecked.
void SparesRelease() {
    while (sVk.spareCount > 0) {
        TargetSet &t = sVk.spares[--sVk.spareCount];
        Release(t.col);
        Release(t.aux);
        Release(t.dep);
    }
}

bool SpareOn() {
    if (sVk.spareOn < 0) {
        const char *v = Port_GetEnv(Sw::TargetSpares);
        sVk.spareOn = !v || atoi(v) != 0;
    }
    return sVk.spareOn != 0;
}

int LiveTargets() {
    int n = 0;
    for (SDL_GPUTexture *t : sVk.tgCol) n += t != nullptr;
    return n;
}

// The highest number of slots used by this or an earlier run, from the settings. SpareTime uses it
// to judge whether another set is worth making.
int TargetPeak() {
    if (sVk.targetPeak < 0) sVk.targetPeak = Port_Setting("gpu_targets_peak", 0);
    return sVk.targetPeak;
}

// Fills an empty slot and leaves a filled one alone. After a failed creation the slot stays empty,
// so its draws are skipped by the replay and the next call tries again.
void TargetEnsure(int i) {
    if (i < 0 || i >= kGsTargetMax || sVk.tgCol[i]) return;
    TargetSet t = sVk.spareCount > 0 ? sVk.spares[--sVk.spareCount] : TargetMake();
    sVk.tgCol[i] = t.col, sVk.tgAux[i] = t.aux, sVk.tgDep[i] = t.dep;
    // Slots count from 0, so using slot 4 with a stored peak of 4 raises it to 5. The settings are
    // written only on such a rise, not on every call.
    if (i >= TargetPeak()) {
        // Later runs make this many sets ahead, in spare time, instead of during a frame.
        sVk.targetPeak = i + 1;
        Port_SettingSave("gpu_targets_peak", sVk.targetPeak);
        Port_SettingsWrite();
    }
}

// This and the two below return 0 for a slot out of range or without textures.
GsTex TargetColor(int i) { return i >= 0 && i < kGsTargetMax ? reinterpret_cast<GsTex>(sVk.tgCol[i]) : 0; }
GsTex TargetAux(int i) { return i >= 0 && i < kGsTargetMax ? reinterpret_cast<GsTex>(sVk.tgAux[i]) : 0; }
GsTex TargetDepth(int i) { return i >= 0 && i < kGsTargetMax ? reinterpret_cast<GsTex>(sVk.tgDep[i]) : 0; }

// Both copies have the format and side of the aux target, which the plain texture copy in CopyAux
// relies on.
bool CopiesCreate() {
    u32 w = static_cast<u32>(Side());
    auto usage = SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET;
    sVk.auxCopy = Texture(SDL_GPU_TEXTUREFORMAT_R8_UNORM, usage, w, w, 1);
    sVk.dateCopy = Texture(SDL_GPU_TEXTUREFORMAT_R8_UNORM, usage, w, w, 1);
    return sVk.auxCopy && sVk.dateCopy;
}

// Everything whose size follows the scale is dropped. The two copies are remade at once, while
// targets come back through TargetEnsure when they are next used.
void ScaleChanged() {
    SDL_WaitForGPUIdle(sVk.dev);
    for (int i = 0; i < gsTargetCount && i < kGsTargetMax; i++) TargetDrop(i);
    SparesRelease();
    Release(sVk.auxCopy);
    Release(sVk.dateCopy);
    CopiesCreate();
}

// The top-left w x h texels of a texture (`bpp` bytes each) into `out`, through a download the
// caller waits for. Null on success, else the step that failed.
const char *Download(SDL_GPUTexture *tex, u32 w, u32 h, u32 bpp, std::vector<u8> &out) {
    // Blocks until the device has finished, including all work submitted earlier, so it is meant
    // for captures and tests rather than every frame.
    SDL_GPUTransferBufferCreateInfo ti{SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD, w * h * bpp, 0};
    SDL_GPUTransferBuffer *tb = SDL_CreateGPUTransferBuffer(sVk.dev, &ti);
    if (!tb) return "transfer buffer";
    const char *failed = nullptr;
    SDL_GPUCommandBuffer *cmd = SDL_AcquireGPUCommandBuffer(sVk.dev);
    SDL_GPUCopyPass *copy = cmd ? SDL_BeginGPUCopyPass(cmd) : nullptr;
    SDL_GPUFence *fence = nullptr;
    if (!cmd) failed = "command buffer";
    else if (!copy) {
        failed = "copy pass";
        // A command buffer that was acquired must be either submitted or cancelled; here nothing
        // was recorded in it.
        SDL_CancelGPUCommandBuffer(cmd);
    } else {
        SDL_GPUTextureRegion src{};
        src.texture = tex;
        src.w = w, src.h = h, src.d = 1;
        // Row length w and height h make the rows tightly packed, so texel (x, y) is at (y * w +
        // x) * bpp in `out`.
        SDL_GPUTextureTransferInfo dst{tb, 0, w, h};
        SDL_DownloadFromGPUTexture(copy, &src, &dst);
        SDL_EndGPUCopyPass(copy);
        fence = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
        if (!fence) failed = "submit";
        else if (!SDL_WaitForGPUFences(sVk.dev, true, &fence, 1)) failed = "fence wait";
        else if (const u8 *px = static_cast<const u8 *>(SDL_MapGPUTransferBuffer(sVk.dev, tb, false))) {
            out.assign(px, px + static_cast<size_t>(w) * h * bpp);
            SDL_UnmapGPUTransferBuffer(sVk.dev, tb);
        } else failed = "map";
    }
    if (fence) SDL_ReleaseGPUFence(sVk.dev, fence);
    SDL_ReleaseGPUTransferBuffer(sVk.dev, tb);
    return failed;
}

int TargetRead(int i, u8 *rgba) {
    if (i < 0 || i >= kGsTargetMax || !sVk.tgCol[i] || !rgba) return 0;
    // The picture at the internal scale, 1024 x 896 at scale 2, is read back and then reduced to
    // the console's own size in `rgba`.
    u32 w = static_cast<u32>(512 * gsScale), h = static_cast<u32>(448 * gsScale);
    std::vector<u8> px;
    // Download returns the name of the failed step, so a non-null result means failure.
    if (Download(sVk.tgCol[i], w, h, 4, px)) return 0;
    GsDraw_ReduceToConsole(px.data(), static_cast<int>(w), rgba);
    return 1;
}

// Copies the colour only. It is submitted at once, so it acts on the targets as the last frame end
// left them, before any draw still waiting in the list.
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
    // The device must be idle while the swapchain changes. Without vsync, mailbox is preferred
    // because it does not tear, then immediate; if neither is offered the mode stays vsync, which
    // is always available.
    if (!sVk.dev || !sVk.window) return;
    SDL_WaitForGPUIdle(sVk.dev);
    SDL_GPUPresentMode mode = SDL_GPU_PRESENTMODE_VSYNC;
    const char *name = "vsync";
    if (!on) {
        if (SDL_WindowSupportsGPUPresentMode(sVk.dev, sVk.window, SDL_GPU_PRESENTMODE_MAILBOX))
            mode = SDL_GPU_PRESENTMODE_MAILBOX, name = "mailbox";
        else if (SDL_WindowSupportsGPUPresentMode(sVk.dev, sVk.window, SDL_GPU_PRESENTMODE_IMMEDIATE))
            mode = SDL_GPU_PRESENTMODE_IMMEDIATE, name = "immediate";
    }
    SDL_SetGPUSwapchainParameters(sVk.dev, sVk.window, SDL_GPU_SWAPCHAINCOMPOSITION_SDR, mode);
    fprintf(stderr, "qor: present mode %s\n", name);
}

// The replay clip's texture and buffer, once the clip side no longer reads the buffer.
void ClipRelease() {
    Clip &c = sClip;
    // The clip side may still be reading the mapped memory, so its conversion has to end before
    // the buffer is unmapped and released.
    if (c.held) {
        Port_QuelmCaptureWait();
        SDL_UnmapGPUTransferBuffer(sVk.dev, c.buf);
        c.held = false;
    }
    if (c.fence) SDL_ReleaseGPUFence(sVk.dev, c.fence);
    if (c.buf) SDL_ReleaseGPUTransferBuffer(sVk.dev, c.buf);
    Release(c.tex);
    c.fence = nullptr, c.buf = nullptr, c.tex = nullptr;
}

// Everything made so far, released after a failed start.
void ReleaseAll() {
    for (int i = 0; i < sVk.pendingCount; i++) free(sVk.pending[i].px);
    sVk.pendingCount = 0;
    if (sVk.dev) {
        ClipRelease();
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
        SparesRelease();
        for (int i = 0; i < sVk.poolCount; i++)
            for (int k = 0; k < sVk.pool[i].count; k++) Release(sVk.pool[i].spare[k]);
        Release(sVk.white);
        Release(sVk.auxCopy);
        Release(sVk.dateCopy);
        // The window has to be given back while the device still exists, and the device has to go
        // before the window is destroyed below.
        if (sVk.claimed) SDL_ReleaseWindowFromGPUDevice(sVk.dev, sVk.window);
        SDL_DestroyGPUDevice(sVk.dev);
    }
    if (sVk.window) GsDraw_WindowDestroy();
    delete[] sVk.auxNeed;
    // Back to the initial values, including the -1 marks, so that VkInit can start from the
    // beginning.
    sVk = Vk{};
}

int Fail(const char *step) {
    // The message comes first because it prints SDL's last error, which the releases could
    // replace.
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
    // The keys already made and the free room in the table are handed to the parser, so the file
    // can neither repeat a pipeline nor overfill the table.
    u32 known[kVkPipeMax], keys[kVkPipeMax];
    for (int i = 0; i < sVk.pipeCount; i++) known[i] = sVk.pipes[i].key;
    int count = GsVk_PipelineFileKeys(text.data(), text.size(), sVk.stencil, known, sVk.pipeCount, keys,
                                      kVkPipeMax - sVk.pipeCount);
    int made = 0;
    // 0 for `remember`: these keys are in the file already. Making them here moves the cost of
    // creation from the first use during play to the start.
    for (int i = 0; i < count; i++) made += PipelineCreate(keys[i], 0) >= 0;
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    fprintf(stderr, "qor: %d pipelines of earlier runs created in %.0f ms (%s)\n", made, ms, name.c_str());
}

// A text property of the device; none when empty or not given. SDL 3.2 gives the device no
// properties (no device name or driver details), so the renderer line names the driver alone there.
const char *DeviceProperty(const char *name) {
#if SDL_VERSION_ATLEAST(3, 4, 0)
    const char *v = SDL_GetStringProperty(SDL_GetGPUDeviceProperties(sVk.dev), name, nullptr);
    return v && *v ? v : nullptr;
#else
    (void)name;
    return nullptr;
#endif
}

// Returns 1 when the renderer is ready, else 0. After the window step, failures go through Fail,
// which releases what was made and leaves sVk as new. The order matters: programs before the
// pipelines built from them, the claimed window before the present mode.
int VkInit() {
    if (sVk.dev) {  // made once per process; a second start keeps the device and drops the targets
        SDL_WaitForGPUIdle(sVk.dev);
        for (int i = 0; i < kGsTargetMax; i++) TargetDrop(i);
        SparesRelease();
        // Makes TargetPeak read the setting again.
        sVk.targetPeak = -1;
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
    // The format must serve as a depth target and be readable by programs at the same time. If it
    // cannot, plain 32-bit depth is used and PipeGet takes the shadow bit off every key.
    sVk.stencil = SDL_GPUTextureSupportsFormat(
        sVk.dev, SDL_GPU_TEXTUREFORMAT_D32_FLOAT_S8_UINT, SDL_GPU_TEXTURETYPE_2D,
        SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_DEPTH_STENCIL_TARGET);
    sVk.depthFormat = sVk.stencil ? SDL_GPU_TEXTUREFORMAT_D32_FLOAT_S8_UINT : SDL_GPU_TEXTUREFORMAT_D32_FLOAT;
    if (!sVk.stencil) fputs("qor: shadow stencil unavailable; flat shadows may show overlapping model parts\n", stderr);
    sVk.window = GsDraw_WindowCreate(0);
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
    // Starting sizes: 448 KB for GS vertices, and below 3 MB for VU vertices and 512 KB for
    // indices. Without dynamic geometry the limit is used from the start.
    bool dyn = GeometryDynamic();
    if (!GeometryReserve(sVk.gs, dyn ? 0x70000 : kGsVertBufBytes, kGsVertBufBytes, SDL_GPU_BUFFERUSAGE_VERTEX,
                         "GS vertices"))
        return Fail("no GS vertex buffer");
    // The loop number is the sampler's bit set. Number 9, for example, is linear, repeating both
    // ways, with mipmaps; without bit 8 the maximum level of 0 keeps sampling on the base level.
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
    // The result is not tested here: a failure leaves `buf` null, which the common check further
    // down catches.
    GeometryReserve(sVk.vuv, dyn ? 0x300000 : kGsVuVertBufBytes, kGsVuVertBufBytes, SDL_GPU_BUFFERUSAGE_VERTEX,
                    "VU vertices");
    GeometryReserve(sVk.vui, dyn ? 0x80000 : kGsVuIdxBufBytes, kGsVuIdxBufBytes, SDL_GPU_BUFFERUSAGE_INDEX,
                    "VU indices");
    sVk.white = Texture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, SDL_GPU_TEXTUREUSAGE_SAMPLER, 1, 1, 1);
    if (sVk.white) {
        void *px = malloc(4);
        if (px) memset(px, 0xFF, 4);
        // Goes through the ordinary queue, so the texel turns white at the first frame end, before
        // that frame's draws. TexUpload also accepts a null block.
        TexUpload(reinterpret_cast<GsTex>(sVk.white), 0, 1, 1, kGsTexRgba8, px, 4);
    }
    sVk.fxVs = Shader("fx.vert", SDL_GPU_SHADERSTAGE_VERTEX, 0, 0);
    SDL_GPUShader *outline = Shader("outline.frag", SDL_GPU_SHADERSTAGE_FRAGMENT, 1, 1);
    if (sVk.fxVs && outline)
        sVk.outlinePipe = EffectPipe(outline, SDL_GPU_BLENDFACTOR_ONE, SDL_GPU_BLENDFACTOR_ONE,
                                     SDL_GPU_BLENDOP_REVERSE_SUBTRACT);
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
    sVk.dclutFs = Shader("dclut.frag", SDL_GPU_SHADERSTAGE_FRAGMENT, 3, 1);
    bool copies = CopiesCreate();
    bool samplers = true;
    for (SDL_GPUSampler *s : sVk.samplers) samplers = samplers && s;
    if (!sVk.vuv.buf || !sVk.vui.buf || !sVk.vu[0] || !sVk.vu[1] || !sVk.vu[2] || !sVk.white || !sVk.dclutFs ||
        !copies || !samplers)
        return Fail("a buffer, program, texture or sampler is missing");
    // Sized for the longest possible list, so a draw's index is always a valid index here.
    sVk.auxNeed = new (std::nothrow) VkAuxNeed[kGsDrawMax];
    if (!sVk.auxNeed) return Fail("no memory for the aux plan");
    const char *driver = SDL_GetGPUDeviceDriver(sVk.dev);
    const char *name = DeviceProperty("SDL.gpu.device.name"), *info = DeviceProperty("SDL.gpu.device.driver_info");
    if (!Ui_Init(sVk.window, sVk.dev, nullptr, name ? name : driver ? driver : "vulkan"))
        fputs("qor: the settings window could not be set up\n", stderr);
    fprintf(stderr, "qor: GPU renderer: %s%s%s%s%s\n", driver ? driver : "?", name ? ", " : "", name ? name : "",
            info ? ", driver " : "", info ? info : "");
    fprintf(stderr, "qor: %d logical processors, %d MB of memory\n", SDL_GetNumLogicalCPUCores(), SDL_GetSystemRAM());
    // Needs `fxVs`, which every full-screen pipeline shares. A failure here does not stop the
    // start.
    LookCreate();
    // Comes last because PipelineCreate picks from all the programs and the depth format set
    // above.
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
    const GsDrawList *list = nullptr;  // the list handed to the frame end
    SDL_GPUCommandBuffer *cmd = nullptr;
    SDL_GPURenderPass *pass = nullptr;
    int slot = -1;
    int vbuf = -1;
    // What is bound in the open pass; -1 means nothing yet. The replay compares each draw with
    // these to leave out repeated bindings.
    int pipe = -1, uniform = -1, sampler = -1;
    SDL_GPUTexture *tex = nullptr;
    bool haveParams = false;
    GsParams params{};
    bool haveScissor = false;
    SDL_Rect scissor{};
    float blendc = -1.0f;

    void end() {
        if (pass) SDL_EndGPURenderPass(pass);
        pass = nullptr;
        // No slot matches -1, so the next ordinary draw opens a pass again.
        slot = -1;
    }
    void forget() {
        vbuf = pipe = uniform = sampler = -1;
        tex = nullptr;
        // Bindings and scissor end with their pass, and the effect passes push their own data into
        // the same uniform slot, so the parameters must be sent anew as well.
        haveParams = haveScissor = false;
        blendc = -1.0f;
    }
    // A pass on the slot's colour, aux and depth.
    // `black`: a folded clear, black even where new targets show magenta.
    void begin(int t, SDL_GPULoadOp load, float depth, SDL_GPULoadOp stencilLoad, bool black = false) {
        // Ends any pass still open. One load operation serves colour, aux and depth, while the
        // stencil has its own because shadows need it cleared in the middle of a picture.
        end();
        SDL_GPUColorTargetInfo ct[2]{};
        ct[0].texture = sVk.tgCol[t];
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
        // Stencil values live only as long as the pass. That is why a run of shadow draws must
        // begin with a pass that clears them.
        ds.stencil_store_op = SDL_GPU_STOREOP_DONT_CARE;
        ds.clear_stencil = 0;
        pass = SDL_BeginGPURenderPass(cmd, ct, 2, &ds);
        // If the pass could not be opened the slot stays -1 and the caller skips its draw.
        slot = pass ? t : -1;
        forget();
        if (pass && sVk.stencil) SDL_SetGPUStencilReference(pass, 0);
        // From now on the target has defined contents, so later passes load it instead of
        // clearing.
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
        // VU draws count indices and GS draws count vertices. The vertex offset is 0, so the
        // indices are positions in the whole VU vertex buffer.
        if (d.vu) SDL_DrawGPUIndexedPrimitives(pass, d.count, 1, d.first, 0, 0);
        else SDL_DrawGPUPrimitives(pass, d.count, 1, d.first, 0);
    }
};

void Blit(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *src, u32 sw, u32 sh, SDL_GPUTexture *dst, u32 dx, u32 dy, u32 dw,
          u32 dh, SDL_GPULoadOp load) {
    // Stretches the top-left sw x sh texels into the given rectangle with linear filtering. The
    // clear colour matters only for a clearing load, and no pass may be open.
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

void CopyAux(SDL_GPUCommandBuffer *cmd, int t, SDL_GPUTexture *dst, int x, int y, int w, int h) {
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    // Source and destination use the same position, so programs can read the copy at the
    // coordinates of the target itself.
    SDL_GPUTextureLocation a{sVk.tgAux[t], 0, 0, static_cast<u32>(x), static_cast<u32>(y), 0};
    SDL_GPUTextureLocation b{dst, 0, 0, static_cast<u32>(x), static_cast<u32>(y), 0};
    SDL_CopyGPUTextureToTexture(copy, &a, &b, static_cast<u32>(w), static_cast<u32>(h), 1, false);
    SDL_EndGPUCopyPass(copy);
}

void UploadGeometry(SDL_GPUCopyPass *copy, Geometry &g, const void *data, u32 bytes) {
    if (!bytes) return;
    // `true` lets SDL switch to fresh memory when an earlier frame is still reading the buffer,
    // instead of overwriting it; the upload below does the same on the device side. The bytes fit
    // because GeometryReserve ran before.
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
    // Each block is rounded up to 16 bytes, 20 becoming 32, so every start is a multiple of the
    // largest texel block. The copy loop must use the same rounding or it would run past the
    // buffer.
    for (int i = 0; i < sVk.pendingCount; i++) total += (sVk.pending[i].bytes + 15u) & ~15u;
    if (total) {
        // At least 4 MB, above that rounded up to whole megabytes: 5000000 bytes ask for 5242880.
        // The buffer is kept between frames and replaced only by a larger one.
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
            SDL_GPUTextureTransferInfo src{sVk.texXfer, at, 0, 0};
            SDL_GPUTextureRegion dst{};
            dst.texture = u.tex;
            dst.mip_level = u.level;
            dst.w = u.w, dst.h = u.h, dst.d = 1;
            // No cycling here: it would give the texture new memory and lose the levels uploaded
            // before this one.
            SDL_UploadToGPUTexture(copy, &src, &dst, false);
            at += (u.bytes + 15u) & ~15u;
        }
        // Freed whether or not the copy could be recorded, since the queue owns the block and is
        // emptied below.
        free(u.px);
    }
    if (m) SDL_UnmapGPUTransferBuffer(sVk.dev, sVk.texXfer);
    sVk.pendingCount = 0;
}

void UploadFrameBuffers(SDL_GPUCopyPass *copy, std::vector<SDL_GPUTransferBuffer *> &used) {
    // Bit 0 and bit 1 ask for the two frame buffers that the program wrote directly into GS
    // memory. VkFrameEnd clears the bits after the uploads.
    int bits = GsDraw_Stats().fbUploads;
    for (int n = 0; n < 2; n++) {
        if (!(bits & (1 << n))) continue;
        if (!sVk.fbTex[n]) sVk.fbTex[n] = Texture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, SDL_GPU_TEXTUREUSAGE_SAMPLER,
                                                  1024, 1024, 1);
        // 1024 x 1024 texels of 4 bytes.
        SDL_GPUTransferBufferCreateInfo ti{SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD, 0x400000, 0};
        SDL_GPUTransferBuffer *tb = sVk.fbTex[n] ? SDL_CreateGPUTransferBuffer(sVk.dev, &ti) : nullptr;
        if (!tb) continue;
        if (u32 *px = static_cast<u32 *>(SDL_MapGPUTransferBuffer(sVk.dev, tb, false))) {
            u32 bp = n ? 0xE00 : 0;
            // Reads texel by texel through Gs_VramRead, because GS memory is not laid out in rows,
            // and sets alpha to 255 so that the picture is opaque.
            for (u32 y = 0; y < 1024; y++)
                for (u32 x = 0; x < 1024; x++) px[y * 1024 + x] = Gs_VramRead(bp, 8, kPsmCt32, x, y) | 0xFF000000u;
            SDL_UnmapGPUTransferBuffer(sVk.dev, tb);
            SDL_GPUTextureTransferInfo src{tb, 0, 1024, 1024};
            SDL_GPUTextureRegion dst{};
            dst.texture = sVk.fbTex[n];
            dst.w = dst.h = 1024, dst.d = 1;
            SDL_UploadToGPUTexture(copy, &src, &dst, false);
        }
        // Kept until the command buffer that reads it has been submitted; VkFrameEnd releases the
        // list.
        used.push_back(tb);
    }
}

u32 KeyOf(int pipeline) {
    return pipeline >= 0 && pipeline < sVk.pipeCount ? sVk.pipes[pipeline].key : 0;
}

// One ordinary draw, its aux output only where the plan needs it.
void DrawOrdinary(Replay &r, u32 i, const GsDraw &d, bool planned) {
    int own = d.pipeline;
    const int *s = d.scissor;
    // Without a plan, or when the key does not write alpha (mask bit 8), there is no aux output to
    // save, so the draw goes out as it is.
    if (!planned || !(sVk.pipes[own].key & (8u << kPipeMaskShift))) {
        r.bindPipe(own);
        r.setScissor(s[0], s[1], s[2], s[3]);
        r.draw(d);
        return;
    }
    const VkAuxNeed &n = sVk.auxNeed[i];
    // An empty rectangle means that no later draw reads the aux here, so the cheaper twin serves
    // the whole draw.
    if (n.x0 >= n.x1 || n.y0 >= n.y1) {
        r.bindPipe(PipeNoAux(own));
        r.setScissor(s[0], s[1], s[2], s[3]);
        r.draw(d);
        return;
    }
    // The scissor is kept as corner and size, the need as two corners.
    bool inside = s[0] >= n.x0 && s[1] >= n.y0 && s[0] + s[2] <= n.x1 && s[1] + s[3] <= n.y1;
    int other = PipeNoAux(own);
    // Drawn whole when everything is needed, when there is no twin, or for VU draws, whose
    // geometry would otherwise be run up to five times.
    if (d.vu || inside || other == own) {
        r.bindPipe(own);
        r.setScissor(s[0], s[1], s[2], s[3]);
        r.draw(d);
        return;
    }
    r.bindPipe(own);
    r.setScissor(n.x0, n.y0, n.x1 - n.x0, n.y1 - n.y0);
    r.draw(d);
    r.bindPipe(other);
    int sx1 = s[0] + s[2], sy1 = s[1] + s[3];
    // The scissor minus the needed rectangle, as top, bottom, left and right. For scissor 0, 0,
    // 512 x 448 and a need from (100, 50) to (200, 150) they are 512 x 50, 512 x 298, 100 x 100
    // and 312 x 100. They do not overlap, so blending still happens once per pixel; empty ones are
    // skipped.
    const int bands[4][4] = {{s[0], s[1], s[2], n.y0 - s[1]},
                             {s[0], n.y1, s[2], sy1 - n.y1},
                             {s[0], n.y0, n.x0 - s[0], n.y1 - n.y0},
                             {n.x1, n.y0, sx1 - n.x1, n.y1 - n.y0}};
    for (const auto &b : bands) {
        if (b[2] <= 0 || b[3] <= 0) continue;
        r.setScissor(b[0], b[1], b[2], b[3]);
        r.draw(d);
    }
}

// The grade's uniform block: g, h, o, q, then two vectors per light.
struct GradeParams {
    // These four vectors take 64 bytes; the asserted 576 leaves 512 for the lights, which is 16
    // lights of 32 bytes. The order must match the program's block.
    float g[4], h[4], o[4], q[4];
    float lights[kGsLightMax][2][4];
};
static_assert(sizeof(GradeParams) == 576);

void GradeParamsOf(const GsDraw &d, GradeParams *u) {
    *u = GradeParams{};
    memcpy(u->g, d.grade.tone, sizeof u->g);
    memcpy(u->h, d.rect, sizeof u->h);
    memcpy(u->o, d.orig, sizeof u->o);
    // For a grade draw `src` is the number of its light set; one out of range uses set 0.
    int set = d.src >= 0 && d.src < kGsGradeSets ? d.src : 0;
    int n = gsGradeLightCount[set];
    n = n < 0 ? 0 : n > kGsLightMax ? kGsLightMax : n;
    u->q[0] = d.blendc;
    // Settings are in percent: 50 becomes 0.5.
    u->q[1] = static_cast<float>(d.grade.halfVivid) / 100;
    u->q[2] = static_cast<float>(d.grade.energyLight) / 100;
    u->q[3] = static_cast<float>(n);
    for (int i = 0; i < n; i++) {
        const GsLight &l = gsGradeLights[set][i];
        // Note the order: the radius sits before z in the first vector, and w follows the colour
        // in the second.
        float a[4] = {l.x, l.y, l.rad, l.z}, b[4] = {l.r, l.g, l.b, l.w};
        memcpy(u->lights[i][0], a, sizeof a);
        memcpy(u->lights[i][1], b, sizeof b);
    }
}

// Native 6: the picture is copied with its mipmaps, its mean followed into the balance, and the
// look drawn over the slot's colour from the copy, the depth and the balance.
void GradePass(SDL_GPUCommandBuffer *cmd, const GsDraw &d, int t) {
    // Runs with no pass open, as it records a copy and two passes of its own. The caller has ended
    // the replay's pass.
    if (!sVk.gradePipe) return;
    u32 w = static_cast<u32>(Side());
    if (!sVk.gradeCopy || sVk.gradeW != w) {
        Release(sVk.gradeCopy);
        u32 levels = 0;
        // Full mip chain down to one texel: 11 levels for a side of 1024, 12 for 2048.
        for (u32 v = w; v; v >>= 1) levels++;
        sVk.gradeCopy = Texture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM,
                                SDL_GPU_TEXTUREUSAGE_SAMPLER | SDL_GPU_TEXTUREUSAGE_COLOR_TARGET, w, w, levels);
        sVk.gradeW = sVk.gradeCopy ? w : 0;
        sVk.gradeLevels = levels;
        if (!sVk.gradeCopy) return;
    }
    // The look is drawn onto the same texture it reads from, which a pass cannot do, so it reads
    // this copy.
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    SDL_GPUTextureLocation a{sVk.tgCol[t], 0, 0, 0, 0, 0};
    SDL_GPUTextureLocation b{sVk.gradeCopy, 0, 0, 0, 0, 0};
    SDL_CopyGPUTextureToTexture(copy, &a, &b, w, w, 1, false);
    SDL_EndGPUCopyPass(copy);
    SDL_GenerateMipmapsForGPUTexture(cmd, sVk.gradeCopy);

    SDL_GPUColorTargetInfo bt{};
    bt.texture = sVk.balance;
    bt.load_op = sVk.balanceFresh ? SDL_GPU_LOADOP_CLEAR : SDL_GPU_LOADOP_LOAD;
    bt.store_op = SDL_GPU_STOREOP_STORE;
    if (SDL_GPURenderPass *p = SDL_BeginGPURenderPass(cmd, &bt, 1, nullptr)) {
        SDL_BindGPUGraphicsPipeline(p, sVk.avgPipe);
        // The balance moves 6 percent of the way to the new mean each time, so about half of a
        // sudden change is reached after 11 frames. The first time k is 1 and the mean is taken
        // whole.
        float k = sVk.balanceFresh ? 1.0f : 0.06f;
        SDL_SetGPUBlendConstants(p, SDL_FColor{k, k, k, k});
        SDL_GPUTextureSamplerBinding s{sVk.gradeCopy, sVk.gradeSampler};
        SDL_BindGPUFragmentSamplers(p, 0, &s, 1);
        // Each doubling of the scale adds one to the first value: 6 at scale 1, 7 at 2, 8 at 4. As
        // mip levels these all have 16 texels a side. The next two values equal 512/1024 and
        // 448/1024, the picture's share of the square.
        int halvings = 0;
        for (int v = static_cast<int>(gsScale); v > 1; v >>= 1) halvings++;
        float u[4] = {static_cast<float>(6 + halvings), 0.5f, 0.4375f, 0};
        SDL_PushGPUFragmentUniformData(cmd, 0, u, sizeof u);
        SDL_DrawGPUPrimitives(p, 3, 1, 0, 0);
        SDL_EndGPURenderPass(p);
        // Cleared only once the pass was really recorded, so a failed one leaves the next frame to
        // start the mean.
        sVk.balanceFresh = false;
    }

    SDL_GPUColorTargetInfo ct{};
    ct.texture = sVk.tgCol[t];
    ct.load_op = SDL_GPU_LOADOP_LOAD;
    ct.store_op = SDL_GPU_STOREOP_STORE;
    SDL_GPURenderPass *p = SDL_BeginGPURenderPass(cmd, &ct, 1, nullptr);
    if (!p) return;
    SDL_BindGPUGraphicsPipeline(p, sVk.gradePipe);
    SDL_Rect sc{d.scissor[0], d.scissor[1], d.scissor[2], d.scissor[3]};
    SDL_SetGPUScissor(p, &sc);
    // The depth texture can be sampled here because this pass has no depth target.
    SDL_GPUTextureSamplerBinding s[3] = {
        {sVk.gradeCopy, sVk.gradeSampler}, {sVk.tgDep[t], sVk.samplers[6]}, {sVk.balance, sVk.samplers[6]}};
    SDL_BindGPUFragmentSamplers(p, 0, s, 3);
    GradeParams u;
    GradeParamsOf(d, &u);
    SDL_PushGPUFragmentUniformData(cmd, 0, &u, sizeof u);
    SDL_DrawGPUPrimitives(p, 3, 1, 0, 0);
    SDL_EndGPURenderPass(p);
}

void ReplayDraws(Replay &r) {
    const int w = Side();
    // The plan covers the whole list before the first draw is issued, as a draw's aux is needed
    // only if something later reads it.
    bool planned = GsVk_AuxPlan(KeyOf, sVk.auxBegan, sVk.auxNeed) != 0;
    for (u32 i = 0; i < r.list->drawCount; i++) {
        const GsDraw &d = r.list->draws[i];
        int t = d.target;
        if (t < 0 || t >= kGsTargetMax || !sVk.tgCol[t]) continue;
        GsTarget &tg = gsTargets[t];
        if (d.native >= kGsNativeFbUpload0) {
            r.end();
            int n = d.native - kGsNativeFbUpload0;
            // Skips a picture that could not be uploaded.
            if (n > 1 || !sVk.fbTex[n]) continue;
            // The whole target is overwritten, so its old contents need not be loaded, and it
            // counts as cleared afterwards.
            Blit(r.cmd, sVk.fbTex[n], 1024, 1024, sVk.tgCol[t], 0, 0, static_cast<u32>(w), static_cast<u32>(w),
                 SDL_GPU_LOADOP_DONT_CARE);
            tg.cleared = 1;
            continue;
        }
        if (d.native != kGsNativeNone) {
            // Copies and the effects' own passes cannot be recorded inside an open pass. The next
            // ordinary draw opens one again, loading what is there.
            r.end();
            // These steps read the target, and one that was not drawn to or cleared has no
            // contents to read.
            if (!tg.cleared) continue;
            if (d.native == kGsNativeAuxCopy) {
                int x = 0, y = 0, rw = w, rh = w;
                // When the plan names no region for this copy, the whole target is copied.
                if (!GsVk_AuxRegion(i, &x, &y, &rw, &rh)) x = y = 0, rw = rh = w;
                CopyAux(r.cmd, t, sVk.auxCopy, x, y, rw, rh);
            } else if (d.native == kGsNativeDateCopy) {
                int x, y, rw, rh;
                // Unlike the aux copy, a date copy without a region is left out.
                if (GsDraw_DateRegion(i, &x, &y, &rw, &rh)) CopyAux(r.cmd, t, sVk.dateCopy, x, y, rw, rh);
            } else if (d.native == kGsNativeOutline || d.native == kGsNativeAlphaKey) {
                SDL_GPUColorTargetInfo ct{};
                ct.texture = sVk.tgCol[t];
                ct.load_op = SDL_GPU_LOADOP_LOAD;
                ct.store_op = SDL_GPU_STOREOP_STORE;
                SDL_GPURenderPass *p = SDL_BeginGPURenderPass(r.cmd, &ct, 1, nullptr);
                if (!p) continue;
                SDL_BindGPUGraphicsPipeline(p, d.native == kGsNativeOutline ? sVk.outlinePipe : sVk.keyPipe);
                SDL_GPUTextureSamplerBinding b{sVk.auxCopy, sVk.samplers[6]};
                SDL_BindGPUFragmentSamplers(p, 0, &b, 1);
                float step[4];
                GsShaders_OutlineStep(step);
                // The alpha key program was created with no uniform block, so only the outline
                // gets the step.
                if (d.native == kGsNativeOutline) SDL_PushGPUFragmentUniformData(r.cmd, 0, step, sizeof step);
                SDL_Rect sc{d.scissor[0], d.scissor[1], d.scissor[2], d.scissor[3]};
                SDL_SetGPUScissor(p, &sc);
                SDL_DrawGPUPrimitives(p, 3, 1, 0, 0);
                SDL_EndGPURenderPass(p);
            } else if (d.native == kGsNativeDepthTable) {
                // The pipeline must be one made with the kPipeFx bit: two colour targets and no
                // depth, like the pass opened here.
                if (d.pipeline < 0 || d.pipeline >= sVk.pipeCount) continue;
                SDL_GPUColorTargetInfo ct[2]{};
                ct[0].texture = sVk.tgCol[t];
                ct[1].texture = sVk.tgAux[t];
                for (auto &c : ct) c.load_op = SDL_GPU_LOADOP_LOAD, c.store_op = SDL_GPU_STOREOP_STORE;
                SDL_GPURenderPass *p = SDL_BeginGPURenderPass(r.cmd, ct, 2, nullptr);
                if (!p) continue;
                SDL_BindGPUGraphicsPipeline(p, sVk.pipes[d.pipeline].pipe);
                SDL_SetGPUBlendConstants(p, SDL_FColor{d.blendc, d.blendc, d.blendc, d.blendc});
                SDL_GPUTexture *tex = d.tex ? reinterpret_cast<SDL_GPUTexture *>(d.tex) : sVk.white;
                SDL_GPUTextureSamplerBinding b[3] = {
                    {sVk.tgDep[t], sVk.samplers[6]}, {sVk.auxCopy, sVk.samplers[6]}, {tex, sVk.samplers[6]}};
                SDL_BindGPUFragmentSamplers(p, 0, b, 3);
                // The order that the dclut program reads: the draw's `src` number, then the depth
                // range.
                float u[4] = {static_cast<float>(d.src), d.depthTable.zRange, 0, 0};
                SDL_PushGPUFragmentUniformData(r.cmd, 0, u, sizeof u);
                SDL_Rect sc{d.scissor[0], d.scissor[1], d.scissor[2], d.scissor[3]};
                SDL_SetGPUScissor(p, &sc);
                SDL_DrawGPUPrimitives(p, 3, 1, 0, 0);
                SDL_EndGPURenderPass(p);
            } else if (d.native == kGsNativeGrade) {
                GradePass(r.cmd, d, t);
            }
            continue;
        }
        if (d.pipeline < 0 || d.pipeline >= sVk.pipeCount || GsDiag_FxSkip(d)) continue;
        float clearDepth = 0;
        // A draw that only clears the target is not drawn: the pass starts over with a clear to
        // that depth, which spares loading the old contents.
        if (GsVk_ClearDraw(d, sVk.pipes[d.pipeline].key, &clearDepth)) {
            r.begin(t, SDL_GPU_LOADOP_CLEAR, clearDepth, SDL_GPU_LOADOP_DONT_CARE, true);
            continue;
        }
        u32 key = sVk.pipes[d.pipeline].key;
        // True for the first of a run of shadow draws on one target. Of three in a row, the first
        // starts a pass with the stencil cleared and the other two stay in it, so together they
        // darken each pixel once.
        bool shadowStart = false;
        if (key & kPipeShadow) {
            const GsDraw *prev = i ? &r.list->draws[i - 1] : nullptr;
            shadowStart = !prev || prev->native != kGsNativeNone || prev->target != t ||
                          !(KeyOf(prev->pipeline) & kPipeShadow);
        }
        // A shadow run on a target with contents restarts the pass even if the slot is already
        // open, since the stencil can be cleared only at a pass start. A target without contents
        // gets its stencil cleared by the branch below.
        if (shadowStart && tg.cleared) r.begin(t, SDL_GPU_LOADOP_LOAD, 0, SDL_GPU_LOADOP_CLEAR);
        else if (r.slot != t) {
            r.begin(t, tg.cleared ? SDL_GPU_LOADOP_LOAD : SDL_GPU_LOADOP_CLEAR, 0,
                    shadowStart ? SDL_GPU_LOADOP_CLEAR : SDL_GPU_LOADOP_DONT_CARE);
        }
        if (!r.pass) continue;
        int kind = d.vu ? 1 : 0;
        if (kind != r.vbuf) {
            SDL_GPUBufferBinding vb{kind ? sVk.vuv.buf : sVk.gs.buf, 0};
            SDL_BindGPUVertexBuffers(r.pass, 0, &vb, 1);
            if (kind) {
                SDL_GPUBufferBinding ib{sVk.vui.buf, 0};
                SDL_BindGPUIndexBuffer(r.pass, &ib, SDL_GPU_INDEXELEMENTSIZE_32BIT);
            }
            r.vbuf = kind;
        }
        // The uniform number is checked against the list's count; consecutive draws of one model
        // share a number and push the block once.
        if (d.vu && d.uniform != r.uniform && d.uniform >= 0 && static_cast<u32>(d.uniform) < r.list->vuUniCount) {
            SDL_PushGPUVertexUniformData(r.cmd, 0, &r.list->vuUni[d.uniform], sizeof(Vu0Uniform));
            r.uniform = d.uniform;
        }
        SDL_GPUTexture *tex = d.tex ? reinterpret_cast<SDL_GPUTexture *>(d.tex) : sVk.white;
        if (tex != r.tex || d.sampler != r.sampler) {
            // The mask keeps the number within the 16 samplers. The date copy is bound for every
            // draw because all GS fragment programs declare two samplers.
            SDL_GPUTextureSamplerBinding b[2] = {{tex, sVk.samplers[d.sampler & 15]}, {sVk.dateCopy, sVk.samplers[6]}};
            SDL_BindGPUFragmentSamplers(r.pass, 0, b, 2);
            r.tex = tex;
            r.sampler = d.sampler;
        }
        GsParams p;
        DrawParams(d, &p);
        // Compared as bytes, so a block that is equal in every member is not sent again.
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

// The slot that holds the picture to show: the one of the main frame buffer, or slot 0 when that
// is unknown. -1 when it has no textures or nothing was drawn in it, and then the window stays
// black.
int PictureSlot() {
    int slot = gGsMainFbp >= 0 ? GsDraw_TargetGet(static_cast<u32>(gGsMainFbp), 0) : -1;
    if (slot < 0 && gsTargetCount > 0) slot = 0;
    if (slot < 0 || slot >= kGsTargetMax || !sVk.tgCol[slot] || !gsTargets[slot].cleared) return -1;
    return slot;
}

void Present(SDL_GPUCommandBuffer *cmd, SDL_GPUTexture *image, u32 ww, u32 wh, int slot) {
    float a = Port_PageAspectMilli() / 1000.0f;
    u32 pw = ww, ph = wh, left = 0, top = 0;
    // Fits the picture into the window and centres it. In a window of 1920 x 1080 with an aspect
    // of 1.333 the picture is 1440 wide with 240 black on either side; a window that is too tall
    // gets bars above and below.
    if (ww > wh * a) {
        pw = static_cast<u32>(wh * a + 0.5f);
        left = (ww - pw) / 2;
    } else {
        ph = static_cast<u32>(ww / a + 0.5f);
        top = (wh - ph) / 2;
    }
    // Published for other code through globals, which is why WindowPicture puts them back after
    // drawing at another size.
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
    Blit(cmd, sVk.tgCol[slot], static_cast<u32>(512 * gsScale), static_cast<u32>(448 * gsScale), image, left, top, pw,
         ph, SDL_GPU_LOADOP_LOAD);
}

// ---- after presenting ----

void *LagWaiter(void *) {
    for (;;) {
        pthread_mutex_lock(&sLagLock);
        while (sLagTail == sLagHead) pthread_cond_wait(&sLagWake, &sLagLock);
        // The fence is taken out under the lock but waited for outside it, so that Submit is not
        // held up while the device works. Its ring entry may be reused at once.
        SDL_GPUFence *fence = sLagFences[sLagTail % kLagRing];
        sLagTail++;
        pthread_mutex_unlock(&sLagLock);
        SDL_WaitForGPUFences(sVk.dev, true, &fence, 1);
        Port_LagMark('G');
        SDL_ReleaseGPUFence(sVk.dev, fence);
    }
    return nullptr;
}

// Hands the frame to the device; with the lag log the waiter thread marks when the device is done.
void Submit(SDL_GPUCommandBuffer *cmd) {
    if (!Port_GetEnv(Sw::LagLog)) {
        SDL_SubmitGPUCommandBuffer(cmd);
        Port_LagMark('S');
        return;
    }
    SDL_GPUFence *fence = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
    Port_LagMark('S');
    // No fence means the submission failed, so there is nothing to wait for.
    if (!fence) return;
    pthread_mutex_lock(&sLagLock);
    if (!sLagStarted) {
        pthread_t t;
        // Started with the first fence. If the thread cannot be made the flag stays false, this
        // fence is released, and the next frame tries again.
        sLagStarted = pthread_create(&t, nullptr, LagWaiter, nullptr) == 0;
        if (sLagStarted) pthread_detach(t);
    }
    if (!sLagStarted || sLagHead - sLagTail > kLagRing - 1) {
        SDL_ReleaseGPUFence(sVk.dev, fence);  // the waiter is behind: this frame goes unmarked
    } else {
        sLagFences[sLagHead % kLagRing] = fence;
        sLagHead++;
        pthread_cond_signal(&sLagWake);
    }
    pthread_mutex_unlock(&sLagLock);
}

// "QOR_SHOT": the picture slot's colour (or aux) at the internal scale, as a PPM.
void Screenshot(int slot) {
    if (slot < 0 || !GsShot_Due(gGsFrame, gPortVBlanks)) return;
    u32 w = static_cast<u32>(512 * gsScale), h = static_cast<u32>(448 * gsScale);
    int aux = GsShot_Aux();
    // The aux has a single byte a texel, the colour four.
    u32 bpp = aux ? 1 : 4;
    std::vector<u8> px;
    if (const char *failed = Download(aux ? sVk.tgAux[slot] : sVk.tgCol[slot], w, h, bpp, px)) {
        fprintf(stderr, "GPU capture failed: %s: %s\n", failed, SDL_GetError());
        return;
    }
    GsShot_Write(GsShot_Path(gGsFrame, gPortVBlanks), px.data(), static_cast<int>(w), static_cast<int>(h),
                 static_cast<size_t>(w) * bpp, aux);
}

// The window's picture (with the overlay drawn again when `ui`) in a texture of the window's format
// and w x h, read back; null when it worked, else the step that failed. `bgra`: blue first.
const char *WindowPicture(int slot, u32 w, u32 h, bool ui, std::vector<u8> &px, bool *bgra) {
    SDL_GPUTextureFormat format = SDL_GetGPUSwapchainTextureFormat(sVk.dev, sVk.window);
    *bgra = format == SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM || format == SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM_SRGB;
    SDL_GPUTexture *tex = Texture(format, SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER, w, h, 1);
    SDL_GPUCommandBuffer *cmd = tex ? SDL_AcquireGPUCommandBuffer(sVk.dev) : nullptr;
    if (!cmd) {
        Release(tex);
        return "command buffer";
    }
    // Present overwrites the overlay's rectangle with one for this texture's size, so it is saved
    // here and restored below for the real window.
    int x = gUiPresentX, y = gUiPresentY, pw = gUiPresentW, ph = gUiPresentH;
    Present(cmd, tex, w, h, slot);
    if (ui) Ui_DrawAgain(cmd, tex);
    // Submitted before Download submits its own copy; the device runs them in that order, so the
    // wait there covers this drawing too.
    SDL_SubmitGPUCommandBuffer(cmd);
    const char *failed = Download(tex, w, h, 4, px);
    Release(tex);
    gUiPresentX = x, gUiPresentY = y, gUiPresentW = pw, gUiPresentH = ph;
    return failed;
}

// Takes the pixels by value because it swaps red and blue in place, and the caller may write the
// same picture to several paths.
void WritePicture(const std::string &path, std::vector<u8> px, u32 w, u32 h, bool bgra) {
    if (bgra)
        for (size_t p = 0; p + 3 < px.size(); p += 4) std::swap(px[p], px[p + 2]);
    GsShot_Write(path, px.data(), static_cast<int>(w), static_cast<int>(h), static_cast<size_t>(w) * 4, 0);
}

// Window captures: "QOR_UI_SHOT" once, the replay video's frames while it wants them, and the
// render tests' shots and video.
void WindowCaptures(int slot, u32 ww, u32 wh, u32 present) {
    if (!ww || !wh) return;
    const std::string paths[3] = {GsShot_WindowDue(gGsFrame), GsSelfTest_PresentShot(present),
                                  GsSelfTest_RequestedShot()};
    bool video = Port_ReplayVideoDue() != 0, any = video;
    for (const std::string &p : paths) any = any || !p.empty();
    std::vector<u8> px;
    bool bgra = false;
    // One read-back serves the replay video and all the paths, because each one stalls the device.
    if (any) {
        if (const char *failed = WindowPicture(slot, ww, wh, true, px, &bgra)) {
            fprintf(stderr, "GPU capture failed: %s: %s\n", failed, SDL_GetError());
            return;
        }
        if (video)
            Port_ReplayVideoFrame(px.data(), static_cast<int>(ww), static_cast<int>(wh), static_cast<int>(ww * 4),
                                  bgra ? 1 : 0, 0);
        for (const std::string &p : paths)
            if (!p.empty()) WritePicture(p, px, ww, wh, bgra);
    }
    u32 vh = 0;
    int vui = 0;
    // The test video has its own size and may leave the overlay out, so it needs a picture of its
    // own. `copies` says how often the frame is to be written at this moment; 0 means that none is
    // due.
    u32 vw = GsSelfTest_VideoSize(&vh, &vui);
    int copies = vw ? GsSelfTest_VideoDue(gPortVBlanks, SDL_GetTicksNS()) : 0;
    if (copies <= 0) return;
    if (const char *failed = WindowPicture(slot, vw, vh, vui != 0, px, &bgra)) {
        fprintf(stderr, "GPU capture failed: %s: %s\n", failed, SDL_GetError());
        return;
    }
    GsSelfTest_VideoWrite(px.data(), vw, vh, static_cast<size_t>(vw) * 4, bgra ? 1 : 0, copies, gPortVBlanks,
                          SDL_GetTicksNS());
}

// Render tests without a screen: the window's image is a texture of its size, never shown.
bool OffScreenImage(SDL_GPUTexture **image, u32 *w, u32 *h) {
    static SDL_GPUTexture *sImage;
    static u32 sW, sH;
    int iw = 0, ih = 0;
    SDL_GetWindowSizeInPixels(sVk.window, &iw, &ih);
    if (iw < 1 || ih < 1) return false;
    // Made once and kept between frames, remade when the window's size changes or the last attempt
    // failed.
    if (!sImage || sW != static_cast<u32>(iw) || sH != static_cast<u32>(ih)) {
        Release(sImage);
        sImage = Texture(SDL_GetGPUSwapchainTextureFormat(sVk.dev, sVk.window),
                         SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER, static_cast<u32>(iw),
                         static_cast<u32>(ih), 1);
        sW = static_cast<u32>(iw), sH = static_cast<u32>(ih);
    }
    *image = sImage, *w = sW, *h = sH;
    return sImage != nullptr;
}

// Uses the same test as ReplayDraws, so the list logs agree with what is really left out.
int IsFoldedClear(const GsDraw &d) {
    float depth;
    return d.pipeline >= 0 && d.pipeline < sVk.pipeCount && GsVk_ClearDraw(d, sVk.pipes[d.pipeline].key, &depth);
}

// Replay clip: unmaps the buffer the clip side has converted, hands over the capture whose
// download has finished, then takes a new one when due. While the clip side still reads the
// buffer the capture due is skipped: no frame is stored for it and the epoch goes on; the next
// one is taken on a later frame (conversions take a microsecond or so, captures come every 33 ms).
void ClipCapture(int slot) {
    // Frames that are being simulated again are not captured.
    if (gPortResim) return;
    Clip &c = sClip;
    if (c.held) {
        if (Port_QuelmCaptureBusy()) return;
        SDL_UnmapGPUTransferBuffer(sVk.dev, c.buf);
        c.held = false;
    }
    if (c.fence) {
        // Asks without waiting: an unfinished download is left for a later frame, and the frame
        // rate does not suffer.
        if (!SDL_QueryGPUFence(sVk.dev, c.fence)) return;
        SDL_ReleaseGPUFence(sVk.dev, c.fence);
        c.fence = nullptr;
        // Mapped without cycling, since fresh memory would not hold the downloaded picture.
        if (const u8 *px = static_cast<const u8 *>(SDL_MapGPUTransferBuffer(sVk.dev, c.buf, false))) {
            if (c.frameFn) c.frameFn(c.epoch, px);
            else c.held = Port_QuelmCaptureFrame(c.epoch, px) != 0;
            // When the clip side accepted the frame it reads the mapped memory from its own
            // thread, so unmapping waits for a later call. The test function has finished with it
            // by the time it returns.
            if (!c.held) SDL_UnmapGPUTransferBuffer(sVk.dev, c.buf);
        }
    }
    u32 epoch = c.epochFn ? c.epochFn() : Port_QuelmCaptureEpoch();
    u64 now = SDL_GetTicks();
    if (!GsVk_ClipDue(epoch, 0, slot >= 0, now, c.lastMs)) return;
    if (!c.tex)
        c.tex = Texture(SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM,
                        SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_SAMPLER, kClipW, kClipH, 1);
    if (!c.buf) {
        SDL_GPUTransferBufferCreateInfo ti{SDL_GPU_TRANSFERBUFFERUSAGE_DOWNLOAD, kClipW * kClipH * 4, 0};
        c.buf = SDL_CreateGPUTransferBuffer(sVk.dev, &ti);
    }
    SDL_GPUCommandBuffer *cmd = c.tex && c.buf ? SDL_AcquireGPUCommandBuffer(sVk.dev) : nullptr;
    if (!cmd) return;
    Blit(cmd, sVk.tgCol[slot], static_cast<u32>(512 * gsScale), static_cast<u32>(448 * gsScale), c.tex, 0, 0, kClipW,
         kClipH, SDL_GPU_LOADOP_DONT_CARE);
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(cmd);
    SDL_GPUTextureRegion src{};
    src.texture = c.tex;
    src.w = kClipW, src.h = kClipH, src.d = 1;
    SDL_GPUTextureTransferInfo dst{c.buf, 0, kClipW, kClipH};
    SDL_DownloadFromGPUTexture(copy, &src, &dst);
    SDL_EndGPUCopyPass(copy);
    // If the submission fails the fence is null and the next call simply goes on to take a new
    // capture.
    c.fence = SDL_SubmitGPUCommandBufferAndAcquireFence(cmd);
    c.epoch = epoch;
    c.lastMs = now;
}

// Spare time after a quick frame: textures for the pool (up to 1 ms), then one spare target set.
void SpareTime(u64 listStart) {
    // Only a frame that took at most 10 ms since its list began leaves time for the pool. A start
    // of 0 means that the time is unknown, and then the pool is not filled.
    constexpr u64 kQuickNs = 10000000, kBudgetNs = 1000000;
    u64 now = gs_now_ns();
    if (listStart && now - listStart <= kQuickNs && PoolOn()) PoolFill(now + kBudgetNs);
    // Measured again, as filling the pool may have used up to a millisecond or more of the frame.
    u64 took = listStart ? gs_now_ns() - listStart : 0;
    if (!GsVk_SpareTargetWanted(SpareOn(), sVk.spareCount, LiveTargets(), TargetPeak(), took)) return;
    TargetSet t = TargetMake();
    if (t.col) sVk.spares[sVk.spareCount++] = t;
}

// Phase times of ending the frame: uploads, issuing the draws, waiting for the window image,
// showing, handing over.
enum Phase { kUploads, kIssue, kWaitImage, kShow, kHandOver, kPhases };

double Ms(u64 ns) { return static_cast<double>(ns) / 1e6; }

void PhaseReport(const u64 (&ns)[kPhases]) {
    for (int i = 0; i < kPhases; i++) sPhaseSum.ns[i] += ns[i];
    // Reports the average over 60 frames and then starts again, also when the log is off, so the
    // sums do not grow.
    if (++sPhaseFrames < 60) return;
    if (Port_GetEnv(Sw::GsVerbose)) {
        double n = sPhaseFrames;
        fprintf(stderr,
                "time:   of ending the frame: uploads %.2f ms, issuing the draws %.2f, waiting for the screen's buffer "
                "%.2f, showing %.2f, handing over to the driver %.2f\n",
                Ms(sPhaseSum.ns[0]) / n, Ms(sPhaseSum.ns[1]) / n, Ms(sPhaseSum.ns[2]) / n, Ms(sPhaseSum.ns[3]) / n,
                Ms(sPhaseSum.ns[4]) / n);
    }
    sPhaseSum = Phases{};
    sPhaseFrames = 0;
}

// "QOR_DRAW_LOG": once, where the time of the first slow frame went.
void DrawLogReport(u64 listStart, const u64 (&ns)[kPhases]) {
    if (!sDrawLog.read) {
        const char *v = Port_GetEnv(Sw::DrawLog);
        sDrawLog.ms = v ? atoi(v) : 0;
        sDrawLog.read = true;
    }
    GsDrawStats &st = GsDraw_Stats();
    // The draw layer's counters run on, so this frame's share is the difference from the last end.
    // They are stored before the early return to keep the next difference to one frame.
    u64 vu = st.vuNs - sDrawLog.vuNs, xfer = st.xferNs - sDrawLog.xferNs;
    sDrawLog.vuNs = st.vuNs, sDrawLog.xferNs = st.xferNs;
    ImageCounters img = sVk.img;
    sVk.img = ImageCounters{};
    if (sDrawLog.done || sDrawLog.ms <= 0 || !listStart) return;
    // Everything before the frame end counts as building the list: of 25 ms with 7 in the five
    // phases, 18 are the list's.
    u64 total = gs_now_ns() - listStart, ends = 0;
    for (u64 v : ns) ends += v;
    if (total < static_cast<u64>(sDrawLog.ms) * 1000000) return;
    // Only the first frame over the limit is reported.
    sDrawLog.done = true;
    fprintf(stderr,
            "draw: frame %u: %.1f ms: the list %.1f (of it vertex programs %.1f, pictures into GS memory %.1f, texture "
            "lookups %.1f, %u new textures decoded %.1f, pipelines made %.1f), uploads %.1f, issuing the draws %.1f, "
            "waiting for the screen's buffer %.1f, showing %.1f, handing over %.1f; images made %u (%.1f ms) and %u "
            "spares taken, released %u, uploaded %u KB\n",
            gGsFrame, Ms(total), Ms(total > ends ? total - ends : 0), Ms(vu), Ms(xfer), Ms(st.texNs), st.newTex,
            Ms(st.texNs), Ms(st.pipeNs), Ms(ns[kUploads]), Ms(ns[kIssue]), Ms(ns[kWaitImage]), Ms(ns[kShow]),
            Ms(ns[kHandOver]), img.made, Ms(img.ns), img.pooled, img.freed, static_cast<u32>(img.upBytes / 1024));
}

// The frame's work in order: pending settings, room for the geometry, uploads, the replay, the
// window image, the overlay, submission, then captures and spare time. Both early exits still call
// GsDraw_FrameDone, so the draw layer can begin its next list.
void VkFrameEnd(GsDrawList &list) {
    static u32 sPresents;
    GsDiag_FxStat();
    GsSelfTest_ListLogs(gGsMainFbp >= 0 ? GsDraw_TargetGet(static_cast<u32>(gGsMainFbp), 0) : -1, sPresents,
                        IsFoldedClear);
    GsGpu_TitlePoll();
    // Applied here because no command buffer is open yet, and VsyncApply waits for the device to
    // be idle.
    if (sVk.vsyncPending == 0 || sVk.vsyncPending == 1) {
        VsyncApply(sVk.vsyncPending);
        sVk.vsyncPending = -1;
    }
    // Stored only when SDL accepts it, so a refused limit is tried again on the next frame.
    int frames = GsVk_FramesInFlight(Port_GetEnv(Sw::FramesInFlight), Port_LateInput());
    if (frames != sVk.framesInFlight && SDL_SetGPUAllowedFramesInFlight(sVk.dev, static_cast<u32>(frames)))
        sVk.framesInFlight = frames;
    Port_LagMark('E');
    GsDraw_PollEvents();
    GsDiag_FrameLine(sVk.pipeCount);
    GsDiag_Cut(1);
    GsDiag_Dump(KeyOf);
    GsDiag_Tail(KeyOf, 1);
    u64 listStart = GsDraw_ListStartNs();
    u64 ns[kPhases] = {}, t = gs_now_ns();
    // Adds the time since the last call to a phase and restarts the clock, so the phases follow
    // each other without gaps.
    auto lap = [&](Phase p) {
        u64 now = gs_now_ns();
        ns[p] += now - t;
        t = now;
    };
    if (!GeometryReserve(sVk.gs, list.vertCount * static_cast<u32>(sizeof(Vtx)), kGsVertBufBytes,
                         SDL_GPU_BUFFERUSAGE_VERTEX, "GS vertices") ||
        !GeometryReserve(sVk.vuv, list.vuVertCount * static_cast<u32>(sizeof(GsVuVtx)), kGsVuVertBufBytes,
                         SDL_GPU_BUFFERUSAGE_VERTEX, "VU vertices") ||
        !GeometryReserve(sVk.vui, list.vuIdxCount * 4, kGsVuIdxBufBytes, SDL_GPU_BUFFERUSAGE_INDEX, "VU indices")) {
        fprintf(stderr, "gpu: geometry allocation failed: %s\n", SDL_GetError());
        GsDraw_FrameDone();
        return;
    }
    Replay r;
    r.list = &list;
    r.cmd = SDL_AcquireGPUCommandBuffer(sVk.dev);
    if (!r.cmd) {
        fprintf(stderr, "gpu: no command buffer: %s\n", SDL_GetError());
        GsDraw_FrameDone();
        return;
    }
    std::vector<SDL_GPUTransferBuffer *> fbBuffers;
    // All uploads share one copy pass ahead of the first render pass, so every draw of the frame
    // sees its geometry and textures complete.
    SDL_GPUCopyPass *copy = SDL_BeginGPUCopyPass(r.cmd);
    UploadGeometry(copy, sVk.gs, list.verts, list.vertCount * static_cast<u32>(sizeof(Vtx)));
    UploadGeometry(copy, sVk.vuv, list.vuVerts, list.vuVertCount * static_cast<u32>(sizeof(GsVuVtx)));
    UploadGeometry(copy, sVk.vui, list.vuIdx, list.vuIdxCount * 4);
    UploadTextures(copy);
    UploadFrameBuffers(copy, fbBuffers);
    SDL_EndGPUCopyPass(copy);
    GsDraw_Stats().fbUploads = 0;
    lap(kUploads);
    ReplayDraws(r);
    int slot = PictureSlot();
    lap(kIssue);
    SDL_GPUTexture *image = nullptr;
    u32 ww = 0, wh = 0;
    // The image is asked for only after the draws are recorded. SDL can succeed and still give no
    // image, for instance for a minimised window, so both results are tested below.
    bool got = GsSelfTest_OffScreen() ? OffScreenImage(&image, &ww, &wh)
                                      : SDL_WaitAndAcquireGPUSwapchainTexture(r.cmd, sVk.window, &image, &ww, &wh);
    lap(kWaitImage);
    if (got && image) {
        Present(r.cmd, image, ww, wh, slot);
        Ui_Draw(r.cmd, image);  // the overlay comes last
    }
    lap(kShow);
    Submit(r.cmd);
    // Without a window image nothing else slows the loop down, so waiting for the device keeps
    // frames from piling up.
    if (!got || !image) SDL_WaitForGPUIdle(sVk.dev);
    for (SDL_GPUTransferBuffer *tb : fbBuffers) SDL_ReleaseGPUTransferBuffer(sVk.dev, tb);
    lap(kHandOver);
    // Must follow Submit: the captures send command buffers of their own that read the picture
    // slot, and these have to come after the frame that draws it. The counter goes up only for
    // frames that were shown.
    if (got && image) WindowCaptures(slot, ww, wh, sPresents++);
    DrawLogReport(listStart, ns);
    SpareTime(listStart);
    PhaseReport(ns);
    Screenshot(slot);
    ClipCapture(slot);
    GsDraw_FrameDone();
}

// Filled by position, so the order must be that of the members of GsBackend.
const GsBackend kVkBackend = {
    "vulkan",     VkInit,     VkFrameEnd,  ScaleChanged, WhiteTex,    TexCreate, TexUpload,  TexDestroy, TexSlotsLeft,
    TargetEnsure, TargetDrop, TargetColor, TargetAux,    TargetDepth, PipeGet,   TargetRead, TargetCopy,
};
}  // namespace

const GsBackend *GsVk_Backend() { return &kVkBackend; }

// Sends captures to the test's functions instead of the clip side and forgets when the last one
// was taken. Null for either restores the real one.
void GsVk_SetClipForTest(u32 (*epoch)(), void (*frame)(u32, const u8 *)) {
    sClip.epochFn = epoch;
    sClip.frameFn = frame;
    sClip.lastMs = 0;
}

void GsVk_SpareTimeForTest() {
    if (!sVk.dev) return;
    // A full second instead of the usual millisecond, so that a test finds the pool filled in one
    // call.
    if (PoolOn()) PoolFill(gs_now_ns() + 1000000000ull);
    if (GsVk_SpareTargetWanted(SpareOn(), sVk.spareCount, LiveTargets(), TargetPeak(), 1)) {
        TargetSet t = TargetMake();
        if (t.col) sVk.spares[sVk.spareCount++] = t;
    }
}

VkPoolState GsVk_PoolStateForTest() {
    VkPoolState st{sVk.poolCount, 0, sVk.spareCount, sVk.poolBytes, sVk.img.made, sVk.img.pooled};
    for (int i = 0; i < sVk.poolCount; i++) st.spares += sVk.pool[i].count;
    return st;
}

void GsGpu_Vsync(int on) {
    // Only notes the wish, as the swapchain should not change while a frame is being built;
    // VkFrameEnd carries it out. Ignored before the device exists, since VkInit reads the setting
    // itself.
    if (sVk.dev) sVk.vsyncPending = on ? 1 : 0;
}

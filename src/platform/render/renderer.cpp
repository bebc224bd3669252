// The frame: the 3D pass into a multisampled target, its resolve into the window, the UI
// and the developer overlay through ImGui's draw lists (no ImGui context), and screenshots.
#include "platform/render/renderer.h"

#include <imgui.h>
#include <stb_image_write.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif
#include "platform/render/gl_api.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/render/cache_files.h"
#include "platform/render/draw_data_renderer.h"
#include "platform/render/gl_shader.h"
#include "platform/render/gl_version.h"
#include "platform/render/program_cache.h"
#include "platform/render/scene_pass.h"
#include "platform/render/shader_sources.h"
#include "platform/render/texture_cache.h"
#include "platform/render/ui_draw.h"
#include "platform/render/ui_lists.h"
#include "platform/services/quality.h"

#ifdef __EMSCRIPTEN__
// WebGL names itself "WebKit WebGL"; the debug extension gives the renderer behind it (the
// software SwiftShader, or the phone's GPU), which is all the quality governor needs of it.
EM_JS(int, openhouse_unmasked_renderer, (char* out, int size), {
    var gl = GLctx;
    var ext = gl ? gl.getExtension("WEBGL_debug_renderer_info") : null;
    var name = ext ? gl.getParameter(ext.UNMASKED_RENDERER_WEBGL) : null;
    if (!name) return 0;
    stringToUTF8(String(name), out, size);
    return 1;
});
#endif

namespace openhouse {
namespace {

// The renderer's own name: WebGL's unmasked one in the browser.
std::string RendererName(const std::string& given) {
#ifdef __EMSCRIPTEN__
    char name[256];
    return openhouse_unmasked_renderer(name, sizeof name) ? std::string(name) : given;
#else
    return given;
#endif
}

// 4x: on llvmpipe 2x costs as much (its price is per multisampled fragment, not per sample).
constexpr int kDefaultSamples = 4;

// The 3D pass's own colour and depth, in one of three forms, tried in this order:
//  - a multisampled texture, averaged into the window by a triangle of ours (desktop GL;
//    llvmpipe builds its own blit program afresh in every context, a tenth of a second);
//  - a multisampled renderbuffer resolved with a blit (GLES 3.0 has no multisampled
//    textures; the blit wants the window's own colour format there);
//  - a plain texture copied with a triangle, without antialiasing, when both are refused.
struct Target {
    enum class Kind { MultisampledTexture, MultisampledRenderbuffer, Texture };
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0, samples = 0;
    Kind kind = Kind::Texture;
    GLenum format = GL_RGBA8;
    uint32_t made = 0;  // times it was made: what it held is lost each time

    // `textureFormat`: of the plain texture form, GL_RGBA8 or GL_RGB8 (a blit's resolve into it
    // wants the multisampled side's format on GLES).
    bool Ensure(int width, int height, int wantedSamples, Kind wanted,
                GLenum textureFormat = GL_RGBA8) {
        if (fbo && width == w && height == h && wanted == kind &&
            (kind != Kind::Texture || format == textureFormat))
            return true;
        Release();
        kind = wanted;
        const int n = kind == Kind::Texture ? 0 : wantedSamples;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        if (kind == Kind::MultisampledTexture) {
            glGenTextures(1, &color);
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, color);
            format = GL_RGBA8;
            glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, n, GL_RGBA8, width, height, GL_TRUE);
            glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE,
                                   color, 0);
        } else if (kind == Kind::MultisampledRenderbuffer) {
            GLint alphaBits = 0;
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, IsGles() ? GL_BACK : GL_BACK_LEFT,
                                                  GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glGenRenderbuffers(1, &color);
            glBindRenderbuffer(GL_RENDERBUFFER, color);
            format = alphaBits > 0 ? GL_RGBA8 : GL_RGB8;
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, format, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        } else {
            glGenTextures(1, &color);
            glBindTexture(GL_TEXTURE_2D, color);
            format = textureFormat;
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0,
                         format == GL_RGB8 ? GL_RGB : GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            // Linear for the stretch of a reduced-scale picture; the copy at full size reads
            // exact texels and does not filter.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
        }
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, n, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) {
            Release();
            return false;
        }
        w = width, h = height, samples = n;
        ++made;
        return true;
    }
    // The blit of the renderbuffer form (into the window, or a plain target of the same size);
    // false when the driver refused it. Asked the first time into each destination only: a
    // refusal comes of the formats, which stay, and asking waits for everything drawn so far
    // (in a browser, the whole 3D pass, a main-thread stall of the frame's length).
    bool Blit(GLuint into = 0) const {
        const bool check = !blitChecked || into != blitCheckedInto;
        if (check)
            while (glGetError() != GL_NO_ERROR) {
            }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, into);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!check) return true;
        if (glGetError() != GL_NO_ERROR) return false;
        blitChecked = true, blitCheckedInto = into;
        return true;
    }
    mutable bool blitChecked = false;  // a blit into blitCheckedInto went through
    mutable GLuint blitCheckedInto = 0;
    void Release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) {
            if (kind == Kind::MultisampledRenderbuffer)
                glDeleteRenderbuffers(1, &color);
            else
                glDeleteTextures(1, &color);
        }
        if (depth) glDeleteRenderbuffers(1, &depth);
        fbo = color = depth = 0;
        w = h = samples = 0;
        blitChecked = false;
    }
};

}  // namespace

struct Renderer::Impl {
    bool ready = false;
    // The 3D pass's programs and objects, made after the first picture is up (Prepare3d) or
    // when a frame first needs them; a failure is not tried again every frame.
    bool sceneReady = false, sceneFailed = false;
    std::string warnings;
    RendererInfo info;
    TextureCache textures;
    ProgramCache programs;
    std::string cacheDir;
    int framesDrawn = 0;  // since Init
    ScenePass scene;
    Target target;
    // A reduced-scale multisampled picture is resolved into this at its own size first, then
    // stretched over the window.
    Target resolved;
    // The still items' picture, the target's twin, which the scene pass copies back from.
    Target kept;
    bool reuseScene = true;
    float requestedScale = 1, pixelDensity = 1;
    int requestedSamples = kDefaultSamples;
    int wantedSamples = 0;                      // what the context allows of the request
    Target::Kind kind = Target::Kind::Texture;  // the form tried next
    GLuint fullScreenVao = 0;
    GLuint resolveProgram = 0, copyProgram = 0;  // built when their form is first used
    GLint resolveSamplesLoc = -1;
    GLuint upscaleProgram = 0;
    GLint upscaleSizeLoc = -1;
    // Each present program's uOrigin: where the 3D view's lower left corner is in the window.
    GLint resolveOriginLoc = -1, copyOriginLoc = -1, upscaleOriginLoc = -1;
    // The 3D view in the window's pixels, GL's way up (origin at the lower left).
    struct View {
        int x = 0, y = 0, w = 0, h = 0;
    };
    bool sceneCovered = false;  // the last frame's 3D was hidden and not drawn

    std::unique_ptr<ImFontAtlas> atlas;
    UiLists lists;
    DrawDataRenderer drawData;
    UiDraw ui;
    bool overlayVisible = false;
    std::string overlayText;
    std::string overlayLines;  // scratch, kept so an open overlay does not allocate each frame

    // Draw order: the 3D pass into the target, the UI laid out, the target into the window,
    // the UI drawn over it.
    bool DrawScene(const RenderFrame& frame, int w, int h);
    bool PresentScene(const RenderFrame& frame, const View& view);
    static View ViewOf(const RenderFrame& frame, int w, int h);
    void BuildUi(const RenderFrame& frame, int w, int h, size_t firstUi);
    void DrawOverlay(const RenderFrame& frame, int w, int h);
    bool Present(const View& view);
    bool PresentScaled(const View& view);
    bool DrawFullScreen(GLuint program, GLenum textureKind, GLuint texture, const View& view);
    bool BuildPresentProgram(bool resolve);
    bool BuildUpscaleProgram();
    // The 3D target's size for a window of w x h pixels.
    void SceneSize(int w, int h, int& sw, int& sh) const {
        const float s = CappedRenderScale(requestedScale, pixelDensity);
        sw = std::max(1, static_cast<int>(static_cast<float>(w) * s + 0.5f));
        sh = std::max(1, static_cast<int>(static_cast<float>(h) * s + 0.5f));
    }
    void FallBack(const char* why);
    // Cache files made since the last call (programs, text atlases), written together.
    std::vector<CacheFile> pendingFiles;
    void KeepCaches() {
        programs.TakePending(pendingFiles);
        if (pendingFiles.empty()) return;
        std::string why;
        if (WriteCacheFiles(pendingFiles, why) < pendingFiles.size())
            warnings += "caches are not kept for the next start: " + why + "\n";
        pendingFiles.clear();
    }
    bool Prepare3d(std::string* error);
    void ChooseSamples() {
        GLint maxSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        wantedSamples = std::min(requestedSamples, static_cast<int>(maxSamples));
        kind = wantedSamples < 2 ? Target::Kind::Texture
               : IsGles()        ? Target::Kind::MultisampledRenderbuffer
                                 : Target::Kind::MultisampledTexture;
        info.samples = 0;
        target.Release();
        resolved.Release();
        kept.Release();
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

const RendererInfo& Renderer::Info() const {
    return impl_->info;
}
RenderStats Renderer::LastStats() const {
    if (impl_->sceneCovered) return {};
    const ScenePass::Stats& s = impl_->scene.LastStats();
    return {s.visible,
            s.culled,
            s.draws,
            s.shadowRedrawn,
            s.closeShadow,
            s.closeShadowRedrawn,
            s.moverShadowRedrawn,
            s.stillRedrawn};
}

const std::string& Renderer::Warnings() const {
    return impl_->warnings;
}

void Renderer::SetDeveloperOverlay(bool visible, std::string_view text) {
    impl_->overlayVisible = visible;
    impl_->overlayText.assign(text.data(), text.size());
}
bool Renderer::DeveloperOverlayVisible() const {
    return impl_->overlayVisible;
}

void Renderer::SetMultisampling(int samples) {
    impl_->requestedSamples = std::max(0, samples);
    if (impl_->ready) impl_->ChooseSamples();
}

void Renderer::SetRenderScale(float scale) {
    impl_->requestedScale = scale;
}

void Renderer::SetPixelDensity(float pixelsPerPoint) {
    impl_->pixelDensity = pixelsPerPoint > 0 ? pixelsPerPoint : 1;
}

void Renderer::SetCacheFolder(const std::string& dir) {
    impl_->cacheDir = dir;
}

void Renderer::SetShadows(bool on) {
    impl_->scene.SetShadows(on);
}

void Renderer::SetSceneReuse(bool on) {
    impl_->reuseScene = on;
    if (!on) impl_->kept.Release();
}

bool Renderer::Init(const std::string& dataDir, std::string* error) {
    Impl& m = *impl_;
    if (m.ready) Shutdown();
    m.warnings.clear();
    m.textures.SetRoot(dataDir);

    auto str = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    m.info.glVersion = str(GL_VERSION);
    m.info.glRenderer = RendererName(str(GL_RENDERER));
    m.info.gles = IsGles();
    if (std::string why =
            GlContextProblem(m.info.gles, GlContextVersion(), m.info.glVersion, m.info.glRenderer);
        !why.empty()) {
        if (error) *error = why;
        return false;
    }
    m.ChooseSamples();
    glGenVertexArrays(1, &m.fullScreenVao);

    m.programs.Open(m.cacheDir.empty() ? "" : m.cacheDir + "/shaders", ProgramCache::DriverKey());
    {
        // The UI's program alone: the first picture (the splash) waits for no 3D program.
        ProgramCacheScope useCache(m.programs);
        if (!m.drawData.Init(error)) return false;
    }
    m.sceneReady = m.sceneFailed = false;
    m.info.programsLoaded = m.programs.counts().loaded;
    m.info.programsCompiled = m.programs.counts().compiled;
    m.framesDrawn = 0;
    m.pendingFiles.clear();

    m.atlas = std::make_unique<ImFontAtlas>();
    m.ui.BuildFonts(m.atlas.get(), dataDir, m.cacheDir.empty() ? "" : m.cacheDir + "/fonts",
                    &m.warnings, &m.pendingFiles);
    m.drawData.UploadFontAtlas(m.atlas.get());
    m.lists.SetFont(m.atlas.get(), m.ui.FontFor(18));
    m.ready = true;
    return true;
}

bool Renderer::Prepare3d(std::string* error) {
    Impl& m = *impl_;
    return m.ready && m.Prepare3d(error);
}

bool Renderer::Impl::Prepare3d(std::string* error) {
    if (sceneReady) return true;
    if (sceneFailed) return false;
    {
        ProgramCacheScope useCache(programs);
        if (!scene.Init(&textures, error)) {
            sceneFailed = true;
            return false;
        }
        BuildPresentProgram(true);
        BuildPresentProgram(false);
        BuildUpscaleProgram();
    }
    info.programsLoaded = programs.counts().loaded;
    info.programsCompiled = programs.counts().compiled;
    sceneReady = true;
    return true;
}

void Renderer::KeepCaches() {
    if (impl_->ready) impl_->KeepCaches();
}

// The next form down; the warning is printed once by the window loop.
void Renderer::Impl::FallBack(const char* why) {
    target.Release();
    kept.Release();
    info.samples = 0;
    if (kind == Target::Kind::MultisampledTexture) {
        kind = Target::Kind::MultisampledRenderbuffer;
    } else {
        kind = Target::Kind::Texture;
        warnings += why;
        warnings += "; drawing without antialiasing\n";
    }
}

// Built at start-up, so the first frame compiles nothing; a form that fails there is tried
// again only when it is used (and then falls back).
bool Renderer::Impl::BuildPresentProgram(bool resolve) {
    GLuint& program = resolve ? resolveProgram : copyProgram;
    if (program) return true;
    std::string ignored;
    program = BuildProgram(shaders::kFullScreenVertex,
                           resolve ? shaders::kResolveFragment : shaders::kCopyFragment, &ignored);
    if (!program) return false;
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "uImage"), 0);
    if (resolve) resolveSamplesLoc = glGetUniformLocation(program, "uSamples");
    (resolve ? resolveOriginLoc : copyOriginLoc) = glGetUniformLocation(program, "uOrigin");
    glUseProgram(0);
    return true;
}

bool Renderer::Impl::BuildUpscaleProgram() {
    if (upscaleProgram) return true;
    std::string ignored;
    upscaleProgram = BuildProgram(shaders::kFullScreenVertex, shaders::kUpscaleFragment, &ignored);
    if (!upscaleProgram) return false;
    glUseProgram(upscaleProgram);
    glUniform1i(glGetUniformLocation(upscaleProgram, "uImage"), 0);
    upscaleSizeLoc = glGetUniformLocation(upscaleProgram, "uWindowSize");
    upscaleOriginLoc = glGetUniformLocation(upscaleProgram, "uOrigin");
    glUseProgram(0);
    return true;
}

// One triangle over `view` of the framebuffer bound for drawing, reading `texture`.
bool Renderer::Impl::DrawFullScreen(GLuint program, GLenum textureKind, GLuint texture,
                                    const View& view) {
    glViewport(view.x, view.y, view.w, view.h);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glUseProgram(program);
    const GLint origin = program == resolveProgram ? resolveOriginLoc
                         : program == copyProgram  ? copyOriginLoc
                                                   : upscaleOriginLoc;
    glUniform2f(origin, static_cast<float>(view.x), static_cast<float>(view.y));
    if (program == resolveProgram) glUniform1i(resolveSamplesLoc, target.samples);
    if (program == upscaleProgram)
        glUniform2f(upscaleSizeLoc, static_cast<float>(view.w), static_cast<float>(view.h));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(textureKind, texture);
    glBindVertexArray(fullScreenVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
    glBindTexture(textureKind, 0);
    return true;
}

// Puts the target's picture into the window's view; false when this form cannot.
bool Renderer::Impl::Present(const View& view) {
    // A multisampled blit resolves only onto the same rectangle (GLES, WebGL): a view off the
    // window's corner takes the way through a plain texture, as a stretched one does.
    const bool moved = view.x != 0 || view.y != 0;
    if (target.w != view.w || target.h != view.h ||
        (moved && target.kind == Target::Kind::MultisampledRenderbuffer))
        return PresentScaled(view);
    if (target.kind == Target::Kind::MultisampledRenderbuffer) return target.Blit();
    const bool resolve = target.kind == Target::Kind::MultisampledTexture;
    if (!BuildPresentProgram(resolve)) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return DrawFullScreen(resolve ? resolveProgram : copyProgram,
                          resolve ? GL_TEXTURE_2D_MULTISAMPLE : GL_TEXTURE_2D, target.color, view);
}

// A reduced-scale or moved picture: multisampled forms are first resolved at their own size
// and place (a multisampled resolve cannot stretch or move), then the plain picture is drawn
// into the view with filtering.
bool Renderer::Impl::PresentScaled(const View& view) {
    if (!BuildUpscaleProgram()) return false;
    GLuint picture = target.color;
    if (target.kind != Target::Kind::Texture) {
        if (!resolved.Ensure(target.w, target.h, 0, Target::Kind::Texture, target.format))
            return false;
        if (target.kind == Target::Kind::MultisampledRenderbuffer) {
            if (!target.Blit(resolved.fbo)) return false;
        } else {
            if (!BuildPresentProgram(true)) return false;
            glBindFramebuffer(GL_FRAMEBUFFER, resolved.fbo);
            DrawFullScreen(resolveProgram, GL_TEXTURE_2D_MULTISAMPLE, target.color,
                           {0, 0, target.w, target.h});
        }
        picture = resolved.color;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return DrawFullScreen(upscaleProgram, GL_TEXTURE_2D, picture, view);
}

bool Renderer::Impl::DrawScene(const RenderFrame& frame, int w, int h) {
    int sw = 0, sh = 0;
    SceneSize(w, h, sw, sh);
    while (!target.Ensure(sw, sh, wantedSamples, kind)) {
        if (kind == Target::Kind::Texture) return false;
        FallBack("multisampled target unavailable");
    }
    info.samples = target.samples;
    info.sceneWidth = sw, info.sceneHeight = sh;
    // GLES copies into no multisampled target, so there the picture is drawn whole each frame.
    const bool canCopy =
        reuseScene && (!IsGles() || target.kind != Target::Kind::MultisampledRenderbuffer);
    if (!canCopy || !kept.Ensure(sw, sh, wantedSamples, target.kind, target.format) ||
        kept.samples != target.samples)
        kept.Release();
    SceneTargets targets;
    targets.target = target.fbo;
    targets.kept = kept.fbo;
    targets.made = (static_cast<uint64_t>(target.made) << 32) | kept.made;
    scene.Draw(frame, sw, sh, targets);
    // Leaving the target hands it to the driver, which can rasterise it while the UI is laid out.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

bool Renderer::Impl::PresentScene(const RenderFrame& frame, const View& view) {
    while (true) {
        if (Present(view)) return true;
        if (kind == Target::Kind::Texture) return false;
        FallBack("multisampled target cannot be copied to the window");
        if (!DrawScene(frame, view.w, view.h)) return false;
    }
}

// The frame's 3D view in whole window pixels, GL's way up; the whole window when it has none.
Renderer::Impl::View Renderer::Impl::ViewOf(const RenderFrame& frame, int w, int h) {
    const UIRectF& r = frame.sceneViewport;
    if (r.w <= 0 || r.h <= 0) return {0, 0, w, h};
    const int x0 = std::clamp(static_cast<int>(std::lround(r.x)), 0, w - 1);
    const int y0 = std::clamp(static_cast<int>(std::lround(r.y)), 0, h - 1);
    const int x1 = std::clamp(static_cast<int>(std::lround(r.x + r.w)), x0 + 1, w);
    const int y1 = std::clamp(static_cast<int>(std::lround(r.y + r.h)), y0 + 1, h);
    return {x0, h - y1, x1 - x0, y1 - y0};
}

void Renderer::Draw(const RenderFrame& frame, int widthPx, int heightPx) {
    Impl& m = *impl_;
    if (!m.ready || widthPx <= 0 || heightPx <= 0) return;
    // After the first frame has been presented: the first start waits for no disk.
    if (m.framesDrawn++ > 0) m.KeepCaches();
    // Under an opaque full-window rect (the fade at its darkest) only what follows it shows.
    size_t firstUi = 0;
    const bool covered = UiDraw::CoveredBy(frame.ui, static_cast<float>(widthPx),
                                           static_cast<float>(heightPx), firstUi);
    m.sceneCovered = covered;
    const Impl::View view = Impl::ViewOf(frame, widthPx, heightPx);
    std::string why;
    if (!covered && !m.sceneReady && !m.sceneFailed && !m.Prepare3d(&why))
        m.warnings += "the 3D picture cannot be drawn: " + why + "\n";
    const bool drawn = !covered && m.sceneReady && m.DrawScene(frame, view.w, view.h);
    m.BuildUi(frame, widthPx, heightPx, firstUi);
    // Beside a view that leaves part of the window the UI draws a backdrop; below it, nothing
    // of an older frame may show through.
    if (drawn && (view.w != widthPx || view.h != heightPx)) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, widthPx, heightPx);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (!drawn || !m.PresentScene(frame, view)) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    m.drawData.Draw(m.lists.End(), widthPx, heightPx);
}

void Renderer::Impl::BuildUi(const RenderFrame& frame, int w, int h, size_t firstUi) {
    const float largestText = UiDraw::LargestTextPixels(frame.ui);
    if (ui.NeedsLargerFont(largestText)) {
        ui.AddLargerFonts(atlas.get(), largestText, &warnings);
        drawData.UploadFontAtlas(atlas.get());
        lists.SetFont(atlas.get(), ui.FontFor(18));
    }
    // The lists work in framebuffer pixels: canvas units become pixels by UIFrame::scale.
    lists.Begin(w, h);
    ImDrawList* list = lists.Background();
    ui.Draw(frame.ui, list, textures, firstUi);
    ui.TakeWarnings(warnings);
    UiDraw::DrawFade(list, frame.fadeOverlay, static_cast<float>(w), static_cast<float>(h));
    if (overlayVisible) DrawOverlay(frame, w, h);
}

// A dark panel in the top left holding the text, sized to this frame's text (not the last
// frame's, as an auto-resizing ImGui window would be).
void Renderer::Impl::DrawOverlay(const RenderFrame& frame, int w, int h) {
    const ScenePass::Stats& st = scene.LastStats();
    char line[320];
    std::snprintf(line, sizeof line,
                  "\n%dx%d px, canvas scale %.3f, %zu UI commands\n"
                  "%zu items: %d drawn in %d calls, %d outside the view; shadow map %s%s\n"
                  "%s, MSAA %dx, 3D at %dx%d",
                  w, h, frame.ui.scale, frame.ui.cmds.size(),
                  frame.items.size() + (frame.still ? frame.still->items.size() : 0), st.visible,
                  st.draws, st.culled,
                  !scene.Shadows()   ? "off"
                  : st.shadowRedrawn ? "redrawn"
                                     : "kept",
                  st.stillRedrawn ? ", still items drawn" : ", still items copied",
                  info.glRenderer.c_str(), info.samples, info.sceneWidth, info.sceneHeight);
    overlayLines.assign(overlayText);
    overlayLines += line;
    // About 55 lines of overlay text fit the window's height, whatever its density.
    const float px = std::max(12.0f, static_cast<float>(h) / 55.0f);
    ImFont* font = ui.FontFor(px);
    if (!font) return;
    const char* begin = overlayLines.c_str();
    const char* end = begin + overlayLines.size();
    const float wrap = static_cast<float>(w) - px * 2.0f;
    const ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, wrap, begin, end);
    const float pad = px * 0.6f;
    const ImVec2 at(px * 0.6f, px * 0.6f);
    ImDrawList* list = lists.Foreground();
    list->AddRectFilled(at, ImVec2(at.x + size.x + pad * 2, at.y + size.y + pad * 2),
                        IM_COL32(16, 18, 28, 200), px * 0.5f);
    list->AddText(font, px, ImVec2(at.x + pad, at.y + pad), IM_COL32(235, 238, 245, 255), begin,
                  end, wrap);
}

bool Renderer::SaveScreenshot(const std::string& path, int widthPx, int heightPx,
                              std::string* error) {
    if (widthPx <= 0 || heightPx <= 0) {
        if (error) *error = "screenshot of an empty window";
        return false;
    }
    const size_t w = static_cast<size_t>(widthPx), h = static_cast<size_t>(heightPx);
    std::vector<unsigned char> pixels(w * h * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    while (glGetError() != GL_NO_ERROR) {
    }
    glReadPixels(0, 0, widthPx, heightPx, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (glGetError() != GL_NO_ERROR) {
        if (error) *error = "could not read the frame back from GL";
        return false;
    }
    // GL rows run bottom-up, PNG rows top-down; the window has no use for alpha.
    std::vector<unsigned char> flipped(pixels.size());
    for (size_t y = 0; y < h; ++y) {
        const unsigned char* src = &pixels[(h - 1 - y) * w * 4];
        unsigned char* dst = &flipped[y * w * 4];
        for (size_t x = 0; x < w; ++x) {
            dst[x * 4 + 0] = src[x * 4 + 0];
            dst[x * 4 + 1] = src[x * 4 + 1];
            dst[x * 4 + 2] = src[x * 4 + 2];
            dst[x * 4 + 3] = 255;
        }
    }
    const std::string tmp = path + ".tmp";
    errno = 0;
    if (!stbi_write_png(tmp.c_str(), widthPx, heightPx, 4, flipped.data(), widthPx * 4)) {
        const int e = errno;
        std::remove(tmp.c_str());
        if (error)
            *error = "could not write " + path + ": " +
                     (e ? std::strerror(e) : "the PNG could not be written");
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        std::remove(tmp.c_str());
        if (error) *error = "could not write " + path + ": " + std::strerror(e);
        return false;
    }
    return true;
}

void Renderer::Shutdown() {
    Impl& m = *impl_;
    if (m.ready) m.KeepCaches();
    m.drawData.Shutdown();
    m.atlas.reset();
    m.ui.Shutdown();
    m.textures.Clear();
    m.scene.Shutdown();
    m.target.Release();
    m.resolved.Release();
    m.kept.Release();
    for (GLuint* p : {&m.resolveProgram, &m.copyProgram, &m.upscaleProgram})
        if (*p) glDeleteProgram(*p), *p = 0;
    if (m.fullScreenVao) glDeleteVertexArrays(1, &m.fullScreenVao);
    m.fullScreenVao = 0;
    m.ready = m.sceneReady = false;
}

}  // namespace openhouse

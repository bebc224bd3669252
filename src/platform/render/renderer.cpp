// The frame: the 3D pass (multisampled), the UI through ImGui, the developer overlay, and
// screenshots of the result.
#include "platform/render/renderer.h"

#include <backends/imgui_impl_opengl3.h>
#include <epoxy/gl.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <cstdio>
#include <vector>

#include "platform/render/gl_shader.h"
#include "platform/render/scene_pass.h"
#include "platform/render/texture_cache.h"
#include "platform/render/ui_draw.h"

namespace openhouse {
namespace {

// Some drivers (Xvfb's software GL among them) hand out a "multisampled" window that never
// antialiases. A white wedge drawn into a corner of the back buffer shows which it is: real
// multisampling leaves partly covered pixels along its slanted edge.
const char* const kProbeVertex = R"(
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 1.0 : -1.0, gl_VertexID == 2 ? 1.0 : -0.6);
    gl_Position = vec4(p, 0.0, 1.0);
}
)";
const char* const kProbeFragment = R"(
out vec4 outColor;
void main() { outColor = vec4(1.0); }
)";

bool ProbeDefaultFramebuffer() {
    std::string ignored;
    GLuint prog = BuildProgram(kProbeVertex, kProbeFragment, &ignored);
    if (!prog) return false;
    constexpr int kSize = 16;
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, kSize, kSize);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, kSize, kSize);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(prog);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    unsigned char px[kSize * kSize * 4];
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(prog);
    int partial = 0;
    for (int i = 0; i < kSize * kSize; ++i) partial += (px[i * 4] > 10 && px[i * 4] < 245) ? 1 : 0;
    return partial > 0;
}

// A multisampled colour and depth target for the 3D pass, resolved into the window by a blit.
struct MsaaTarget {
    GLuint fbo = 0, color = 0, depth = 0;
    int w = 0, h = 0, samples = 0;

    bool Ensure(int width, int height, int wanted) {
        if (fbo && width == w && height == h) return true;
        Release();
        // A multisampled blit into the window needs the window's own colour format (GLES
        // insists), so match its alpha channel.
        GLint alphaBits = 0;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, IsGles() ? GL_BACK : GL_BACK_LEFT,
                                              GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
        const GLenum format = alphaBits > 0 ? GL_RGBA8 : GL_RGB8;
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, wanted, format, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, wanted, GL_DEPTH_COMPONENT24, width,
                                         height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) {
            Release();
            return false;
        }
        w = width, h = height, samples = wanted;
        return true;
    }
    // False when the driver refused the blit.
    bool Resolve() const {
        while (glGetError() != GL_NO_ERROR) {
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return glGetError() == GL_NO_ERROR;
    }
    void Release() {
        if (fbo) glDeleteFramebuffers(1, &fbo);
        if (color) glDeleteRenderbuffers(1, &color);
        if (depth) glDeleteRenderbuffers(1, &depth);
        fbo = color = depth = 0;
        w = h = samples = 0;
    }
};

constexpr int kWantedSamples = 4;

}  // namespace

bool WindowMultisamplingWorks() {
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    return samples > 0 && ProbeDefaultFramebuffer();
}

struct Renderer::Impl {
    bool ready = false;
    std::string warnings;
    RendererInfo info;
    TextureCache textures;
    ScenePass scene;
    bool useMsaaTarget = false;
    MsaaTarget msaa;

    ImGuiContext* imgui = nullptr;
    bool imguiBackend = false;
    bool fontPixelsFreed = false;
    UiDraw ui;
    bool overlayVisible = false;
    std::string overlayText;

    void DrawUi(const RenderFrame& frame, int w, int h);
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

const RendererInfo& Renderer::Info() const {
    return impl_->info;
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
    m.info.glRenderer = str(GL_RENDERER);
    m.info.gles = IsGles();
    if (epoxy_gl_version() < 30) {
        if (error)
            *error = "OpenGL 3.3 or OpenGL ES 3.0 is needed; this context has " + m.info.glVersion;
        return false;
    }
    GLint samples = 0, maxSamples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    // A multisampled window is trusted (the window loop probes it); otherwise the 3D pass
    // draws into a multisampled target of its own.
    m.info.samples = samples;
    m.useMsaaTarget = samples == 0 && maxSamples >= 2;

    if (!m.scene.Init(&m.textures, error)) return false;

    IMGUI_CHECKVERSION();
    m.imgui = ImGui::CreateContext();
    ImGui::SetCurrentContext(m.imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // the overlay has no layout worth saving
    io.LogFilename = nullptr;
    m.ui.BuildFonts(io.Fonts, dataDir, &m.warnings);
    io.FontDefault = m.ui.FontFor(18);
    ImGui::StyleColorsDark();
    ImGui::GetStyle().WindowRounding = 8;
    if (!ImGui_ImplOpenGL3_Init(GlslVersionLine())) {
        if (error) *error = "the UI renderer could not start on this GL context";
        return false;
    }
    m.imguiBackend = true;
    m.ready = true;
    return true;
}

void Renderer::Draw(const RenderFrame& frame, int widthPx, int heightPx) {
    Impl& m = *impl_;
    if (!m.ready || widthPx <= 0 || heightPx <= 0) return;
    bool msaa = m.useMsaaTarget && m.msaa.Ensure(widthPx, heightPx, kWantedSamples);
    if (m.useMsaaTarget && !msaa) {
        m.useMsaaTarget = false;  // the driver refused; draw without rather than retry each frame
        m.warnings += "multisampled target unavailable; drawing without antialiasing\n";
    }
    if (msaa) m.info.samples = m.msaa.samples;
    m.scene.Draw(frame, widthPx, heightPx, msaa ? m.msaa.fbo : 0);
    if (msaa && !m.msaa.Resolve()) {
        m.useMsaaTarget = false;
        m.msaa.Release();
        m.info.samples = 0;
        m.warnings +=
            "multisampled target cannot be copied to the window; drawing without antialiasing\n";
        m.scene.Draw(frame, widthPx, heightPx, 0);
    }
    glViewport(0, 0, widthPx, heightPx);
    m.DrawUi(frame, widthPx, heightPx);
}

void Renderer::Impl::DrawUi(const RenderFrame& frame, int w, int h) {
    ImGui::SetCurrentContext(imgui);
    ImGuiIO& io = ImGui::GetIO();
    // ImGui works in framebuffer pixels here: canvas units become pixels by UIFrame::scale.
    io.DisplaySize = ImVec2(static_cast<float>(w), static_cast<float>(h));
    io.DisplayFramebufferScale = ImVec2(1, 1);
    io.DeltaTime = 1.0f / 60.0f;  // the overlay has no animation that would need the real one
    ImGui_ImplOpenGL3_NewFrame();
    if (!fontPixelsFreed) {
        // The atlas is on the GPU now; its CPU copy is megabytes that nothing reads again.
        io.Fonts->ClearTexData();
        fontPixelsFreed = true;
    }
    ImGui::NewFrame();
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    ui.Draw(frame.ui, list, textures);
    UiDraw::DrawFade(list, frame.fadeOverlay, io.DisplaySize.x, io.DisplaySize.y);

    if (overlayVisible) {
        // About 55 lines of overlay text fit the window's height, whatever its density.
        ImGui::PushFont(ui.FontFor(static_cast<float>(h) / 55.0f));
        ImGui::SetNextWindowPos(ImVec2(12, 12));
        ImGui::SetNextWindowBgAlpha(0.72f);
        ImGui::Begin("Developer", nullptr,
                     ImGuiWindowFlags_NoInputs | ImGuiWindowFlags_AlwaysAutoResize |
                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav);
        ImGui::TextUnformatted(overlayText.c_str(), overlayText.c_str() + overlayText.size());
        ImGui::Separator();
        ImGui::Text("%dx%d px, canvas scale %.3f, %zu items, %zu UI commands", w, h, frame.ui.scale,
                    frame.items.size(), frame.ui.cmds.size());
        ImGui::Text("%s, MSAA %dx, shadows %s", info.glRenderer.c_str(), info.samples,
                    scene.Shadows() ? "on" : "off");
        ImGui::End();
        ImGui::PopFont();
    }
    ImGui::Render();
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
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
    if (!stbi_write_png(tmp.c_str(), widthPx, heightPx, 4, flipped.data(), widthPx * 4)) {
        if (error) *error = "could not write " + tmp;
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        if (error) *error = "could not move the screenshot to " + path;
        return false;
    }
    return true;
}

void Renderer::Shutdown() {
    Impl& m = *impl_;
    if (m.imguiBackend) {
        ImGui::SetCurrentContext(m.imgui);
        ImGui_ImplOpenGL3_Shutdown();
        m.imguiBackend = false;
    }
    if (m.imgui) {
        ImGui::DestroyContext(m.imgui);
        m.imgui = nullptr;
    }
    m.fontPixelsFreed = false;
    m.ui.Shutdown();
    m.textures.Clear();
    m.scene.Shutdown();
    m.msaa.Release();
    m.ready = false;
}

}  // namespace openhouse

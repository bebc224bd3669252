// ImGui draw lists onto the current framebuffer.
#include "platform/render/draw_data_renderer.h"

#include <imgui.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/render/gl_shader.h"
#include "platform/render/shader_sources.h"

namespace openhouse {
namespace {
// Coverage textures the UI shader reads as alpha itself, where the GL has no swizzle.
std::vector<GLuint> g_coverageTextures;
}  // namespace

// Draws ImGui's draw lists with one shader program and uploads the font atlas as a one-channel
// texture whose red is read as alpha. Where the GL has swizzles, that is set on the texture
// itself; elsewhere the texture's name goes into g_coverageTextures, and Draw sets uCoverage from
// that list when the texture changes. SwizzleCoverageToAlpha works on whatever is bound to
// GL_TEXTURE_2D, so its caller binds first. Init must succeed before Draw, and the atlas must be
// uploaded before text is drawn with it.
void SwizzleCoverageToAlpha() {
    if (!GlHasTextureSwizzle()) {
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        const GLuint id = static_cast<GLuint>(bound);
        if (std::find(g_coverageTextures.begin(), g_coverageTextures.end(), id) ==
            g_coverageTextures.end())
            g_coverageTextures.push_back(id);
        return;
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
}

// Returns false before any buffer is made if the program does not build.
bool DrawDataRenderer::Init(std::string* error) {
    program_ = BuildProgram(shaders::kUiVertex, shaders::kUiFragment, error);
    if (!program_) return false;
    scaleLoc_ = glGetUniformLocation(program_, "uScale");
    textureLoc_ = glGetUniformLocation(program_, "uTexture");
    coverageLoc_ = glGetUniformLocation(program_, "uCoverage");
    glUseProgram(program_);
    // glUniform1i writes to the program in use, hence the bind around it. The value stays with the
    // program and matches the GL_TEXTURE0 unit that Draw activates.
    glUniform1i(textureLoc_, 0);
    glUseProgram(0);
    for (Buffers& b : buffers_) {
        glGenVertexArrays(1, &b.vao);
        glGenBuffers(1, &b.vbo);
        glGenBuffers(1, &b.ibo);
        glBindVertexArray(b.vao);
        glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
        // The element buffer binding and the enabled attributes are recorded in the vertex array,
        // so this must happen while b.vao is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        glEnableVertexAttribArray(2);
        // Zero capacity makes the first Draw that reaches this pair allocate its storage.
        b.vertexCapacity = b.indexCapacity = 0;
    }
    glBindVertexArray(0);
    return true;
}

// A repeated call keeps the texture name and replaces its image. An atlas with no built pixels
// gives a 0 by 0 image.
void DrawDataRenderer::UploadFontAtlas(ImFontAtlas* atlas) {
    // The pixels as built, not GetTexDataAsAlpha8(): that would build a missing atlas from
    // ImGui's embedded font, which the web build leaves out.
    const unsigned char* pixels = atlas->TexPixelsAlpha8;
    const int w = pixels ? atlas->TexWidth : 0, h = pixels ? atlas->TexHeight : 0;
    if (!fontTexture_) glGenTextures(1, &fontTexture_);
    glBindTexture(GL_TEXTURE_2D, fontTexture_);
    // Rows are tightly packed at one byte per pixel. The default alignment of 4 would misread an
    // atlas whose width is not a multiple of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, w, h, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    SwizzleCoverageToAlpha();
    atlas->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(fontTexture_)));
    // The GPU has it now; the CPU copy is megabytes that nothing reads again.
    atlas->ClearTexData();
}

// With nothing to draw it returns before changing any GL state or moving the ring on.
void DrawDataRenderer::Draw(const ImDrawData* data, int widthPx, int heightPx) {
    if (!data || data->CmdListsCount == 0 || widthPx <= 0 || heightPx <= 0) return;
    const size_t vertexBytes = static_cast<size_t>(data->TotalVtxCount) * sizeof(ImDrawVert);
    const size_t indexBytes = static_cast<size_t>(data->TotalIdxCount) * sizeof(ImDrawIdx);
    if (vertexBytes == 0 || indexBytes == 0) return;

    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    // Alpha takes the source at full weight so that coverage builds up in the framebuffer: 0.5
    // drawn over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, widthPx, heightPx);
    glUseProgram(program_);
    // Scales pixels to clip space, which is 2 units across: at 1280 wide, each pixel is 2/1280. Y
    // is negative because ImGui's y grows downwards and GL's upwards.
    glUniform2f(scaleLoc_, 2.0f / static_cast<float>(widthPx),
                -2.0f / static_cast<float>(heightPx));
    glActiveTexture(GL_TEXTURE0);

    // Every list into one buffer pair, a few pairs in turn: the pair written now was last drawn
    // from frames ago, so nothing waits for it and the driver allocates nothing new.
    ring_ = (ring_ + 1) % kBuffers;
    Buffers& b = buffers_[ring_];
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    // Grows to twice the need, at least 64 KB: 10,000 bytes get 65,536 and 40,000 get 80,000.
    // Capacity is kept per pair, so a bigger frame makes each pair grow when its turn comes.
    if (vertexBytes > b.vertexCapacity) {
        b.vertexCapacity = std::max<size_t>(vertexBytes * 2, 1 << 16);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.vertexCapacity), nullptr,
                     GL_DYNAMIC_DRAW);
    }
    if (indexBytes > b.indexCapacity) {
        b.indexCapacity = std::max<size_t>(indexBytes * 2, 1 << 15);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.indexCapacity), nullptr,
                     GL_DYNAMIC_DRAW);
    }
    size_t vertexAt = 0, indexAt = 0;
    // A start value that stands for no texture yet, so the first command binds its own and,
    // without swizzles, sets uCoverage.
    GLuint bound = ~0u;
    const ImVec2 origin = data->DisplayPos;
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        const size_t vb = static_cast<size_t>(list->VtxBuffer.Size) * sizeof(ImDrawVert);
        const size_t ib = static_cast<size_t>(list->IdxBuffer.Size) * sizeof(ImDrawIdx);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(vertexAt),
                        static_cast<GLsizeiptr>(vb), list->VtxBuffer.Data);
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(indexAt),
                        static_cast<GLsizeiptr>(ib), list->IdxBuffer.Data);
        // Indices are relative to their own list's vertices: point the attributes at them.
        const GLsizei stride = sizeof(ImDrawVert);
        // With a vertex buffer bound, GL takes this pointer as a byte offset into it. If the lists
        // before hold 100 vertices of 20 bytes, this list's attributes start at 2000.
        auto at = [&](size_t offset) { return reinterpret_cast<const void*>(vertexAt + offset); };
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ImDrawVert, pos)));
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, at(offsetof(ImDrawVert, uv)));
        // GL_TRUE normalises the colour bytes, so 255 reaches the shader as 1.0.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              at(offsetof(ImDrawVert, col)));
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                // A callback must leave the program, buffers and texture binding as it found them:
                // nothing is set up again after it, and `bound` would no longer match.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState)
                    cmd.UserCallback(list, &cmd);
                continue;
            }
            const float x0 = std::max(cmd.ClipRect.x - origin.x, 0.0f);
            const float y0 = std::max(cmd.ClipRect.y - origin.y, 0.0f);
            const float x1 = std::min(cmd.ClipRect.z - origin.x, static_cast<float>(widthPx));
            const float y1 = std::min(cmd.ClipRect.w - origin.y, static_cast<float>(heightPx));
            // Clipping to the framebuffer can leave an empty or inverted rectangle, and glScissor
            // rejects a negative size.
            if (x1 <= x0 || y1 <= y0 || cmd.ElemCount == 0) continue;
            // Scissor boxes are measured from the bottom edge: at height 720, a clip from y 100 to
            // 300 starts at 720 - 300 = 420 and is 200 high.
            glScissor(static_cast<GLint>(x0), static_cast<GLint>(static_cast<float>(heightPx) - y1),
                      static_cast<GLsizei>(x1 - x0), static_cast<GLsizei>(y1 - y0));
            const GLuint texture = static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.TextureId));
            if (texture != bound) {
                glBindTexture(GL_TEXTURE_2D, bound = texture);
                if (!GlHasTextureSwizzle()) {
                    const bool coverage =
                        std::find(g_coverageTextures.begin(), g_coverageTextures.end(), texture) !=
                        g_coverageTextures.end();
                    glUniform1i(coverageLoc_, coverage ? 1 : 0);
                }
            }
            // IdxOffset counts indices from the start of the list, while indexAt counts bytes from
            // the start of the buffer. With 2-byte indices, indexAt 600 and IdxOffset 30 give byte
            // 660.
            glDrawElements(
                GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount),
                sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                reinterpret_cast<const void*>(indexAt + cmd.IdxOffset * sizeof(ImDrawIdx)));
        }
        vertexAt += vb;
        indexAt += ib;
    }
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

// Needs the GL context still current. Names and capacities go back to zero, so a second call
// deletes nothing and a later Init starts afresh.
void DrawDataRenderer::Shutdown() {
    if (program_) glDeleteProgram(program_);
    for (Buffers& b : buffers_) {
        if (b.vao) glDeleteVertexArrays(1, &b.vao);
        if (b.vbo) glDeleteBuffers(1, &b.vbo);
        if (b.ibo) glDeleteBuffers(1, &b.ibo);
        b = {};
    }
    if (fontTexture_) glDeleteTextures(1, &fontTexture_);
    program_ = fontTexture_ = 0;
    // Texture names are handed out again after Shutdown; a stale entry would blank a picture.
    g_coverageTextures.clear();
}

}  // namespace openhouse

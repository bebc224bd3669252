// GLSL prefix choice and program building.
#include "platform/render/gl_shader.h"

#include <vector>

#include "platform/render/program_cache.h"

namespace openhouse {
namespace {

// Turns a pair of GLSL bodies into a linked GL program, or returns 0 with the driver's log in the
// error text. BuildProgram goes through the current program cache if one is set and otherwise
// calls CompileProgram. The cache calls CompileProgram itself when it has no usable binary, so
// that function must not route back through BuildProgram. Both stages get the same
// context-dependent prefix, so a body must not carry its own #version line.
GLuint Compile(GLenum type, const char* body, std::string* error) {
    std::string source = GlslPrefix() + body;
    const char* text = source.c_str();
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &len);
        // The length counts the terminating null and is 0 without a log; one zeroed byte at least
        // keeps log.data() a valid empty string.
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(shader, len, nullptr, log.data());
        if (error)
            *error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                     " shader: " + log.data();
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

bool IsGles() {
    return !GlContextIsDesktop();
}

const char* GlslVersionLine() {
    return IsGles() ? "#version 300 es" : "#version 330 core";
}

std::string GlslPrefix() {
    std::string p = GlslVersionLine();
    p += IsGles() ? "\nprecision highp float;\n" : "\n";
    return p;
}

GLuint BuildProgram(const char* vertexBody, const char* fragmentBody, std::string* error) {
    if (ProgramCache* cache = ProgramCache::Current())
        return cache->Build(vertexBody, fragmentBody, error);
    return CompileProgram(vertexBody, fragmentBody, false, error);
}

GLuint CompileProgram(const char* vertexBody, const char* fragmentBody, bool retrievable,
                      std::string* error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertexBody, error);
    if (!vs) return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentBody, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint prog = glCreateProgram();
    glAttachShader(prog, vs);
    glAttachShader(prog, fs);
#ifndef __EMSCRIPTEN__
    // The hint acts at link time, so it has to be set before glLinkProgram.
    if (retrievable) glProgramParameteri(prog, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#else
    (void)retrievable;
#endif
    glLinkProgram(prog);
    // Deleting an attached shader only marks it: GL frees it along with the program, so deleting
    // the program later is the only cleanup left.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(prog, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(prog, len, nullptr, log.data());
        if (error) *error = std::string("shader link: ") + log.data();
        glDeleteProgram(prog);
        return 0;
    }
    return prog;
}

}  // namespace openhouse

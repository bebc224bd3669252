// Small GL helpers shared by the scene and UI passes: the GLSL version line of the running
// context and program building with readable errors. Needs a current GL context.
//
//   GLuint prog = BuildProgram(kVertexBody, kFragmentBody, &error);   // 0 on failure
//
// Shader bodies are written once, valid both as GLSL 3.30 core and as GLSL ES 3.00; only the
// prefix differs, so a GLES3 or WebGL2 build compiles the same text.
#pragma once

// Only the window programs (src/app, the drawing tests, the benchmarks) see the back-ends: the
// game and the engine services build without them, and this stops a stray include at once.
#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include "platform/render/gl_api.h"

#include <string>

namespace openhouse {

bool IsGles();
// "#version 330 core" or "#version 300 es": what ImGui's GL3 backend wants.
const char* GlslVersionLine();
// The version line plus the default precision an ES fragment shader needs.
std::string GlslPrefix();
// Through the program cache in use (platform/render/program_cache.h), when there is one.
GLuint BuildProgram(const char* vertexBody, const char* fragmentBody, std::string* error);
// Always compiles and links; `retrievable` asks the driver to keep the program's binary.
GLuint CompileProgram(const char* vertexBody, const char* fragmentBody, bool retrievable,
                      std::string* error);

}  // namespace openhouse

// Whether an OpenGL context can run the renderer's shaders (GLSL 3.30 on desktop GL, GLSL ES
// 3.00 on GLES), and if not, a message naming what the driver gave.
//
//   std::string why = GlContextProblem(IsGles(), GlContextVersion(), version, renderer);
//   if (!why.empty()) fail(why);   // "... needs OpenGL 3.3; the driver gave OpenGL 3.0 ..."
//
// Pure: the caller reads the context's strings; nothing here calls GL.
#pragma once

#include <string>

namespace openhouse {

// `version` is major * 10 + minor, as GlContextVersion() gives it. Empty when it is enough.
std::string GlContextProblem(bool gles, int version, const std::string& versionText,
                             const std::string& rendererText);

}  // namespace openhouse

// The context versions the renderer's shaders need.
#include "platform/render/gl_version.h"

namespace openhouse {

std::string GlContextProblem(bool gles, int version, const std::string& versionText,
                             const std::string& rendererText) {
    // Desktop GL before 3.3 has no GLSL 3.30, whatever else it offers.
    const int needed = gles ? 30 : 33;
    if (version >= needed) return {};
    std::string gave = versionText.empty() ? "an unnamed version" : versionText;
    if (!rendererText.empty()) gave += " (" + rendererText + ")";
    return std::string(gles ? "the shaders need OpenGL ES 3.0" : "the shaders need OpenGL 3.3") +
           "; the driver gave " + (gles ? "" : "OpenGL ") + gave;
}

}  // namespace openhouse

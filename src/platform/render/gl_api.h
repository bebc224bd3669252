// The GL entry points the renderer draws with: libepoxy's loader on the desktop, the GLES 3
// headers in the web build (its GL is WebGL 2, linked in, with nothing to load).
//
//   #include "platform/render/gl_api.h"
//   if (GlContextIsDesktop()) ...   // GL 3.3 core; otherwise GLES 3.0 or WebGL 2
#pragma once

#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
// Names of desktop GL's own paths (a multisampled texture resolved by a program, the back
// left buffer), taken only when GlContextIsDesktop(): never in a browser.
#ifndef GL_TEXTURE_2D_MULTISAMPLE
#define GL_TEXTURE_2D_MULTISAMPLE 0x9100
#endif
#ifndef GL_BACK_LEFT
#define GL_BACK_LEFT 0x0402
#endif
inline void glTexImage2DMultisample(GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLboolean) {}
#else
#include <epoxy/gl.h>
#endif

namespace openhouse {

inline bool GlContextIsDesktop() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return epoxy_is_desktop_gl();
#endif
}

// 33 for GL 3.3, 30 for GLES 3.0 (and WebGL 2).
inline int GlContextVersion() {
#ifdef __EMSCRIPTEN__
    return 30;
#else
    return epoxy_gl_version();
#endif
}

// WebGL 2 has no texture swizzle: single-channel coverage textures are read as alpha by the
// UI shader there instead.
inline bool GlHasTextureSwizzle() {
#ifdef __EMSCRIPTEN__
    return false;
#else
    return true;
#endif
}

}  // namespace openhouse

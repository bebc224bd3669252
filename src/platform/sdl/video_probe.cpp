// SDL's video driver and the OpenGL it offers, told in words a player can act on.
#include "platform/sdl/video_probe.h"

#include <SDL.h>

#include <cctype>

#include "platform/ui/rich_text.h"

namespace openhouse {
namespace {

// Returns a view into the same characters, empty if they are all blanks. The casts matter because
// isspace is undefined for a negative char.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// glGetString without the GL headers; the values are OpenGL's own.
constexpr unsigned kGlRenderer = 0x1F01;
constexpr unsigned kGlVersion = 0x1F02;
using GetStringFn = const unsigned char* (*)(unsigned);

}  // namespace

bool IsWindowlessVideoDriver(std::string_view driver) {
    return EqualsNoCase(driver, "offscreen") || EqualsNoCase(driver, "dummy");
}

// Reads the request as a comma-separated list, ignoring case and blanks: for "wayland, Offscreen"
// the second entry matches "offscreen". A null request matches nothing.
bool VideoDriverRequested(std::string_view driver, const char* requested) {
    if (!requested) return false;
    std::string_view rest(requested);
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        // Without a comma, substr takes npos as its length and yields the whole remainder, so the
        // last entry is compared too.
        if (EqualsNoCase(Trimmed(rest.substr(0, comma)), driver)) return true;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

// An empty result means no problem. The video subsystem has to be up already, or there is no
// current driver to judge.
std::string VideoDriverProblem() {
    const char* current = SDL_GetCurrentVideoDriver();
    const std::string driver = current ? current : "";
    if (driver.empty()) return "SDL has no video driver";
    // A driver that shows nothing is a problem only when SDL fell back to it; one named in the
    // variable is accepted.
    if (IsWindowlessVideoDriver(driver) &&
        !VideoDriverRequested(driver, SDL_getenv("SDL_VIDEODRIVER")))
        return "SDL found none and fell back to its '" + driver +
               "' video driver, which shows nothing; name it in SDL_VIDEODRIVER to use it anyway";
    if (SDL_GL_LoadLibrary(nullptr) != 0)
        return "SDL's '" + driver + "' video driver cannot draw with OpenGL: " + SDL_GetError();
    // The load was only a trial, so it is balanced here; KeepVideoStarted takes its own.
    SDL_GL_UnloadLibrary();
    return {};
}

namespace {
// True while one video start and one GL library load are held, which StopKeptVideo gives back
// together.
bool g_videoKept = false;
}  // namespace

bool KeepVideoStarted(std::string& why) {
    if (g_videoKept) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return false;
    }
    if (std::string problem = VideoDriverProblem(); !problem.empty()) {
        // Each failure after the start undoes it, so false leaves nothing held and a later call
        // can try again.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        why = problem;
        return false;
    }
    // Held loaded, so the window's own load of the GL library is only a count.
    if (SDL_GL_LoadLibrary(nullptr) != 0) {
        // Read before the subsystem quits, which could change SDL's error text.
        why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    g_videoKept = true;
    return true;
}

void StopKeptVideo() {
    if (!g_videoKept) return;
    g_videoKept = false;
    // The library is unloaded while the video driver that loaded it is still up.
    SDL_GL_UnloadLibrary();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::string DescribeOfferedGl(SDL_Window* window) {
    // Whatever the driver gives when nothing is asked of it.
    SDL_GL_ResetAttributes();
    SDL_GLContext plain = SDL_GL_CreateContext(window);
    if (!plain) return std::string("no OpenGL context at all (") + SDL_GetError() + ")";
    std::string offered = "an OpenGL context that does not say its version";
    // Looked up while the plain context is current, as SDL makes a new context current and
    // glGetString answers for that one.
    auto getString = reinterpret_cast<GetStringFn>(SDL_GL_GetProcAddress("glGetString"));
    if (getString) {
        const unsigned char* version = getString(kGlVersion);
        const unsigned char* renderer = getString(kGlRenderer);
        if (version) {
            offered = std::string("OpenGL ") + reinterpret_cast<const char*>(version);
            if (renderer)
                offered += std::string(" (") + reinterpret_cast<const char*>(renderer) + ")";
        }
    }
    // The driver's strings were copied into `offered`, so the text outlives the context.
    SDL_GL_DeleteContext(plain);
    return offered;
}

}  // namespace openhouse

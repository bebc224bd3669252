// Linked shader programs kept between launches as the driver's own program binaries, so a
// warm start loads them instead of compiling and linking.
//
//   ProgramCache cache;  cache.Open(saveDir + "/cache/shaders", ProgramCache::DriverKey());
//   ProgramCacheScope use(cache);                     // BuildProgram goes through it now
//   GLuint program = BuildProgram(vertexBody, fragmentBody, &error);
//
// One file per program, named by a hash of its full shader texts (prefixes included), holding
// the driver's identity (GL_VENDOR, GL_RENDERER, GL_VERSION), the texts' hash, the binary's
// format, length and checksum, then the binary. A file that is missing, short, corrupt, from
// another driver or other shader texts, or that the driver refuses, is never trusted: the
// program is compiled as usual and its file replaced by WritePending() (or by whoever takes the
// pending files to write them with others: platform/render/cache_files.h), which the renderer
// does once the first frame is on screen (the disk should not hold up the first start). Off
// (everything compiles) when the folder is empty or the driver offers no binary formats (WebGL
// never does). Not here: pruning files of programs the game no longer has (a handful of small
// files), thread safety. Needs a current GL context for Open and Build.
#pragma once

#ifndef OPENHOUSE_BACKEND
#error "GL and SDL back-end headers are for the window programs only, not for game code"
#endif

#include <string>
#include <vector>

#include "platform/render/cache_files.h"
#include "platform/render/gl_api.h"

namespace openhouse {

class ProgramCache {
public:
    struct Counts {
        int loaded = 0;    // programs taken from their files
        int compiled = 0;  // programs compiled because their file could not be used
        int stored = 0;    // files written
    };

    // "vendor | renderer | version" of the current context.
    static std::string DriverKey();

    // `folder` is made when first written to. Off when empty or without binary formats.
    void Open(const std::string& folder, const std::string& driverKey);
    bool On() const { return on_; }
    // A linked program, 0 with `error` when its shaders do not build.
    GLuint Build(const char* vertexBody, const char* fragmentBody, std::string* error);
    // Writes the files of programs compiled since the last call; `stored` counts them.
    void WritePending();
    // Hands those files over to be written with others; `stored` counts them as written.
    void TakePending(std::vector<CacheFile>& into);
    bool HasPending() const { return !pending_.empty(); }
    const Counts& counts() const { return counts_; }
    // The file a program with these bodies is kept in (with the current context's prefix).
    std::string FileFor(const char* vertexBody, const char* fragmentBody) const;
    // Why the last file could not be written; empty when all were (a cache miss is no fault).
    const std::string& WriteProblem() const { return writeProblem_; }

    // The cache BuildProgram consults, or null.
    static ProgramCache* Current();

private:
    friend class ProgramCacheScope;
    GLuint Load(const std::string& path, unsigned long long sourceHash);
    void Store(GLuint program, const std::string& path, unsigned long long sourceHash);

    std::vector<CacheFile> pending_;
    bool on_ = false;
    std::string folder_, driverKey_, writeProblem_;
    Counts counts_;
};

// Makes a cache the one BuildProgram consults for as long as it lives.
class ProgramCacheScope {
public:
    explicit ProgramCacheScope(ProgramCache& cache);
    ~ProgramCacheScope();
    ProgramCacheScope(const ProgramCacheScope&) = delete;
    ProgramCacheScope& operator=(const ProgramCacheScope&) = delete;

private:
    ProgramCache* previous_;
};

}  // namespace openhouse

// Program binaries on disk: the file format, its checks, and the fall back to compiling.
#include "platform/render/program_cache.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/core/json_text.h"
#include "platform/render/gl_shader.h"

namespace openhouse {
namespace {

// Saves linked GL programs between runs so that later starts can skip compiling. Build() looks for
// a file named by a hash of the shader sources; if its checks or the driver turn it down, it
// compiles and queues a new binary in memory. Nothing reaches the disk until WritePending() writes
// the queue or TakePending() hands it to the caller. Open() comes first, with a GL context
// current, and this pointer names the cache that the innermost ProgramCacheScope put in use.
ProgramCache* g_current = nullptr;

// The file holds this magic, the source hash, the driver key's length and text, the format, the
// binary's length and hash, then the binary. Load() and Store() must keep the same order and
// widths.
constexpr char kMagic[8] = {'O', 'H', 'P', 'R', 'O', 'G', 'B', '1'};
// Far above any program of ours (a few hundred KiB at most); a bigger file is not ours.
constexpr size_t kMaxFileBytes = 16u << 20;

uint64_t Fnv1a(const void* data, size_t n, uint64_t h = 14695981039346656037ull) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

uint64_t SourceHash(const char* vertexBody, const char* fragmentBody) {
    // The prefix is hashed too, so the same bodies under another GLSL version get another file.
    const std::string prefix = GlslPrefix();
    uint64_t h = Fnv1a(prefix.data(), prefix.size());
    h = Fnv1a(vertexBody, std::strlen(vertexBody), h);
    const char separator = '\x1f';  // so moving text between the two stages changes the hash
    h = Fnv1a(&separator, 1, h);
    h = Fnv1a(prefix.data(), prefix.size(), h);
    return Fnv1a(fragmentBody, std::strlen(fragmentBody), h);
}

// Copies the value's raw bytes in the machine's own byte order; callers name T to fix the width in
// the file.
template <typename T>
void Put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads the file front to back; every read fails once past its end.
struct Reader {
    const std::string& text;
    size_t at = 0;
    template <typename T>
    bool Get(T& value) {
        // `at` never passes the end, so this subtraction cannot wrap, and a huge length from a
        // damaged file simply fails.
        if (text.size() - at < sizeof value) return false;
        std::memcpy(&value, text.data() + at, sizeof value);
        at += sizeof value;
        return true;
    }
    // Hands out a pointer into `text` without copying, good only while that string lives
    // unchanged.
    bool Bytes(size_t n, const char*& begin) {
        if (text.size() - at < n) return false;
        begin = text.data() + at;
        at += n;
        return true;
    }
};

bool DriverOffersBinaries() {
#ifdef __EMSCRIPTEN__
    return false;  // WebGL 2 has no program binaries
#else
    // Program binaries are core from desktop GL 4.1; below that the extension must be there. GLES
    // 3.0 goes straight to the format count, which may be zero on either.
    if (GlContextIsDesktop() && epoxy_gl_version() < 41 &&
        !epoxy_has_gl_extension("GL_ARB_get_program_binary"))
        return false;
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    return formats > 0;
#endif
}

}  // namespace

std::string ProgramCache::DriverKey() {
    auto str = [](GLenum name) {
        const GLubyte* s = glGetString(name);
        return s ? std::string(reinterpret_cast<const char*>(s)) : std::string("?");
    };
    return str(GL_VENDOR) + " | " + str(GL_RENDERER) + " | " + str(GL_VERSION);
}

void ProgramCache::Open(const std::string& folder, const std::string& driverKey) {
    folder_ = folder;
    driverKey_ = driverKey;
    counts_ = {};
    writeProblem_.clear();
    pending_.clear();
    // An empty folder turns the cache off without asking GL anything.
    on_ = !folder.empty() && DriverOffersBinaries();
}

ProgramCache* ProgramCache::Current() {
    return g_current;
}

std::string ProgramCache::FileFor(const char* vertexBody, const char* fragmentBody) const {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.bin",
                  static_cast<unsigned long long>(SourceHash(vertexBody, fragmentBody)));
    return (std::filesystem::path(folder_) / name).string();
}

GLuint ProgramCache::Build(const char* vertexBody, const char* fragmentBody, std::string* error) {
    if (!on_) return CompileProgram(vertexBody, fragmentBody, false, error);
    const uint64_t hash = SourceHash(vertexBody, fragmentBody);
    const std::string path = FileFor(vertexBody, fragmentBody);
    if (GLuint program = Load(path, hash)) {
        ++counts_.loaded;
        return program;
    }
    // The driver is asked to keep the binary because Store() reads it back.
    GLuint program = CompileProgram(vertexBody, fragmentBody, true, error);
    if (!program) return 0;
    ++counts_.compiled;
    Store(program, path, hash);
    return program;
}

#ifdef __EMSCRIPTEN__
GLuint ProgramCache::Load(const std::string&, unsigned long long) {
    return 0;
}
void ProgramCache::Store(GLuint, const std::string&, unsigned long long) {}
#else
// Returns 0 on any mismatch, which Build() takes as a miss; the replacement it queues has the same
// path.
GLuint ProgramCache::Load(const std::string& path, unsigned long long sourceHash) {
    std::string text, why;
    if (!ReadRegularFile(path, kMaxFileBytes, text, why)) return 0;  // missing: a cold start
    Reader in{text};
    char magic[sizeof kMagic];
    uint64_t storedHash = 0, binaryHash = 0;
    uint32_t keyLength = 0, format = 0, length = 0;
    const char* key = nullptr;
    const char* binary = nullptr;
    // T is deduced as the whole array, so this reads all eight bytes.
    if (!in.Get(magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0) return 0;
    if (!in.Get(storedHash) || storedHash != sourceHash) return 0;
    if (!in.Get(keyLength) || !in.Bytes(keyLength, key)) return 0;
    // The file name depends on the sources alone, so a driver update finds the old file and is
    // caught here.
    if (std::string_view(key, keyLength) != driverKey_) return 0;  // another driver's
    if (!in.Get(format) || !in.Get(length) || !in.Get(binaryHash)) return 0;
    // The binary must end exactly at the end of the file: neither cut short nor followed by extra
    // bytes.
    if (length == 0 || !in.Bytes(length, binary) || in.at != text.size()) return 0;
    if (Fnv1a(binary, length) != binaryHash) return 0;

    // Clears errors left by earlier calls, so that the check below sees only those raised from
    // here on.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint program = glCreateProgram();
    glProgramBinary(program, format, binary, static_cast<GLsizei>(length));
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    // A driver that no longer takes its old binary says so by a link failure or an error.
    if (glGetError() != GL_NO_ERROR || !linked) {
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

void ProgramCache::Store(GLuint program, const std::string& path, unsigned long long sourceHash) {
    GLint length = 0;
    glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    // With no binary to keep, the program still works and is just compiled again next time.
    if (length <= 0) return;
    std::vector<char> binary(static_cast<size_t>(length));
    GLsizei written = 0;
    GLenum format = 0;
    glGetProgramBinary(program, length, &written, &format, binary.data());
    if (written <= 0) return;
    const uint32_t n = static_cast<uint32_t>(written);

    std::string out;
    // The fixed fields take 36 bytes (8 + 8 + 4 + 4 + 4 + 8), so 48 leaves room to spare.
    out.reserve(n + driverKey_.size() + 48);
    out.append(kMagic, sizeof kMagic);
    Put<uint64_t>(out, sourceHash);
    Put<uint32_t>(out, static_cast<uint32_t>(driverKey_.size()));
    out += driverKey_;
    Put<uint32_t>(out, format);
    Put<uint32_t>(out, n);
    Put<uint64_t>(out, Fnv1a(binary.data(), n));
    out.append(binary.data(), n);
    pending_.push_back({path, std::move(out)});
}
#endif

void ProgramCache::WritePending() {
    if (pending_.empty()) return;
    std::string why;
    counts_.stored += static_cast<int>(WriteCacheFiles(pending_, why));
    if (!why.empty()) writeProblem_ = why;
    // Files that failed are dropped too, not retried.
    pending_.clear();
}

void ProgramCache::TakePending(std::vector<CacheFile>& into) {
    // Counted at the hand-over, before the caller writes them.
    counts_.stored += static_cast<int>(pending_.size());
    for (CacheFile& file : pending_) into.push_back(std::move(file));
    pending_.clear();
}

// Scopes nest: each puts back the cache it found, so they must end in reverse order, and the cache
// must outlive its scope.
ProgramCacheScope::ProgramCacheScope(ProgramCache& cache) : previous_(g_current) {
    g_current = &cache;
}
ProgramCacheScope::~ProgramCacheScope() {
    g_current = previous_;
}

}  // namespace openhouse

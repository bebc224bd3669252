// Checking the sound and picture files data names; decoding pictures with libspng.
#include "platform/scene/media_files.h"

#include <spng.h>

#include <cstring>
#include <filesystem>

#include "platform/core/json_text.h"

namespace openhouse {

namespace fs = std::filesystem;

namespace {

// Vets the sound and picture names that data mentions and turns PNG bytes into RGBA pixels.
// CheckPictureFile and LoadPicture both read a size-capped file and end in DecodePicture, which
// passes the header check before a decoder or pixel buffer exists. A failure returns false with
// its reason in `why`, and no state lasts between calls.
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// The caller must ensure that at + 4 bytes exist. Going through unsigned char stops a byte such as
// 0x89 from being sign-extended over the higher ones; 00 00 08 00 gives 2048.
uint32_t BigEndian32(const std::string& b, size_t at) {
    auto byte = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(b[at + i]));
    };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// A path the data names: relative, inside the data folder, in plain parts.
bool BelowDataFolder(const std::string& path) {
    // A std::string can hold a NUL, but a C file call would stop reading the path there and open a
    // different name from the one checked.
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string::npos) return false;
    // Whole parts are compared, so "a/../b.png" is refused while "a..b.png" passes.
    for (const fs::path& part : fs::path(path))
        if (part == ".." || part == ".") return false;
    return true;
}

}  // namespace

bool CheckSoundId(const std::string& dataDir, const std::string& id, std::string& why) {
    // The explicit length 3 keeps the NUL in the forbidden set; built from the bare literal, the
    // string would end before it.
    const bool plain = !id.empty() && id != "." && id != ".." &&
                       id.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
    if (plain) {
        // With the error_code overload a failed lookup counts as absent instead of throwing.
        std::error_code ec;
        for (const char* ext : {".ogg", ".wav"})
            if (fs::exists(fs::symlink_status(fs::path(dataDir) / "sounds" / (id + ext), ec)))
                return true;
        // Music may be a score the game synthesizes instead of a recording.
        if (fs::exists(fs::symlink_status(fs::path(dataDir) / "music" / (id + ".json"), ec)))
            return true;
    }
    why = "no sound '" + id + "' in data/sounds (a file " + id + ".ogg or " + id +
          ".wav) nor a score data/music/" + id + ".json";
    return false;
}

bool ReadPictureHeader(const std::string& bytes, int& width, int& height, std::string& why) {
    // 24 bytes cover the signature (8), chunk length (4), "IHDR" (4), width (4) and height (4).
    // The length test must come first, since the later reads rely on it.
    if (bytes.size() < 24 || std::memcmp(bytes.data(), kPngSignature, 8) != 0 ||
        bytes.compare(12, 4, "IHDR") != 0) {
        why = "not a PNG file (it does not begin as one)";
        return false;
    }
    const uint32_t w = BigEndian32(bytes, 16), h = BigEndian32(bytes, 20);
    // Compared while still unsigned: a side of 0x80000000 would turn negative as an int and slip
    // under the limit. 2048 passes, 2049 does not.
    if (w == 0 || h == 0 || w > kMaxPictureSide || h > kMaxPictureSide) {
        why = std::to_string(w) + " x " + std::to_string(h) + " pixels; a picture may be at most " +
              std::to_string(kMaxPictureSide) + " pixels a side";
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool CheckPictureFile(const std::string& dataDir, const std::string& path, std::string& why) {
    if (!BelowDataFolder(path)) {
        why = "'" + path + "': expected a path below the data folder";
        return false;
    }
    // The comparison is case-sensitive, so ".PNG" is refused.
    if (fs::path(path).extension() != ".png") {
        why = "'" + path + "': expected a PNG picture (a .png file)";
        return false;
    }
    std::string bytes, reason;
    if (!ReadRegularFile(dataDir + "/" + path, kMaxPictureFileBytes, bytes, reason)) {
        why = "'" + path + "' cannot be read (" + reason + ")";
        return false;
    }
    Picture picture;
    // The pixels are decoded in full and then dropped, so damage behind a good header is also
    // reported here.
    if (!DecodePicture(bytes, picture, reason)) {
        why = "'" + path + "': " + reason;
        return false;
    }
    return true;
}

bool DecodePicture(const std::string& bytes, Picture& out, std::string& why) {
    // Cleared before anything can fail, so no earlier picture survives a failed decode.
    out = Picture{};
    int width = 0, height = 0;
    if (!ReadPictureHeader(bytes, width, height, why)) return false;
    spng_ctx* png = spng_ctx_new(0);
    if (!png) {
        why = "no memory to decode it";
        return false;
    }
    // The same limits again inside the decoder, and a bound on what the chunks beside the
    // pixels (text, colour profiles) may take: a small file cannot ask for much memory.
    spng_set_image_limits(png, kMaxPictureSide, kMaxPictureSide);
    spng_set_chunk_limits(png, kMaxPictureFileBytes, kMaxPictureFileBytes);
    size_t size = 0;
    int fault = spng_set_png_buffer(png, bytes.data(), bytes.size());
    if (!fault) fault = spng_decoded_image_size(png, SPNG_FMT_RGBA8, &size);
    if (fault) {
        why = std::string("not a PNG file this decoder can read (") + spng_strerror(fault) + ")";
    } else {
        out.rgba.resize(size);
        // SPNG_DECODE_TRNS applies the transparency a PNG stores in its tRNS chunk; without it
        // those pixels would come out opaque.
        fault = spng_decode_image(png, out.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
        if (fault) why = std::string("damaged PNG file (") + spng_strerror(fault) + ")";
    }
    // Decoder faults are only noted above, not returned, so that every path frees the context
    // here.
    spng_ctx_free(png);
    // RGBA8 takes four bytes a pixel: a 2 x 3 picture must come to 24.
    if (fault || size != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        if (!fault) why = "not a PNG file this decoder can read (its size is not its header's)";
        out = Picture{};
        return false;
    }
    out.width = width;
    out.height = height;
    return true;
}

bool LoadPicture(const std::string& file, Picture& out, std::string& why) {
    std::string bytes, reason;
    // A failed read returns before `out` is touched, so callers must go by the result.
    if (!ReadRegularFile(file, kMaxPictureFileBytes, bytes, reason)) {
        why = "cannot be read (" + reason + ")";
        return false;
    }
    return DecodePicture(bytes, out, why);
}

}  // namespace openhouse

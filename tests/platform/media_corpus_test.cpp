// The fuzz corpus (tests/fuzz/corpus/<decoder>/) replayed through the sound and picture
// decoders: files that once crashed a decoder, blew up its memory or were decoded when they
// should not have been. The sanitizer build runs this too, where any bad read is fatal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/scene/media_files.h"
#include "platform/services/audio.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// True when decoded; `what` is the sample or pixel count, or the reason it was refused.
using Decoder = bool (*)(const std::string& bytes, std::string& what);

bool Ogg(const std::string& bytes, std::string& what) {
    std::vector<float> samples;
    const bool ok =
        Audio::DecodeOgg(std::vector<uint8_t>(bytes.begin(), bytes.end()), samples, what);
    if (ok) what = std::to_string(samples.size());
    return ok;
}

bool Wav(const std::string& bytes, std::string& what) {
    std::vector<float> samples;
    const bool ok =
        Audio::DecodeWav(std::vector<uint8_t>(bytes.begin(), bytes.end()), samples, what);
    if (ok) what = std::to_string(samples.size());
    return ok;
}

bool Png(const std::string& bytes, std::string& what) {
    Picture picture;
    const bool ok = DecodePicture(bytes, picture, what);
    if (ok) what = std::to_string(picture.rgba.size() / 4);
    return ok;
}

// A file named ok-* must decode to something; every other one must be refused with a reason.
TEST(MediaCorpus, EveryFileDecodesOrIsRefusedWithAReason) {
    const struct {
        const char* folder;
        Decoder decode;
    } decoders[] = {{"ogg", &Ogg}, {"wav", &Wav}, {"png", &Png}};
    for (const auto& d : decoders) {
        const fs::path dir = fs::path(OPENHOUSE_SOURCE_DIR "/tests/fuzz/corpus") / d.folder;
        size_t files = 0, decoded = 0;
        for (const auto& e : fs::directory_iterator(dir)) {
            SCOPED_TRACE(e.path().string());
            ++files;
            std::string what;
            const bool ok = d.decode(Bytes(e.path()), what);
            const bool wanted = e.path().filename().string().rfind("ok-", 0) == 0;
            EXPECT_EQ(ok, wanted) << what;
            if (ok) {
                ++decoded;
                EXPECT_NE(what, "0");
            } else {
                EXPECT_FALSE(what.empty());
            }
        }
        // Both kinds in every folder, so that neither half of the check goes unused.
        EXPECT_GT(decoded, 0u) << d.folder;
        EXPECT_GT(files, decoded) << d.folder;
    }
}

}  // namespace
}  // namespace openhouse

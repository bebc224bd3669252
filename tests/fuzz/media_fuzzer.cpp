// A libFuzzer harness for one of the game's media decoders, chosen when it is built:
//   OPENHOUSE_FUZZ_DECODER=1 Ogg Vorbis, 2 WAV, 3 PNG (tests/fuzz/CMakeLists.txt builds all three).
// Run with the decoder's corpus; new crashers and interesting files go into the corpus, which
// the suite replays (tests/platform/media_corpus_test.cpp):
//   build-fuzz/tests/fuzz/fuzz_ogg -max_len=16384 tests/fuzz/corpus/ogg
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/scene/media_files.h"
#include "platform/services/audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
#if OPENHOUSE_FUZZ_DECODER == 3
    openhouse::Picture picture;
    const bool ok = openhouse::DecodePicture(std::string(reinterpret_cast<const char*>(data), size),
                                             picture, error);
    if (ok && picture.rgba.size() != static_cast<size_t>(picture.width) * picture.height * 4)
        __builtin_trap();
#else
    std::vector<float> samples;
    const std::vector<uint8_t> bytes(data, data + size);
    const bool ok = OPENHOUSE_FUZZ_DECODER == 1
                        ? openhouse::Audio::DecodeOgg(bytes, samples, error)
                        : openhouse::Audio::DecodeWav(bytes, samples, error);
    // The limit holds whatever the file claims.
    if (samples.size() >
        static_cast<size_t>(openhouse::Audio::kSampleRate) * openhouse::Audio::kMaxSoundSeconds)
        __builtin_trap();
#endif
    // A refusal always says why.
    if (!ok && error.empty()) __builtin_trap();
    return 0;
}

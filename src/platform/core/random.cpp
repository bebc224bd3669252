#include "platform/core/random.h"

#include <algorithm>
#include <chrono>

#include "platform/core/service.h"

namespace openhouse {

namespace {

constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;

uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Plain values, so they are ready before any static constructor asks for a seed.
bool masterSet = false;
uint64_t masterSeed = 0;
uint64_t seedsHanded = 0;

// The engine's source is made at its first use, as the class-wide ones are, so that the seeds
// handed out from a master seed keep their order whatever the engine does before that use.
struct EngineSourceState final : ServiceState<EngineSourceState> {
    static constexpr const char* kName = "EngineRandom";
    bool made = false;
    SystemRandom source{0};
};

SystemRandom& EngineSource() {
    EngineSourceState& s = EngineSourceState::Current();
    if (!s.made) {
        s.source = SystemRandom::TimeSeeded();
        s.made = true;
    }
    return s.source;
}

// 2^24 + 1 steps: every float of the form k / 2^24 in [0, 1], so both ends can come up.
constexpr int32_t kFloatSteps = (1 << 24) + 1;

}  // namespace

SystemRandom::SystemRandom(uint64_t seed) : seed_(seed), state_(seed) {}

SystemRandom SystemRandom::TimeSeeded() {
    return SystemRandom(RandomSeeds::NextSeed());
}

uint32_t SystemRandom::NextBits() {
    state_ += kGolden;
    return static_cast<uint32_t>(Mix(state_) >> 32);
}

uint32_t SystemRandom::Below(uint32_t bound) {
    // Reject the top sliver of the 32-bit range that would favour small results.
    const uint64_t limit = (uint64_t{1} << 32) - ((uint64_t{1} << 32) % bound);
    uint64_t bits;
    do {
        bits = NextBits();
    } while (bits >= limit);
    return static_cast<uint32_t>(bits % bound);
}

int32_t SystemRandom::Next(int32_t n) {
    if (n <= 0) return 0;
    return static_cast<int32_t>(Below(static_cast<uint32_t>(n)));
}

void RandomSeeds::SetMaster(uint64_t seed) {
    masterSet = true;
    masterSeed = seed;
    seedsHanded = 0;
}

bool RandomSeeds::HasMaster() {
    return masterSet;
}

uint64_t RandomSeeds::NextSeed() {
    const uint64_t count = seedsHanded++;
    if (masterSet) return Mix(masterSeed + kGolden * (count + 1));
    // The counter keeps two generators made in the same clock tick apart.
    const auto now = std::chrono::system_clock::now().time_since_epoch().count() ^
                     std::chrono::steady_clock::now().time_since_epoch().count();
    return Mix(static_cast<uint64_t>(now) ^ Mix(count + kGolden));
}

std::unique_ptr<Service> EngineRandom::MakeService() {
    return std::make_unique<EngineSourceState>();
}

void EngineRandom::Seed(uint64_t seed) {
    EngineSource() = SystemRandom(seed);
}

int32_t EngineRandom::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    const int64_t span = int64_t{maxExclusive} - int64_t{minInclusive};
    return static_cast<int32_t>(minInclusive +
                                int64_t{EngineSource().Below(static_cast<uint32_t>(span))});
}

float EngineRandom::Range(float minInclusive, float maxInclusive) {
    const int32_t step = EngineSource().Next(kFloatSteps);
    if (step == kFloatSteps - 1) return maxInclusive;
    const float t = static_cast<float>(step) / static_cast<float>(kFloatSteps - 1);
    const float value = minInclusive + (maxInclusive - minInclusive) * t;
    // Rounding must not carry the value past either end.
    return std::clamp(value, std::min(minInclusive, maxInclusive),
                      std::max(minInclusive, maxInclusive));
}

}  // namespace openhouse

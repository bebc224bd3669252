// Random sources: independent seeded generators, the engine's shared source, and the seeds.
//
//   SystemRandom rng = SystemRandom::TimeSeeded();
//   int32_t index = rng.Next(static_cast<int32_t>(items.size()));   // uniform in [0, n)
//   float jitter = EngineRandom::Range(-0.5f, 0.5f);                  // both ends possible
//
// Every generator is deterministic for its seed. Seeds come from the clock unless a master
// seed is set (--seed), in which case they follow from it in the order they are asked for,
// so set the master before the first generator is made. Nothing here is locked: main thread
// only. Not for cryptography.
#pragma once

#include <cstdint>
#include <memory>

namespace openhouse {

class Service;

// A small generator (splitmix64) with its own state; copy it to replay its sequence.
class SystemRandom {
public:
    explicit SystemRandom(uint64_t seed);
    // Seeded from RandomSeeds::NextSeed(): the clock, or the master seed when one is set.
    static SystemRandom TimeSeeded();

    // Uniform integer in [0, n), without modulo bias; 0 when n <= 0.
    int32_t Next(int32_t n);
    uint64_t Seed() const { return seed_; }

private:
    friend class EngineRandom;
    uint32_t NextBits();
    // Uniform in [0, bound) for any bound >= 1, so integer ranges wider than int32 work too.
    uint32_t Below(uint32_t bound);

    uint64_t seed_;
    uint64_t state_;
};

class RandomSeeds {
public:
    // Makes every later seed a function of `seed` and how many seeds came before it.
    static void SetMaster(uint64_t seed);
    static bool HasMaster();
    static uint64_t NextSeed();
};

// The engine's shared source: one per engine, which owns it (MakeService). Seeded at first use
// from RandomSeeds::NextSeed(), unless Seed() comes first.
class EngineRandom {
public:
    static std::unique_ptr<Service> MakeService();
    static void Seed(uint64_t seed);
    // Uniform integer in [minInclusive, maxExclusive); minInclusive when the range is empty.
    static int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    // Uniform float between the two ends, both of them possible.
    static float Range(float minInclusive, float maxInclusive);
};

}  // namespace openhouse

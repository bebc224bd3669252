// Small shared helpers: the shared random generator, shuffles, a lazy repeat of a generator,
// wrap-around index stepping and a pointer-over-interface test.
//
//   auto houses = MiscUtility::Shuffled(pool);                       // pool is left as it was
//   for (const auto& option : MiscUtility::Repeat(pickOption, 3)) {...}  // 3 fresh calls
//   plot = MiscUtility::CycleList(plot, +1, plotCount);              // last one wraps to 0
//
// RNG() is one generator for the whole process, made at first use with a varying seed (or
// from the master seed), so its sequence runs on across scene reloads. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/random.h"

namespace openhouse {

// n values of a generator, each made by a fresh call when its element is first read, so
// enumerating twice calls the generator twice per element. Iterators point into the
// sequence: keep it alive while enumerating.
template <typename Generator>
class RepeatSequence {
public:
    using value_type = std::decay_t<std::invoke_result_t<Generator&>>;

    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = RepeatSequence::value_type;
        using difference_type = std::ptrdiff_t;
        using pointer = const value_type*;
        using reference = const value_type&;

        Iterator() = default;
        Iterator(Generator* generator, int32_t index) : generator_(generator), index_(index) {}

        reference operator*() const {
            if (!current_) current_.emplace(std::invoke(*generator_));
            return *current_;
        }
        pointer operator->() const { return &**this; }
        Iterator& operator++() {
            ++index_;
            current_.reset();
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const Iterator& a, const Iterator& b) {
            return a.index_ == b.index_;
        }

    private:
        Generator* generator_ = nullptr;
        int32_t index_ = 0;
        mutable std::optional<value_type> current_;
    };

    RepeatSequence(Generator generator, int32_t count)
        : generator_(std::move(generator)), count_(count < 0 ? 0 : count) {}

    Iterator begin() const { return Iterator(&generator_, 0); }
    Iterator end() const { return Iterator(&generator_, count_); }
    int32_t size() const { return count_; }

private:
    // Calling the generator is what enumeration is for, even through a const sequence.
    mutable Generator generator_;
    int32_t count_;
};

class MiscUtility {
public:
    static SystemRandom& RNG();

    // Fisher-Yates from the back; a list of 0 or 1 elements draws nothing.
    template <typename T>
    static void Shuffle(std::vector<T>& list) {
        auto n = static_cast<int32_t>(list.size());
        while (n > 1) {
            const int32_t k = RNG().Next(n);
            --n;
            using std::swap;
            swap(list[static_cast<std::size_t>(n)], list[static_cast<std::size_t>(k)]);
        }
    }

    template <typename T>
    static std::vector<T> Shuffled(const std::vector<T>& list) {
        std::vector<T> copy = list;
        Shuffle(copy);
        return copy;
    }

    template <typename Generator>
    static RepeatSequence<std::decay_t<Generator>> Repeat(Generator&& generator, int32_t n) {
        return RepeatSequence<std::decay_t<Generator>>(std::forward<Generator>(generator), n);
    }

    // index + delta, wrapped into [0, length): any step below 0 lands on the last index.
    // A length of 0 gives index + delta unchanged.
    static int32_t CycleList(int32_t index, int32_t delta, int32_t length);

    // n wrapped below max, or max - 1 when n is under min; n itself when max is 0.
    static int32_t WrappedClamp(int32_t n, int32_t max, int32_t min);

    static bool IsPointerOverUIObject();
};

}  // namespace openhouse

#include "presentation/misc_utility.h"

#include "platform/ui/ui_query.h"

namespace openhouse {

SystemRandom& MiscUtility::RNG() {
    // Made on first use rather than at static start-up, so a master seed set by main() counts.
    static SystemRandom rng = SystemRandom::TimeSeeded();
    return rng;
}

int32_t MiscUtility::CycleList(int32_t index, int32_t delta, int32_t length) {
    // Summed wide so extreme steps wrap instead of overflowing.
    const int64_t i = int64_t{index} + delta;
    if (i < 0) return static_cast<int32_t>(int64_t{length} - 1);
    if (length == 0) return static_cast<int32_t>(i);
    return static_cast<int32_t>(i % length);
}

int32_t MiscUtility::WrappedClamp(int32_t n, int32_t max, int32_t min) {
    // Wide, so the extreme ends (max of INT32_MIN, n of INT32_MIN over -1) stay defined.
    if (n < min) return static_cast<int32_t>(int64_t{max} - 1);
    if (max == 0) return n;
    return static_cast<int32_t>(int64_t{n} % max);
}

bool MiscUtility::IsPointerOverUIObject() {
    return UiPointerOverAnyElement();
}

}  // namespace openhouse

/*
 * Shortens an amount by working on its decimal digits as text, which cuts without rounding;
 * amounts under four digits are returned whole.
 */
#include "presentation/money_converter.h"

#include <algorithm>
#include <string>

namespace openhouse {

std::string MoneyConverter::ReturnIdleMoneyString(int32_t moneyValue, int32_t decimalLength,
                                                  const std::string& prependString) {
    // Widened first: the magnitude of the lowest 32-bit value does not fit in 32 bits.
    const int64_t value = moneyValue;
    const std::string digits = std::to_string(value < 0 ? -value : value);
    const std::string sign = value < 0 ? "-" : "";
    const int32_t length = static_cast<int32_t>(digits.size());
    if (length < 4) return prependString + sign + digits;

    // For 12345 the length is 5, so magnitude is 1 (K) and lead is 2, giving "12" before the
    // point.
    const int32_t magnitude = (length - 1) / 3;
    const int32_t lead = (length - 1) % 3 + 1;
    const int64_t wantedEnd = int64_t{lead} + decimalLength;
    // For 1234 with 5 decimals the wanted end of 6 is held to 3, giving "1.23K".
    const int32_t end = static_cast<int32_t>(std::clamp<int64_t>(wantedEnd, lead, length - 1));

    std::string result = prependString + sign + digits.substr(0, lead);
    if (decimalLength > 0) result += "." + digits.substr(lead, end - lead);
    static constexpr char kSuffixes[] = {'K', 'M', 'B'};
    result += kSuffixes[magnitude - 1];
    return result;
}

}  // namespace openhouse

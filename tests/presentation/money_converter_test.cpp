#include "presentation/money_converter.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace openhouse {
namespace {

struct MoneyCase {
    int32_t value;
    int32_t decimals;
    const char* expected;
};

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
// Its magnitude is one more than kMax, so it cannot be negated within int32_t.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Amounts under 1000 ignore the decimals. Larger ones are cut, not rounded: 1999 with 0 decimals
// is $1K. The amount's last digit is never shown after the point, so 1234 with 5 decimals stops at
// $1.23K. A negative count acts like 0.
const MoneyCase kCases[] = {
    // Digits are cut, never rounded, and the decimals never take the last digit.
    {950, 1, "$950"},
    {1000, 1, "$1.0K"},
    {1000, 0, "$1K"},
    {1999, 0, "$1K"},
    {1234, 2, "$1.23K"},
    {1234, 5, "$1.23K"},
    {12345, 1, "$12.3K"},
    {123456, 1, "$123.4K"},
    {999999, 2, "$999.99K"},
    {1500000, 1, "$1.5M"},
    {12345678, 2, "$12.34M"},
    {1000000000, 1, "$1.0B"},
    {kMax, 2, "$2.14B"},
    {10000, 3, "$10.00K"},
    // One amount of every digit count.
    {0, 1, "$0"},
    {7, 1, "$7"},
    {42, 1, "$42"},
    {999, 2, "$999"},
    {1234, 1, "$1.2K"},
    {98765, 1, "$98.7K"},
    {300000, 1, "$300.0K"},
    {1250000, 1, "$1.2M"},
    {98765432, 1, "$98.7M"},
    {999999999, 2, "$999.99M"},
    {1999999999, 1, "$1.9B"},
    // Negative amounts read as their magnitude, with the sign before the digits.
    {-1, 1, "$-1"},
    {-999, 1, "$-999"},
    {-1000, 0, "$-1K"},
    {-1234, 2, "$-1.23K"},
    {-100000, 1, "$-100.0K"},
    {-1500000, 1, "$-1.5M"},
    {-999999999, 2, "$-999.99M"},
    {kMin, 2, "$-2.14B"},
    {kMin, 100, "$-2.14748364B"},
    // No decimals, and more decimals than there are digits to show.
    {kMax, 0, "$2B"},
    {kMax, -3, "$2B"},
    {kMax, 9, "$2.14748364B"},
    {kMax, kMax, "$2.14748364B"},
    {1000000, 0, "$1M"},
    {12345678, 7, "$12.34567M"},
};

TEST(MoneyConverter, ShortFormMatchesEveryCase) {
    for (const MoneyCase& c : kCases) {
        EXPECT_EQ(MoneyConverter::ReturnIdleMoneyString(c.value, c.decimals, "$"), c.expected)
            << c.value << " with " << c.decimals << " decimals";
    }
}

// The minus sign belongs to the number and follows the whole prefix, even one that ends in a space
// or a symbol.
TEST(MoneyConverter, PrefixIsPutInFrontAsGiven) {
    EXPECT_EQ(MoneyConverter::ReturnIdleMoneyString(1500000, 1, ""), "1.5M");
    EXPECT_EQ(MoneyConverter::ReturnIdleMoneyString(12, 1, "USD "), "USD 12");
    EXPECT_EQ(MoneyConverter::ReturnIdleMoneyString(-2500, 1, "Cost: $"), "Cost: $-2.5K");
}

}  // namespace
}  // namespace openhouse

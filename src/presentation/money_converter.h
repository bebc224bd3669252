// The short money form that every price, budget and cost label shows: $1.5M, $999, $12.34K.
//
//   MoneyConverter::ReturnIdleMoneyString(1500000, 1, "$");   // "$1.5M"
//   MoneyConverter::ReturnIdleMoneyString(1234, 2, "$");      // "$1.23K"
//   MoneyConverter::ReturnIdleMoneyString(-100000, 1, "$");   // "$-100.0K"
//
// Digits are cut, never rounded, and the decimals never reach the last digit. A negative
// amount reads as its magnitude with "-" before the digits. Amounts are whole dollars.
#pragma once

#include <cstdint>
#include <string>

namespace openhouse {

class MoneyConverter {
public:
    static std::string ReturnIdleMoneyString(int32_t moneyValue, int32_t decimalLength,
                                             const std::string& prependString);
};

}  // namespace openhouse

// The program's one JSON type. Objects keep their members in the order they were read or
// added: the scene loader builds components and reports faults in authored order, and the
// analytics queue's lines keep their fields in the order they were written. One flavour also
// means one copy of the parser and the serializer in the program.
#pragma once

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace openhouse {

using Json = nlohmann::ordered_json;

// A JSON number as a float; false for anything else and for numbers no float holds (1e39),
// which a plain conversion would turn into infinity.
inline bool JsonToFloat(const Json& j, float& out) {
    if (!j.is_number()) return false;
    const double d = j.get<double>();
    if (!(std::fabs(d) <= std::numeric_limits<float>::max())) return false;
    out = static_cast<float>(d);
    return true;
}

}  // namespace openhouse

// The program's one JSON type. Objects keep their members in the order they were read or
// added: the scene loader builds components and reports faults in authored order, and the
// analytics queue's lines keep their fields in the order they were written. One flavour also
// means one copy of the parser and the serializer in the program.
#pragma once

#include <nlohmann/json.hpp>

namespace openhouse {

using Json = nlohmann::ordered_json;

}  // namespace openhouse

// What a call to a service with no engine made does.
#include "platform/core/service.h"

#include <cstdio>
#include <cstdlib>

namespace openhouse {

void NoServiceRunning(const char* serviceName) {
    std::fprintf(stderr, "openhouse: %s was used with no engine made (make an Engine first)\n",
                 serviceName);
    std::abort();
}

}  // namespace openhouse

// The customer profile panel's registration and behaviour.
#include "customers/customer_profile_panel.h"

#include "platform/type_builder.h"

namespace openhouse {

OPENHOUSE_REGISTER(CustomerProfilePanel, UICanvasElement) {}

}  // namespace openhouse

// One line of text behind a dash, for lists of wishes on authored panels.
//
//   trait->SetText("A big garden");   // shows "- A big garden"
//
// A scene component that only writes its label; it owns nothing.
#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/ui/ui.h"

namespace openhouse {

class Trait final : public Component {
    OPENHOUSE_TYPE(Trait)
public:
    Handle<UILabel> traitText;

    void SetText(const std::string& body);
};

}  // namespace openhouse

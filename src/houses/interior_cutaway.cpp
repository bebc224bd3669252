// The roof cutaway's registration and switching.
#include "houses/interior_cutaway.h"

#include "platform/core/type_builder.h"

namespace openhouse {

OPENHOUSE_REGISTER(InteriorCutaway, Component) {
    r.Field("covers", &InteriorCutaway::covers);
}

void InteriorCutaway::SetCoversShown(bool shown) {
    for (auto& cover : covers)
        if (GameObject* c = cover.Get()) c->SetActive(shown);
}

}  // namespace openhouse

// The rewards screen at the end of a level: the customer's verdict on the furnished house,
// the share of the design budget spent, and the button that starts the next customer.
//
//   UICanvasManager::Instance()->SetActiveCanvas<RewardsCanvas>();   // the EndGame entry
//
// A canvas of the registry: Activate shows it and sets "Active" on its animator; Deactivate
// only clears "Active", the authored animation takes it away. The texts are optional fields,
// filled from the design manager as the screen opens.
#pragma once

#include "platform/scene/animator.h"
#include "platform/ui/ui.h"
#include "presentation/ui_canvas_element.h"

namespace openhouse {

class RewardsCanvas final : public UICanvasElement {
    OPENHOUSE_TYPE(RewardsCanvas)
public:
    Handle<Animator> anim;  // "Active" (bool)
    // Optional content, filled as the screen opens from the design just finished.
    Handle<UILabel> titleText;
    Handle<UILabel> shareText;
    Handle<UILabel> detailText;
    Handle<UIImage> moodIcon;
    Handle<UIImage> moodBadge;
    Color happyColor{0.24f, 0.75f, 0.43f, 1};
    Color angryColor{0.90f, 0.30f, 0.27f, 1};

    void Activate() override;
    void Deactivate() override;

private:
    void ShowOutcome();
};

}  // namespace openhouse

// The rewards screen: shown with "Active", and the design's outcome in its labels.
#include "design/rewards_canvas.h"

#include <cmath>
#include <cstdio>

#include "design/interior_design_manager.h"
#include "houses/house.h"
#include "platform/core/type_builder.h"
#include "platform/services/audio.h"
#include "presentation/money_converter.h"

namespace openhouse {

// Fills and opens the end-of-level screen from the design manager's figures. Activate writes the
// texts first, then shows the object, plays the sound and sets the animator's "Active". One
// verdict, taken from the share of the budget spent, drives the title, the detail line, the mood
// icon and the badge colour, so they cannot disagree.
OPENHOUSE_REGISTER(RewardsCanvas, UICanvasElement) {
    r.PlaysSound("rewards");
    r.Field("anim", &RewardsCanvas::anim).Required();
    r.Field("titleText", &RewardsCanvas::titleText);
    r.Field("shareText", &RewardsCanvas::shareText);
    r.Field("detailText", &RewardsCanvas::detailText);
    r.Field("moodIcon", &RewardsCanvas::moodIcon);
    r.Field("moodBadge", &RewardsCanvas::moodBadge);
    r.Field("happyColor", &RewardsCanvas::happyColor);
    r.Field("angryColor", &RewardsCanvas::angryColor);
}

void RewardsCanvas::Activate() {
    // Filled before the object becomes active, so the screen does not open on an earlier outcome.
    ShowOutcome();
    gameObject()->SetActive(true);
    Audio::Play("rewards");
    if (Animator* a = anim.Get()) a->SetBool("Active", true);
}

void RewardsCanvas::Deactivate() {
    if (Animator* a = anim.Get()) a->SetBool("Active", false);
}

void RewardsCanvas::ShowOutcome() {
    const InteriorDesignManager* design = InteriorDesignManager::Current();
    // Without a design manager the labels keep their present content, and Activate still opens the
    // screen.
    if (!design) return;
    const float share = design->PercentBudgetSpent();
    // The verdict uses the exact share, not the rounded-down percentage that the label shows.
    const bool positive = House::IsPositiveShare(share);
    if (UILabel* title = titleText.Get())
        title->SetText(positive ? "They love it!" : "Not quite right...");
    if (UILabel* label = shareText.Get()) {
        char buf[32];
        // Converting an infinity or NaN to int is undefined, so such a share shows "-". Others
        // round down: 0.879 gives "87%", and 0.999 gives "99%" rather than a premature 100%.
        if (std::isfinite(share))
            std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(std::floor(share * 100.0f)));
        else
            std::snprintf(buf, sizeof buf, "-");
        label->SetText(std::string(buf) + " of the budget spent");
    }
    if (UILabel* detail = detailText.Get()) {
        const std::string spent =
            MoneyConverter::ReturnIdleMoneyString(design->TotalBudgetSpent(), 1, "$");
        const std::string of =
            MoneyConverter::ReturnIdleMoneyString(design->startingBudget, 1, "$");
        detail->SetText(
            spent + " of " + of +
            (positive ? " spent: a home that feels finished." : " spent: the rooms feel bare."));
    }
    if (UIImage* icon = moodIcon.Get()) icon->icon = positive ? Icon::SmileO : Icon::FrownO;
    if (UIImage* badge = moodBadge.Get()) badge->color = positive ? happyColor : angryColor;
}

}  // namespace openhouse

// The kept layout places again only what changed (and what depends on it): after any run of
// changes it must equal a layout made from nothing, on every canvas, through stacks that fit
// their children to text, hug bubbles, scroll, clip and scale, and as objects are shown and
// hidden and components switched on and off.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"
#include "platform/services/input.h"
#include "platform/ui/ui.h"

namespace openhouse {
namespace {

constexpr Vec2 kWindow{540, 960};

// Builds a scene and lists its objects and components by kind, so that a random change can pick a
// target by index. The pointers are not owned; the case hides and disables objects but destroys
// none, so they stay valid.
class UIKeptLayout : public ::testing::Test {
protected:
    void SetUp() override { Log::SetQuiet(true); }

    // A canvas goes into all but not into rects, as it is given no UIRect here. It can still be
    // moved, hidden or hit like the other objects.
    GameObject* Canvas(int32_t order) {
        GameObject* go = SceneManager::PersistentScene().CreateObject("Canvas");
        go->AddComponent<UICanvas>()->sortOrder = order;
        all.push_back(go);
        return go;
    }
    // Anchors are fractions of the parent and offsets are units added to them. The order of
    // creation fixes the index in all, which Snapshot uses as the object's identity.
    GameObject* Element(GameObject* parent, Vec2 aMin, Vec2 aMax, Vec2 oMin, Vec2 oMax) {
        GameObject* go = parent->scene()->CreateObject("E", parent);
        auto* r = go->AddComponent<UIRect>();
        r->anchorMin = aMin, r->anchorMax = aMax, r->offsetMin = oMin, r->offsetMax = oMax;
        all.push_back(go);
        rects.push_back(r);
        return go;
    }
    UIVerticalLayout* Stack(GameObject* go) {
        auto* s = go->AddComponent<UIVerticalLayout>();
        s->spacing = 10;
        s->padding = {20, 20};
        stacks.push_back(s);
        return s;
    }
    // A stacked row fitted to a message in a bubble that hugs it, with a button beside it.
    void MessageRow(GameObject* list, const std::string& text) {
        // The 50 is just a starting height; the UIFitToText below sets the real one from the
        // message.
        GameObject* row = Element(list, {0, 0}, {1, 0}, {0, 0}, {0, 50});
        // Ends 100 units short of the row's right edge, which leaves room for the 80-unit button
        // placed from -90 to -10.
        GameObject* body = Element(row, {0, 0}, {1, 1}, {0, 0}, {-100, 0});
        // Pivot x 0 makes the bubble keep its left side when it shrinks to a short message.
        body->GetComponent<UIRect>()->pivot = {0, 0.5f};
        images.push_back(body->AddComponent<UIImage>());
        GameObject* textGo = Element(body, {0, 0}, {1, 1}, {30, 20}, {-30, -20});
        auto* label = textGo->AddComponent<UILabel>();
        label->text = text;
        label->fontSize = 40;
        labels.push_back(label);
        auto* fit = row->AddComponent<UIFitToText>();
        fit->label = label;
        // Covers the text's insets: 20 above and 20 below it inside the bubble.
        fit->extraHeight = 40;
        fit->hug = body->GetComponent<UIRect>();
        fits.push_back(fit);
        GameObject* press = Element(row, {1, 0}, {1, 1}, {-90, 10}, {-10, -10});
        images.push_back(press->AddComponent<UIImage>());
        buttons.push_back(press->AddComponent<UIButton>());
    }
    void Build() {
        // Below: a scaled panel with a scrolling, clipping conversation and a plain corner.
        GameObject* lower = Canvas(0);
        GameObject* panel = Element(lower, {0, 0}, {1, 1}, {40, 200}, {-40, -200});
        // A scale other than 1 above the scrolling list makes sure that placing, clipping and hit
        // tests all carry the parent's scale along.
        panel->transform().localScale = {0.9f, 0.9f, 1};
        GameObject* list = Element(panel, {0, 0}, {1, 0.5f}, {0, 0}, {0, 0});
        UIVerticalLayout* conversation = Stack(list);
        conversation->scrollToEnd = true;
        conversation->clipChildren = true;
        for (const char* text :
             {"Love it", "A garden with room for the kids to run, please.", "Quiet street?", "Yes"})
            MessageRow(list, text);
        GameObject* corner = Element(panel, {0, 0.6f}, {0.5f, 1}, {}, {});
        images.push_back(corner->AddComponent<UIImage>());
        buttons.push_back(corner->AddComponent<UIButton>());
        // An image on top of a button's own image, so pointer hits also have to be settled between
        // a parent and its child.
        GameObject* cornerInner = Element(corner, {0.1f, 0.1f}, {0.9f, 0.9f}, {}, {});
        images.push_back(cornerInner->AddComponent<UIImage>());
        // Above: fixed-height rows, one holding a stack of its own.
        GameObject* upper = Canvas(1);
        GameObject* menu = Element(upper, {0.5f, 0}, {1, 0.4f}, {}, {});
        Stack(menu)->childHeight = 150;
        for (int i = 0; i < 3; ++i) {
            GameObject* item = Element(menu, {0, 0}, {1, 0}, {}, {});
            images.push_back(item->AddComponent<UIImage>());
            buttons.push_back(item->AddComponent<UIButton>());
        }
        GameObject* nested = Element(menu, {0, 0}, {1, 0}, {}, {});
        // With the width left to the children, the nested stack takes a different path from the
        // other two, and its row still fits its own text inside a stacked child.
        Stack(nested)->controlChildWidth = false;
        MessageRow(nested, "Inside");
    }

    // Every rectangle, draw command, pressable control and what a grid of pointers hits.
    std::vector<float> Snapshot() {
        std::vector<float> out;
        UIFrame frame;
        // Goes first because it brings the layout up to date; the worldRect values read below are
        // current only after that. The later calls use the same window, so they can share this
        // layout.
        UISystem::BuildDrawList(frame, kWindow);
        for (const UIDrawCmd& cmd : frame.cmds)
            out.insert(out.end(),
                       {cmd.rect.x, cmd.rect.y, cmd.rect.w, cmd.rect.h, cmd.color.a, cmd.fontSize,
                        cmd.clipped ? 1.0f : 0.0f, cmd.clip.x, cmd.clip.y, cmd.clip.w, cmd.clip.h});
        // Hidden objects are included as well, so a rectangle left stale by hiding or showing
        // counts as a difference.
        for (const UIRect* r : rects)
            out.insert(out.end(), {r->worldRect.x, r->worldRect.y, r->worldRect.w, r->worldRect.h});
        std::vector<UISystem::Pressable> pressable;
        UISystem::CollectPressable(pressable, kWindow);
        for (const auto& p : pressable) {
            // An index instead of a pointer lets the control sit in the same float list as the
            // coordinates.
            out.push_back(static_cast<float>(IndexOf(p.button->gameObject())));
            out.insert(out.end(), {p.center.x, p.center.y});
        }
        // 14 columns (5 to 525) by 24 rows (5 to 925) make 336 pointers. A point that hits nothing
        // adds -1, so gaps are compared too.
        for (float x = 5; x < kWindow.x; x += 40)
            for (float y = 5; y < kWindow.y; y += 40)
                out.push_back(static_cast<float>(IndexOf(UISystem::Raycast({x, y}, kWindow))));
        return out;
    }
    // Gives -1 for null, which is what a raycast that hits nothing returns, because no null is
    // ever put in all.
    int IndexOf(const GameObject* go) const {
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i] == go) return static_cast<int>(i);
        return -1;
    }

    std::vector<GameObject*> all;
    std::vector<UIRect*> rects;
    std::vector<UIVerticalLayout*> stacks;
    std::vector<UIImage*> images;
    std::vector<UILabel*> labels;
    std::vector<UIFitToText*> fits;
    std::vector<UIButton*> buttons;
    Engine engine_{EngineOptions{}};  // the scenes and the UI's state, fresh for each case
};

TEST_F(UIKeptLayout, AnyRunOfChangesEndsAsALayoutMadeFromNothing) {
    Build();
    // The fixed seed repeats the same changes on each run, so a failing round can be reached
    // again. Taking remainders instead of using the library's distributions keeps the sequence
    // equal across standard libraries.
    std::mt19937 rng(7);
    // n must not be 0; Build has to run first so that each list holds something.
    auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
    // Works in thousandths of the range, with hi itself left out: for -60 to 60, a remainder of
    // 750 gives -60 + 120 * 0.75 = 30.
    auto amount = [&](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(rng() % 1000) / 1000.0f;
    };
    // Values written directly, each followed by the stamp a direct write owes the layout;
    // transforms stamp themselves.
    auto touched = [](Component* c) { c->TouchValues(); };
    // Setters such as SetText, SetAlpha and SetEnabled get no touched call, so they have to make
    // their change known themselves. A new entry that writes a field directly needs the call, or
    // the kept layout may miss it. Visibility and enabling use rng() % 3 != 0, on two times in
    // three, so that most of the scene stays in play.
    const std::vector<std::function<void()>> changes = {
        [&] { all[pick(all.size())]->transform().localPosition.x = amount(-60, 60); },
        [&] { all[pick(all.size())]->transform().localPosition.y = amount(-60, 60); },
        [&] {
            const float s = amount(0.5f, 1.5f);
            // Index 0, the lower canvas, is skipped; the upper canvas can still be picked and
            // scaled.
            all[1 + pick(all.size() - 1)]->transform().localScale = {s, s, 1};
        },
        [&] {
            UIRect* r = rects[pick(rects.size())];
            r->offsetMin.x = amount(-50, 80);
            touched(r);
        },
        [&] {
            UIRect* r = rects[pick(rects.size())];
            r->offsetMax.y = amount(-50, 80);
            touched(r);
        },
        [&] {
            UIRect* r = rects[pick(rects.size())];
            // The button beside a message has anchorMin.x 1, so this can put its right anchor left
            // of its left one. Such a rectangle need not look sensible, but both layouts must
            // agree on it.
            r->anchorMax.x = amount(0.5f, 1);
            touched(r);
        },
        [&] {
            UIRect* r = rects[pick(rects.size())];
            r->pivot.x = amount(0, 1);
            touched(r);
        },
        [&] { rects[pick(rects.size())]->SetAlpha(amount(0, 1)); },
        [&] {
            UIRect* r = rects[pick(rects.size())];
            r->blocksRaycasts = rng() % 2 == 0;
            touched(r);
        },
        [&] {
            UIImage* image = images[pick(images.size())];
            image->raycastTarget = rng() % 2 == 0;
            touched(image);
        },
        [&] {
            static const char* texts[] = {"", "Hi", "We would move in tomorrow, garden and all.",
                                          "Two\nlines"};
            labels[pick(labels.size())]->SetText(texts[pick(4)]);
        },
        [&] {
            UILabel* label = labels[pick(labels.size())];
            label->fontSize = amount(20, 60);
            touched(label);
        },
        [&] {
            UIFitToText* f = fits[pick(fits.size())];
            f->extraHeight = amount(0, 120);
            touched(f);
        },
        [&] {
            UIFitToText* f = fits[pick(fits.size())];
            f->minHeight = amount(0, 200);
            touched(f);
        },
        [&] {
            UIFitToText* f = fits[pick(fits.size())];
            // Toggles the hug. To restore it, the label's parent is looked up, since MessageRow
            // puts the label straight inside the bubble.
            if (f->hug.Get())
                f->hug.Reset();
            else
                f->hug = f->label.Get()->gameObject()->parent()->GetComponent<UIRect>();
            touched(f);
        },
        [&] {
            UIVerticalLayout* l = stacks[pick(stacks.size())];
            l->spacing = amount(0, 40);
            touched(l);
        },
        [&] {
            UIVerticalLayout* l = stacks[pick(stacks.size())];
            l->padding.y = amount(0, 60);
            touched(l);
        },
        [&] {
            UIVerticalLayout* l = stacks[pick(stacks.size())];
            l->scrollToEnd = rng() % 2 == 0;
            touched(l);
        },
        [&] {
            UIVerticalLayout* l = stacks[pick(stacks.size())];
            l->clipChildren = rng() % 2 == 0;
            touched(l);
        },
        [&] { buttons[pick(buttons.size())]->SetInteractable(rng() % 3 != 0); },
        // The hierarchy: objects shown and hidden, components switched on and off.
        [&] { all[pick(all.size())]->SetActive(rng() % 3 != 0); },
        [&] { images[pick(images.size())]->SetEnabled(rng() % 3 != 0); },
        [&] { buttons[pick(buttons.size())]->SetEnabled(rng() % 3 != 0); },
        [&] { stacks[pick(stacks.size())]->SetEnabled(rng() % 3 != 0); },
        [&] { fits[pick(fits.size())]->SetEnabled(rng() % 3 != 0); },
    };
    // Makes the first kept layout. Without it the first change would be laid out from nothing and
    // test no reuse.
    Snapshot();
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // A few changes, each laid out on its own, before the comparison.
        const uint64_t layouts = UISystem::LayoutCount();
        // One to four changes a round.
        const int steps = 1 + static_cast<int>(pick(4));
        for (int i = 0; i < steps; ++i) {
            changes[pick(changes.size())]();
            // Laying out after each change makes the next one build on a layout that was itself
            // partly reused, which is where stale values would pile up.
            Snapshot();
        }
        const std::vector<float> kept = Snapshot();
        // Each step may cost one layout at most, and the extra Snapshot after the last step none:
        // three steps take four snapshots but at most three layouts. Some changes may need none,
        // hence the upper bound. The count is checked before the forced layout below, which must
        // not be part of it.
        EXPECT_LE(UISystem::LayoutCount(), layouts + static_cast<uint64_t>(steps));
        UISystem::ForgetKeptLayout();
        // The floats are compared exactly, as the same inputs must give the same results. The
        // assert ends the case at the first round that differs. A passing round hands the layout
        // just made from nothing to the next one.
        ASSERT_EQ(Snapshot(), kept);
    }
}

}  // namespace
}  // namespace openhouse

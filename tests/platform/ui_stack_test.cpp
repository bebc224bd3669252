// The vertical layout as a conversation needs it: children sized to their text, a bubble that
// hugs its message, a stack that keeps its end in view and clips what scrolled away; and the
// text measuring behind it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"
#include "platform/services/input.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/ui.h"

namespace openhouse {
namespace {

constexpr Vec2 kRefWindow{1080, 1920};

// Adds up the advances one byte at a time, so it suits ASCII text. The cast keeps a signed char
// from turning negative before it is used as a character code.
float Width(const std::string& text, float fontSize) {
    float w = 0;
    for (char c : text) w += UITextMetrics::Advance(static_cast<uint8_t>(c), fontSize);
    return w;
}

// Expected widths come from the same advances as the measuring, so the cases check where lines
// break and not the font's numbers.
TEST(UITextMetrics, BreaksLinesAsTheRendererDoes) {
    const float fs = 40;
    const float word = Width("garden", fs);
    const float twoWords = Width("garden garden", fs);
    struct Case {
        const char* name;
        std::string text;
        float maxWidth;
        int32_t lines;
        float width;
    };
    // The extra 1 on twoWords keeps rounding from forcing an early break. The long-word case uses
    // exactly one word's width, so a line as wide as the limit must still fit. A maxWidth of 0
    // turns wrapping off, yet the line break in the text still counts.
    const Case cases[] = {
        {"empty", "", 500, 0, 0},
        {"fits on one line", "garden garden", twoWords + 1, 1, twoWords},
        {"breaks at the last space that fits", "garden garden garden", twoWords + 1, 2, twoWords},
        {"a word longer than the line breaks inside it", "gardengarden", word, 2, word},
        {"line breaks always break", "garden\ngarden", 0, 2, word},
        {"trailing blanks take no room", "garden   ", 5000, 1, word},
        {"tags take no room", "<color=#FF0000>garden</color>", 5000, 1, word},
        {"no width: no wrapping", "garden garden garden", 0, 1, Width("garden garden garden", fs)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UITextMetrics m = UITextMetrics::Measure(c.text, fs, c.maxWidth);
        EXPECT_EQ(m.lines, c.lines);
        EXPECT_FLOAT_EQ(m.width, c.width);
        // The last line takes the bare font size and each line before it a full line step: two
        // lines at 40 give 40 * kTextLineSpacing + 40. Empty text has no lines and no height.
        const float height = c.lines == 0 ? 0 : (c.lines - 1) * fs * kTextLineSpacing + fs;
        EXPECT_FLOAT_EQ(m.height, height);
    }
}

TEST(UITextMetrics, EveryLineOfALongMessageFitsItsWidth) {
    const std::string text =
        "We'd love a real garden, with room for the kids to run and a spot for tomatoes.";
    for (float width : {200.0f, 333.0f, 480.0f, 700.0f}) {
        const UITextMetrics m = UITextMetrics::Measure(text, 38, width);
        EXPECT_LE(m.width, width);
        // The upper bound alone would also pass if lines broke far too early; this one catches
        // that.
        EXPECT_GT(m.width, width * 0.5f) << "greedy lines fill at least half the width";
    }
}

class UIStack : public ::testing::Test {
protected:
    // Gives each case a first list. A case that loops over several set-ups calls NewList again for
    // a clean stack.
    void SetUp() override {
        Log::SetQuiet(true);
        NewList();
    }
    // A 1000 x 400 window onto a stack, 100 units from the top, on a canvas of its own.
    void NewList() {
        // The earlier canvas is hidden, not destroyed, so that its rows are neither drawn nor hit
        // beside the new ones. On the first call there is none yet.
        if (canvas) canvas->SetActive(false);
        canvas = SceneManager::PersistentScene().CreateObject("Canvas");
        canvas->AddComponent<UICanvas>();
        // Both anchors sit at the origin, so the offsets are plain coordinates: x from 40 to 1040,
        // y from 100 to 500. The numbers expected in the cases are counted from these.
        list = Element(canvas, {0, 0}, {0, 0}, {40, 100}, {1040, 500});
        stack = list->AddComponent<UIVerticalLayout>();
        stack->spacing = 10;
        stack->padding = {20, 20};
    }
    static GameObject* Element(GameObject* parent, Vec2 aMin, Vec2 aMax, Vec2 oMin, Vec2 oMax) {
        GameObject* go = parent->scene()->CreateObject("E", parent);
        auto* r = go->AddComponent<UIRect>();
        r->anchorMin = aMin, r->anchorMax = aMax, r->offsetMin = oMin, r->offsetMax = oMax;
        return go;
    }
    // Spans the list's width through its anchors and takes its height from the offsets. Rows
    // follow each other in the order they are made. The image gives the row a draw command and
    // something for a raycast to hit.
    GameObject* Row(float height) {
        GameObject* row = Element(list, {0, 0}, {1, 0}, {0, 0}, {0, height});
        auto* img = row->AddComponent<UIImage>();
        img->raycastTarget = true;
        return row;
    }
    // Current only after a layout has run, so call Layout or BuildDrawList first.
    static UIRectF RectOf(GameObject* go) { return go->GetComponent<UIRect>()->worldRect; }

    Engine engine{EngineOptions{}};  // the scenes and the UI's state, fresh for each case
    GameObject* canvas = nullptr;
    GameObject* list = nullptr;
    UIVerticalLayout* stack = nullptr;
};

TEST_F(UIStack, ScrollingToTheEndKeepsTheLastChildAtTheBottomPadding) {
    struct Case {
        int rows;
        float firstTop;  // where the first 100-unit row starts
    };
    // Room for 360 units inside the padding; each row takes 100 plus 10 between rows.
    const Case cases[] = {
        {1, 120},                // short stacks start at the top padding
        {3, 120},                // 320 fit
        {4, 120 - (430 - 360)},  // 430 do not: moved up by the overflow
        {9, 120 - (980 - 360)},
    };
    // For nine rows the content is 9 * 100 + 8 * 10 = 980, which is 620 more than the room, so the
    // first row starts at 120 - 620 = -500.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows");
        NewList();
        stack->scrollToEnd = true;
        GameObject* first = nullptr;
        GameObject* last = nullptr;
        for (int i = 0; i < c.rows; ++i) {
            last = Row(100);
            if (!first) first = last;
        }
        // The rows are added after scrollToEnd is set; the shift is worked out here, from the
        // finished stack.
        UISystem::Layout(kRefWindow);
        EXPECT_FLOAT_EQ(RectOf(first).y, c.firstTop);
        const UIRectF end = RectOf(last);
        // Shorter stacks stay at the top and do not reach the bottom padding: three rows end at
        // 120 + 320 = 440, not 480.
        if (c.rows >= 4) {
            EXPECT_FLOAT_EQ(end.y + end.h, 500 - 20);
        }
    }
}

TEST_F(UIStack, ClippingHidesAndUnhitsWhatScrolledOutOfTheWindow) {
    stack->scrollToEnd = true;
    stack->clipChildren = true;
    // The rows take 300 + 150 + 250 plus two gaps of 10, 720 in all, against room for 360. All
    // move up by 360, so this one runs from -240 to 60, above the window's top at 100.
    GameObject* gone = Row(300);    // pushed above the window
    // Runs from 70 to 220, with its first 30 units cut off by the window's top.
    GameObject* partly = Row(150);  // half in view
    // Runs from 230 to 480, down to the bottom padding.
    GameObject* newest = Row(250);  // in view
    UISystem::Layout(kRefWindow);
    // The checks that follow mean something only if the rows really landed there, so a wrong
    // scroll stops the case here.
    ASSERT_LT(RectOf(gone).y + RectOf(gone).h, 100);
    ASSERT_LT(RectOf(partly).y, 100);

    UIFrame frame;
    UISystem::BuildDrawList(frame, kRefWindow);
    ASSERT_EQ(frame.cmds.size(), 2u) << "the row out of view is not drawn";
    for (const UIDrawCmd& cmd : frame.cmds) {
        EXPECT_TRUE(cmd.clipped);
        // The clip is the list's whole rectangle, 100 to 500, with the padding included.
        EXPECT_FLOAT_EQ(cmd.clip.y, 100);
        EXPECT_FLOAT_EQ(cmd.clip.h, 400);
    }
    // The command keeps the row's full rectangle, starting at 70 and not trimmed to 100; cutting
    // it is left to the clip sent along.
    EXPECT_FLOAT_EQ(frame.cmds[0].rect.y, RectOf(partly).y);
    const UIRectF p = RectOf(partly);
    // This point is at y 75, inside the row but above the window, so clipping has to apply to hits
    // as well as to drawing. The next one, at 215, is inside both.
    EXPECT_EQ(UISystem::Raycast({500, p.y + 5}, kRefWindow), nullptr) << "above the window";
    EXPECT_EQ(UISystem::Raycast({500, p.y + p.h - 5}, kRefWindow), partly);
    EXPECT_EQ(UISystem::Raycast({500, RectOf(newest).y + 5}, kRefWindow), newest);
}

TEST_F(UIStack, AChildFitsItsTextAndItsBubbleHugsShortMessages) {
    struct Case {
        const char* text;
        float pivotX;  // the side the bubble keeps
    };
    // The short message is tried with each side kept; the long one is there to wrap over several
    // lines.
    const Case cases[] = {
        {"Love It!", 0},
        {"Love It!", 1},
        {"After the city we want peace: a street where you hear birds, not traffic. "
         "After the city we want peace.",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << ", pivot " << c.pivotX);
        NewList();
        GameObject* row = Element(list, {0, 0}, {1, 0}, {0, 0}, {0, 50});
        // The bubble leaves 100 units on the far side; the text 30 inside it.
        GameObject* body =
            Element(row, {0, 0}, {1, 1}, {100 * c.pivotX, 0}, {-100 * (1 - c.pivotX), 0});
        // The pivot picks the side that stays put as the bubble narrows: 0 the left, 1 the right.
        body->GetComponent<UIRect>()->pivot = {c.pivotX, 0.5f};
        GameObject* text = Element(body, {0, 0}, {1, 1}, {30, 20}, {-30, -20});
        auto* label = text->AddComponent<UILabel>();
        label->text = c.text;
        label->fontSize = 40;
        auto* fit = row->AddComponent<UIFitToText>();
        fit->label = label;
        fit->extraHeight = 40;
        // Higher than one line needs, so the short messages test the minimum and the long one the
        // measured height.
        fit->minHeight = 90;
        fit->hug = body->GetComponent<UIRect>();
        UISystem::Layout(kRefWindow);

        // 1000 less 40 of padding, 100 beside the bubble and 60 of text insets leaves 800. The
        // text has to be measured at this width, not at the narrower one the bubble ends up with.
        const float room = 1000 - 2 * 20 - 100 - 60;  // the text's width before hugging
        const UITextMetrics m = UITextMetrics::Measure(c.text, 40, room);
        const UIRectF r = RectOf(row), b = RectOf(body), t = RectOf(text);
        // A single line gives 40 + 40 = 80, so the minimum of 90 wins; longer messages take their
        // measured height plus 40.
        EXPECT_FLOAT_EQ(r.h, std::max(90.0f, m.height + 40));
        EXPECT_GE(t.w, m.width) << "the widest line still fits";
        // Hugging may leave up to 4 units to spare. Some slack matters, since a width rounded
        // below the widest line would wrap it again.
        EXPECT_LE(t.w, m.width + 4);
        if (c.pivotX == 0) {
            // The kept side stays level with the row's edge, and the opposite side is the one that
            // moves in.
            EXPECT_FLOAT_EQ(b.x, r.x);
        } else {
            EXPECT_FLOAT_EQ(b.x + b.w, r.x + r.w);
        }
        // Wrapped at the hugged width it still breaks the same way.
        EXPECT_EQ(UITextMetrics::Measure(c.text, 40, t.w).lines, m.lines);
    }
}

// The kept layout is redone for every value of a conversation that shapes it (a message
// revealed further, its label, its fit, the stack's own fields), told by the object's stamp,
// and then equals a layout made from nothing; while nothing changes it is not redone.
TEST_F(UIStack, AKeptConversationLayoutFollowsEveryValueItIsMadeFrom) {
    stack->scrollToEnd = true;
    // Two rows of 150 and their gaps take 320 of the 360 units of room. The message row needs at
    // least 80, so the stack overflows from the start and scrolling to the end has a visible
    // effect.
    GameObject* first = Row(150);
    Row(150);
    GameObject* row = Element(list, {0, 0}, {1, 0}, {0, 0}, {0, 50});
    GameObject* body = Element(row, {0, 0}, {1, 1}, {0, 0}, {-100, 0});
    body->GetComponent<UIRect>()->pivot = {0, 0.5f};
    body->AddComponent<UIImage>();
    GameObject* text = Element(body, {0, 0}, {1, 1}, {30, 20}, {-30, -20});
    auto* label = text->AddComponent<UILabel>();
    label->text = "Love";
    label->fontSize = 40;
    auto* fit = row->AddComponent<UIFitToText>();
    fit->label = label;
    fit->extraHeight = 40;
    fit->hug = body->GetComponent<UIRect>();
    // A second label in the same bubble, which the fit does not use until a later change points to
    // it.
    auto* other = Element(body, {0, 0}, {1, 1}, {}, {})->AddComponent<UILabel>();
    other->text = "A much longer line than the first message has";
    other->fontSize = 40;
    other->wrap = false;

    // Every rectangle and every draw command with its clip.
    auto layoutNow = [&] {
        // Holds positions, sizes and the vertical clip, but no font size or colour, so a change
        // has to move or resize something to be noticed.
        std::vector<float> out;
        UIFrame frame;
        UISystem::BuildDrawList(frame, kRefWindow);
        for (const UIDrawCmd& cmd : frame.cmds)
            out.insert(out.end(), {cmd.rect.x, cmd.rect.y, cmd.rect.w, cmd.rect.h,
                                   cmd.clipped ? 1.0f : 0.0f, cmd.clip.y, cmd.clip.h});
        // Read after BuildDrawList, which brings these rectangles up to date.
        for (GameObject* go : {first, row, body, text}) {
            const UIRectF r = RectOf(go);
            out.insert(out.end(), {r.x, r.y, r.w, r.h});
        }
        return out;
    };
    // Creates the kept layout that the later changes have to update.
    layoutNow();
    struct Change {
        const char* what;
        std::function<void()> apply;
    };
    // Written directly, each followed by the stamp a direct write owes the layout.
    UIRect* bodyRect = body->GetComponent<UIRect>();
    UIRect* otherRect = other->gameObject()->GetComponent<UIRect>();
    // The changes add up: each applies to what the earlier ones left behind, and some need that.
    // The hug is let go before it is set again, and the moved rectangle matters because the fit
    // has just been given its label. Check the later entries when reordering or removing one.
    const std::vector<Change> changes = {
        {"the hug let go",
         [&] {
             fit->hug.Reset();
             fit->TouchValues();
         }},
        {"the hugged side",
         [&] {
             fit->hug = bodyRect;
             fit->TouchValues();
             // Two objects are stamped in one change, the row through its fit and the bubble
             // through its rectangle. Still one layout is expected, as the work waits until the
             // next draw.
             bodyRect->pivot.x = 1;
             bodyRect->TouchValues();
         }},
        {"the message revealed further",
         [&] {
             // SetText makes the change known itself, so no TouchValues follows.
             label->SetText("Love it, really love it! We would move in tomorrow, the garden.");
         }},
        {"its font size",
         [&] {
             label->fontSize = 52;
             label->TouchValues();
         }},
        {"its wrapping",
         [&] {
             label->wrap = false;
             label->TouchValues();
         }},
        {"the fit's extra height",
         [&] {
             fit->extraHeight = 80;
             fit->TouchValues();
         }},
        {"the fit's minimum height",
         [&] {
             fit->minHeight = 400;
             fit->TouchValues();
         }},
        {"another label to fit",
         [&] {
             fit->label = other;
             fit->TouchValues();
         }},
        {"a rect between the row and its label",
         [&] {
             // Shifts the left edge of the label the fit now follows. The rectangle is not on the
             // row, so a stamp further down the tree has to reach the row's layout too.
             otherRect->offsetMin.x = 200;
             otherRect->TouchValues();
         }},
        {"scrolling to the end off",
         [&] {
             stack->scrollToEnd = false;
             stack->TouchValues();
         }},
        {"clipping on",
         [&] {
             stack->clipChildren = true;
             stack->TouchValues();
         }},
        {"spacing",
         [&] {
             stack->spacing = 30;
             stack->TouchValues();
         }},
        {"padding",
         [&] {
             stack->padding = {50, 40};
             stack->TouchValues();
         }},
        {"the stack's child width",
         [&] {
             stack->controlChildWidth = false;
             stack->TouchValues();
         }},
        {"a fixed child height",
         [&] {
             stack->childHeight = 120;
             stack->TouchValues();
         }},
    };
    std::vector<float> before = layoutNow();
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // Read again for each change, because the forced layout at the end of the previous round
        // may raise it too.
        const uint64_t count = UISystem::LayoutCount();
        c.apply();
        const std::vector<float> kept = layoutNow();
        // Exactly one more: none would mean the change was missed, two that work was done twice.
        EXPECT_EQ(UISystem::LayoutCount(), count + 1);
        // Without this, a change that has no effect would pass the final comparison and prove
        // nothing.
        EXPECT_NE(kept, before) << "the change shows";
        layoutNow();
        // A hit test also relies on the layout, so drawing and pointing must share the kept one
        // while the window and the values stay the same.
        UISystem::Raycast({500, 300}, kRefWindow);
        EXPECT_EQ(UISystem::LayoutCount(), count + 1) << "nothing changed since";
        // Drops the kept layout so that the next call builds all of it again. This is the
        // reference for the comparison below and the starting point for the next change.
        UISystem::ForgetKeptLayout();
        EXPECT_EQ(layoutNow(), kept) << "the kept layout is the one made from nothing";
        // The next change is compared with this state, not with the first one, since the changes
        // are not undone.
        before = kept;
    }
}

}  // namespace
}  // namespace openhouse

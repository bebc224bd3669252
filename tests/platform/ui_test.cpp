/*
 * Exercises the UI system end to end: scale and layout, draw lists, raycasts, pointer presses,
 * authored calls, change tracking, and the type registry that authored scenes rely on. The fixture
 * owns an engine, and its helpers build canvases, panels and buttons as scene objects; a test then
 * asks UISystem for a layout, a frame or a hit and compares the outcome with rects worked out by
 * hand. Most checks are tables of cases run in a loop, and in some tables the state carries over
 * from row to row, so the order of rows matters there. Sizes are in canvas units with y growing
 * downwards, while pointer and raycast positions are in window pixels.
 */
#include "platform/ui/ui.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"
#include "platform/services/input.h"

namespace openhouse {
namespace {

// Receives authored calls and click listeners.
class UiTestReceiver : public Component {
    OPENHOUSE_TYPE(UiTestReceiver)
public:
    // Shared by all five operations, so one number tells how many calls of any kind arrived; the
    // last* fields tell what the latest call of that type brought.
    int32_t calls = 0;
    int32_t lastInt = 0;
    float lastFloat = 0;
    bool lastBool = false;
    std::string lastText;
    void Ping() { ++calls; }
    void TakeInt(int32_t v) { ++calls, lastInt = v; }
    void TakeFloat(float v) { ++calls, lastFloat = v; }
    void TakeBool(bool v) { ++calls, lastBool = v; }
    void TakeText(std::string v) { ++calls, lastText = std::move(v); }
};

}  // namespace

// PersistentCall finds these operations by their strings, so a renamed string must be renamed in
// the tests' case tables too. The parameter type of each method decides what the authored text is
// converted to.
OPENHOUSE_REGISTER(UiTestReceiver, Component) {
    r.Operation("Ping", &UiTestReceiver::Ping);
    r.Operation("TakeInt", &UiTestReceiver::TakeInt);
    r.Operation("TakeFloat", &UiTestReceiver::TakeFloat);
    r.Operation("TakeBool", &UiTestReceiver::TakeBool);
    r.Operation("TakeText", &UiTestReceiver::TakeText);
}

namespace {

// At this window one canvas unit is one pixel.
constexpr Vec2 kRefWindow{1080, 1920};
// Same shape at scale 0.5, so the canvas is still 1080 x 1920 units and a unit position is halved
// to get its pixel.
constexpr Vec2 kHalfWindow{540, 960};

// Anchors are fractions of the parent, and offsets are units added to the min and max edges they
// give. With anchors {0, 1} to {1, 1} and offsets {0, -200} to {0, 0} on a 1080 x 1920 parent, the
// rect runs from y 1720 to 1920 over the full width. The defaults fill the parent.
struct Anchoring {
    Vec2 anchorMin{0, 0}, anchorMax{1, 1}, offsetMin{0, 0}, offsetMax{0, 0};
};

// Gives each test its own engine and counts the error lines logged while it runs, so a test can
// check that a bad input was reported as well as survived.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        // The lambda captures this, so the handle is stored in the fixture instead of being
        // dropped here.
        errorSink_ = Log::AddSink([this](LogLevel level, const std::string&) {
            if (level == LogLevel::Error) ++errors_;
        });
    }
    // A fresh engine: no objects, no pointer held, nothing laid out.
    void Restart() {
        // The old engine has to be gone before the new one is constructed; a plain assignment
        // would have both alive for a moment, while the tests reach the engine's systems through
        // static calls. Object and component pointers taken before this call must not be used
        // after it.
        engine_.reset();
        engine_ = std::make_unique<Engine>(EngineOptions{});
    }

    // Canvases made here are roots of the persistent scene. Those with equal sort order draw in
    // the order they were created.
    GameObject* Canvas(int32_t sortOrder = 0) {
        GameObject* go = SceneManager::PersistentScene().CreateObject("Canvas");
        go->AddComponent<UICanvas>()->sortOrder = sortOrder;
        return go;
    }
    // The child goes into its parent's own scene, so the parent must not be null.
    static GameObject* Element(GameObject* parent, Anchoring a = {}, const char* name = "E") {
        GameObject* go = parent->scene()->CreateObject(name, parent);
        auto* r = go->AddComponent<UIRect>();
        // Direct writes are enough on a rect that no layout has read yet. Once it has been laid
        // out, a direct write has to be followed by TouchValues.
        r->anchorMin = a.anchorMin, r->anchorMax = a.anchorMax;
        r->offsetMin = a.offsetMin, r->offsetMax = a.offsetMax;
        return go;
    }
    static UIImage* Panel(GameObject* parent, Anchoring a = {}, bool raycastTarget = true) {
        auto* img = Element(parent, a, "Panel")->AddComponent<UIImage>();
        img->raycastTarget = raycastTarget;
        return img;
    }
    // The image shares the object with the button: it is what the pointer hits and what takes the
    // pressed and disabled tints.
    static UIButton* Button(GameObject* parent, Anchoring a) {
        UIImage* img = Panel(parent, a);
        return img->gameObject()->AddComponent<UIButton>();
    }
    // Reads what the latest layout left behind, so a layout, or a call that brings one about, has
    // to come first.
    static UIRectF RectOf(GameObject* go) { return go->GetComponent<UIRect>()->worldRect; }

    std::unique_ptr<Engine> engine_ = std::make_unique<Engine>(EngineOptions{});
    int errors_ = 0;

private:
    // Members are destroyed in reverse order of declaration, so this handle goes before errors_,
    // which its sink writes to.
    std::shared_ptr<void> errorSink_;
};

// Expectations, not assertions, so one failure still shows the other three numbers.
void ExpectRect(const UIRectF& got, const UIRectF& want) {
    EXPECT_FLOAT_EQ(got.x, want.x);
    EXPECT_FLOAT_EQ(got.y, want.y);
    EXPECT_FLOAT_EQ(got.w, want.w);
    EXPECT_FLOAT_EQ(got.h, want.h);
}

// The tolerance absorbs the rounding of tint and alpha products.
void ExpectColor(const Color& got, const Color& want) {
    EXPECT_NEAR(got.r, want.r, 1e-5f);
    EXPECT_NEAR(got.g, want.g, 1e-5f);
    EXPECT_NEAR(got.b, want.b, 1e-5f);
    EXPECT_NEAR(got.a, want.a, 1e-5f);
}

// The scale is the smaller of the width and height ratios to the reference, and the canvas is the
// window divided by it. The tablet gives min(1536 / 1080, 2048 / 1920) = 1.0667, hence 1440 x 1920
// units. The landscape window is held against two pages, 1920 / 2160 = 0.889, hence 2160 x 1215.
TEST(UISystemScale, FitsTheReferenceCanvasWithoutCropping) {
    struct Case {
        Vec2 window;
        float scale;
        Vec2 canvas;
    };
    // clang-format off
    const Case cases[] = {
        {{1080, 1920}, 1.0f, {1080, 1920}},
        {{540, 960}, 0.5f, {1080, 1920}},
        {{1080, 2400}, 1.0f, {1080, 2400}},            // a tall phone: the canvas grows taller
        {{1920, 1080}, 1920.0f / 2160, {2160, 1215}},  // landscape: two pages of 1080 units
        {{1536, 2048}, 2048.0f / 1920, {1440, 1920}},  // a tablet, wider than 9:16
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.window.x << "x" << c.window.y);
        EXPECT_FLOAT_EQ(UISystem::ScaleFor(c.window), c.scale);
        Vec2 canvas = UISystem::CanvasSizeFor(c.window);
        EXPECT_FLOAT_EQ(canvas.x, c.canvas.x);
        // Dividing by a scale such as 0.889 leaves more rounding than a strict float comparison
        // allows.
        EXPECT_NEAR(canvas.y, c.canvas.y, 1e-3f);
    }
}

TEST_F(UiTest, AnchorsOffsetsPositionAndScalePlaceRectsAtEveryWindowSize) {
    struct Case {
        const char* name;
        Anchoring a;
        Vec2 pivot;
        Vec3 position;
        Vec3 scale;
        UIRectF onRef;   // 1080 x 1920 window
        UIRectF onTall;  // 1080 x 2400 window: the canvas is 1080 x 2400
    };
    // Both anchors sit at the parent's centre, so the offsets alone give the size. On the
    // reference canvas the centre is (540, 960) and the rect is {440, 910, 200, 100}; on the tall
    // one the centre drops to y 1200 and the top to 1150.
    const Anchoring centreBox{{0.5f, 0.5f}, {0.5f, 0.5f}, {-100, -50}, {100, 50}};
    const Vec2 mid{0.5f, 0.5f}, topLeft{0, 0};
    const Vec3 one{1, 1, 1}, still{0, 0, 0};
    // clang-format off
    const Case cases[] = {
        {"bottom bar", {{0, 1}, {1, 1}, {0, -200}, {0, 0}}, mid, still, one,
         {0, 1720, 1080, 200}, {0, 2200, 1080, 200}},
        {"inset panel", {{0, 0}, {1, 1}, {40, 60}, {-40, -60}}, mid, still, one,
         {40, 60, 1000, 1800}, {40, 60, 1000, 2280}},
        {"centre box", centreBox, mid, still, one,
         {440, 910, 200, 100}, {440, 1150, 200, 100}},
        {"shifted", centreBox, mid, {30, -20, 0}, one,
         {470, 890, 200, 100}, {470, 1130, 200, 100}},
        {"doubled about its centre", centreBox, mid, still, {2, 2, 1},
         {340, 860, 400, 200}, {340, 1100, 400, 200}},
        {"halved about its top left", centreBox, topLeft, still, {0.5f, 0.5f, 1},
         {440, 910, 100, 50}, {440, 1150, 100, 50}},
    };
    // clang-format on
    GameObject* canvas = Canvas();
    // Position shifts the anchored rect and scale then grows it about the pivot, a fraction of the
    // rect's own size. Doubling {440, 910, 200, 100} about its centre gives {340, 860, 400, 200};
    // halving it about pivot {0, 0} keeps the corner at (440, 910).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = Element(canvas, c.a);
        go->GetComponent<UIRect>()->pivot = c.pivot;
        go->transform().localPosition = c.position;
        go->transform().localScale = c.scale;
        UISystem::Layout(kRefWindow);
        ExpectRect(RectOf(go), c.onRef);
        // The same element is laid out again at another height, so its anchors must be resolved
        // afresh against the new canvas.
        UISystem::Layout({1080, 2400});
        ExpectRect(RectOf(go), c.onTall);
        Destroy(go);
    }
}

TEST_F(UiTest, AreasPlaceRectsOnTheirPagesClearOfTheInsets) {
    struct Case {
        const char* name;
        UIArea area;
        Anchoring a;
        bool twoPagePlacement;
        UIRectF upright;  // 1080 x 2400 window with 150 at the top and 90 at the bottom kept clear
        UIRectF turned;   // 2400 x 1080 window, 60 at the bottom: two pages of 1080 units square
    };
    // Upright, the page starts below the 150 kept clear at the top, so the bar runs from y 150 +
    // 40 = 190 to 150 + 200 = 350, a height of 160.
    const Anchoring topBar{{0, 0}, {1, 0}, {40, 40}, {-40, 200}};
    // Upright, the page ends at 2400 - 90 = 2310, so the card runs from 1810 to 2270. Turned, the
    // panel page is the second one, which puts the card at x0 + 1080 + 50 and, on a page 1080
    // high, at y 580.
    const Anchoring bottomCard{{0, 1}, {1, 1}, {50, -500}, {-50, -40}};
    const Anchoring fill{};
    // Upright, it is centred on the clear part of the window, 150 to 2310, so its middle is y 1230
    // and its top 1180. Turned, its middle falls on the line between the pages, x0 + 1080.
    const Anchoring centreBox{{0.5f, 0.5f}, {0.5f, 0.5f}, {-100, -50}, {100, 50}};
    // Two pages at 1020 / 1080 pixels a unit, centred: the canvas is 2541 units wide and the
    // pages start at 190.6 units.
    const float k = 1080.0f / 1020, x0 = (2400 * k - 2160) / 2;
    // clang-format off
    const Case cases[] = {
        {"the canvas's own area is the scene page", UIArea::Parent, topBar, false,
         {40, 190, 1000, 160}, {x0 + 40, 40, 1000, 160}},
        {"a backdrop fills the whole window", UIArea::Window, fill, false,
         {0, 0, 1080, 2400}, {0, 0, 2400 * k, 1080 * k}},
        {"a card of the panel page", UIArea::Panel, bottomCard, false,
         {50, 1810, 980, 460}, {x0 + 1130, 580, 980, 460}},
        {"an overlay centred between the pages", UIArea::Centre, centreBox, false,
         {440, 1180, 200, 100}, {x0 + 980, 490, 200, 100}},
        {"its own anchors on two pages", UIArea::Parent, topBar, true,
         {40, 190, 1000, 160}, {x0, 0, 1080, 1080}},
    };
    // clang-format on
    GameObject* canvas = Canvas();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = Element(canvas, c.a);
        UIRect* rect = go->GetComponent<UIRect>();
        rect->area = c.area;
        rect->twoPages.use = c.twoPagePlacement;  // its fill-the-parent defaults
        // Insets are in window pixels and have to be set before the layout that should respect
        // them. The first number is the top and the third the bottom. At scale 1 they equal units;
        // the 60 used below comes to about 63.5 units, which is why the whole window is 1080 * k
        // units high there but a page only 1080.
        UISystem::SetSafeInsets({150, 0, 90, 0});
        UISystem::Layout({1080, 2400});
        ExpectRect(RectOf(go), c.upright);
        UISystem::SetSafeInsets({0, 0, 60, 0});
        UISystem::Layout({2400, 1080});
        // The turned rects assume two pages, so this tells a wrong choice of page count apart from
        // a wrong placement.
        EXPECT_TRUE(UISystem::Screen().twoPages);
        UIRectF got = RectOf(go), want = c.turned;
        // Float divisions over a wide canvas: a thousandth of a unit either way.
        EXPECT_NEAR(got.x, want.x, 1e-3f);
        EXPECT_NEAR(got.y, want.y, 1e-3f);
        EXPECT_NEAR(got.w, want.w, 1e-3f);
        EXPECT_NEAR(got.h, want.h, 1e-3f);
        Destroy(go);
    }
}

TEST_F(UiTest, ABleedingBarPaintsUnderTheInsetButStaysClearOfIt) {
    // The bottom edge lies on the page's bottom edge, y 2310, which is where the inset begins.
    // That contact is what lets the bar bleed.
    UIImage* tray = Panel(Canvas(), {{0, 1}, {1, 1}, {0, -600}, {0, 0}}, false);
    tray->cornerRadius = 60;
    UIImage* card = Panel(Canvas(), {{0.1f, 1}, {0.9f, 1}, {0, -900}, {0, -700}}, false);
    card->cornerRadius = 60;
    card->bleed = true;  // floats above the bottom: nothing to bleed into
    tray->bleed = true;
    UISystem::SetSafeInsets({0, 0, 90, 0});
    UIFrame frame;
    UISystem::BuildDrawList(frame, {1080, 2400});
    // Layout ignores the bleed: the rect still ends at 2310. Only the painted rect grows, by the
    // 90 of the inset, from a height of 600 to 690, so children and anything else placed by the
    // rect stay clear of the inset.
    ExpectRect(RectOf(tray->gameObject()), {0, 1710, 1080, 600});
    ASSERT_EQ(frame.cmds.size(), 2u);
    const UIDrawCmd& painted = frame.cmds[0];
    ExpectRect(painted.rect, {0, 1710, 1080, 690});
    // The bottom corners are squared because the painted edge now meets the window's edge; the top
    // ones keep their radius.
    EXPECT_TRUE(painted.squareBottom);
    EXPECT_FALSE(painted.squareTop);
    // The card's bottom is 2310 - 700 = 1610, away from the inset, so it paints exactly its own
    // rect with all corners round.
    ExpectRect(frame.cmds[1].rect, RectOf(card->gameObject()));
    EXPECT_FALSE(frame.cmds[1].squareTop || frame.cmds[1].squareBottom);
}

TEST_F(UiTest, ScaleCarriesIntoChildrenAndTheirSizes) {
    GameObject* parent = Element(Canvas(), {{0.5f, 0.5f}, {0.5f, 0.5f}, {-100, -50}, {100, 50}});
    parent->transform().localScale = {2, 2, 1};
    GameObject* child = Element(parent, {{0, 0}, {0, 0}, {10, 10}, {30, 30}});
    UILabel* label = child->AddComponent<UILabel>();
    label->text = "Hi";
    // Font size is in the label's own units and is multiplied by the scale of its ancestors: 20
    // under a parent of scale 2 is drawn at 40.
    label->fontSize = 20;
    UIFrame frame;
    UISystem::BuildDrawList(frame, kRefWindow);
    // Parent space {450, 920, 20, 20} doubled about the parent's centre (540, 960).
    ExpectRect(RectOf(child), {360, 880, 40, 40});
    // The parent has a rect but no graphic, so it adds no command.
    ASSERT_EQ(frame.cmds.size(), 1u);
    EXPECT_FLOAT_EQ(frame.cmds[0].fontSize, 40);
}

// The list spans y 100 to 1100, so with a padding of 30 the first child starts at 130. The third
// follows one spacing below the first: 130 + 100 + 10 = 240, or 130 + 150 + 10 = 290 with fixed
// heights. Horizontal padding counts only when the layout controls the width: 1080 - 2 * 20 = 1040
// at x 20, otherwise the child keeps its own x 0 and width 50.
TEST_F(UiTest, VerticalLayoutStacksActiveChildrenTopToBottom) {
    struct Case {
        const char* name;
        bool controlWidth;
        // Zero leaves each child its own height.
        float childHeight;
        UIRectF first, third;
    };
    const Case cases[] = {
        {"own heights, full width", true, 0, {20, 130, 1040, 100}, {20, 240, 1040, 200}},
        {"fixed heights, own width", false, 150, {0, 130, 50, 150}, {0, 290, 50, 150}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* list = Element(Canvas(), {{0, 0}, {1, 0}, {0, 100}, {0, 1100}});
        auto* layout = list->AddComponent<UIVerticalLayout>();
        layout->spacing = 10;
        layout->padding = {20, 30};
        layout->controlChildWidth = c.controlWidth;
        layout->childHeight = c.childHeight;
        GameObject* first = Element(list, {{0, 0}, {0, 0}, {0, 0}, {50, 100}});
        // An inactive child takes neither height nor spacing. Were it counted, the third child
        // would sit 510 units lower.
        Element(list, {{0, 0}, {0, 0}, {0, 0}, {50, 500}})->SetActive(false);
        GameObject* third = Element(list, {{0, 0}, {0, 0}, {0, 0}, {50, 200}});
        UISystem::Layout(kRefWindow);
        ExpectRect(RectOf(first), c.first);
        ExpectRect(RectOf(third), c.third);
        // The canvas of this case would otherwise still be there for the next one.
        Restart();
    }
}

// Which canvases draw, and in what order: the shown topmost ones of the persistent scene and
// the loaded ones, by sort order and then as a walk of the scenes meets them, however they
// were made; a canvas inside another draws as part of it.
TEST_F(UiTest, CanvasesDrawBySortOrderThenInTheOrderTheScenesAreWalked) {
    Scene* level = SceneManager::CreateScene("Level");
    // Built directly and not through SceneManager, so it is not among the scenes walked and its
    // canvas must not draw.
    Scene unmanaged("Unmanaged", -1);
    // Each canvas draws one panel whose red channel names it.
    auto canvasOn = [&](GameObject* go, int32_t order, float tag) {
        go->AddComponent<UICanvas>()->sortOrder = order;
        Panel(go)->color = {tag, 0, 0, 1};
        return go;
    };
    GameObject* b = level->CreateObject("B");
    GameObject* c = level->CreateObject("C");
    canvasOn(c, 0, 0.5f);  // made first, walked to after B's children
    canvasOn(level->CreateObject("B1", b), 0, 0.3f);
    canvasOn(level->CreateObject("B2", b), -1, 0.1f);
    GameObject* a = canvasOn(SceneManager::PersistentScene().CreateObject("A"), 0, 0.2f);
    // The child is created through another scene but parented to A, and the parent decides where
    // it draws. Its sort order of 5 has no effect, since only topmost canvases are sorted.
    canvasOn(level->CreateObject("Inner", a), 5, 0.25f);  // part of A, after A's own panel
    GameObject* hidden = level->CreateObject("Hidden");
    canvasOn(level->CreateObject("UnderHidden", hidden), 0, 0.9f);
    hidden->SetActive(false);
    canvasOn(unmanaged.CreateObject("Elsewhere"), 0, 0.95f);
    GameObject* off = canvasOn(level->CreateObject("Off"), 0, 0.99f);
    off->GetComponent<UICanvas>()->SetEnabled(false);

    UIFrame frame;
    UISystem::BuildDrawList(frame, kHalfWindow);
    std::vector<float> drawn;
    // Nothing here tints a panel, so the red values come through unchanged and can be compared
    // exactly.
    for (const UIDrawCmd& cmd : frame.cmds) drawn.push_back(cmd.color.r);
    // B2 leads with order -1. The rest have order 0 and follow the walk: the persistent scene's A
    // with Inner inside it, then the level's B1 under B, then C, although C's canvas was made
    // first.
    EXPECT_EQ(drawn, (std::vector<float>{0.1f, 0.2f, 0.25f, 0.3f, 0.5f}));
}

TEST_F(UiTest, DrawListMultipliesAlphaAndTintsInCanvasOrder) {
    GameObject* top = Canvas(1);
    UIImage* panel = Panel(top);
    panel->gameObject()->GetComponent<UIRect>()->alpha = 0.5f;
    panel->color = {1, 0, 0, 0.8f};
    panel->cornerRadius = 10;
    GameObject* labelGo = Element(panel->gameObject());
    labelGo->GetComponent<UIRect>()->alpha = 0.5f;
    UILabel* label = labelGo->AddComponent<UILabel>();
    label->text = "Hi";
    label->maxVisibleCharacters = 1;
    GameObject* hidden = Element(panel->gameObject());
    // Fully transparent, so it must produce no command at all; the inactive panel below must not
    // either.
    hidden->GetComponent<UIRect>()->alpha = 0;
    hidden->AddComponent<UIImage>();
    Panel(panel->gameObject())->gameObject()->SetActive(false);
    UIButton* button = Button(top, {{0, 0.9f}, {1, 1}, {}, {}});
    button->GetComponent<UIImage>()->color = {0.5f, 1, 1, 1};
    button->interactable = false;
    // Created later but sorted lower: drawn first.
    Panel(Canvas(0))->icon = Icon::Home;

    UIFrame frame;
    UISystem::BuildDrawList(frame, kHalfWindow);
    EXPECT_FLOAT_EQ(frame.scale, 0.5f);
    // One icon, one panel, one label and one button: the transparent and the inactive panels are
    // left out.
    ASSERT_EQ(frame.cmds.size(), 4u);
    EXPECT_EQ(frame.cmds[0].kind, UIDrawCmd::Kind::Icon);
    EXPECT_EQ(frame.cmds[0].iconCodepoint, 0xf015u);
    EXPECT_EQ(frame.cmds[1].kind, UIDrawCmd::Kind::Rect);
    // The rect's alpha multiplies the colour's: 0.8 * 0.5 = 0.4.
    ExpectColor(frame.cmds[1].color, {1, 0, 0, 0.4f});
    // Still in canvas units; the frame's scale of 0.5 is carried separately and not multiplied in.
    EXPECT_FLOAT_EQ(frame.cmds[1].cornerRadius, 10);
    EXPECT_EQ(frame.cmds[2].kind, UIDrawCmd::Kind::Text);
    // The command points at the label's own string instead of holding a copy, so a frame must not
    // outlive the labels it was built from.
    EXPECT_EQ(frame.cmds[2].text, &label->text);
    EXPECT_EQ(frame.cmds[2].maxVisibleCharacters, 1);
    // Alpha accumulates down the hierarchy, 0.5 for the panel times 0.5 for the label, on the
    // label's default white. The panel's own colour alpha of 0.8 is not inherited.
    ExpectColor(frame.cmds[2].color, {1, 1, 1, 0.25f});
    ExpectColor(frame.cmds[3].color, {0.5f * 0.75f, 0.75f, 0.75f, 0.6f});  // disabled tint

    button->interactable = true;
    button->pressedVisual = true;
    // The same frame is filled again and must still hold four commands, so a build replaces the
    // old list and does not add to it.
    UISystem::BuildDrawList(frame, kHalfWindow);
    ASSERT_EQ(frame.cmds.size(), 4u);
    // The pressed tint darkens the colour by 0.85 but leaves alpha at 1, unlike the disabled tint,
    // which also fades to 0.6.
    ExpectColor(frame.cmds[3].color, {0.5f * 0.85f, 0.85f, 0.85f, 1});
}

TEST_F(UiTest, RaycastFindsTheTopmostVisibleTargetThatIsNotBlocked) {
    GameObject* high = Canvas(5);  // created first, drawn last
    GameObject* corner = Panel(high, {{0.9f, 0}, {1, 0.1f}, {}, {}})->gameObject();
    GameObject* canvas = Canvas(0);
    // Stops 100 units above the bottom, at y 1820, so the last case at y 1880 falls below it and
    // only over panels that do not catch the pointer.
    GameObject* back = Panel(canvas, {{0, 0}, {1, 1}, {0, 0}, {0, -100}})->gameObject();
    GameObject* right = Panel(canvas, {{0.5f, 0}, {1, 1}, {}, {}})->gameObject();
    GameObject* group = Element(canvas, {{0, 0}, {0.5f, 0.5f}, {}, {}});
    // Set on the group, yet it is the panel inside it that stops catching: the flag covers the
    // whole subtree.
    group->GetComponent<UIRect>()->blocksRaycasts = false;
    Panel(group);
    // Not zero, but still too faint to count as visible for a raycast.
    Panel(canvas, {{0, 0.5f}, {0.5f, 1}, {}, {}})->gameObject()->GetComponent<UIRect>()->alpha =
        0.005f;
    Panel(canvas, {{0, 0.75f}, {0.25f, 1}, {}, {}}, false);  // decoration only

    struct Case {
        const char* name;
        Vec2 canvasPos;
        GameObject* want;
    };
    const Case cases[] = {
        {"the later sibling", {800, 1000}, right},
        {"under a group that blocks nothing", {200, 200}, back},
        {"under a nearly transparent panel", {200, 1200}, back},
        {"under a decoration", {100, 1750}, back},
        {"the higher canvas", {1050, 50}, corner},
        {"nothing", {200, 1880}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Raycast takes window pixels, so the unit positions of the table are halved for the
        // half-size window.
        EXPECT_EQ(UISystem::Raycast(c.canvasPos * 0.5f, kHalfWindow), c.want);
    }
}

// A press needs the pointer to go down and come up over the same button. Where it wanders in
// between does not matter, so "away and back while held" counts one press, while a release over
// the other button counts for neither.
TEST_F(UiTest, ButtonPressesOnReleaseOverTheSameInteractableButton) {
    struct PointerEvent {
        Vec2 pos;
        bool down;
    };
    const Vec2 a{135, 240}, b{405, 240};  // window pixels of the two buttons' centres
    struct Case {
        const char* name;
        // Outer entries are frames and inner ones the events that arrive before that frame. An
        // empty frame stands for holding still.
        std::vector<std::vector<PointerEvent>> frames;
        bool aInteractable;
        int32_t aPresses, bPresses;
    };
    const Case cases[] = {
        {"click within one frame", {{{a, true}, {a, false}}}, true, 1, 0},
        {"press, hold, release", {{{a, true}}, {}, {{a, false}}}, true, 1, 0},
        {"released over the other button", {{{a, true}}, {{b, false}}}, true, 0, 0},
        {"pressed elsewhere", {{{b, true}}, {{a, false}}}, true, 0, 0},
        {"away and back while held", {{{a, true}}, {{b, true}}, {{a, false}}}, true, 1, 0},
        {"not interactable", {{{a, true}}, {{a, false}}}, false, 0, 0},
        {"two clicks", {{{a, true}, {a, false}}, {{b, true}, {b, false}}}, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* canvas = Canvas();
        UIButton* buttonA = Button(canvas, {{0, 0}, {0.5f, 0.5f}, {}, {}});
        UIButton* buttonB = Button(canvas, {{0.5f, 0}, {1, 0.5f}, {}, {}});
        // The counter for A sits on the canvas and the one for B on the button itself: a listener
        // need not live on the button's object.
        auto* counterA = canvas->AddComponent<UiTestReceiver>();
        auto* counterB = buttonB->gameObject()->AddComponent<UiTestReceiver>();
        buttonA->onClick.AddListener(counterA, &UiTestReceiver::Ping);
        buttonB->onClick.AddListener(counterB, &UiTestReceiver::Ping);
        buttonA->interactable = c.aInteractable;
        for (const auto& frame : c.frames) {
            // Events are queued first, BeginFrame then makes them this frame's input, and
            // HandlePointer acts on it. A down and an up in one frame must both be seen, or the
            // quick click would be lost.
            for (const PointerEvent& e : frame) Input::InjectPointer(e.pos, e.down);
            Input::BeginFrame();
            UISystem::HandlePointer(kHalfWindow);
        }
        EXPECT_EQ(counterA->calls, c.aPresses);
        EXPECT_EQ(counterB->calls, c.bPresses);
        // Clears the canvas and the pointer state, so a case cannot inherit a held pointer from
        // the one before.
        Restart();
    }
}

TEST_F(UiTest, ButtonShowsPressedOnlyWhileHeldOverIt) {
    UIButton* button = Button(Canvas(), {{0, 0}, {0.5f, 0.5f}, {}, {}});
    // Calling it without injecting anything stands for a frame in which the pointer stays as it
    // was.
    auto frame = [&] {
        Input::BeginFrame();
        UISystem::HandlePointer(kHalfWindow);
        return button->pressedVisual;
    };
    Input::InjectPointer({100, 100}, true);
    EXPECT_TRUE(frame());
    EXPECT_TRUE(frame());
    // The button ends at pixel x 270, so 400 is outside. A move keeps the pointer down, which is
    // why coming back shows the press again without a new one.
    Input::InjectPointerMove({400, 100});
    EXPECT_FALSE(frame());
    Input::InjectPointerMove({100, 100});
    EXPECT_TRUE(frame());
    Input::InjectPointer({100, 100}, false);
    EXPECT_FALSE(frame());
}

TEST_F(UiTest, PersistentCallConvertsTheArgumentForTheOperation) {
    GameObject* target = SceneManager::PersistentScene().CreateObject("Target");
    auto* receiver = target->AddComponent<UiTestReceiver>();
    // On the same object as the receiver, so a call can reach either component. SetValue goes to
    // the slider and leaves the receiver's count at 5.
    auto* slider = target->AddComponent<UISlider>();
    struct Case {
        const char* component;
        const char* operation;
        const char* argument;
        // Both expected numbers are running totals over the one receiver and the one error
        // counter, so a row added in the middle shifts the rows after it.
        int32_t calls;  // receiver calls after this one
        int errors;     // error lines after this one
    };
    const Case cases[] = {
        {"", "Ping", "", 1, 0},
        {"UiTestReceiver", "TakeInt", "42", 2, 0},
        {"", "TakeFloat", "2.5", 3, 0},
        {"", "TakeBool", "true", 4, 0},
        {"", "TakeText", "Love It!", 5, 0},
        {"UISlider", "SetValue", "0.25", 5, 0},
        {"", "TakeInt", "forty", 5, 1},
        {"", "TakeFloat", "1.5x", 5, 2},
        {"", "NoSuchOperation", "", 5, 3},
        {"UIButton", "Press", "", 5, 4},
        {"NoSuchType", "Ping", "", 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        PersistentCall call;
        call.target = target;
        call.component = c.component;
        call.operation = c.operation;
        call.argument = c.argument;
        // A failing call logs one error and runs nothing. That holds for text that does not
        // convert, even partly as in "1.5x", for an unknown operation or type, and for a component
        // the target lacks, such as UIButton here.
        call.Invoke();
        EXPECT_EQ(receiver->calls, c.calls);
        EXPECT_EQ(errors_, c.errors);
    }
    // Still the values from the rows that succeeded: the rejected "forty" and "1.5x" did not
    // overwrite them with a zero or a partial number.
    EXPECT_EQ(receiver->lastInt, 42);
    EXPECT_FLOAT_EQ(receiver->lastFloat, 2.5f);
    EXPECT_TRUE(receiver->lastBool);
    EXPECT_EQ(receiver->lastText, "Love It!");
    EXPECT_FLOAT_EQ(slider->value, 0.25f);

    // With no target set, Invoke must report an error and return, which brings the total to 6.
    PersistentCall orphan;
    orphan.operation = "Ping";
    orphan.Invoke();
    EXPECT_EQ(errors_, 6);
}

TEST_F(UiTest, ButtonRunsAuthoredCallsThenListeners) {
    GameObject* canvas = Canvas();
    UIButton* button = Button(canvas, {});
    auto* receiver = canvas->AddComponent<UiTestReceiver>();
    PersistentCall call;
    call.target = canvas;
    call.operation = "TakeInt";
    call.argument = "7";
    button->onClickCalls.push_back(call);
    button->onClick.AddListener(receiver, &UiTestReceiver::Ping);
    button->Press();
    // The authored call and the listener land on the same receiver, so one press adds two. Ping
    // does not write lastInt, so the 7 can only come from the authored call.
    EXPECT_EQ(receiver->calls, 2);
    EXPECT_EQ(receiver->lastInt, 7);
    button->interactable = false;
    // The interactable check is inside Press itself, so a press from code is refused just like one
    // from the pointer.
    button->Press();
    EXPECT_EQ(receiver->calls, 2);
}

TEST_F(UiTest, PressableButtonsAreTheOnesAPlayerCouldPress) {
    GameObject* canvas = Canvas();
    UIButton* plain = Button(canvas, {{0, 0}, {0.2f, 0.1f}, {}, {}});
    Button(canvas, {{0.3f, 0}, {0.5f, 0.1f}, {}, {}});
    Panel(canvas, {{0.35f, 0}, {0.45f, 0.1f}, {}, {}});  // covers the one before at its centre
    // Still visible enough to be drawn, but too faint to be offered as pressable.
    Button(canvas, {{0.6f, 0}, {0.8f, 0.1f}, {}, {}})->gameObject()->GetComponent<UIRect>()->alpha =
        0.3f;
    Button(canvas, {{0, 0.2f}, {0.2f, 0.3f}, {}, {}})->interactable = false;
    UIButton* withLabel = Button(canvas, {{0.3f, 0.2f}, {0.5f, 0.3f}, {}, {}});
    // The label covers the button and catches the pointer, but a hit on a child counts for the
    // button that holds it, so the button stays in the list.
    Element(withLabel->gameObject())->AddComponent<UILabel>()->raycastTarget = true;
    Button(canvas, {{0, 0}, {0.2f, 0.1f}, {-2000, 0}, {-2000, 0}});  // slid off screen

    std::vector<UISystem::Pressable> pressable;
    UISystem::CollectPressable(pressable, kHalfWindow);
    ASSERT_EQ(pressable.size(), 2u);
    // The list runs from the topmost button down, so the later sibling comes before the one made
    // first.
    EXPECT_EQ(pressable[0].button, withLabel);
    // Centres are in window pixels, ready to be injected as pointer positions. The button spans
    // 0.3 to 0.5 of 1080, that is 324 to 540, with its middle at 432.
    EXPECT_FLOAT_EQ(pressable[0].center.x, 216);  // 432 canvas units at half scale
    EXPECT_FLOAT_EQ(pressable[0].center.y, 240);
    EXPECT_EQ(pressable[1].button, plain);
    EXPECT_FLOAT_EQ(pressable[1].center.x, 54);
    EXPECT_FLOAT_EQ(pressable[1].center.y, 48);
}

// The layout is kept while nothing it is made from changes, and redone when a rect, a UI
// transform, the hierarchy or the window does.
TEST_F(UiTest, LayoutIsRedoneOnlyWhenSomethingItUsesChanged) {
    GameObject* canvas = Canvas();
    UIButton* button = Button(canvas, {{0, 0}, {0.5f, 0.5f}, {}, {}});
    GameObject* go = button->gameObject();
    std::vector<UISystem::Pressable> pressable;
    UIFrame frame;
    UISystem::BuildDrawList(frame, kHalfWindow);
    ExpectRect(RectOf(go), {0, 0, 540, 960});

    // The first build above has already laid things out, so from here any rise in the count is a
    // layout done for no reason.
    const uint64_t kept = UISystem::LayoutCount();
    for (int i = 0; i < 3; ++i) {
        UISystem::BuildDrawList(frame, kHalfWindow);
        UISystem::CollectPressable(pressable, kHalfWindow);
        EXPECT_NE(UISystem::Raycast({10, 10}, kHalfWindow), nullptr);
    }
    EXPECT_EQ(UISystem::LayoutCount(), kept);

    struct Change {
        const char* what;
        std::function<void()> apply;
        Vec2 window;
        UIRectF want;  // canvas units, the same at both window sizes
    };
    // Rows build on each other: the offset of 100 from the first is still in the rects of the
    // later ones. The direct write to offsetMin needs TouchValues to be noticed, whereas the write
    // through transform() needs no extra call.
    const std::vector<Change> changes = {
        {"offset",
         [&] {
             UIRect* rect = go->GetComponent<UIRect>();
             rect->offsetMin = {100, 0};
             rect->TouchValues();
         },
         kHalfWindow,
         {100, 0, 440, 960}},
        {"transform",
         [&] { go->transform().localPosition.y = 50; },
         kHalfWindow,
         {100, 50, 440, 960}},
        {"window", [] {}, kRefWindow, {100, 50, 440, 960}},
        {"hidden", [&] { go->SetActive(false); }, kRefWindow, {100, 50, 440, 960}},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        const uint64_t before = UISystem::LayoutCount();
        c.apply();
        UISystem::CollectPressable(pressable, c.window);
        UISystem::BuildDrawList(frame, c.window);
        // Two queries follow each change, but only the first has to lay out; the second finds the
        // result ready.
        EXPECT_EQ(UISystem::LayoutCount(), before + 1);
        // The hidden object keeps the rect it had, so that row tells hiding from moving.
        ExpectRect(RectOf(go), c.want);
    }
    EXPECT_TRUE(pressable.empty());  // the hidden button is gone from the pressable list
    go->SetActive(true);
    UISystem::CollectPressable(pressable, kRefWindow);
    ASSERT_EQ(pressable.size(), 1u);
    EXPECT_EQ(pressable[0].button, button);
    // A raycast target switched off stops catching the pointer without any other change.
    UIImage* panel = Panel(canvas, {{0.6f, 0.6f}, {1, 1}, {}, {}});
    EXPECT_EQ(UISystem::Raycast({1000, 1800}, kRefWindow), panel->gameObject());
    panel->raycastTarget = false;
    // Without this stamp the direct write to raycastTarget could go unnoticed and the old hit
    // would stand.
    panel->TouchValues();
    EXPECT_EQ(UISystem::Raycast({1000, 1800}, kRefWindow), nullptr);
    // A canvas raised above another is hit first from then on.
    GameObject* upper = Canvas(1);
    UIImage* cover = Panel(upper, {{0.6f, 0.6f}, {1, 1}, {}, {}});
    panel->raycastTarget = true;
    panel->TouchValues();
    // The panel catches the pointer again, but the cover has the same rect on a canvas with a
    // higher sort order.
    EXPECT_EQ(UISystem::Raycast({1000, 1800}, kRefWindow), cover->gameObject());
    // Written straight to the field with no stamp; the very next raycast must already use the new
    // order.
    canvas->GetComponent<UICanvas>()->sortOrder = 2;
    EXPECT_EQ(UISystem::Raycast({1000, 1800}, kRefWindow), panel->gameObject());
}

// What the bot keeps its list by: the revision stays while nothing is written or a setter is
// given the value it holds, and rises with every change a press or the pressable list could see.
TEST_F(UiTest, TheRevisionRisesWithEveryChangeAndOnlyThen) {
    GameObject* canvas = Canvas();
    UIButton* button = Button(canvas, {{0, 0}, {0.5f, 0.5f}, {}, {}});
    GameObject* go = button->gameObject();
    UIRect* rect = go->GetComponent<UIRect>();
    UILabel* label = Element(go)->AddComponent<UILabel>();
    label->text = "Show houses";
    struct Change {
        const char* what;
        std::function<void()> apply;
        Vec2 window;
        bool rises;
    };
    const Vec2 half = kHalfWindow;
    // Rows build on each other and start from the defaults, so setting alpha to 1 or interactable
    // to true changes nothing at first. The last two rows share a window, so the rise in the final
    // one comes from hiding alone.
    const std::vector<Change> changes = {
        {"nothing", [] {}, half, false},
        {"the same text", [&] { label->SetText("Show houses"); }, half, false},
        {"the same alpha", [&] { rect->SetAlpha(1); }, half, false},
        {"still interactable", [&] { button->SetInteractable(true); }, half, false},
        {"read through a const object", [&] { (void)std::as_const(*go).transform(); }, half, false},
        {"another text", [&] { label->SetText("Choose"); }, half, true},
        {"faded", [&] { rect->SetAlpha(0.4f); }, half, true},
        {"no longer interactable", [&] { button->SetInteractable(false); }, half, true},
        {"moved", [&] { go->transform().localPosition.x = 30; }, half, true},
        {"moved in the world",
         [&] {
             go->SetPosition({50, 0, 0});
         },
         half, true},
        {"a field and its stamp",
         [&] {
             rect->offsetMax.x = -20;
             rect->TouchValues();
         },
         half, true},
        {"the window", [] {}, kRefWindow, true},
        {"hidden", [&] { go->SetActive(false); }, kRefWindow, true},
    };
    uint64_t revision = UISystem::Revision(half);
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        c.apply();
        const uint64_t now = UISystem::Revision(c.window);
        EXPECT_EQ(now != revision, c.rises);
        // Asking must not raise the revision itself, or a caller comparing revisions would see a
        // change each time.
        EXPECT_EQ(UISystem::Revision(c.window), now) << "asked again, unchanged";
        revision = now;
    }
}

// Checking reads every value back: one written past its setter without a stamp is named in an
// error and laid out afresh, so the layout is right all the same.
TEST_F(UiTest, CheckingNamesAValueChangedWithoutItsStamp) {
    UISystem::SetChecking(true);
    GameObject* canvas = Canvas();
    GameObject* go = Element(canvas, {{0, 0}, {0.5f, 0.5f}, {}, {}}, "Card");
    // Gives the check a set of values to compare with at the next layout.
    UISystem::Layout(kRefWindow);
    std::vector<std::string> messages;
    // Declared after messages, which it captures by reference, so the handle is destroyed first.
    auto sink = Log::AddSink([&](LogLevel level, const std::string& m) {
        if (level == LogLevel::Error) messages.push_back(m);
    });
    // Neither a setter nor TouchValues is used, which is the very slip that checking has to catch.
    go->GetComponent<UIRect>()->offsetMin = {100, 0};
    UISystem::Layout(kRefWindow);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Card"), std::string::npos) << messages[0];
    // The left edge moves from 0 to 100 while the right stays at 540, so the width is 440 and the
    // new value was used despite the missing stamp.
    ExpectRect(RectOf(go), {100, 0, 440, 960});
    UISystem::Layout(kRefWindow);
    EXPECT_EQ(messages.size(), 1u) << "reported once";
    go->GetComponent<UIRect>()->SetAlpha(0.5f);  // through the setter: no report
    UISystem::Layout(kRefWindow);
    EXPECT_EQ(messages.size(), 1u);
}

TEST_F(UiTest, SliderClampsAndMovesItsFill) {
    struct Case {
        float minValue, maxValue, set, value, fill;
    };
    const Case cases[] = {
        {0, 1, 0.25f, 0.25f, 0.25f},
        {0, 10, 15, 10, 1},
        {0, 10, -3, 0, 0},
        {10, 20, 15, 15, 0.5f},
    };
    GameObject* go = Element(Canvas());
    auto* slider = go->AddComponent<UISlider>();
    // The slider's own rect serves as its fill; SetValue moves only the right anchor, so the
    // fill's width follows the value.
    slider->fillRect = go->GetComponent<UIRect>();
    for (const Case& c : cases) {
        // The range has to be in place before SetValue, which clamps to it and works out the fill
        // as (value - min) / (max - min). For 15 in 10 to 20 that is 0.5; for 15 in 0 to 10 the
        // value becomes 10 and the fill 1.
        slider->minValue = c.minValue;
        slider->maxValue = c.maxValue;
        slider->SetValue(c.set);
        EXPECT_FLOAT_EQ(slider->value, c.value);
        EXPECT_FLOAT_EQ(slider->fillRect->anchorMax.x, c.fill);
    }
}

TEST(UILabel, CountsVisibleCharactersAndWords) {
    struct Case {
        const char* text;
        int32_t characters, words;
    };
    // Known tags count for nothing, even a closing one that was never opened, while an unknown tag
    // is plain text: "a<unknown>b" is 1 + 9 + 1 = 11. "Budget: " and "$300.0K" give 8 + 7 = 15.
    // Characters are code points, not bytes, so the two bytes of the accented letter count once,
    // and a double space adds two characters but only one word break.
    const Case cases[] = {
        {"Hello", 5, 1},
        {"Budget: <color=#7BF000>$300.0K", 15, 2},
        {"<b>Love</b> It!</color>", 8, 2},
        {"a<unknown>b", 11, 1},
        {"Caf\xc3\xa9  au lait", 13, 3},
        {"", 0, 0},
    };
    // One label takes all the texts, so the counts must be worked out afresh after each SetText.
    UILabel label;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        label.SetText(c.text);
        EXPECT_EQ(label.CharacterCount(), c.characters);
        EXPECT_EQ(label.WordCount(), c.words);
    }
}

TEST(UITypes, AreRegisteredForAuthoredScenes) {
    struct Case {
        const char* type;
        const char* field;
        FieldKind kind;
    };
    const Case cases[] = {
        {"UICanvas", "sortOrder", FieldKind::Int},
        {"UIRect", "anchorMin", FieldKind::Vec2},
        {"UIImage", "icon", FieldKind::Enum},
        {"UIImage", "color", FieldKind::Color},  // from UIGraphic
        {"UILabel", "align", FieldKind::Enum},
        {"UIButton", "onClick", FieldKind::List},
        {"UIButton", "targetGraphic", FieldKind::ComponentRef},
        {"UISlider", "fillRect", FieldKind::ComponentRef},
        {"UIVerticalLayout", "padding", FieldKind::Vec2},
        {"PersistentCall", "target", FieldKind::ObjectRef},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Looked up by name, as text in an authored scene would be. A null result ends the test
        // here, before it is dereferenced.
        const TypeInfo* t = TypeRegistry::Find(c.type);
        ASSERT_NE(t, nullptr);
        // The search includes inherited fields: UIImage finds color although it is declared on
        // UIGraphic.
        const FieldInfo* f = t->FindField(c.field);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->kind, c.kind);
    }
    // Starts at a value that differs from the expected one, so a lookup that writes nothing cannot
    // pass the comparison below.
    int32_t center = -1;
    EXPECT_TRUE(EnumInfoOf<TextAlign>().ValueOf("Center", center));
    EXPECT_EQ(center, static_cast<int32_t>(TextAlign::Center));
    const OperationInfo* setValue = UISlider::StaticType().FindOperation("SetValue");
    ASSERT_NE(setValue, nullptr);
    // This kind is what lets an authored argument such as "0.25" be converted to a float before
    // SetValue is called.
    EXPECT_EQ(setValue->argKind, FieldKind::Float);
    EXPECT_NE(UIButton::StaticType().FindOperation("Press"), nullptr);
}

}  // namespace
}  // namespace openhouse

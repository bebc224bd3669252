// Drawing on demand: a frame is drawn when it would look different or answers input, and kept
// otherwise, on frames of the headless loop built as the window loop builds them.
#include "platform/scene/frame_change.h"

#include <gtest/gtest.h>

#include <string>

#include "dialogue/fade_in_text.h"
#include "platform/core/game_time.h"
#include "platform/scene/camera.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/services/app_focus.h"
#include "platform/services/input.h"
#include "platform/ui/ui.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

// Checks the choice between drawing a frame and keeping the picture on screen, first on hand-built
// frames and then on running scenes. FrameDigest reduces a RenderFrame and its FrameSurround to
// one number; FrameChange judges a frame against the one before and counts the drawn and the kept.
// SampleFrame supplies frames whose parts can be altered one at a time. The scene tests go through
// StepAndJudge, which steps the engine, builds its frame and asks FrameChange. Within a test they
// reuse one RenderFrame and one FrameChange, so a verdict depends on the frames run before it.
constexpr Vec2 kWindow{540, 960};
// The surround the tests start from has the overlay closed and a sample count above zero, so the
// cases that open the one and clear the other are real changes.
const FrameSurround kAround{540, 960, false, {}, 4};

// A frame with one of everything the renderer reads, pointing at contents owned here.
struct SampleFrame {
    Material material{"wall", Color{0.8f, 0.7f, 0.6f, 1}, "", false};
    MeshGeometry geometry;
    std::string label = "Budget: $300K";
    std::string picture = "pictures/sofa.png";
    StillItems still;
    // Points at the members above, so a copied SampleFrame would still refer to the one it came
    // from. The tests build a new one for each case instead.
    RenderFrame frame;
    SampleFrame() {
        still.items.push_back({PrimitiveShape::Box, Mat4{}, &material});
        // The case that renews the still list sets version 4, so this start value has to be a
        // different one.
        still.version = 3;
        frame.still = &still;
        geometry.id = 7;
        geometry.revision = 1;
        geometry.indices = {0, 1, 2};
        frame.items.push_back({PrimitiveShape::Box, Mat4{}, &material});
        frame.meshes.push_back({&geometry, Mat4{}, &material});
        UIDrawCmd text;
        text.kind = UIDrawCmd::Kind::Text;
        text.rect = {10, 20, 300, 80};
        text.text = &label;
        UIDrawCmd image;
        image.kind = UIDrawCmd::Kind::Picture;
        image.picture = &picture;
        // The cases reach the label as cmds[0] and the picture as cmds[1], so this order must
        // stay. The commands are copied in, but their text and picture still point at the members.
        frame.ui.cmds = {text, image};
    }
};

TEST(FrameDigest, AnyChangeToWhatIsDrawnChangesIt) {
    struct Case {
        const char* what;
        // Takes both inputs of the digest, since a change may lie in the frame or in what
        // surrounds it. The lambdas capture nothing, which is what lets them convert to a plain
        // function pointer.
        void (*change)(SampleFrame&, FrameSurround&);
    };
    const Case cases[] = {
        {"the camera moves", [](auto& s, auto&) { s.frame.view.position.x += 0.01f; }},
        {"the camera turns", [](auto& s, auto&) { s.frame.view.rotation.y = 0.1f; }},
        {"the field of view", [](auto& s, auto&) { s.frame.view.fieldOfViewDeg = 40; }},
        {"the sky", [](auto& s, auto&) { s.frame.view.skyTop.b = 0.5f; }},
        {"the light", [](auto& s, auto&) { s.frame.light.intensity = 0.9f; }},
        {"an item moves", [](auto& s, auto&) { s.frame.items[0].world.m[13] = 1e-4f; }},
        {"an item's shape",
         [](auto& s, auto&) { s.frame.items[0].shape = PrimitiveShape::Sphere; }},
        {"one more item", [](auto& s, auto&) { s.frame.items.push_back(s.frame.items[0]); }},
        {"the still list renewed", [](auto& s, auto&) { s.still.version = 4; }},
        {"no still list", [](auto& s, auto&) { s.frame.still = nullptr; }},
        // The same material, changed where it lives: what it points at counts, not the pointer.
        {"a material's colour", [](auto& s, auto&) { s.material.color.a = 0.5f; }},
        {"a material's picture", [](auto& s, auto&) { s.material.picture = "wood.png"; }},
        {"a material turns unlit", [](auto& s, auto&) { s.material.unlit = true; }},
        {"a mesh's vertices", [](auto& s, auto&) { ++s.geometry.revision; }},
        {"a mesh moves", [](auto& s, auto&) { s.frame.meshes[0].world.m[12] = 0.5f; }},
        {"a label's text", [](auto& s, auto&) { s.label = "Budget: $310K"; }},
        {"a label's reveal", [](auto& s, auto&) { s.frame.ui.cmds[0].maxVisibleCharacters = 3; }},
        {"a label's colour", [](auto& s, auto&) { s.frame.ui.cmds[0].color.g = 0.9f; }},
        {"a rect slides", [](auto& s, auto&) { s.frame.ui.cmds[0].rect.y += 0.5f; }},
        {"a clip", [](auto& s, auto&) { s.frame.ui.cmds[0].clipped = true; }},
        {"a picture", [](auto& s, auto&) { s.picture = "pictures/bed.png"; }},
        {"an icon", [](auto& s, auto&) { s.frame.ui.cmds[1].iconCodepoint = 0xF236; }},
        {"the UI's scale", [](auto& s, auto&) { s.frame.ui.scale = 0.6f; }},
        {"the fade", [](auto& s, auto&) { s.frame.fadeOverlay.a = 0.1f; }},
        {"the window's size", [](auto&, auto& a) { a.heightPx = 1000; }},
        {"the multisampling", [](auto&, auto& a) { a.samples = 0; }},
        {"the 3D render scale", [](auto&, auto& a) { a.renderScale = 0.8f; }},
        {"the overlay opens", [](auto&, auto& a) { a.overlayOpen = true; }},
    };
    SampleFrame base;
    const uint64_t before = FrameDigest(base.frame, kAround);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SampleFrame s;
        // A copy for each case, so a changed window size or sample count does not carry over into
        // the next one.
        FrameSurround around = kAround;
        // Here s and base hold equal contents at different addresses, so this fails if the value
        // of a pointer gets into the digest. It also ties the difference found below to the one
        // change made.
        EXPECT_EQ(FrameDigest(s.frame, around), before) << "an equal frame";
        c.change(s, around);
        EXPECT_NE(FrameDigest(s.frame, around), before);
    }
    // The overlay's text counts only while it is shown.
    FrameSurround open = kAround;
    open.overlayOpen = true;
    open.overlayText = "frame 1";
    const uint64_t first = FrameDigest(base.frame, open);
    open.overlayText = "frame 2";
    EXPECT_NE(FrameDigest(base.frame, open), first);
    FrameSurround closed = kAround;
    closed.overlayText = "frame 2";
    // With the overlay closed, text that changes from frame to frame must not force a draw.
    EXPECT_EQ(FrameDigest(base.frame, closed), before);
    // The still list counts by its version: its items are not read again every frame.
    base.still.items[0].world.m[12] = 3;
    // A still item moved without a new version goes unnoticed, so code that alters the list has to
    // change its version too, or the old picture stays on screen.
    EXPECT_EQ(FrameDigest(base.frame, kAround), before);
}

TEST(FrameChange, DrawsTheFirstFrameChangesAndInputAndKeepsTheRest) {
    SampleFrame s;
    FrameChange change;
    EXPECT_TRUE(change.NeedsDraw(s.frame, kAround, false)) << "nothing on screen yet";
    EXPECT_FALSE(change.NeedsDraw(s.frame, kAround, false));
    EXPECT_TRUE(change.NeedsDraw(s.frame, kAround, true)) << "input is answered";
    // The frame itself is untouched: only the string its text command points at changes, and that
    // must be enough for a draw.
    s.label = "Budget: $1.2M";
    EXPECT_TRUE(change.NeedsDraw(s.frame, kAround, false));
    EXPECT_FALSE(change.NeedsDraw(s.frame, kAround, false));
    // Drawn are the first frame, the one with input and the one with the new label; kept are the
    // two repeats with nothing new.
    EXPECT_EQ(change.drawn(), 3);
    EXPECT_EQ(change.kept(), 2);
}

// One frame in the window loop's order, without its input rule (false), so only the frame's
// own look decides: true when it had to be drawn.
bool StepAndJudge(Engine& engine, RenderFrame& frame, FrameChange& change) {
    // Input injected before this call takes effect in the same frame, because BeginFrame runs
    // ahead of Step. The frame is built after Step so that it shows the result, and judged before
    // EndOfFrame.
    engine.BeforeInput();
    Input::BeginFrame();
    engine.Step(kHeadlessFrameSeconds);
    engine.BuildRenderFrame(frame, kWindow);
    const bool drawn = change.NeedsDraw(frame, kAround, false);
    engine.EndOfFrame();
    return drawn;
}

// A small screen in the game's own frame order: a box under a camera, a button and a label
// revealed by the game's typewriter.
class OnDemandScreen : public ::testing::Test {
protected:
    void SetUp() override {
        Scene& s = f.CodeScene();
        GameObject* brainObject = s.CreateObject("Main Camera");
        brain = brainObject->AddComponent<CameraBrain>();
        brain->defaultBlendStyle = BlendStyle::EaseInOut;
        // Half a second is 30 headless frames of 1/60 s, the length the blend test counts on.
        brain->defaultBlendDuration = 0.5f;
        // The higher priority is the one shown, so the screen starts on Near. The blend test later
        // lifts Far from 5 to 20, above Near's 10.
        near = Camera("Near", 10, {0, 1, -5});
        far = Camera("Far", 5, {0, 3, -12});
        s.CreateObject("Box")->AddComponent<MeshRenderer>()->color = Color{0.9f, 0.4f, 0.2f, 1};

        GameObject* canvas = s.CreateObject("Canvas");
        canvas->AddComponent<UICanvas>();
        GameObject* buttonObject = Element(canvas, {0.1f, 0.7f}, {0.9f, 0.8f});
        auto* image = buttonObject->AddComponent<UIImage>();
        image->raycastTarget = true;
        button = buttonObject->AddComponent<UIButton>();
        GameObject* labelObject = Element(canvas, {0.1f, 0.1f}, {0.9f, 0.3f});
        label = labelObject->AddComponent<UILabel>();
        label->text = "Three bedrooms and a garden";
        typewriter = labelObject->AddComponent<FadeInText>();
        typewriter->text = label;
    }
    VirtualCamera* Camera(const char* name, int32_t priority, Vec3 at) {
        GameObject* go = f.CodeScene().CreateObject(name);
        go->transform().localPosition = at;
        auto* cam = go->AddComponent<VirtualCamera>();
        cam->priority = priority;
        return cam;
    }
    GameObject* Element(GameObject* parent, Vec2 anchorMin, Vec2 anchorMax) {
        GameObject* go = f.CodeScene().CreateObject("Element", parent);
        auto* r = go->AddComponent<UIRect>();
        r->anchorMin = anchorMin, r->anchorMax = anchorMax;
        return go;
    }
    // Callers that only want time to pass may ignore the result, but the frame still counts in
    // `change`.
    bool Frame() { return StepAndJudge(*f.engine, frame, change); }
    // Frames until one is kept; false when none was within `limit`.
    bool SettleWithin(int limit) {
        // Stops at the first kept frame, which has then already been run. The tests use it to get
        // past the first draw and any layout that follows.
        for (int i = 0; i < limit; ++i)
            if (!Frame()) return true;
        return false;
    }
    Vec2 ButtonCentre() const {
        // The rect is in UI units while the pointer is injected in window pixels, hence the scale.
        // The caller lets the screen settle first, so that the rect has been laid out.
        const UIRectF r = button->gameObject()->GetComponent<UIRect>()->worldRect;
        const float scale = UISystem::ScaleFor(kWindow);
        return {(r.x + r.w / 2) * scale, (r.y + r.h / 2) * scale};
    }

    // Declared ahead of the frame and its judge so that the engine outlives them: members are
    // destroyed in reverse order.
    testing::EngineFixture f;
    RenderFrame frame;
    FrameChange change;
    CameraBrain* brain = nullptr;
    VirtualCamera *near = nullptr, *far = nullptr;
    UIButton* button = nullptr;
    UILabel* label = nullptr;
    FadeInText* typewriter = nullptr;
};

TEST_F(OnDemandScreen, AStillScreenDrawsNothingNewWhileGameTimeRuns) {
    ASSERT_TRUE(SettleWithin(5));
    const double gameTime = Time::time();
    const int64_t drawn = change.drawn();
    // 120 frames of 1/60 s make the two seconds of game time checked below, so the picture is kept
    // while the clock really runs.
    for (int i = 0; i < 120; ++i) EXPECT_FALSE(Frame()) << "frame " << i;
    EXPECT_EQ(change.drawn(), drawn);
    EXPECT_NEAR(Time::time() - gameTime, 2.0, 1e-3);
}

TEST_F(OnDemandScreen, AButtonPressDrawsOnTheNextFrameAndItsReleaseAgain) {
    ASSERT_TRUE(SettleWithin(5));
    Input::InjectPointer(ButtonCentre(), true);
    EXPECT_TRUE(Frame()) << "the button shows it is held";
    EXPECT_TRUE(button->pressedVisual);
    // Only the change to the pressed look costs a draw; a pointer that stays down does not keep
    // the screen drawing.
    EXPECT_FALSE(Frame()) << "held still, nothing changes";
    Input::InjectPointer(ButtonCentre(), false);
    EXPECT_TRUE(Frame()) << "let go, it shows its normal colour again";
    EXPECT_FALSE(button->pressedVisual);
    EXPECT_FALSE(Frame());
}

TEST_F(OnDemandScreen, ACameraBlendDrawsEveryFrameUntilItEnds) {
    ASSERT_TRUE(SettleWithin(5));
    far->priority = 20;
    Frame();  // the brain takes the change; the blend sets out from the view it shows
    ASSERT_TRUE(brain->IsBlending());
    int blendFrames = 0;
    // The check for the end comes after the frame, so the step that brings the camera to its goal
    // must be drawn too. With easing, the first and last steps are small and still have to count.
    do {
        ASSERT_LT(blendFrames, 60) << "the half-second blend never ended";
        EXPECT_TRUE(Frame()) << "blend frame " << blendFrames;
        ++blendFrames;
    } while (brain->IsBlending());
    // Half a second is 30 frames. The frame that took the priority change ran before the count
    // began, so 29 is enough.
    EXPECT_GE(blendFrames, 29);
    EXPECT_FALSE(Frame()) << "the camera has arrived";
}

TEST_F(OnDemandScreen, ATextRevealDrawsEachFrameThatShowsAnotherCharacter) {
    ASSERT_TRUE(SettleWithin(5));
    // Read before Hide, so the first frame of the reveal is compared with what is on screen and
    // not with the hidden label.
    int32_t shown = label->maxVisibleCharacters;
    typewriter->Hide();
    typewriter->StartRoutine(typewriter->RevealTextFixedTime(1.0f));
    int revealing = 0;
    while (!typewriter->ShowingAllText()) {
        ASSERT_LT(revealing, 120) << "the one-second reveal never ended";
        const bool drawn = Frame();
        // Checks both directions: a new character must be drawn, and a frame without one must be
        // kept. The label has 27 characters for about 60 frames, so both happen.
        EXPECT_EQ(drawn, label->maxVisibleCharacters != shown)
            << "frame " << revealing << " shows " << label->maxVisibleCharacters;
        shown = label->maxVisibleCharacters;
        ++revealing;
    }
    EXPECT_FALSE(Frame()) << "all of the text is shown";
}

// The game's own still screen: a level paused when the player left, waiting for Resume.
// Real time and its routines run on; nothing that is drawn moves.
TEST(OnDemandGame, APausedLevelKeepsItsPicture) {
    testing::EngineFixture f(true, 5);
    f.options.firstScene = "SampleScene";
    ASSERT_TRUE(f.BootData(OPENHOUSE_SOURCE_DIR "/data"));
    RenderFrame frame;
    FrameChange change;
    auto frameDrawn = [&] { return StepAndJudge(*f.engine, frame, change); };
    int playing = 0;
    // Adds one for a drawn frame and nothing for a kept one.
    for (int i = 0; i < 120; ++i) playing += frameDrawn();
    EXPECT_GT(playing, 100) << "the level itself moves: the customer breathes";
    AppFocus::SetAway(true);
    // One frame has to run while the player is away, so that the game can notice it and pause
    // before the focus returns.
    frameDrawn();
    AppFocus::SetAway(false);
    for (int i = 0; i < 60; ++i) frameDrawn();  // the pause card comes in
    const double realTime = Time::realtimeSinceStartup();
    int paused = 0;
    for (int i = 0; i < 120; ++i) paused += frameDrawn();
    // Not one draw is allowed in two seconds, so anything animated by real time on the pause card
    // would fail here.
    EXPECT_EQ(paused, 0);
    // Shows that real time went on, so the still picture is not owed to a stopped clock.
    EXPECT_NEAR(Time::realtimeSinceStartup() - realTime, 2.0, 1e-3);
    EXPECT_EQ(Time::timeScale(), 0.0f) << "the level is paused";
}

}  // namespace
}  // namespace openhouse

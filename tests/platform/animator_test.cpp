/*
 * Drives an animator through its public calls and checks what it leaves on scene objects, then
 * feeds its JSON loader good and broken input. The animator tests share a fixture that parses one
 * controller file, builds a small object tree and plays the default state's entry frame. A test
 * sets parameters or calls Play, advances the clock by exact steps through Animator::UpdateAll,
 * and reads back poses, state names and events. Clip events arrive at a probe component whose
 * operations are called by name, and logged errors arrive through a sink. The loader tests need no
 * object tree and compare error texts.
 */
#include "platform/scene/animator.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace openhouse {
namespace {

// Receives clip events.
class AnimatorProbe : public Component {
    OPENHOUSE_TYPE(AnimatorProbe)
public:
    int32_t pings = 0;
    // Texts stay in the order the events fired, so one comparison checks both how many came and
    // their sequence.
    std::vector<std::string> notes;
    void Ping() { ++pings; }
    void Note(std::string text) { notes.push_back(std::move(text)); }
    // Switches off the object that also carries the animator, so the animator is disabled while it
    // is still delivering its own events.
    void Hide() { gameObject()->SetActive(false); }
};

}  // namespace

// These strings are the link between clip data and the probe: JSON such as that of
// EventThatHidesItsObjectEndsThatFramesEvents names them, and the loader rejects a clip whose
// operation name is not registered. Rename one here and the data must follow.
OPENHOUSE_REGISTER(AnimatorProbe, Component) {
    r.Operation("AnimatorProbePing", &AnimatorProbe::Ping);
    r.Operation("AnimatorProbeNote", &AnimatorProbe::Note);
    r.Operation("AnimatorProbeHide", &AnimatorProbe::Hide);
}

namespace {

const std::string kDataDir = std::string(OPENHOUSE_SOURCE_DIR) + "/tests/platform/data";
// Built from kDataDir, so it has to stay below it: globals of one source file are initialised in
// the order they are defined.
const std::string kPanelFile = kDataDir + "/animations/animator_test_panel.json";

// A file that cannot be opened gives an empty string rather than an error; SetUp then fails when
// that text does not parse.
std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Panel (Animator, AnimatorProbe) > Card (UIRect) > Badge, playing the panel fixture.
class AnimatorTest : public ::testing::Test {
protected:
    // A failed ASSERT here ends SetUp and gtest skips the test body, so the tests may use
    // controller_ and the object pointers without checking them for null.
    void SetUp() override {
        Log::SetQuiet(true);
        // Keeps errors only. Lines of other levels are dropped, so an empty errors_ means that no
        // error was logged, not that nothing was.
        sink_ = Log::AddSink([this](LogLevel level, const std::string& line) {
            if (level == LogLevel::Error) errors_.push_back(line);
        });
        std::vector<std::string> loadErrors;
        controller_ = ParseAnimatorController(ReadText(kPanelFile), kPanelFile, loadErrors);
        ASSERT_TRUE(controller_) << (loadErrors.empty() ? "" : loadErrors.front());
        // Parsing is given only text and a file name, so the id is set by hand, to the one
        // LoadAnimatorControllers files this controller under.
        controller_->assetId = "animations/animator_test_panel";
        panel_ = scene_.CreateObject("Panel");
        card_ = scene_.CreateObject("Card", panel_);
        badge_ = scene_.CreateObject("Badge", card_);
        rect_ = card_->AddComponent<UIRect>();
        probe_ = panel_->AddComponent<AnimatorProbe>();
        anim_ = panel_->AddComponent<Animator>();
        // The component holds a raw pointer and owns nothing; controller_ keeps the object alive
        // for as long as the fixture lives.
        anim_->controller = controller_.get();
        Animator::UpdateAll(0);  // the entry frame of the default state
    }

    // The x of Card's position is the value that shows Reveal's progress: it runs linearly from 0
    // to 10 over the clip's one second, so 0.25 s reads as 2.5.
    float CardX() const { return card_->transform().localPosition.x; }

    // Members are destroyed in reverse order: the scene with its animator goes first, then the
    // engine that holds the registry, and the controller last. Moving this line down would change
    // which of them outlives the other.
    std::unique_ptr<AnimatorController> controller_;
    Engine engine_{EngineOptions{}};  // the animators' registry, the scenes' home
    Scene scene_{"animator_test", 0};
    GameObject *panel_ = nullptr, *card_ = nullptr, *badge_ = nullptr;
    UIRect* rect_ = nullptr;
    AnimatorProbe* probe_ = nullptr;
    Animator* anim_ = nullptr;
    std::vector<std::string> errors_;
    // Declared after errors_, so this handle is released before the vector that the sink's lambda
    // writes to.
    std::shared_ptr<void> sink_;
};

// Room for one controller that the test frees itself. Once freed its bytes are zeroed, so a
// read through a stale pointer meets null vectors and stops the test at once, with or
// without a sanitizer.
class ControllerStorage {
public:
    ControllerStorage() = default;
    // A copy would duplicate the raw bytes of a live controller, and both destructors would then
    // release the same vectors and strings.
    ControllerStorage(const ControllerStorage&) = delete;
    ControllerStorage& operator=(const ControllerStorage&) = delete;
    ~ControllerStorage() { Free(); }

    // Builds the copy inside bytes_ and fills it member by member, so a new controller field
    // reaches the copy only if it is added here. The storage holds one controller at a time: call
    // Free before asking for another. The pointer returned is valid until Free.
    AnimatorController* CopyOf(const AnimatorController& from) {
        auto* c = new (bytes_) AnimatorController();
        c->assetId = from.assetId;
        c->file = from.file;
        c->parameters = from.parameters;
        c->layers = from.layers;
        c->clips = from.clips;
        live_ = true;
        return c;
    }
    // Can be called again without effect: live_ is false after the first call, so the destructor
    // that follows a test's own Free does nothing.
    void Free() {
        if (!live_) return;
        // The object was made by placement new, so its destructor has to be called by hand, and
        // std::launder turns the address of the byte array into a usable pointer to it. The
        // zeroing must come after this, since the destructor still needs the vectors' own
        // pointers.
        std::launder(reinterpret_cast<AnimatorController*>(bytes_))->~AnimatorController();
        std::memset(bytes_, 0, sizeof bytes_);
        live_ = false;
    }

private:
    alignas(AnimatorController) unsigned char bytes_[sizeof(AnimatorController)];
    bool live_ = false;
};

// No parameter has been set here, so -1 is the default written in the fixture's data. The pose
// comes from the zero-length update in SetUp.
TEST_F(AnimatorTest, StartsInTheDefaultStateWithItsPose) {
    EXPECT_EQ(anim_->CurrentStateName(), "Hidden");
    EXPECT_FLOAT_EQ(rect_->alpha, 0);
    EXPECT_FALSE(badge_->activeSelf());
    EXPECT_EQ(anim_->GetInteger("QuestionStatus"), -1);
}

TEST_F(AnimatorTest, TriggerStartsItsTransitionAndIsConsumed) {
    anim_->SetTrigger("Reveal");
    EXPECT_TRUE(anim_->IsTriggerSet("Reveal"));
    EXPECT_TRUE(anim_->IsInState("Hidden"));  // nothing happens before the update
    // The frame that takes the transition does not spend its length on the new state: Reveal
    // stands at time 0 after this 0.1 s, and the next 0.25 s brings Card to 2.5, not 3.5.
    Animator::UpdateAll(0.1f);
    EXPECT_TRUE(anim_->IsInState("Reveal"));
    EXPECT_FALSE(anim_->IsTriggerSet("Reveal"));
    // Entered this frame: its pose at time 0 and its time-0 event, nothing more.
    EXPECT_FLOAT_EQ(CardX(), 0);
    EXPECT_EQ(probe_->notes, std::vector<std::string>{"reveal start"});
    Animator::UpdateAll(0.25f);
    EXPECT_FLOAT_EQ(CardX(), 2.5f);
}

// An expected "Hidden" means that no transition matched. The three Items rows fence in a range: 3
// leads to Many, while 2 and 5 stay outside it.
TEST_F(AnimatorTest, BoolAndIntegerConditionsPickTheirState) {
    struct Case {
        const char* parameter;
        int32_t value;
        const char* state;
    };
    const Case cases[] = {
        {"Active", 1, "Spin"},
        {"Active", 0, "Hidden"},
        {"QuestionStatus", 1, "Correct"},
        {"QuestionStatus", 0, "Wrong"},
        {"QuestionStatus", -1, "Hidden"},
        {"QuestionStatus", 2, "Hidden"},
        {"Items", 3, "Many"},
        {"Items", 5, "Hidden"},
        {"Items", 2, "Hidden"},
    };
    for (const Case& c : cases) {
        // Each case starts from Hidden, since the case before may have left the animator in
        // another state.
        anim_->Play("Hidden");
        if (std::string(c.parameter) == "Active")
            anim_->SetBool(c.parameter, c.value != 0);
        else
            anim_->SetInteger(c.parameter, c.value);
        Animator::UpdateAll(0.02f);
        EXPECT_EQ(anim_->CurrentStateName(), c.state) << c.parameter << " = " << c.value;
        // Puts all three parameters back to values that match no transition. A value left over
        // from one case could otherwise pick the state of the next.
        anim_->SetBool("Active", false);
        anim_->SetInteger("QuestionStatus", -1);
        anim_->SetInteger("Items", 0);
    }
    EXPECT_TRUE(errors_.empty());
}

TEST_F(AnimatorTest, OnEndTransitionWaitsForTheClipsEnd) {
    anim_->Play("Reveal");
    // The entry frame. With a length of zero it uses up no clip time, so the steps after it add up
    // exactly: 0.5 s is half of the clip.
    Animator::UpdateAll(0);
    Animator::UpdateAll(0.5f);
    EXPECT_TRUE(anim_->IsInState("Reveal"));
    EXPECT_FLOAT_EQ(anim_->NormalizedTime(), 0.5f);
    // Brings the total to 1.1 s in a clip of 1 s. The time past the end must neither push Card
    // beyond 10 nor fire the end event twice.
    Animator::UpdateAll(0.6f);
    EXPECT_TRUE(anim_->IsInState("Shown"));
    // The clip's last pose stays, clamped at its end, and its end event fired once.
    EXPECT_FLOAT_EQ(CardX(), 10);
    EXPECT_FLOAT_EQ(rect_->alpha, 1);
    EXPECT_EQ(probe_->pings, 1);
}

TEST_F(AnimatorTest, TracksSetPositionAlphaAndShown) {
    anim_->Play("Reveal");
    // Applied at once, before any update.
    EXPECT_FLOAT_EQ(CardX(), 0);
    EXPECT_FALSE(badge_->activeSelf());
    Animator::UpdateAll(0);
    Animator::UpdateAll(0.4f);
    EXPECT_FLOAT_EQ(CardX(), 4);
    EXPECT_FLOAT_EQ(rect_->alpha, 0.4f);
    EXPECT_FALSE(badge_->activeSelf());  // shown is a step track
    // Reaches 0.5 s, where the step track's key shows Badge. At 0.4 s it was still hidden,
    // although position and alpha had already moved four tenths of their way.
    Animator::UpdateAll(0.1f);
    EXPECT_TRUE(badge_->activeSelf());
    // Game code writing an animated property loses to the clip in the next update.
    rect_->alpha = 0.9f;
    // The clip now stands at 0.4 + 0.1 + 0.25 = 0.75 s, and that value replaces the 0.9 written by
    // hand.
    Animator::UpdateAll(0.25f);
    EXPECT_FLOAT_EQ(rect_->alpha, 0.75f);
}

TEST_F(AnimatorTest, ColourTracksTintTheTargetsGraphicOfAnyKind) {
    const std::string json =
        R"({ "layers": [ { "states": [ { "name": "Tint", "clip": "tint" } ] } ],
        "clips": [ { "name": "tint", "duration": 1, "tracks": [
            { "target": "Badge", "property": "color",
              "keys": [ { "time": 0, "value": "#FF000080" }, { "time": 1, "value": [0, 0, 1, 1] } ] },
            { "property": "color", "keys": [ { "time": 0, "value": "#00FF00" } ] } ] } ] })";
    std::vector<std::string> loadErrors;
    auto tint = ParseAnimatorController(json, "tint.json", loadErrors);
    ASSERT_TRUE(tint) << (loadErrors.empty() ? "" : loadErrors.front());
    GameObject* holder = scene_.CreateObject("Holder");
    auto* label = scene_.CreateObject("Badge", holder)->AddComponent<UILabel>();
    // The clip's second track names no target and so applies to this object.
    auto* anim = holder->AddComponent<Animator>();  // the holder itself has no graphic
    anim->controller = tint.get();
    Animator::UpdateAll(0);
    Animator::UpdateAll(0.5f);
    EXPECT_FLOAT_EQ(label->color.r, 0.5f);
    EXPECT_FLOAT_EQ(label->color.b, 0.5f);
    // The tolerance is needed because 80 in hex is 128 / 255 = 0.50196, not a half. Midway to 1
    // that gives 0.75098, just within 1e-3 of 0.75.
    EXPECT_NEAR(label->color.a, 0.75f, 1e-3f);
    EXPECT_TRUE(errors_.empty()) << errors_.front();  // no graphic: nothing to tint, no fault
}

// A pose held is written again each frame but stamps nothing, so what is kept from the objects
// (the UI layout) stays; a pose that moves stamps its object every frame it moves.
TEST_F(AnimatorTest, AHeldPoseStampsNothingAndAMovingOneStampsItsObject) {
    panel_->Watch();
    card_->Watch();
    anim_->SetBool("Active", true);  // Spin: its step track holds no rotation for half a second
    Animator::UpdateAll(0);
    const uint64_t panelHeld = panel_->ValuesStamp(), cardHeld = card_->ValuesStamp();
    // Three steps reach 0.3 s, still short of the key at 0.5 s, so the rotation written each frame
    // equals the one already there. The 0.3 s step further down crosses that key.
    for (int i = 0; i < 3; ++i) Animator::UpdateAll(0.1f);
    EXPECT_EQ(panel_->ValuesStamp(), panelHeld);
    EXPECT_EQ(card_->ValuesStamp(), cardHeld) << "Hidden's alpha is not written again";
    Animator::UpdateAll(0.3f);
    EXPECT_GT(panel_->ValuesStamp(), panelHeld) << "the step to 90 degrees";

    anim_->Play("Reveal");
    Animator::UpdateAll(0);  // its entry frame
    Animator::UpdateAll(0.2f);
    const uint64_t moving = card_->ValuesStamp();
    EXPECT_GT(moving, cardHeld);
    Animator::UpdateAll(0.2f);
    EXPECT_GT(card_->ValuesStamp(), moving);
}

// The clip lasts one second, so two seconds always hold two cycles, whether cut into eight, four
// or one update. The 2 s frame is the hard case: a single update has to deliver the events of both
// cycles.
TEST_F(AnimatorTest, LoopingEventsFireOncePerCrossingWhateverTheFrameLength) {
    for (float step : {0.25f, 0.5f, 2.0f}) {
        probe_->pings = 0;
        probe_->notes.clear();
        anim_->Play("Spin");
        Animator::UpdateAll(0);  // entry: the time-0 event
        // All three steps are exact in binary, so t lands on 2.0 exactly and no rounding adds an
        // extra update.
        for (float t = 0; t < 2.0f; t += step) Animator::UpdateAll(step);
        EXPECT_EQ(probe_->pings, 2) << "frames of " << step << " s";
        // Entry plus one at each of the two wraps.
        EXPECT_EQ(probe_->notes, (std::vector<std::string>{"loop", "loop", "loop"}))
            << "frames of " << step << " s";
        EXPECT_FLOAT_EQ(anim_->NormalizedTime(), 2.0f);
    }
}

TEST_F(AnimatorTest, StepTrackHoldsEachKey) {
    anim_->Play("Spin");
    Animator::UpdateAll(0);
    Animator::UpdateAll(0.25f);
    EXPECT_NEAR(panel_->transform().localRotation.EulerAngles().y, 0, 1e-3);
    // Lands exactly on the key at 0.5 s, which already counts as reached. The tolerance covers the
    // conversion from quaternion to Euler angles.
    Animator::UpdateAll(0.25f);
    EXPECT_NEAR(panel_->transform().localRotation.EulerAngles().y, 90, 1e-3);
}

TEST_F(AnimatorTest, ControllerFreedBeforeItsAnimatorReadsAsGone) {
    ControllerStorage storage;
    anim_->controller = storage.CopyOf(*controller_);
    anim_->SetBool("Active", true);
    Animator::UpdateAll(0.02f);
    // Makes sure that run-time state built from the copy exists before the copy is freed; without
    // it the calls below would have nothing stale to read.
    ASSERT_TRUE(anim_->IsInState("Spin"));

    storage.Free();
    // Hiding resets the parameters and showing restarts the layers; neither may read the
    // freed controller. Afterwards the animator behaves as one without a controller.
    panel_->SetActive(false);
    panel_->SetActive(true);
    Animator::UpdateAll(0.02f);
    EXPECT_EQ(anim_->CurrentStateName(), "");
    EXPECT_FALSE(anim_->GetBool("Active"));
    ASSERT_FALSE(errors_.empty());
    EXPECT_NE(errors_.back().find("no controller"), std::string::npos) << errors_.back();
}

// The third argument is a fraction of the clip: 0.5 starts at half a second with Card at 5. The
// note at time 0 lies before that point and must not be fired late, while the end event still
// comes.
TEST_F(AnimatorTest, PlayFromNormalizedTimeSkipsEarlierEvents) {
    anim_->Play("Reveal", 0, 0.5f);
    EXPECT_TRUE(anim_->IsInState("Reveal"));
    EXPECT_FLOAT_EQ(anim_->NormalizedTime(), 0.5f);
    EXPECT_FLOAT_EQ(CardX(), 5);
    EXPECT_TRUE(badge_->activeSelf());
    Animator::UpdateAll(0);
    EXPECT_TRUE(probe_->notes.empty());
    Animator::UpdateAll(0.5f);
    EXPECT_EQ(probe_->pings, 1);
}

TEST_F(AnimatorTest, DisabledAnimatorKeepsItsPoseAndEnablingReplaysTheEntry) {
    anim_->Play("Reveal");
    Animator::UpdateAll(0);
    Animator::UpdateAll(0.25f);
    anim_->SetInteger("Items", 3);
    anim_->SetEnabled(false);
    // If these updates counted, the clip would stand at 1.25 s, past its end, and the end event
    // would have fired.
    Animator::UpdateAll(0.5f);
    Animator::UpdateAll(0.5f);
    EXPECT_TRUE(anim_->IsInState("Reveal"));
    EXPECT_FLOAT_EQ(anim_->NormalizedTime(), 0.25f);
    EXPECT_FLOAT_EQ(CardX(), 2.5f);
    EXPECT_EQ(probe_->pings, 0);
    EXPECT_EQ(anim_->GetInteger("Items"), 0);  // parameters reset on disable

    // A trigger set while disabled survives the enable, like a panel's reveal on showing.
    anim_->SetTrigger("Reveal");
    anim_->SetEnabled(true);
    // Checked before any update: enabling itself goes back to the default state, and the waiting
    // trigger is used by the next update.
    EXPECT_TRUE(anim_->IsInState("Hidden"));
    Animator::UpdateAll(0.1f);
    EXPECT_TRUE(anim_->IsInState("Reveal"));

    // Hiding the object works the same way.
    panel_->SetActive(false);
    Animator::UpdateAll(0.5f);
    EXPECT_FLOAT_EQ(CardX(), 0);
    panel_->SetActive(true);
    EXPECT_TRUE(anim_->IsInState("Hidden"));
}

TEST_F(AnimatorTest, UnknownOrMistypedParametersLogOnceAndDoNothing) {
    anim_->SetTrigger("Nope");
    // A second call with the same unknown name, and then a read of it through another method, add
    // no further error: the report is once per name, not per call.
    anim_->SetTrigger("Nope");
    EXPECT_FALSE(anim_->GetBool("Nope"));
    EXPECT_EQ(errors_.size(), 1u);
    // The parameter exists but is an integer. The call is refused with an error of its own and the
    // value stays at -1.
    anim_->SetBool("QuestionStatus", true);
    EXPECT_EQ(errors_.size(), 2u);
    EXPECT_EQ(anim_->GetInteger("QuestionStatus"), -1);
    anim_->Play("Nowhere");
    EXPECT_EQ(errors_.size(), 3u);
    Animator::UpdateAll(0.1f);
    EXPECT_TRUE(anim_->IsInState("Hidden"));
}

TEST_F(AnimatorTest, SetTriggerIsARegisteredOperation) {
    const OperationInfo* op = Animator::StaticType().FindOperation("SetTrigger");
    ASSERT_NE(op, nullptr);
    EXPECT_EQ(op->argKind, FieldKind::String);
    // Calls through the type's operation table, with the argument wrapped in an OpArg, and must
    // have the same effect as calling SetTrigger directly.
    op->call(*anim_, OpArg{std::string("Reveal")});
    Animator::UpdateAll(0.1f);
    EXPECT_TRUE(anim_->IsInState("Reveal"));
}

// Both events lie at 0.5 s and the 0.6 s update crosses them together. The hide comes first in the
// list, so the ping after it must be dropped, and the state stays readable on the hidden object.
TEST_F(AnimatorTest, EventThatHidesItsObjectEndsThatFramesEvents) {
    std::vector<std::string> errors;
    auto hiding = ParseAnimatorController(R"({
        "layers": [ { "states": [ { "name": "Go", "clip": "go" } ] } ],
        "clips": [ { "name": "go", "duration": 1, "events": [
            { "time": 0.5, "operation": "AnimatorProbeHide" },
            { "time": 0.5, "operation": "AnimatorProbePing" } ] } ] })",
                                          "hiding.json", errors);
    ASSERT_TRUE(hiding) << errors.front();
    // Swapping the pointer is enough: the next update enters the new controller's first state.
    anim_->controller = hiding.get();
    Animator::UpdateAll(0);
    Animator::UpdateAll(0.6f);
    EXPECT_FALSE(panel_->activeSelf());
    EXPECT_EQ(probe_->pings, 0);
    EXPECT_TRUE(anim_->IsInState("Go"));
}

// Also checks that no controller is returned, so a document that is wrongly accepted fails here,
// with its JSON printed.
std::vector<std::string> ParseErrors(const std::string& json) {
    std::vector<std::string> errors;
    EXPECT_EQ(ParseAnimatorController(json, "bad.json", errors), nullptr) << json;
    return errors;
}

// True if one of the errors begins with the given text. rfind from position 0 tests the beginning
// only, so the table can leave out the tail of a message, and a document may report further
// errors.
bool HasError(const std::vector<std::string>& errors, const std::string& start) {
    for (const auto& e : errors)
        if (e.rfind(start, 0) == 0) return true;
    return false;
}

TEST(AnimatorLoader, BrokenControllersAreReportedWithTheirPointer) {
    // A fragment without its outer braces, so that a case can splice in more keys beside a valid
    // layer and be wrong in one place only.
    const std::string oneState = R"("layers": [ { "states": [ { "name": "A" } ] } ])";
    struct Case {
        std::string json;
        std::string error;
    };
    // The paths count from zero: keys/1/time is the second key, here at time 2 in a clip that
    // lasts 1.
    const Case cases[] = {
        {"{", "bad.json: /: expected valid JSON"},
        {R"({ "layers": [] })", "bad.json: /layers: expected a non-empty array"},
        {"{ " + oneState + R"(, "extra": 1 })",
         "bad.json: /extra: expected one of the keys parameters, layers, clips"},
        {R"({ "parameters": [ { "name": "P", "type": "float" } ], )" + oneState + " }",
         "bad.json: /parameters/0/type: expected \"trigger\", \"bool\" or \"int\""},
        {R"({ "layers": [ { "states": [ { "name": "A", "clip": "missing" } ] } ] })",
         "bad.json: /layers/0/states/0/clip: expected the name of a clip in this file"},
        {R"({ "parameters": [ { "name": "T", "type": "trigger" } ],
              "layers": [ { "states": [ { "name": "A" } ], "transitions": [
                { "from": "A", "to": "B", "conditions": [ { "parameter": "T" } ] } ] } ] })",
         "bad.json: /layers/0/transitions/0/to: expected the name of a state of this layer"},
        {R"({ "layers": [ { "states": [ { "name": "A" } ], "transitions": [
                { "from": "any", "to": "A", "conditions": [ { "parameter": "Q" } ] } ] } ] })",
         "bad.json: /layers/0/transitions/0/conditions/0/parameter: expected the name of a "
         "parameter"},
        {R"({ "parameters": [ { "name": "B", "type": "bool" } ],
              "layers": [ { "states": [ { "name": "A" } ], "transitions": [
                { "from": "any", "to": "A", "conditions": [ { "parameter": "B", "greater": 1 } ] }
              ] } ] })",
         "bad.json: /layers/0/transitions/0/conditions/0/greater: expected \"equals\" for a bool"},
        {R"({ "layers": [ { "states": [ { "name": "A" } ], "transitions": [
                { "from": "A", "to": "A" } ] } ] })",
         "bad.json: /layers/0/transitions/0: expected \"conditions\", \"onEnd\" or \"exitTime\""},
        {"{ " + oneState + R"(, "clips": [ { "name": "c", "duration": 1, "tracks": [
                { "property": "position", "keys": [ { "time": 0, "value": 5 } ] } ] } ] })",
         "bad.json: /clips/0/tracks/0/keys/0/value: expected [x, y, z]"},
        {"{ " + oneState + R"(, "clips": [ { "name": "c", "duration": 1, "tracks": [
                { "property": "alpha", "keys": [ { "time": 0, "value": 0 },
                                                 { "time": 2, "value": 1 } ] } ] } ] })",
         "bad.json: /clips/0/tracks/0/keys/1/time: expected a time within the clip's duration"},
        {"{ " + oneState + R"(, "clips": [ { "name": "c", "duration": 1, "tracks": [
                { "property": "glow", "keys": [ { "time": 0, "value": 0 } ] } ] } ] })",
         "bad.json: /clips/0/tracks/0/property: expected \"position\""},
        {"{ " + oneState + R"(, "clips": [ { "name": "c", "duration": 1, "events": [
                { "time": 0.5, "operation": "NoSuchOperationAnywhere" } ] } ] })",
         "bad.json: /clips/0/events/0/operation: expected the name of an operation"},
    };
    for (const Case& c : cases) {
        const auto errors = ParseErrors(c.json);
        EXPECT_TRUE(HasError(errors, c.error))
            << c.error << "\n got: " << (errors.empty() ? "(none)" : errors.front());
    }
}

TEST(AnimatorLoader, LoadsControllersByPathIdAndRefusesBrokenFiles) {
    auto engine = std::make_unique<Engine>(EngineOptions{});  // a fresh asset database
    std::vector<std::string> errors;
    // The result is not checked, because other controllers in this folder may have faults; the
    // loop below only insists that no error names the panel.
    LoadAnimatorControllers(kDataDir, errors);
    const auto* panel = Assets::Find<AnimatorController>("animations/animator_test_panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->layers.at(0).states.size(), 7u);
    for (const auto& e : errors) EXPECT_EQ(e.find("animator_test_panel"), std::string::npos) << e;

    // A scratch data folder with one good and one broken controller in a subfolder.
    namespace fs = std::filesystem;
    const fs::path scratch = fs::path(::testing::TempDir()) / "animator_loader_test";
    const fs::path dir = scratch / "data";
    // Files left by a run that stopped early would add controllers and errors to the counts below.
    fs::remove_all(scratch);
    fs::create_directories(dir / "animations" / "ui");
    std::ofstream(dir / "animations" / "ui" / "good.json")
        << R"({ "layers": [ { "states": [ { "name": "Idle" } ] } ] })";
    std::ofstream(dir / "animations" / "ui" / "broken.json") << R"({ "layers": 3 })";
    // The old engine has to be gone before the next is built. Assigning alone would construct the
    // second one while the first still lives.
    engine.reset();
    engine = std::make_unique<Engine>(EngineOptions{});
    errors.clear();
    // One broken file makes the whole call return false, yet the good controller beside it is
    // still registered.
    EXPECT_FALSE(LoadAnimatorControllers(dir.string(), errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "data/animations/ui/broken.json: /layers: expected a non-empty array");
    EXPECT_NE(Assets::Find<AnimatorController>("animations/ui/good"), nullptr);
    // FindAny asks without a type, so it also rules out something half-built being filed under
    // that id.
    EXPECT_EQ(Assets::FindAny("animations/ui/broken"), nullptr);
    fs::remove_all(scratch);
}

}  // namespace
}  // namespace openhouse

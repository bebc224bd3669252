// Blend shapes as drawn: the game's mouth mesh in a window (Xvfb in CI), its weight changing
// the picture, and a customer's face answering "Happy" and "Angry".
//
// The scenes are small test scenes over the game's own assets, prefabs and animations (linked
// into a temporary data folder), so what is drawn is what the game draws.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/core/log.h"
#include "platform/engine/engine.h"
#include "platform/scene/animator.h"
#include "platform/scene/scene.h"
#include "platform/scene/skinned_mesh_renderer.h"
#include "platform/window/window_loop.h"
#include "render/screenshot_image.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

// The mouth's dark red, lit or in shade: red well above green and blue. Skin, cheeks, hair and
// the sky all have green at more than half their red, or little red at all.
bool IsMouth(Color c) {
    return c.r > 0.2f && c.g < 0.55f * c.r && c.b < 0.6f * c.r;
}

// Mean picture row of the mouth's pixels in a band of columns (fractions of the width), or -1.
float MouthRow(const Image& img, float x0, float x1) {
    double sum = 0;
    int n = 0;
    for (int x = static_cast<int>(x0 * img.w); x < static_cast<int>(x1 * img.w); ++x)
        for (int y = 0; y < img.h; ++y)
            if (IsMouth(img.At(x, y))) sum += y, ++n;
    return n ? static_cast<float>(sum / n) : -1.0f;
}

// The mouth's leftmost and rightmost columns, as fractions of the width.
void MouthSpan(const Image& img, float& left, float& right) {
    left = 1, right = 0;
    for (int y = 0; y < img.h; ++y)
        for (int x = 0; x < img.w; ++x)
            if (IsMouth(img.At(x, y))) {
                left = std::min(left, static_cast<float>(x) / img.w);
                right = std::max(right, static_cast<float>(x) / img.w);
            }
}

// Corners above the middle give a positive curve (a smile), below it a negative one; in
// pixels, measured a fifth of the mouth's width in from each corner.
float MouthCurve(const Image& img) {
    float left = 0, right = 0;
    MouthSpan(img, left, right);
    const float w = right - left;
    if (w <= 0) return 0;
    const float corners =
        (MouthRow(img, left, left + 0.2f * w) + MouthRow(img, right - 0.2f * w, right)) / 2;
    const float middle = MouthRow(img, left + 0.4f * w, right - 0.4f * w);
    return middle - corners;  // rows grow downwards
}

const char* kMouthScene = R"({ "objects": [
  { "id": "brain", "components": [ { "type": "CameraBrain" } ] },
  { "id": "camera", "position": [0, 0, 3], "rotation": [0, 180, 0],
    "components": [ { "type": "VirtualCamera", "fields": { "fieldOfView": 40 } } ] },
  { "id": "sun", "rotation": [40, 200, 0], "components": [ { "type": "DirectionalLight" } ] },
  { "id": "mouth", "components": [ { "type": "SkinnedMeshRenderer", "fields": {
      "mesh": { "asset": "assets/meshes/mouth" }, "size": [1.6, 1.6, 1.6], "color": "#8C3B3B" } } ] }
] })";

const char* kFaceScene = R"({ "objects": [
  { "id": "brain", "components": [ { "type": "CameraBrain" } ] },
  { "id": "camera", "position": [0, 1.66, 1.0], "rotation": [0, 180, 0],
    "components": [ { "type": "VirtualCamera", "fields": { "fieldOfView": 26 } } ] },
  { "id": "sun", "rotation": [35, 200, 0], "components": [ { "type": "DirectionalLight" } ] },
  { "id": "customer", "prefab": "prefabs/people/man_young_a" }
] })";

class BlendShapeDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no DISPLAY: drawing checks need a window";
        std::string why;
        if (!WindowedAvailable(&why)) GTEST_SKIP() << why;
        Log::SetQuiet(true);
        data_ = testing::MakeTempDir("faces");
        const fs::path game = OPENHOUSE_SOURCE_DIR "/data";
        for (const char* dir : {"assets", "prefabs", "animations", "names", "sounds", "music", "pictures"})
            fs::create_directory_symlink(game / dir, fs::path(data_) / dir);
        fs::create_directories(fs::path(data_) / "scenes");
        Write("scenes/build.json", R"({ "scenes": ["Mouth", "Face"] })");
        Write("scenes/Mouth.json", kMouthScene);
        Write("scenes/Face.json", kFaceScene);
    }
    void TearDown() override {
        engine_.reset();
        if (!data_.empty()) fs::remove_all(data_);
    }
    void Write(const std::string& rel, const char* text) {
        std::ofstream(fs::path(data_) / rel) << text;
    }

    Engine& Boot(const std::string& scene) {
        EngineOptions opt;
        opt.dataDir = data_;
        opt.seeded = true;
        opt.seed = 5;
        opt.firstScene = scene;
        engine_ = std::make_unique<Engine>(opt);
        std::vector<std::string> errors;
        EXPECT_TRUE(engine_->Boot(errors));
        for (auto& e : errors) ADD_FAILURE() << e;
        return *engine_;
    }

    // Runs the engine in a window up to its frame `untilFrame` and reads that frame back.
    Image Shoot(int64_t untilFrame, const std::string& name) {
        LoopOptions opt;
        opt.windowWidth = 360;
        opt.windowHeight = 360;
        opt.maxFrames = untilFrame;
        opt.fixedStep = true;
        // Kept after the test, so the faces can be looked at.
        opt.screenshotPath = ::testing::TempDir() + name;
        opt.dataDir = OPENHOUSE_SOURCE_DIR "/data";
        std::string error;
        EXPECT_EQ(RunWindowed(*engine_, opt, &error), 0) << error;
        Image img = Image::Load(opt.screenshotPath);
        EXPECT_TRUE(img.px) << opt.screenshotPath;
        return img;
    }

    std::string data_;
    std::unique_ptr<Engine> engine_;
};

TEST_F(BlendShapeDrawing, AWeightChangesTheDrawnMesh) {
    Engine& engine = Boot("Mouth");
    auto* mouth = SceneManager::GetActiveScene()
                      ->FindObjectById("mouth")
                      ->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(mouth, nullptr);
    ASSERT_EQ(mouth->BlendShapeCount(), 2);

    Image neutral = Shoot(engine.FrameCount() + 3, "mouth_neutral.png");
    mouth->SetBlendShapeWeight(0, 100);  // Smile
    Image smile = Shoot(engine.FrameCount() + 2, "mouth_smile.png");
    mouth->SetBlendShapeWeight(0, 0);
    mouth->SetBlendShapeWeight(1, 100);  // Frown
    Image frown = Shoot(engine.FrameCount() + 2, "mouth_frown.png");
    ASSERT_TRUE(neutral.px && smile.px && frown.px);

    // Straight at rest, corners up at full smile, down at full frown.
    EXPECT_NEAR(MouthCurve(neutral), 0, 3.0f);
    EXPECT_GT(MouthCurve(smile), 15.0f);
    EXPECT_LT(MouthCurve(frown), -12.0f);
    // Half a smile is drawn between none and all of it.
    mouth->SetBlendShapeWeight(1, 0);
    mouth->SetBlendShapeWeight(0, 50);
    Image half = Shoot(engine.FrameCount() + 2, "mouth_half.png");
    ASSERT_TRUE(half.px);
    EXPECT_GT(MouthCurve(half), 4.0f);
    EXPECT_LT(MouthCurve(half), MouthCurve(smile) - 4.0f);
}

TEST_F(BlendShapeDrawing, ACustomersFaceSmilesWhenHappyAndFrownsWhenAngry) {
    Engine& engine = Boot("Face");
    auto* body =
        SceneManager::GetActiveScene()->FindObjectById("customer")->GetComponent<Animator>();
    ASSERT_NE(body, nullptr);

    Image neutral = Shoot(engine.FrameCount() + 5, "face_neutral.png");
    body->SetTrigger("Happy");
    Image happy = Shoot(engine.FrameCount() + 40, "face_happy.png");  // 2/3 s: a full smile
    body->SetTrigger("Angry");
    Image angry = Shoot(engine.FrameCount() + 40, "face_angry.png");
    ASSERT_TRUE(neutral.px && happy.px && angry.px);

    const float rest = MouthCurve(neutral), smile = MouthCurve(happy), frown = MouthCurve(angry);
    EXPECT_GT(smile, rest + 3.0f) << "happy: the corners rise";
    EXPECT_LT(frown, rest - 3.0f) << "angry: the corners drop";
    EXPECT_GT(smile, 2.0f);
    EXPECT_LT(frown, -2.0f);

    // The face goes back to rest when the reaction is over.
    Image after = Shoot(engine.FrameCount() + 200, "face_after.png");
    ASSERT_TRUE(after.px);
    EXPECT_NEAR(MouthCurve(after), rest, 1.5f);
}

}  // namespace
}  // namespace openhouse

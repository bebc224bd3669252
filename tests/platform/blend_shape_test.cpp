// Blend-shape meshes: their load-time checks and weights; animator tracks that drive a
// component's float field; animators that follow another animator's parameters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/engine/engine.h"
#include "platform/scene/animator.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/skinned_mesh_renderer.h"

namespace openhouse {
namespace {

// A component with a float field for clips to drive.
class WeightProbe : public Component {
    // The track tests need a component type that the type registry can find by name, and this one
    // exists only for them.
    OPENHOUSE_TYPE(WeightProbe)
public:
    // Starts at 0, so a probe that no track drives still reads 0 after the animator has ticked.
    float weight = 0;
    // An integer on purpose: the fault cases name it in a track to show that a registered field
    // which is not a float is refused.
    int32_t count = 0;
};

}  // namespace

// Tracks find the type and its fields through these strings. The JSON in kFace and in the fault
// cases spells them out, so a rename here has to be made there too.
OPENHOUSE_REGISTER(WeightProbe, Component) {
    r.Field("weight", &WeightProbe::weight);
    r.Field("count", &WeightProbe::count);
}

namespace {

namespace fs = std::filesystem;

// Loads the given asset files from a fresh data folder into the running engine's database (a
// fresh one); the faults found.
std::vector<std::string> LoadAssets(const std::vector<std::pair<std::string, std::string>>& files) {
    std::random_device rd;
    // Two random numbers keep parallel or repeated runs out of each other's folders. The last
    // folder is called "data", the same word that the expected faults begin with.
    const fs::path dir = fs::temp_directory_path() /
                         ("openhouse-mesh-" + std::to_string(rd()) + std::to_string(rd())) / "data";
    for (const auto& [path, text] : files) {
        // An ofstream does not create missing folders, so the parents of the file have to exist
        // first.
        fs::create_directories((dir / path).parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the loader reads it.
        std::ofstream(dir / path) << text;
    }
    std::vector<std::string> errors;
    SceneLoader::LoadAllAssets(dir.string(), errors);
    // Removes the randomly named folder above "data", not just "data" itself, so nothing stays
    // behind in the temp directory.
    fs::remove_all(dir.parent_path());
    return errors;
}

// Builds the text of a mesh with three fixed vertices, which makes 0 to 2 the valid indices and
// three the right number of deltas. Both arguments are pasted in as raw JSON, so a case can pass
// lists of the wrong length or content.
std::string Mesh(const std::string& triangles, const std::string& shapes) {
    return R"({ "type": "BlendShapeMesh", "fields": { "vertices": [[0,0,0],[1,0,0],[0,1,0]],
      "triangles": )" +
           triangles + R"(, "shapes": )" + shapes + " } }";
}

TEST(BlendShapeMesh, LoadsAndFaultsNameTheFileAndThePath) {
    // The fault is the start of the expected message, so a case may give the path alone and leave
    // the wording after it open, as "no triangles" does.
    struct Case {
        const char* name;
        std::string triangles, shapes;
        const char* fault;  // empty: loads
    } cases[] = {
        {"good", "[0, 2, 1]", R"([ { "name": "Up", "deltas": [[0,1,0],[0,1,0],[0,1,0]] } ])", ""},
        {"index out of range", "[0, 2, 3]", "[]",
         "data/assets/mesh.json: /fields/triangles/2: expected a vertex index from 0 to 2"},
        {"not whole triangles", "[0, 2, 1, 0]", "[]",
         "data/assets/mesh.json: /fields/triangles: expected three vertex indices per triangle"},
        {"a delta short", "[0, 2, 1]", R"([ { "name": "Up", "deltas": [[0,1,0],[0,1,0]] } ])",
         "data/assets/mesh.json: /fields/shapes/0/deltas: expected one delta per vertex (3), found "
         "2"},
        {"a name twice", "[0, 2, 1]",
         R"([ { "name": "Up", "deltas": [[0,1,0],[0,1,0],[0,1,0]] },
              { "name": "Up", "deltas": [[0,0,0],[0,0,0],[0,0,0]] } ])",
         "data/assets/mesh.json: /fields/shapes/1/name: expected a shape name not used before"},
        {"no triangles", "[]", "[]", "data/assets/mesh.json: /fields/triangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The "good" case puts assets/mesh into the database. With a shared engine the later cases
        // would still find that mesh and their check for a null asset would fail.
        Engine engine{EngineOptions{}};  // a fresh asset database
        const auto errors = LoadAssets({{"assets/mesh.json", Mesh(c.triangles, c.shapes)}});
        if (std::string(c.fault).empty()) {
            // The message after << is evaluated only when the check fails, which means the list
            // has an entry and front() is valid.
            EXPECT_TRUE(errors.empty()) << errors.front();
            const auto* mesh = Assets::Find<BlendShapeMesh>("assets/mesh");
            ASSERT_NE(mesh, nullptr);
            // FindShape gives the position in the "shapes" list, and -1 for a name the mesh does
            // not have.
            EXPECT_EQ(mesh->FindShape("Up"), 0);
            EXPECT_EQ(mesh->FindShape("Down"), -1);
        } else {
            // An ASSERT rather than an EXPECT, because the next line reads errors[0]. It also
            // requires that one mistake yields one fault, with no follow-on messages.
            ASSERT_EQ(errors.size(), 1u);
            // rfind with position 0 can match only at the start of the string, so this is a
            // starts-with test.
            EXPECT_EQ(errors[0].rfind(c.fault, 0), 0u) << errors[0];
            EXPECT_EQ(Assets::FindAny("assets/mesh"), nullptr) << "nothing half-loaded";
        }
    }
}

TEST(BlendShapeMesh, TheGamesMouthLoadsWithASmileAndAFrown) {
    Engine engine{EngineOptions{}};  // a fresh asset database
    std::vector<std::string> errors;
    // Loads the project's real data folder, so a fault in any asset there fails this test, not
    // just one in the mouth.
    ASSERT_TRUE(SceneLoader::LoadAllAssets(OPENHOUSE_SOURCE_DIR "/data", errors));
    const auto* mouth = Assets::Find<BlendShapeMesh>("assets/meshes/mouth");
    ASSERT_NE(mouth, nullptr);
    // The indices follow the order of the shapes in the asset, so swapping the two there fails
    // this test even though the names still exist.
    EXPECT_EQ(mouth->FindShape("Smile"), 0);
    EXPECT_EQ(mouth->FindShape("Frown"), 1);
}

// Gives each test a renderer on a one-triangle mesh built in memory, and collects the error lines
// logged meanwhile. The renderer only points at mesh_, so a test has to leave the mesh alive while
// it uses Geometry().
class SkinnedMeshTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        // Quiet logging still reaches sinks: the unknown-shape test counts an error here with
        // SetQuiet(true) in force.
        sink_ = Log::AddSink([this](LogLevel level, const std::string& line) {
            if (level == LogLevel::Error) errors_.push_back(line);
        });
        mesh_.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        mesh_.triangles = {0, 2, 1};
        // Up lifts all three vertices along y, while Wide moves only vertex 1 along x. Vertex 1
        // therefore shows the two contributions on separate axes.
        mesh_.shapes = {{"Up", {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}},
                        {"Wide", {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}}};
        renderer_ = scene_.CreateObject("Mouth")->AddComponent<SkinnedMeshRenderer>();
        renderer_->mesh = &mesh_;
    }
    Scene scene_{"skinned_test", 0};
    BlendShapeMesh mesh_;
    SkinnedMeshRenderer* renderer_ = nullptr;
    std::vector<std::string> errors_;
    // Declared after errors_, so it is released first, while the vector that the callback writes
    // to still exists.
    std::shared_ptr<void> sink_;
};

TEST_F(SkinnedMeshTest, WeightsArePercentClampedAndAddUp) {
    struct Case {
        float up, wide;
        Vec3 vertex1;  // (1, 0, 0) moved by both shapes
    } cases[] = {
        {0, 0, {1, 0, 0}},     {100, 0, {1, 1, 0}}, {50, 0, {1, 0.5f, 0}},
        {100, 100, {2, 1, 0}}, {250, 0, {1, 1, 0}}, {-20, 40, {1.4f, 0, 0}},
    };
    for (const Case& c : cases) {
        // The renderer keeps its weights from one case to the next, so both are set every time,
        // even to 0.
        renderer_->SetBlendShapeWeight(0, c.up);
        renderer_->SetBlendShapeWeight(1, c.wide);
        // Vertex 1 starts at (1, 0, 0). Weights 100 and 100 add (0, 1, 0) and (1, 0, 0) to give
        // (2, 1, 0); 250 counts as 100; -20 with 40 leaves y at 0 and moves x by 0.4 to 1.4.
        const Vec3 p = renderer_->Geometry()->vertices[1].position;
        EXPECT_NEAR(p.x, c.vertex1.x, 1e-5f) << c.up << ", " << c.wide;
        EXPECT_NEAR(p.y, c.vertex1.y, 1e-5f) << c.up << ", " << c.wide;
    }
    // Reads what the last case left behind: the getter returns the clamped weight, not the -20
    // that was passed in.
    EXPECT_FLOAT_EQ(renderer_->GetBlendShapeWeight(0), 0) << "-20 clamps to 0";
    EXPECT_TRUE(errors_.empty());
}

TEST_F(SkinnedMeshTest, TheMeshIsRebuiltOnlyWhenAWeightChanges) {
    // The pointer is kept and read again after later Geometry() calls, so a rebuild has to update
    // this same object rather than return a new one.
    const MeshGeometry* g = renderer_->Geometry();
    ASSERT_NE(g, nullptr);
    const uint64_t first = g->revision;
    renderer_->Geometry();
    EXPECT_EQ(g->revision, first) << "unchanged weights, unchanged vertices";
    renderer_->SetBlendShapeWeight(0, 30);
    // Setting the same value again is no change, so the two calls together may raise the revision
    // by one only.
    renderer_->SetBlendShapeWeight(0, 30);
    renderer_->Geometry();
    EXPECT_EQ(g->revision, first + 1);
    // Normals follow the deformed triangles and stay unit length.
    for (const MeshVertex& v : g->vertices) EXPECT_NEAR(v.normal.Length(), 1, 1e-5f);
    // The edges from vertex 0 are (0,1,0) and then (1,0,0), whose cross product is (0,0,-1). Up at
    // 30 shifts the whole triangle by 0.3 and so does not turn it.
    EXPECT_NEAR(g->vertices[0].normal.z, -1, 1e-5f) << "(0,0) (0,1) (1,0) faces -z";
}

TEST_F(SkinnedMeshTest, AnUnknownShapeIsReportedOnceAndChangesNothing) {
    // The mesh has shapes 0 and 1, so 2 is the first index past the end and -1 lies below the
    // range. Two bad calls must give one error between them.
    renderer_->SetBlendShapeWeight(2, 50);
    renderer_->SetBlendShapeWeight(-1, 50);
    EXPECT_EQ(errors_.size(), 1u);
    // Reading an unknown index gives 0, so the rejected 50 was not stored anywhere.
    EXPECT_EQ(renderer_->GetBlendShapeWeight(2), 0);
    EXPECT_EQ(renderer_->Geometry()->vertices[1].position, (Vec3{1, 0, 0}));
}

// ---------------------------------------------------------------------------------------------
// Field tracks and followers

std::unique_ptr<AnimatorController> Parse(const std::string& json,
                                          std::vector<std::string>* faults = nullptr) {
    // Faults are gathered locally, so a caller that only wants the controller can leave the second
    // argument out. The result is null when the text has faults.
    std::vector<std::string> errors;
    auto c = ParseAnimatorController(json, "data/animations/face.json", errors);
    if (faults) *faults = errors;
    return c;
}

// Shared by the track test and the follower test. The first relies on "index": 1 and on keys
// running from 0 to 100 over one second; the second relies on Mood being an int here.
const char* kFace = R"({
  "parameters": [ { "name": "Happy", "type": "trigger" }, { "name": "Mood", "type": "int" } ],
  "layers": [ { "name": "Base", "states": [ { "name": "Rest" }, { "name": "Smile", "clip": "smile" } ],
    "transitions": [ { "from": "any", "to": "Smile", "conditions": [ { "parameter": "Happy" } ] } ] } ],
  "clips": [ { "name": "smile", "duration": 1, "tracks": [
    { "target": "mouth", "property": "field", "component": "WeightProbe", "index": 1,
      "field": "weight", "keys": [ { "time": 0, "value": 0 }, { "time": 1, "value": 100 } ] } ] } ]
})";

TEST(AnimatorFieldTrack, DrivesTheFloatFieldOfTheNumberedComponent) {
    Log::SetQuiet(true);
    // Declared before the scene, so it is destroyed after it: the animator holds only the raw
    // pointer from get().
    auto controller = Parse(kFace);
    ASSERT_TRUE(controller);
    Engine engine{EngineOptions{}};  // the animators' registry, the scenes' home
    Scene scene("field_track", 0);
    GameObject* face = scene.CreateObject("Face");
    // The name has to match the track's "target", and the object sits below the one that carries
    // the Animator.
    GameObject* mouth = scene.CreateObject("mouth");
    mouth->SetParent(face, false);
    auto* first = mouth->AddComponent<WeightProbe>();
    auto* second = mouth->AddComponent<WeightProbe>();
    auto* anim = face->AddComponent<Animator>();
    anim->controller = controller.get();
    anim->SetTrigger("Happy");
    anim->Tick(0);  // takes the transition, applies the clip at 0
    // Half a second into the one-second clip lies midway between the keys 0 and 100, hence 50.
    anim->Tick(0.5f);
    EXPECT_FLOAT_EQ(second->weight, 50);
    EXPECT_FLOAT_EQ(first->weight, 0) << "index 1 is the second WeightProbe";
}

TEST(AnimatorFieldTrack, FaultsInAFieldTrackAreReported) {
    struct Case {
        const char* track;
        const char* fault;
    } cases[] = {
        {R"("property": "field", "component": "WeightProb", "field": "weight")",
         "/clips/0/tracks/0/component: expected the name of a registered component type"},
        {R"("property": "field", "component": "WeightProbe", "field": "count")",
         "/clips/0/tracks/0/field: expected a number field of WeightProbe"},
        {R"("property": "field", "component": "WeightProbe", "field": "weight", "index": -1)",
         "/clips/0/tracks/0/index: expected which of the target's components"},
        {R"("property": "field", "field": "weight")", "/clips/0/tracks/0/component"},
        {R"("property": "position", "component": "WeightProbe")",
         "/clips/0/tracks/0/component: expected no \"component\" on a track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.track);
        // Each case supplies only the middle of a track. The rest of the document is the same for
        // all of them, so the fault comes from the fragment.
        const std::string json = std::string(R"({ "layers": [ { "name": "B", "states": [
          { "name": "S", "clip": "c" } ] } ], "clips": [ { "name": "c", "duration": 1,
          "tracks": [ { )") + c.track +
                                 R"(, "keys": [ { "time": 0, "value": 0 } ] } ] } ] })";
        std::vector<std::string> faults;
        // A faulty track yields no controller at all, rather than one with that track left out.
        EXPECT_EQ(Parse(json, &faults), nullptr);
        ASSERT_FALSE(faults.empty());
        EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    }
}

TEST(AnimatorFollower, GetsTheParametersSetOnTheAnimatorItFollows) {
    std::vector<std::string> errors;
    Log::SetQuiet(true);
    // The callback writes to errors by reference. errors is declared first and therefore outlives
    // the sink.
    auto sink = Log::AddSink([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Error) errors.push_back(line);
    });
    auto face = Parse(kFace);
    // Differs from kFace on purpose: Mood is a bool here but an int there, and Angry does not
    // exist there.
    auto body = Parse(R"({ "parameters": [ { "name": "Happy", "type": "trigger" },
      { "name": "Mood", "type": "bool" }, { "name": "Angry", "type": "trigger" } ],
      "layers": [ { "name": "B", "states": [ { "name": "Idle" } ] } ] })");
    ASSERT_TRUE(face && body);
    Engine engine{EngineOptions{}};  // the animators' registry, the scenes' home
    Scene scene("follower", 0);
    auto* bodyAnim = scene.CreateObject("Body")->AddComponent<Animator>();
    bodyAnim->controller = body.get();
    auto* faceAnim = scene.CreateObject("Face")->AddComponent<Animator>();
    faceAnim->controller = face.get();
    // The link is set on the follower and points at its source; bodyAnim needs no setting of its
    // own.
    faceAnim->parametersFrom = bodyAnim;
    // Uses the same controller as faceAnim but follows nobody, which shows that trigger state
    // belongs to the animator and not to the shared controller.
    auto* bystander = scene.CreateObject("Other")->AddComponent<Animator>();
    bystander->controller = face.get();

    bodyAnim->SetTrigger("Happy");
    // No Tick has run, so the follower must see the trigger as soon as it is set.
    EXPECT_TRUE(faceAnim->IsTriggerSet("Happy"));
    EXPECT_FALSE(bystander->IsTriggerSet("Happy")) << "only followers";
    // A name the follower lacks, or of another type there, is skipped without a word.
    bodyAnim->SetTrigger("Angry");
    bodyAnim->SetBool("Mood", true);
    EXPECT_EQ(faceAnim->GetInteger("Mood"), 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
    // Followers of followers too, and a loop of them ends.
    bystander->parametersFrom = faceAnim;
    // Closes the ring: face follows body, bystander follows face, body follows bystander. Passing
    // a parameter on has to stop once it comes round, or the next call would never return.
    bodyAnim->parametersFrom = bystander;
    bodyAnim->ResetTrigger("Happy");
    EXPECT_FALSE(faceAnim->IsTriggerSet("Happy"));
    bodyAnim->SetTrigger("Happy");
    // The bystander is two links from the body, so the trigger must have travelled through the
    // face.
    EXPECT_TRUE(bystander->IsTriggerSet("Happy"));
}

}  // namespace
}  // namespace openhouse

// The authored-data loader: data assets, prefabs and scenes read through the type registry.
#include "platform/scene/scene_loader.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/engine/engine.h"
#include "platform/scene/animator.h"
#include "platform/scene/asset.h"
#include "platform/scene/scene.h"
#include "platform/ui/ui.h"

namespace openhouse {

// Small types that exist only for these tests: one field of every kind.
enum class LoaderMood : int32_t { Happy = 0, Calm = 1, Sad = 5 };
// The values have a gap: Sad is third in the list but stands for 5, so storing a name's position
// instead of its registered value would fail the mood checks.
OPENHOUSE_DECLARE_ENUM(LoaderMood)
OPENHOUSE_REGISTER_ENUM(LoaderMood, "LoaderMood", {{"Happy", 0}, {"Calm", 1}, {"Sad", 5}})

class LoaderProbe;
class LoaderProfile;

// An option that shows an object while its mood is Calm, the default.
struct LoaderOption {
    OPENHOUSE_RECORD(LoaderOption)
    LoaderMood mood = LoaderMood::Calm;
    // Needed only while mood is Calm, and an entry that leaves mood out counts as Calm: an empty
    // entry {} is therefore a fault, while { "mood": "Sad" } is fine without it.
    Handle<GameObject> shown;
};

// Used in lists of both an asset and a component. The object and component references resolve in a
// scene or prefab, but are a fault when the record sits in a data asset.
struct LoaderDetail {
    OPENHOUSE_RECORD(LoaderDetail)
    std::string name;
    float weight = 0;
    Handle<GameObject> target;
    Handle<LoaderProbe> probe;
};

// Holds references to its own type, to a prefab and to an animator controller, so loading it shows
// that files can refer to each other across folders and in cycles.
class LoaderProfile final : public Asset {
    OPENHOUSE_TYPE(LoaderProfile)
public:
    std::string title;
    int32_t budget = 0;
    Handle<LoaderProfile> buddy;
    Handle<Prefab> model;
    Handle<AnimatorController> controller;
    std::vector<LoaderMood> moods;
    std::vector<LoaderDetail> details;
    int afterLoadCalls = 0;
    bool buddySetBeforeAfterLoad = false;
    void OnAfterLoad() override {
        ++afterLoadCalls;
        // Notes whether the reference was already resolved when the hook ran; reading buddy after
        // the load would not reveal the order.
        buddySetBeforeAfterLoad = buddy.Get() != nullptr;
    }
};

// The component most scene tests read back. Its counters record when Awake ran and what was set by
// then.
class LoaderProbe final : public Component {
    OPENHOUSE_TYPE(LoaderProbe)
public:
    bool flag = false;
    int32_t count = 0;
    float speed = 0;
    std::string label;
    Vec2 offset;
    Vec3 point;
    Quat turn;
    Color tint;
    // A second colour so that two sets of values can be checked: tint against 128/255 with a
    // tolerance, shade against exact fractions including alpha.
    Color shade;
    LoaderMood mood = LoaderMood::Happy;
    Handle<GameObject> target;
    Handle<LoaderProbe> buddy;
    Handle<LoaderProfile> profile;
    std::vector<LoaderDetail> details;
    std::vector<int32_t> numbers;
    std::vector<LoaderOption> options;
    int awakeCalls = 0;
    bool buddySetAtAwake = false;
    void Awake() override {
        ++awakeCalls;
        buddySetAtAwake = buddy.Get() != nullptr;
    }
};

// Has one required reference and one list that may not be empty, which gives the missing, null and
// too-short faults a place to occur.
class LoaderNeeds final : public Component {
    OPENHOUSE_TYPE(LoaderNeeds)
public:
    Handle<LoaderProbe> probe;
    std::vector<int32_t> items;
};

// Abstract through its pure virtual Volume, so the loader has to refuse it by name and offer the
// concrete types derived from it.
class LoaderShape : public Component {
    OPENHOUSE_TYPE(LoaderShape)
public:
    virtual float Volume() const = 0;
};

// The one concrete shape, and so the single suggestion in the fault for an abstract type.
class LoaderBox final : public LoaderShape {
    OPENHOUSE_TYPE(LoaderBox)
public:
    Vec3 size{1, 1, 1};
    float Volume() const override { return size.x * size.y * size.z; }
};

OPENHOUSE_REGISTER_RECORD(LoaderDetail) {
    r.Field("name", &LoaderDetail::name);
    r.Field("weight", &LoaderDetail::weight);
    r.Field("target", &LoaderDetail::target);
    r.Field("probe", &LoaderDetail::probe);
}

OPENHOUSE_REGISTER_RECORD(LoaderOption) {
    r.Field("mood", &LoaderOption::mood);
    // The condition reads the sibling field of the same entry, so each entry of a list is judged
    // by its own mood.
    r.Field("shown", &LoaderOption::shown).RequiredWhile(&LoaderOption::mood, LoaderMood::Calm);
}

OPENHOUSE_REGISTER(LoaderProfile, Asset) {
    r.Field("title", &LoaderProfile::title);
    // The range is checked on authored values only. The default of 0 lies outside it, yet a file
    // that leaves budget out loads without a fault.
    r.Field("budget", &LoaderProfile::budget).Range(1, 1000000);
    r.Field("buddy", &LoaderProfile::buddy);
    r.Field("model", &LoaderProfile::model).Required();
    r.Field("controller", &LoaderProfile::controller);
    r.Field("moods", &LoaderProfile::moods);
    r.Field("details", &LoaderProfile::details);
}

OPENHOUSE_REGISTER(LoaderProbe, Component) {
    r.Field("flag", &LoaderProbe::flag);
    r.Field("count", &LoaderProbe::count);
    // As with budget, an authored 0 is refused although 0 is the default; many prefabs in the
    // tables below leave speed out.
    r.Field("speed", &LoaderProbe::speed).Above(0);
    r.Field("label", &LoaderProbe::label);
    r.Field("offset", &LoaderProbe::offset);
    r.Field("point", &LoaderProbe::point);
    r.Field("turn", &LoaderProbe::turn);
    r.Field("tint", &LoaderProbe::tint);
    r.Field("shade", &LoaderProbe::shade);
    r.Field("mood", &LoaderProbe::mood);
    r.Field("target", &LoaderProbe::target);
    r.Field("buddy", &LoaderProbe::buddy);
    r.Field("profile", &LoaderProbe::profile);
    r.Field("details", &LoaderProbe::details);
    r.Field("numbers", &LoaderProbe::numbers);
    r.Field("options", &LoaderProbe::options);
}

OPENHOUSE_REGISTER(LoaderNeeds, Component) {
    // Required covers two faults with messages of their own: the key being absent, and the key
    // being present with null.
    r.Field("probe", &LoaderNeeds::probe).Required();
    r.Field("items", &LoaderNeeds::items).NonEmpty();
}

// Names a sound and a picture, plays one by its code, and takes a sound id in clip events.
class LoaderMedia final : public Component {
    OPENHOUSE_TYPE(LoaderMedia)
public:
    std::string sound;
    std::string picture;
    // Empty because no test runs it: what counts is its registration as an operation whose
    // argument names a sound.
    void Chime(std::string) {}
};

OPENHOUSE_REGISTER(LoaderMedia, Component) {
    r.Field("sound", &LoaderMedia::sound).SoundId();
    r.Field("picture", &LoaderMedia::picture).PicturePath();
    r.Operation("Chime", &LoaderMedia::Chime).SoundArgument();
    // Declares a sound that no field mentions. Every file set that uses this component must
    // therefore hold sounds/chime, or the load reports that fault too.
    r.PlaysSound("chime");
}

// Has no fields of its own, but must be registered so that LoaderBox can name it as its base and
// the loader can tell that it is abstract.
OPENHOUSE_REGISTER(LoaderShape, Component) {}

OPENHOUSE_REGISTER(LoaderBox, LoaderShape) {
    r.Field("size", &LoaderBox::size);
}

namespace {

// The macro is a string literal joined to the rest at compile time, so the tests find their data
// whatever folder they run from.
const std::string kData = OPENHOUSE_SOURCE_DIR "/tests/platform/data";

// The tolerance is absolute, which suits the colours and unit quaternions compared here but would
// be too strict for large values.
bool Near(float a, float b) {
    return std::fabs(a - b) < 1e-5f;
}
// Compares component by component, so q and -q count as different although they are the same
// rotation.
bool Near(Quat a, Quat b) {
    return Near(a.x, b.x) && Near(a.y, b.y) && Near(a.z, b.z) && Near(a.w, b.w);
}

// One error per line, for the message of a failed expectation.
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (auto& l : lines) out += l + "\n";
    return out;
}

// Each test gets its own engine, scene and loaded test data. The members exist before SetUp runs,
// so the asset database is there when the loader fills it.
class SceneLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so the tests can rely on the
        // assets being there and on errors being empty.
        ASSERT_TRUE(SceneLoader::LoadAllAssets(kData, errors)) << Joined(errors);
    }

    GameObject* Built(const std::string& id) const { return scene.FindObjectById(id); }
    // Null when either the object or the component is missing, so a caller asserts on the result
    // before reading through it.
    template <class T>
    T* On(const std::string& id) const {
        GameObject* go = Built(id);
        return go ? go->GetComponent<T>() : nullptr;
    }

    std::vector<std::string> errors;
    Engine engine{EngineOptions{}};  // a fresh asset database, the scenes' home
    Scene scene{"LoaderTest", -1};
    // Filled by BuildScene with the objects it made, nested ones included, in the order they were
    // built.
    std::vector<GameObject*> created;
};

TEST_F(SceneLoaderTest, AssetsReferToEachOtherInAnyOrderBeforeTheirAfterLoad) {
    auto* anna = Assets::Find<LoaderProfile>("assets/loader/anna");
    auto* bob = Assets::Find<LoaderProfile>("assets/loader/bob");
    ASSERT_TRUE(anna && bob);
    EXPECT_EQ(anna->assetId, "assets/loader/anna");
    EXPECT_EQ(anna->title, "Anna");
    EXPECT_EQ(anna->budget, 300000);
    // The two profiles refer to each other, so no load order has both ready in time: references
    // can only be resolved after both assets exist.
    EXPECT_EQ(anna->buddy.Get(), bob);
    EXPECT_EQ(bob->buddy.Get(), anna);
    EXPECT_EQ(anna->model.Get(), Assets::Find<Prefab>("prefabs/loader/crate"));
    EXPECT_EQ(anna->controller.Get(),
              Assets::Find<AnimatorController>("animations/animator_test_panel"));
    EXPECT_EQ(anna->moods, (std::vector<LoaderMood>{LoaderMood::Calm, LoaderMood::Sad}));
    // Exactly one call, although other assets refer to this one.
    EXPECT_EQ(anna->afterLoadCalls, 1);
    EXPECT_TRUE(anna->buddySetBeforeAfterLoad);
    EXPECT_TRUE(bob->buddySetBeforeAfterLoad);

    // A file can hold several named assets; the part after # picks one of them.
    auto* second = Assets::Find<LoaderProfile>("assets/loader/pair#second");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->buddy.Get(), Assets::Find<LoaderProfile>("assets/loader/pair#first"));
    // Anna, Bob and the two of the pair: named assets count one by one, not per file.
    EXPECT_EQ(Assets::AllOfType(LoaderProfile::StaticType()).size(), 4u);
}

TEST_F(SceneLoaderTest, SceneSetsEveryFieldKindAndResolvesReferences) {
    ASSERT_TRUE(SceneLoader::BuildScene(kData, "loader/good", scene, created, errors))
        << Joined(errors);
    auto* p = On<LoaderProbe>("level");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->flag);
    EXPECT_EQ(p->count, -7);
    EXPECT_FLOAT_EQ(p->speed, 2.5f);
    EXPECT_EQ(p->label, "hello");
    EXPECT_EQ(p->offset, (Vec2{1, 2}));
    EXPECT_EQ(p->point, (Vec3{1, 2, 3}));
    // Compared with a tolerance because the rotation is computed through trigonometry, unlike the
    // plain numbers around it.
    EXPECT_TRUE(Near(p->turn, Quat::Euler(0, 90, 0)));
    EXPECT_TRUE(Near(p->tint.r, 1) && Near(p->tint.g, 128 / 255.0f) && Near(p->tint.b, 0));
    EXPECT_EQ(p->shade, (Color{0, 0.5f, 1, 0.25f}));
    EXPECT_EQ(p->mood, LoaderMood::Sad);
    EXPECT_EQ(p->target.Get(), Built("child"));
    // A path goes through nested instances: stack is the scene's instance, crate the instance
    // inside its prefab, and lid an object of the crate's own prefab.
    EXPECT_EQ(p->buddy.Get(), On<LoaderProbe>("stack/crate/lid"));
    EXPECT_EQ(p->profile.Get(), Assets::Find<LoaderProfile>("assets/loader/anna"));
    ASSERT_EQ(p->details.size(), 2u);
    EXPECT_EQ(p->details[0].name, "first");
    EXPECT_FLOAT_EQ(p->details[0].weight, 1.5f);
    EXPECT_EQ(p->details[0].target.Get(), Built("level"));
    EXPECT_EQ(p->details[0].probe.Get(), On<LoaderProbe>("stack/crate"));
    EXPECT_EQ(p->details[1].name, "second");
    // WasSet tells a reference the file never gave from one that was given; a plain null check
    // could not separate the two.
    EXPECT_FALSE(p->details[1].target.WasSet());
    // The values are out of order on purpose of the check: a list keeps the file's order and is
    // not sorted.
    EXPECT_EQ(p->numbers, (std::vector<int32_t>{3, 1, 2}));

    GameObject* child = Built("child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->name, "Child");
    EXPECT_EQ(child->parent(), Built("level"));
    EXPECT_FALSE(child->activeSelf());
    EXPECT_EQ(child->transform().localPosition, (Vec3{1, 2, 3}));
    EXPECT_TRUE(Near(child->transform().localRotation, Quat::Euler(0, 0, 90)));
    EXPECT_EQ(child->transform().localScale, (Vec3{2, 2, 2}));
    ASSERT_EQ(child->components().size(), 2u);
    // Components keep their order too, and the disabled state belongs to this one component, apart
    // from the object's own inactive state above.
    EXPECT_FALSE(child->components()[0]->enabled());
    EXPECT_EQ(child->GetComponent<LoaderBox>()->size, (Vec3{4, 5, 6}));
    // A required component reference naming its type explicitly.
    EXPECT_EQ(On<LoaderNeeds>("needs")->probe.Get(), On<LoaderProbe>("stack/crate"));
}

TEST_F(SceneLoaderTest, PrefabInstancesNestAndTakeOverridesFromOutside) {
    ASSERT_TRUE(SceneLoader::BuildScene(kData, "loader/good", scene, created, errors))
        << Joined(errors);
    GameObject* stack = Built("stack");
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->name, "Pallet");  // the template root's name unless the instance names it
    EXPECT_EQ(stack->parent(), Built("level"));
    EXPECT_EQ(stack->transform().localPosition, (Vec3{5, 0, 0}));
    ASSERT_NE(stack->GetComponent<LoaderBox>(), nullptr);

    GameObject* crate = Built("stack/crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->name, "Top Crate");  // named by the pallet's instance
    EXPECT_EQ(crate->parent(), stack);
    EXPECT_EQ(crate->transform().localPosition, (Vec3{0, 1, 0}));  // the crate's own root pose

    // Overrides from two levels meet on this one component: the pallet sets the label, the scene
    // the count and the target. The outer ones are added to the inner ones and do not reset them.
    auto* lid = On<LoaderProbe>("stack/crate/lid");
    ASSERT_NE(lid, nullptr);
    EXPECT_EQ(lid->gameObject()->parent(), crate);
    EXPECT_EQ(lid->label, "pallet lid");           // the pallet's override
    EXPECT_EQ(lid->count, 42);                     // the scene's override
    EXPECT_EQ(lid->target.Get(), Built("child"));  // overridden, resolved in the scene
    EXPECT_EQ(crate->GetComponent<LoaderProbe>()->buddy.Get(), lid);  // inside the prefab
    EXPECT_EQ(Built("needs")->parent(), crate);  // parented inside the instance
}

TEST_F(SceneLoaderTest, BuildsInFileOrderWithoutWakingAnything) {
    ASSERT_TRUE(SceneLoader::BuildScene(kData, "loader/good", scene, created, errors))
        << Joined(errors);
    // The whole tree is listed flat, with each parent ahead of its children and an instance's
    // objects directly after its root.
    std::vector<std::string> ids;
    for (GameObject* go : created) ids.push_back(go->id);
    EXPECT_EQ(ids, (std::vector<std::string>{"level", "child", "stack", "stack/crate",
                                             "stack/crate/lid", "needs"}));
    // BuildScene only creates objects and fills fields. Awake waits until the caller passes the
    // list to AwakenObjects, when all references are in place.
    EXPECT_EQ(On<LoaderProbe>("level")->awakeCalls, 0);
    AwakenObjects(created);
    EXPECT_EQ(On<LoaderProbe>("level")->awakeCalls, 1);
    EXPECT_TRUE(On<LoaderProbe>("stack/crate")->buddySetAtAwake);  // fields come before Awake
}

TEST_F(SceneLoaderTest, InstantiateBuildsAFreshWokenCopyUnderTheParent) {
    auto* prefab = Assets::Find<Prefab>("prefabs/loader/crate");
    ASSERT_NE(prefab, nullptr);
    GameObject* holder = scene.CreateObject("Holder");
    // Two copies of the same prefab under one parent, so that a reference leaking from one copy
    // into the other would show.
    GameObject* first = Instantiate(*prefab, holder);
    GameObject* second = Instantiate(*prefab, holder);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->parent(), holder);
    EXPECT_EQ(first->name, "Crate");
    // The copy keeps the id the root has in its prefab file, without a path in front.
    EXPECT_EQ(first->id, "crate");
    auto* a = first->GetComponent<LoaderProbe>();
    auto* b = second->GetComponent<LoaderProbe>();
    ASSERT_TRUE(a && b);
    // Each copy's references point into that copy.
    EXPECT_EQ(a->buddy.Get(), first->FindChild("Lid")->GetComponent<LoaderProbe>());
    EXPECT_EQ(b->buddy.Get(), second->FindChild("Lid")->GetComponent<LoaderProbe>());
    // Unlike BuildScene, Instantiate wakes what it built before returning, so the caller must not
    // wake it again.
    EXPECT_EQ(a->awakeCalls, 1);
    EXPECT_TRUE(a->buddySetAtAwake);
}

TEST_F(SceneLoaderTest, FaultsAreReportedWithFileAndJsonPath) {
    EXPECT_FALSE(SceneLoader::ValidateScene(kData, "loader_bad/wrong_kind", errors));
    // This one fault is compared whole, to pin the form of every message: the file from data/ on,
    // the JSON path, then what was expected and found. The tables below check fragments only.
    EXPECT_EQ(errors,
              (std::vector<std::string>{
                  "data/scenes/loader_bad/wrong_kind.json: "
                  "/objects/0/components/0/fields/speed: expected a number, found a string"}));
}

// The scene is a file name below loader_bad, without its ending; the fragment is a part its single
// error must contain.
struct BadScene {
    const char* scene;
    const char* fragment;
};

// Each file holds exactly one fault, and is reported exactly once.
const BadScene kBadScenes[] = {
    {"malformed", "malformed JSON at line 3, column"},
    {"duplicate_key", "/objects/0/name: duplicate key"},
    {"unknown_type",
     "/objects/0/components/0/type: unknown component type \"LoaderProbee\" (did you mean "
     "\"LoaderProbe\"?)"},
    {"abstract_type", "\"LoaderShape\" is abstract and can't be created; use one of LoaderBox"},
    {"asset_type_as_component", "\"LoaderProfile\" is a data asset type, not a component type"},
    {"unknown_field",
     "fields/speeed: unknown field \"speeed\" of LoaderProbe (did you mean "
     "\"speed\"?)"},
    {"int_out_of_range", "fields/count: expected a 32-bit whole number"},
    {"int_not_whole", "fields/count: expected a whole number, found 2.5"},
    {"unknown_enum_value",
     "fields/mood: unknown LoaderMood value \"Angry\"; expected one of Happy, Calm, Sad"},
    {"short_vector", "fields/point: expected [x, y, z], found an array of 2"},
    {"bad_colour", "fields/tint: expected a colour"},
    {"dangling_object", "fields/target/object: no object \"nobody\" in this scene"},
    {"missing_component",
     "fields/buddy/object: object \"plain\" has no LoaderProbe component (it has none)"},
    {"wrong_component_type", "fields/buddy/component: LoaderNeeds is not a LoaderProbe"},
    {"dangling_asset",
     "fields/profile/asset: no asset \"assets/loader/anah\" (did you mean "
     "\"assets/loader/anna\"?)"},
    {"asset_of_wrong_type", "asset \"prefabs/loader/crate\" is a Prefab, expected a LoaderProfile"},
    {"dangling_prefab", "/objects/0/prefab: no prefab \"prefabs/loader/crat\""},
    {"unknown_parent", "/objects/0/parent: no object \"ghost\" in this file"},
    {"parent_listed_later", "/objects/0/parent: parent \"b\" is listed after this object"},
    {"duplicate_id", "/objects/1/id: duplicate id \"a\""},
    {"required_missing", "fields/probe: required field is missing"},
    {"required_null", "fields/probe: required reference is null"},
    {"list_too_short", "fields/items: expected at least 1 entry, found 0"},
    {"unknown_object_key", "/objects/0/possition: unknown key \"possition\" of an object"},
    {"unknown_component_key",
     "/objects/0/components/0/feilds: unknown key \"feilds\" of a component"},
    {"record_unknown_field", "fields/details/1/nmae: unknown field \"nmae\" of LoaderDetail"},
    {"override_unknown_object",
     "/objects/0/overrides/lidd: no object \"lidd\" in prefab \"prefabs/loader/crate\""},
    {"override_missing_component",
     "overrides/lid/LoaderBox: object \"lid\" of prefab \"prefabs/loader/crate\" has no "
     "LoaderBox component"},
    {"instance_with_components", "/objects/0/components: a prefab instance can't add components"},
    {"id_with_slash", "/objects/0/id: an id can't contain \"/\""},
    {"no_such_scene", "data/scenes/loader_bad/no_such_scene.json: no such scene file"},
};

// All cases share the fixture's one scene, so an object left behind by a broken file would also
// fail the cases after it.
TEST_F(SceneLoaderTest, BrokenScenesReportOneFaultAndBuildNothing) {
    for (const BadScene& c : kBadScenes) {
        SCOPED_TRACE(c.scene);
        std::vector<std::string> found;
        std::vector<GameObject*> made;
        std::string name = std::string("loader_bad/") + c.scene;
        EXPECT_FALSE(SceneLoader::BuildScene(kData, name, scene, made, found));
        // Fatal, since the lines below read found[0].
        ASSERT_EQ(found.size(), 1u) << Joined(found);
        EXPECT_NE(found[0].find(c.fragment), std::string::npos) << found[0];
        EXPECT_NE(found[0].find("data/scenes/" + name + ".json: "), std::string::npos);
        EXPECT_TRUE(made.empty());
        EXPECT_TRUE(scene.roots().empty());
        std::vector<std::string> validated;
        EXPECT_FALSE(SceneLoader::ValidateScene(kData, name, validated));
        // Validating must find the same fault in the same words as building, so a check made in
        // only one of the two shows up here.
        EXPECT_EQ(validated, found);
    }
}

// Asset and prefab faults stop the whole start-up load, so each case gets its own data folder.
struct BadFiles {
    // The name only labels the case in a failure's trace.
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // path below data/, contents
    const char* fragment;
};

std::string Nested(size_t depth) {
    // Nested(2) puts [[]] behind the key x. At 200000 levels a parser that recursed per bracket
    // could exhaust the stack, so the limit of 64 has to act during parsing.
    return "{ \"type\": \"LoaderProfile\", \"x\": " + std::string(depth, '[') +
           std::string(depth, ']') + " }";
}

// A prefab whose objects hang from each other, `depth` levels below the root.
std::string ParentChain(int depth) {
    // The root is o0 and each later object names the one before as its parent: a depth of 2 gives
    // o0, o1 under o0, and o2 under o1. The first refused object is thus o101, at index 101, while
    // o100 is still allowed.
    std::string text = R"({ "objects": [ { "id": "o0" })";
    for (int i = 1; i <= depth; ++i)
        text += R"(, { "id": "o)" + std::to_string(i) + R"(", "parent": "o)" +
                std::to_string(i - 1) + "\" }";
    return text + " ] }";
}

// A PNG file's signature and header chunk, which is all the load reads of a picture.
std::string PngHeader(uint32_t width, uint32_t height) {
    // The length is passed because the bytes include NULs, at which a constructor taking only the
    // pointer would stop. The 16 are the 8-byte signature, a 4-byte chunk length and the chunk's
    // name.
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // PNG stores numbers with the highest byte first, hence the shifts from 24 down: 21070 is
    // 0x524E and becomes 00 00 52 4E.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) b += static_cast<char>((v >> shift) & 0xff);
    return b + std::string("\x08\x06\0\0\0\0\0\0\0", 9);
}

// A whole PNG file of the given size, in one colour.
std::string Png(int width, int height) {
    // Four bytes per pixel. The cast comes first so that the whole product is computed as size_t
    // and not as int.
    const std::vector<unsigned char> rgba(static_cast<size_t>(width) * height * 4, 0x80);
    std::string bytes;
    // The writer hands its output to the callback together with the pointer to bytes. Appending
    // keeps the result right however many pieces arrive; the last argument is the length of a row
    // in bytes.
    stbi_write_png_to_func(
        [](void* to, void* data, int size) {
            static_cast<std::string*>(to)->append(static_cast<const char*>(data),
                                                  static_cast<size_t>(size));
        },
        &bytes, width, height, 4, rgba.data(), width * 4);
    return bytes;
}

std::string Damaged(std::string bytes) {
    // XOR with a nonzero value changes the byte whatever it was. The length and the signature at
    // the front stay, so the file still begins as a PNG and the fault is found only further in.
    bytes[bytes.size() / 2] ^= 0x55;
    return bytes;
}

// One LoaderMedia with the given fields, in a prefab.
std::string MediaPrefab(const std::string& fields) {
    // The text goes in as raw JSON, so it must be a complete object with its braces; "{}" gives a
    // component with no fields set.
    return R"({ "objects": [ { "id": "r", "components": [ { "type": "LoaderMedia", "fields": )" +
           fields + " } ] } ] }";
}

// Names prefabs/one because model is required, so it loads only beside the prefab below.
const char* const kGoodProfile =
    R"({ "type": "LoaderProfile", "fields": { "model": { "asset": "prefabs/one" } } })";
const char* const kOneObject = R"({ "objects": [ { "id": "one" } ] })";

// Each set of files holds one fault. The size cases sit on different limits: 1e400 is too large
// for a double, so the parser refuses it, while 1e300 and 1e39 parse but exceed a float and are
// refused per field. Media cases bring sounds/chime.wav along because LoaderMedia always needs it;
// the case about the component's own sound leaves it out. Several cases refer to prefabs/one,
// which the test adds.
const BadFiles kBadFiles[] = {
    {"two roots",
     {{"prefabs/two.json", R"({ "objects": [ { "id": "a" }, { "id": "b" } ] })"}},
     "prefabs/two.json: /objects: a prefab needs exactly one root object (one without "
     "\"parent\"); found 2: a, b"},
    {"no root",
     {{"prefabs/empty.json", R"({ "objects": [] })"}},
     "prefabs/empty.json: /objects: a prefab needs exactly one root object"},
    {"instance cycle",
     {{"prefabs/a.json",
       R"({ "objects": [ { "id": "r" }, { "id": "b", "prefab": "prefabs/b", "parent": "r" } ] })"},
      {"prefabs/b.json",
       R"({ "objects": [ { "id": "r" }, { "id": "a", "prefab": "prefabs/a", "parent": "r" } ] })"}},
     "prefab instance cycle: prefabs/a -> prefabs/b -> prefabs/a"},
    {"prefab instance of itself",
     {{"prefabs/self.json", R"({ "objects": [ { "id": "me", "prefab": "prefabs/self" } ] })"}},
     "prefabs/self.json: /objects/0/prefab: prefab instance cycle: prefabs/self -> prefabs/self"},
    {"dangling reference inside a prefab",
     {{"prefabs/ref.json",
       R"({ "objects": [ { "id": "r", "components": [ { "type": "LoaderProbe", "fields": { "target": { "object": "gone" } } } ] } ] })"}},
     "/objects/0/components/0/fields/target/object: no object \"gone\" in this prefab"},
    {"unknown asset type",
     {{"assets/x.json", R"({ "type": "LoaderProfil" })"}},
     "assets/x.json: /type: unknown data asset type \"LoaderProfil\" (did you mean "
     "\"LoaderProfile\"?)"},
    {"component type as asset",
     {{"assets/x.json", R"({ "type": "LoaderProbe" })"}},
     "\"LoaderProbe\" is a component type, not a data asset type"},
    {"prefab as asset",
     {{"assets/x.json", R"({ "type": "Prefab" })"}},
     "/type: prefabs are files in data/prefabs, not data assets"},
    {"asset required reference missing",
     {{"assets/x.json", R"({ "type": "LoaderProfile", "fields": { "title": "X" } })"}},
     "assets/x.json: /fields/model: required field is missing"},
    {"asset refers to a scene object",
     {{"assets/x.json",
       R"({ "type": "LoaderProfile", "fields": { "model": { "asset": "prefabs/one" }, "details": [ { "target": { "object": "a" } } ] } })"}},
     "/fields/details/0/target: a data asset can't refer to scene objects"},
    {"asset refers to a missing asset",
     {{"assets/x.json",
       R"({ "type": "LoaderProfile", "fields": { "model": { "asset": "prefabs/one" }, "buddy": { "asset": "assets/gone" } } })"}},
     "/fields/buddy/asset: no asset \"assets/gone\""},
    {"malformed asset",
     {{"assets/x.json", "{\n  \"type\": \"LoaderProfile\"\n  \"fields\": {}\n}"}},
     "assets/x.json: malformed JSON at line 3, column"},
    {"number a double cannot hold",
     {{"assets/x.json",
       R"({ "type": "LoaderProfile", "fields": { "model": { "asset": "prefabs/one" }, "budget": 1e400 } })"}},
     "assets/x.json: malformed JSON at line 1, column 87: number overflow parsing '1e400'"},
    {"nested past the limit",
     {{"assets/x.json", Nested(200000)}},
     "assets/x.json: JSON nested deeper than 64 levels"},
    {"hierarchy past the limit",
     {{"prefabs/chain.json", ParentChain(100000)}},
     "prefabs/chain.json: /objects/101/parent: object nested 101 levels deep; a hierarchy may "
     "be at most 100 levels deep"},
    {"asset field below its range",
     {{"assets/x.json",
       R"({ "type": "LoaderProfile", "fields": { "model": { "asset": "prefabs/one" }, "budget": 0 } })"}},
     "assets/x.json: /fields/budget: expected at least 1, found 0"},
    {"asset field above its range",
     {{"assets/x.json",
       R"({ "type": "LoaderProfile", "fields": { "model": { "asset": "prefabs/one" }, "budget": 2147483647 } })"}},
     "assets/x.json: /fields/budget: expected at most 1000000, found 2147483647"},
    {"component field that must be above 0",
     {{"prefabs/probe.json",
       R"({ "objects": [ { "id": "r", "components": [ { "type": "LoaderProbe", "fields": { "speed": 0 } } ] } ] })"}},
     "prefabs/probe.json: /objects/0/components/0/fields/speed: expected more than 0, found 0"},
    {"float field a float cannot hold",
     {{"prefabs/probe.json",
       R"({ "objects": [ { "id": "r", "components": [ { "type": "LoaderProbe", "fields": { "speed": 1e300 } } ] } ] })"}},
     "fields/speed: expected a number a float can hold, found 1e+300"},
    {"vector entry a float cannot hold",
     {{"prefabs/probe.json",
       R"({ "objects": [ { "id": "r", "components": [ { "type": "LoaderProbe", "fields": { "offset": [1e39, 0] } } ] } ] })"}},
     "fields/offset/0: expected a number a float can hold, found 1e+39"},
    {"position a float cannot hold",
     {{"prefabs/probe.json", R"({ "objects": [ { "id": "r", "position": [0, -1e39, 0] } ] })"}},
     "prefabs/probe.json: /objects/0/position/1: expected a number a float can hold, found "
     "-1e+39"},
    {"string with a NUL inside",
     {{"prefabs/probe.json",
       R"({ "objects": [ { "id": "r", "components": [ { "type": "LoaderProbe", "fields": { "label": "Bo\u0000b" } } ] } ] })"}},
     "fields/label: expected a string without NUL characters, found one at character 3"},
    {"reference missing while its condition holds by default",
     {{"prefabs/probe.json",
       R"({ "objects": [ { "id": "r", "components": [ { "type": "LoaderProbe", "fields": { "options": [ { "mood": "Sad" }, {} ] } } ] } ] })"}},
     "fields/options/1/shown: required field is missing while mood is Calm; expected an object "
     "reference"},
    {"reference null while its condition holds",
     {{"prefabs/probe.json",
       R"({ "objects": [ { "id": "r", "components": [ { "type": "LoaderProbe", "fields": { "options": [ { "mood": "Calm", "shown": null } ] } } ] } ] })"}},
     "fields/options/0/shown: required while mood is Calm; expected an object reference { "
     "\"object\": id }, found null"},
    {"animator key a float cannot hold",
     {{"animations/x.json",
       R"({ "layers": [ { "name": "Base", "defaultState": "S", "states": [ { "name": "S", "clip": "c" } ] } ], "clips": [ { "name": "c", "duration": 1, "tracks": [ { "property": "scale", "keys": [ { "time": 0, "value": [1, 1e39, 1] } ] } ] } ] })"}},
     "animations/x.json: /clips/0/tracks/0/keys/0/value: expected [x, y, z]"},
    {"animator number a double cannot hold",
     {{"animations/x.json",
       R"({ "parameters": [ { "name": "p", "type": "float", "default": -1e999 } ] })"}},
     "animations/x.json: /: expected valid JSON (malformed JSON at line 1, column"},
    {"string past the text limit",
     {{"prefabs/probe.json",
       R"({ "objects": [ { "id": "r", "components": [ { "type": "LoaderProbe", "fields": { "label": ")" +
           std::string(1001, 'x') + R"(" } } ] } ] })"}},
     "prefabs/probe.json: /objects/0/components/0/fields/label: a string of 1001 bytes; authored "
     "text may be at most 1000 bytes long"},
    {"sound that data/sounds does not hold",
     {{"sounds/chime.wav", "RIFF"}, {"prefabs/m.json", MediaPrefab(R"({ "sound": "gone" })")}},
     "prefabs/m.json: /objects/0/components/0/fields/sound: no sound 'gone' in data/sounds (a "
     "file gone.ogg or gone.wav)"},
    {"sound id that leaves data/sounds",
     {{"sounds/chime.wav", "RIFF"},
      {"prefabs/m.json", MediaPrefab(R"({ "sound": "../sounds/chime" })")}},
     "fields/sound: no sound '../sounds/chime' in data/sounds"},
    {"sound the component's code plays",
     {{"prefabs/m.json", MediaPrefab("{}")}},
     "prefabs/m.json: /objects/0/components/0/fields: LoaderMedia plays the sound 'chime': no "
     "sound 'chime' in data/sounds"},
    {"picture that is not there",
     {{"sounds/chime.wav", "RIFF"},
      {"prefabs/m.json", MediaPrefab(R"({ "picture": "pictures/gone.png" })")}},
     "fields/picture: 'pictures/gone.png' cannot be read (No such file or directory)"},
    {"picture too large",
     {{"sounds/chime.wav", "RIFF"},
      {"pictures/huge.png", PngHeader(21070, 15220)},
      {"prefabs/m.json", MediaPrefab(R"({ "picture": "pictures/huge.png" })")}},
     "fields/picture: 'pictures/huge.png': 21070 x 15220 pixels; a picture may be at most 2048 "
     "pixels a side"},
    {"picture whose pixels are damaged",
     {{"sounds/chime.wav", "RIFF"},
      {"pictures/bad.png", Damaged(Png(16, 16))},
      {"prefabs/m.json", MediaPrefab(R"({ "picture": "pictures/bad.png" })")}},
     "fields/picture: 'pictures/bad.png': damaged PNG file ("},
    {"picture named .png that is not one",
     {{"sounds/chime.wav", "RIFF"},
      {"pictures/tga.png", std::string("\0\0\x0a\0\0\0\0\0\0\0\0\0\xf0\xf0\xf0\x0f\x18 ABCD", 22)},
      {"prefabs/m.json", MediaPrefab(R"({ "picture": "pictures/tga.png" })")}},
     "fields/picture: 'pictures/tga.png': not a PNG file (it does not begin as one)"},
    {"picture of another format",
     {{"sounds/chime.wav", "RIFF"},
      {"pictures/photo.jpg", PngHeader(8, 8)},
      {"prefabs/m.json", MediaPrefab(R"({ "picture": "pictures/photo.jpg" })")}},
     "fields/picture: 'pictures/photo.jpg': expected a PNG picture (a .png file)"},
    {"picture outside the data folder",
     {{"sounds/chime.wav", "RIFF"},
      {"prefabs/m.json", MediaPrefab(R"({ "picture": "../outside.png" })")}},
     "fields/picture: '../outside.png': expected a path below the data folder"},
    {"picture a FIFO could stand for",
     {{"sounds/chime.wav", "RIFF"},
      {"prefabs/m.json", MediaPrefab(R"({ "picture": "/dev/zero" })")}},
     "fields/picture: '/dev/zero': expected a path below the data folder"},
    {"named assets in a file",
     {{"assets/x.json", R"({ "assets": { "a": { "type": "LoaderProfile", "feilds": {} } } })"}},
     "assets/x.json: /assets/a/feilds: unknown key \"feilds\" of an asset"},
};

TEST(SceneLoaderStartup, BrokenAssetsAndPrefabsReportOneFaultAndLoadNothing) {
    for (const BadFiles& c : kBadFiles) {
        SCOPED_TRACE(c.name);
        namespace fs = std::filesystem;
        std::random_device rd;
        // The random part keeps runs and cases apart. The last folder is called data, as in the
        // source tree, and the messages are expected to start with data/.
        fs::path dir = fs::temp_directory_path() /
                       ("openhouse-loader-" + std::to_string(rd()) + std::to_string(rd())) / "data";
        // A good asset and prefab beside the broken file: neither may be loaded.
        std::vector<std::pair<std::string, std::string>> files = c.files;
        // The two extra files need each other and have no fault, so the single error expected
        // below can only come from the case's own files.
        files.push_back({"assets/good.json", kGoodProfile});
        files.push_back({"prefabs/one.json", kOneObject});
        for (auto& [path, text] : files) {
            fs::create_directories((dir / path).parent_path());
            // The stream is a temporary, so the file is flushed and closed at the end of this
            // statement, before the loader opens it.
            std::ofstream(dir / path) << text;
        }
        Engine engine{EngineOptions{}};  // a fresh asset database
        std::vector<std::string> found;
        // For "two roots" the folder holds prefabs/two.json and the two good files; found then
        // gets one line, which starts with data/prefabs/two.json and lists the roots a and b.
        EXPECT_FALSE(SceneLoader::LoadAllAssets(dir.string(), found));
        ASSERT_EQ(found.size(), 1u) << Joined(found);
        EXPECT_NE(found[0].find(c.fragment), std::string::npos) << found[0];
        EXPECT_EQ(found[0].rfind("data/", 0), 0u) << found[0];
        // The load is all or nothing: a single broken file keeps the good ones out of the database
        // as well.
        EXPECT_EQ(Assets::FindAny("assets/good"), nullptr);
        EXPECT_EQ(Assets::FindAny("prefabs/one"), nullptr);
        // Removes the randomly named folder above data; removing dir alone would leave that one
        // behind.
        fs::remove_all(dir.parent_path());
    }
}

// What the data names is found below the data folder; clip events are checked on their own,
// once every file is there.
TEST(SceneLoaderStartup, SoundsAndPicturesTheDataNamesAreFoundBelowIt) {
    namespace fs = std::filesystem;
    std::random_device rd;
    const fs::path dir = fs::temp_directory_path() /
                         ("openhouse-media-" + std::to_string(rd()) + std::to_string(rd())) /
                         "data";
    // One sound is a .wav and one an .ogg, since an id is looked up under both endings. The
    // picture is 2048 pixels wide, exactly the most allowed. The clip names one sound that exists
    // and one that doesn't.
    const std::pair<std::string, std::string> files[] = {
        {"sounds/chime.wav", "RIFF"},
        {"sounds/ding.ogg", "OggS"},
        {"pictures/ok.png", Png(2048, 1)},
        {"prefabs/m.json", MediaPrefab(R"({ "sound": "ding", "picture": "pictures/ok.png" })")},
        {"animations/a.json",
         R"({ "layers": [ { "states": [ { "name": "C", "clip": "c" } ] } ],
              "clips": [ { "name": "c", "duration": 1, "events": [
              { "time": 0, "operation": "Chime", "argument": "ding" },
              { "time": 1, "operation": "Chime", "argument": "gone" } ] } ] })"},
    };
    for (auto& [path, text] : files) {
        fs::create_directories((dir / path).parent_path());
        // Binary mode, because the PNG holds newline bytes that text mode would rewrite on some
        // platforms.
        std::ofstream(dir / path, std::ios::binary) << text;
    }
    Engine engine{EngineOptions{}};  // a fresh asset database
    std::vector<std::string> errors;
    // Succeeds although a clip event names a missing sound: the load leaves clip event arguments
    // alone, and the separate check below has to be called for them.
    EXPECT_TRUE(SceneLoader::LoadAllAssets(dir.string(), errors)) << Joined(errors);
    EXPECT_FALSE(CheckClipEventSounds(dir.string(), errors));
    // Only event 1 is reported; event 0 names ding, which is there. The message also shows that an
    // event may name a score under data/music in place of a sound.
    EXPECT_EQ(errors,
              (std::vector<std::string>{
                  "data/animations/a.json: /clips/0/events/1/argument: expected a sound "
                  "id: no sound 'gone' in data/sounds (a file gone.ogg or gone.wav) nor a score "
                  "data/music/gone.json"}));
    fs::remove_all(dir.parent_path());
}

TEST(SceneLoaderStartup, LinkLoopsAreSkippedInEveryFolder) {
    namespace fs = std::filesystem;
    std::random_device rd;
    fs::path dir = fs::temp_directory_path() /
                   ("openhouse-loader-" + std::to_string(rd()) + std::to_string(rd())) / "data";
    for (const char* folder : {"animations", "assets", "prefabs"}) {
        fs::create_directories(dir / folder / "sub");
        // The link's target is its own name, so opening it can never reach a file.
        fs::create_symlink("loop.json", dir / folder / "loop.json");
        // A link's relative target starts from the folder that holds it, so .. leads from sub back
        // to the folder above. A walk that followed it would go sub/up/sub/up without end.
        fs::create_directory_symlink("..", dir / folder / "sub" / "up");
    }
    std::ofstream(dir / "prefabs" / "one.json") << kOneObject;
    Engine engine{EngineOptions{}};  // a fresh asset database
    std::vector<std::string> found;
    EXPECT_TRUE(SceneLoader::LoadAllAssets(dir.string(), found)) << Joined(found);
    // The real prefab beside the loops is still found, so skipping a link does not end the walk
    // through its folder.
    EXPECT_NE(Assets::FindAny("prefabs/one"), nullptr);
    fs::remove_all(dir.parent_path());
}

// Icons come from the icon table only: by name, or by a code point the table holds.
TEST(SceneLoaderStartup, IconFieldsTakeOnlyTheIconTablesNamesOrCodePoints) {
    // The value is raw JSON, quotes included. A null fragment marks a value that must load;
    // otherwise loaded is not looked at.
    struct Case {
        const char* value;
        Icon loaded;           // when it loads
        const char* fragment;  // when it is a fault
    };
    // An icon can be given as a name or as a number: 61721 is the code point of frown-o, and
    // 61722, one higher, is not in the table. The same wrong name appears twice to check both the
    // list of choices and the suggestion in its one message.
    const Case cases[] = {
        {R"("frown-o")", Icon::FrownO, nullptr},
        {"61721", Icon::FrownO, nullptr},  // 0xF119
        {R"("frown")", Icon::None,
         "/fields/icon: unknown Icon value \"frown\"; expected one of bed, bolt,"},
        {R"("frown")", Icon::None, "(did you mean \"frown-o\"?)"},
        {"61722", Icon::None, "/fields/icon: unknown Icon value 61722; expected one of bed,"},
        {"true", Icon::None, "/fields/icon: expected an Icon name (one of bed,"},
    };
    namespace fs = std::filesystem;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        std::random_device rd;
        fs::path dir = fs::temp_directory_path() /
                       ("openhouse-loader-" + std::to_string(rd()) + std::to_string(rd())) / "data";
        fs::create_directories(dir / "prefabs");
        // The value is pasted between the two halves of the JSON text, so it reaches the loader as
        // a string, a number or a boolean, as the case has it.
        std::ofstream(dir / "prefabs" / "badge.json")
            << R"({ "objects": [ { "id": "badge", "components": [ { "type": "UIImage", )"
            << R"("fields": { "icon": )" << c.value << " } } ] } ] }";
        Engine engine{EngineOptions{}};  // a fresh asset database
        std::vector<std::string> found;
        const bool loaded = SceneLoader::LoadAllAssets(dir.string(), found);
        if (c.fragment) {
            EXPECT_FALSE(loaded);
            ASSERT_EQ(found.size(), 1u) << Joined(found);
            EXPECT_NE(found[0].find(c.fragment), std::string::npos) << found[0];
        } else {
            ASSERT_TRUE(loaded) << Joined(found);
            Scene scene("IconTest", -1);
            // The prefab is only a template, so the icon is read from a component built out of it.
            GameObject* badge =
                Instantiate(*Assets::Find<Prefab>("prefabs/badge"), scene.CreateObject("Holder"));
            ASSERT_NE(badge, nullptr);
            EXPECT_EQ(badge->GetComponent<UIImage>()->icon, c.loaded);
        }
        fs::remove_all(dir.parent_path());
    }
}

TEST(SceneLoaderStartup, BrokenPrefabCannotBeBuiltOrInstantiated) {
    // Made directly and never read from a file, so it has an id for the message but nothing to
    // build from.
    Prefab unloaded;
    unloaded.assetId = "prefabs/unloaded";
    Scene scene("LoaderTest", -1);
    std::vector<GameObject*> created;
    std::vector<std::string> errors;
    // Failure is a null result plus one error in the list; nothing is logged or thrown here.
    EXPECT_EQ(SceneLoader::BuildPrefab(unloaded, nullptr, scene, created, errors), nullptr);
    EXPECT_EQ(errors.size(), 1u);
    Log::SetQuiet(true);
    std::vector<std::string> logged;
    // The lambda writes to logged by reference; logged is declared first and so outlives the sink.
    auto sink = Log::AddSink([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Error) logged.push_back(line);
    });
    EXPECT_EQ(Instantiate(unloaded, scene.CreateObject("Holder")), nullptr);
    // Instantiate has no error list to fill, so the same line that BuildPrefab returned must reach
    // the log as an error, once and unchanged.
    EXPECT_EQ(logged, errors);
    EXPECT_EQ(scene.roots().size(), 1u);  // only the holder
}

}  // namespace
}  // namespace openhouse

// The frame order and the start-up sequence.
#include "platform/engine/engine.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/core/game_time.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/service.h"
#include "platform/engine/debug_view.h"
#include "platform/scene/animator.h"
#include "platform/scene/asset.h"
#include "platform/scene/camera.h"
#include "platform/scene/data_files.h"
#include "platform/scene/mesh_renderer.h"
#include "platform/scene/scene.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/skinned_mesh_renderer.h"
#include "platform/scene/still_items.h"
#include "platform/services/analytics.h"
#include "platform/services/analytics_upload.h"
#include "platform/services/app_focus.h"
#include "platform/services/audio.h"
#include "platform/services/data_folder.h"
#include "platform/services/input.h"
#include "platform/services/save_sync.h"
#include "platform/services/settings.h"
#include "platform/services/social_sdk.h"
#include "platform/services/trace.h"
#include "platform/ui/text_metrics.h"
#include "platform/ui/ui.h"

namespace openhouse {

namespace {
Engine* g_engine = nullptr;
// Fixed steps a frame may catch up on; beyond that game time slips rather than spiralling.
constexpr int kMaxFixedStepsPerFrame = 8;

std::vector<Engine::DebugHook>& DebugHooks() {
    static std::vector<Engine::DebugHook> hooks;
    return hooks;
}
}  // namespace

Engine* Engine::Current() {
    return g_engine;
}

void Engine::AddDebugHook(DebugHook hook) {
    DebugHooks().push_back(std::move(hook));
}

Engine::Engine(EngineOptions options)
    : options_(std::move(options)), still_(std::make_unique<StillList>()) {
    // The services' class-wide calls reach one engine's; two at once would share them.
    if (g_engine) {
        std::fprintf(stderr,
                     "openhouse: an engine was made while another one runs; end it first\n");
        std::abort();
    }
    g_engine = this;
    windowPixels_ = options_.windowPixels;
    lastViewport_ = {0, 0, windowPixels_.x, windowPixels_.y};
    // Each service is made after those it uses and ends before them (~Engine), room by room.
    // The ground floor: the clock, the shared random source, the routines.
    services_.push_back(Time::MakeService());
    services_.push_back(EngineRandom::MakeService());
    auto scheduler = std::make_unique<RoutineScheduler>();
    scheduler_ = scheduler.get();
    services_.push_back(std::move(scheduler));
    // The services. The settings ask the page's save mirror; the trace stamps each line with
    // the clock's frame and the stored level; analytics writes to the trace and the uploader
    // reads the queue and the player's switch; the mixer keeps its switches in the settings.
    services_.push_back(Input::MakeService());
    services_.push_back(AppFocus::MakeService());
    services_.push_back(DataFolder::MakeService());
    services_.push_back(MakeSaveMirrorService());
    services_.push_back(Settings::MakeService());
    services_.push_back(Trace::MakeService());
    services_.push_back(AnalyticsClient::MakeService());
    services_.push_back(AnalyticsUpload::MakeService());
    services_.push_back(SocialSdk::MakeService());
    services_.push_back(Audio::MakeService());
    // What the scenes' objects register with: the assets they point into, the cameras, the
    // animators and the UI; then the engine's own overlay.
    services_.push_back(Assets::MakeService());
    services_.push_back(SceneLoader::MakeService());
    services_.push_back(VirtualCamera::MakeService());
    services_.push_back(Animator::MakeService());
    services_.push_back(UICanvas::MakeService());
    services_.push_back(UISystem::MakeService());
    services_.push_back(DebugView::MakeService());
    // Last, the scenes: their objects may use every service, from their Awake to their
    // OnDestroy, and they go first.
    services_.push_back(SceneManager::MakeService());
    for (auto* list : {&startList_, &updateList_, &fixedList_, &drawList_}) list->reserve(1024);
}

// The late part of the data folder as it is read: sounds, then assets and prefabs, then checks.
struct Engine::LateRead {
    enum class Phase { Sounds, Assets, Checks };
    explicit LateRead(const std::string& dataDir) : sounds(dataDir + "/sounds"), assets(dataDir) {}
    Phase phase = Phase::Sounds;
    SoundsAdd sounds;
    NewAssetsRead assets;
    std::vector<std::string> errors;
    bool ok = true;
    int32_t frames = 0;
};

Engine::~Engine() {
    // A late read in progress first: it holds sounds and assets not yet handed over. Then the
    // scenes, their routines with them, while the log still reaches the trace.
    late_.reset();
    SceneManager::Shutdown();
    scheduler_->Clear();
    logSink_.reset();
    while (!services_.empty()) services_.pop_back();
    if (g_engine == this) g_engine = nullptr;
}

bool Engine::Boot(std::vector<std::string>& errors) {
    late_.reset();
    lateRead_ = false;
    lateReadFrames_ = 0;
    if (options_.seeded) {
        RandomSeeds::SetMaster(options_.seed);
        EngineRandom::Seed(RandomSeeds::NextSeed());
    }
    logSink_ = Log::AddSink([](LogLevel level, const std::string& message) {
        Trace::Write("log", {{"severity", level == LogLevel::Error ? "error" : "info"},
                             {"message", message}});
    });
    if (!options_.saveDir.empty() && !Settings::Open(options_.saveDir) && Settings::Refused()) {
        // Two games on one folder would each rewrite the other's progress.
        errors.push_back(Settings::RefusedWhy());
        return false;
    }
    AnalyticsClient::SetQueueFolder(options_.saveDir);
    AnalyticsUpload::Start(options_.saveDir, options_.analyticsUrl);
    SocialSdk::SetOffline(options_.socialOffline);
    // On the web the page writes the level's files when the game first asks after they
    // arrived: what is there now is read now (the loading screen), the rest in shares over the
    // frames after (ReadLateData), even when it is already there to be written.
    const bool whole = !DataFolder::FillsLate();
    // The sounds decode on a worker while the scenes are read and checked here; they are in
    // before the first scene is built, whose objects may play them.
    SoundsRead sounds(options_.dataDir + "/sounds");
    std::vector<std::string> sceneErrors;
    auto readScenes = [&] {
        if (!SceneManager::Init(options_.dataDir, sceneErrors)) return false;
        if (SceneManager::BuildList().empty()) {
            sceneErrors.push_back(options_.dataDir +
                                  "/scenes/build.json: expected at least one scene");
            return false;
        }
        if (!SceneLoader::LoadAllAssets(options_.dataDir, sceneErrors)) return false;
        if (whole) return CheckLaterScenes(sceneErrors);
        DataFolder::DeferRead(true);
        lateRead_ = true;
        return true;
    };
    const bool scenesOk = readScenes();
    // Text is measured with the fonts it is drawn with, headless too (where the bot presses
    // what the layout placed); a font that cannot be read leaves its stand-in.
    {
        std::string text, icons, why;
        const std::string textFile = UITextMetrics::TextFontFile(options_.dataDir);
        const std::string iconFile = UITextMetrics::IconFontFile(options_.dataDir);
        if (textFile.empty() || !ReadRegularFile(textFile, kMaxDataFileBytes, text, why))
            text.clear();
        if (iconFile.empty() || !ReadRegularFile(iconFile, kMaxDataFileBytes, icons, why))
            icons.clear();
        UITextMetrics::UseFonts(text, icons);
    }
    // Faulty sounds are reported alone, as the first thing read.
    if (!Audio::Boot(sounds, options_.mute, errors)) return false;
    if (!Audio::AddMusic(options_.dataDir + "/music", errors)) return false;
    errors.insert(errors.end(), sceneErrors.begin(), sceneErrors.end());
    if (!scenesOk) return false;

    Scene* s = SceneManager::LoadSceneNow(FirstScene(), errors);
    if (!s) return false;
    SceneManager::SetActiveScene(s);
    booted_ = true;
    return true;
}

std::string Engine::FirstScene() const {
    return options_.firstScene.empty() ? SceneManager::BuildList().front() : options_.firstScene;
}

bool Engine::CheckLaterScenes(std::vector<std::string>& errors) {
    if (!CheckRequiredStringLists(options_.dataDir, errors)) return false;
    // The sounds the animations play, now that every file is there (the web's come late).
    if (!CheckClipEventSounds(options_.dataDir, errors)) return false;
    // Every other scene is checked now, so a load later in the run cannot fail on bad data;
    // the first one is checked by building it.
    const std::string first = FirstScene();
    bool ok = true;
    for (const std::string& name : SceneManager::BuildList())
        if (name != first) ok = SceneLoader::ValidateScene(options_.dataDir, name, errors) && ok;
    return ok;
}

// The same checks a boot on the whole folder makes, so what follows cannot meet bad data, and
// the same faults in the same order; only spread over frames. The frame that finds the folder
// complete (in which the page writes the files) reads nothing yet.
void Engine::ReadLateData() {
    if (!late_) {
        const DataFolder::State state = DataFolder::Poll();
        if (state == DataFolder::State::Arriving) return;
        if (state == DataFolder::State::Failed) {
            lateRead_ = false;  // the source says why, where it can
            return;
        }
        late_ = std::make_unique<LateRead>(options_.dataDir);
        late_->frames = 1;
        return;
    }
    LateRead& r = *late_;
    ++r.frames;
    switch (r.phase) {
        case LateRead::Phase::Sounds:
            if (r.sounds.Step(kLateSoundBytesPerFrame, r.errors)) {
                r.ok = r.sounds.Finish() && r.ok;
                // The music scores are a few kilobytes: read with the last share of sounds.
                r.ok = Audio::AddMusic(options_.dataDir + "/music", r.errors) && r.ok;
                r.phase = LateRead::Phase::Assets;
            }
            return;
        case LateRead::Phase::Assets:
            if (r.assets.Step(kLateBytesPerFrame, r.errors)) {
                r.ok = r.assets.Finish(r.errors) && r.ok;
                r.phase = LateRead::Phase::Checks;
            }
            return;
        case LateRead::Phase::Checks:
            r.ok = r.ok && CheckLaterScenes(r.errors);
            break;
    }
    lateRead_ = false;
    lateReadFrames_ = r.frames;
    std::vector<std::string> errors = std::move(r.errors);
    bool ok = r.ok;
    late_.reset();
    if (ok) {
        DataFolder::DeferRead(false);
        return;
    }
    for (const std::string& e : errors) Log::Error(e);
    DataFolder::FailRead(errors.empty() ? std::string() : errors.front());
}

void Engine::RunBeforeFrameHooks() {
    for (size_t i = 0; i < beforeFrame_.size(); ++i) beforeFrame_[i](*this);
}

void Engine::CollectComponents() {
    if (listsVersion_ == HierarchyVersion()) return;
    listsVersion_ = HierarchyVersion();
    startList_.clear();
    updateList_.clear();
    fixedList_.clear();
    drawList_.clear();
    const TypeInfo& meshType = MeshRenderer::StaticType();
    const TypeInfo& lightType = DirectionalLight::StaticType();
    const TypeInfo& skinnedType = SkinnedMeshRenderer::StaticType();
    auto walk = [&](auto& self, GameObject* go) -> void {
        if (!go->IsAlive() || !go->activeSelf() || !go->woken) return;
        for (auto& c : go->components()) {
            if (!c->IsAlive() || !c->enabled()) continue;
            const TypeInfo& t = c->Type();
            if (!c->started) startList_.push_back(c.get());
            if (t.hasUpdate) updateList_.push_back(c.get());
            if (t.hasFixedUpdate) fixedList_.push_back(c.get());
            if (&t == &meshType || &t == &lightType || &t == &skinnedType)
                drawList_.push_back(c.get());
        }
        for (auto& ch : go->children()) self(self, ch.get());
    };
    for (auto& r : SceneManager::PersistentScene().roots()) walk(walk, r.get());
    for (auto& s : SceneManager::LoadedScenes())
        for (auto& r : s->roots()) walk(walk, r.get());
}

void Engine::Step(float realDelta) {
    ++frame_;
    scheduler_->BeginFrame(frame_);
    Time::Advance(realDelta);
    if (lateRead_) ReadLateData();

    UISystem::SetSafeInsets(safeInsets_);
    UISystem::HandlePointer(windowPixels_);
    SceneManager::ProcessPendingLoads();

    fixedAccumulator_ += Time::deltaTime();
    const double fixed = Time::fixedDeltaTime();
    int steps = 0;
    while (fixedAccumulator_ + 1e-9 >= fixed && steps < kMaxFixedStepsPerFrame) {
        fixedAccumulator_ -= fixed;
        ++steps;
        CollectComponents();
        for (size_t i = 0; i < fixedList_.size(); ++i) {
            Component* c = fixedList_[i];
            if (c->started && c->isActiveAndEnabled()) c->FixedUpdate();
        }
    }
    if (steps == kMaxFixedStepsPerFrame) fixedAccumulator_ = 0;

    CollectComponents();
    // Index loops over lists that callbacks cannot resize: a rebuild waits for the next phase.
    for (size_t i = 0; i < startList_.size(); ++i) {
        Component* c = startList_[i];
        if (!c->started && c->isActiveAndEnabled()) {
            c->started = true;
            if (c->Type().hasStart) c->Start();
        }
    }
    // Whatever did not start here is not active; showing it again rebuilds the lists.
    startList_.clear();
    for (size_t i = 0; i < updateList_.size(); ++i) {
        Component* c = updateList_[i];
        if (c->started && c->isActiveAndEnabled()) c->Update();
    }

    scheduler_->TickFrame(frame_, Time::deltaTime(), Time::unscaledDeltaTime());
    SocialSdk::Pump();
    AnalyticsUpload::Pump(Time::unscaledDeltaTime());
    Animator::UpdateAll(Time::deltaTime());
    if (CameraBrain* brain = CameraBrain::Main()) brain->Tick(Time::deltaTime());
}

void Engine::BuildRenderFrame(RenderFrame& frame, Vec2 windowPixels) {
    windowPixels_ = windowPixels;
    frame.items.clear();
    frame.meshes.clear();
    if (CameraBrain* brain = CameraBrain::Main()) frame.view = brain->View();
    lastView_ = frame.view;
    CollectComponents();
    bool lit = false;
    // Renderers that hold still stay in the kept list; only those that move are copied out.
    still_->Begin();
    for (Component* c : drawList_) {
        if (!c->isActiveAndEnabled()) continue;
        if (c->Type().IsA(MeshRenderer::StaticType())) {
            still_->Visit(*static_cast<MeshRenderer*>(c), frame.items);
        } else if (c->Type().IsA(SkinnedMeshRenderer::StaticType())) {
            auto* r = static_cast<SkinnedMeshRenderer*>(c);
            if (const MeshGeometry* g = r->Geometry())
                frame.meshes.push_back(
                    {g, r->gameObject()->LocalToWorld() * r->LocalMatrix(), &r->DrawMaterial()});
        } else if (!lit && c->Type().IsA(DirectionalLight::StaticType())) {
            auto* l = static_cast<DirectionalLight*>(c);
            frame.light.direction = l->gameObject()->Rotation() * Vec3::Forward();
            frame.light.color = l->color;
            frame.light.intensity = l->intensity;
            frame.light.ambient = l->ambient;
            lit = true;
        }
    }
    UISystem::SetSafeInsets(safeInsets_);
    still_->End();
    frame.still = &still_->Items();
    UISystem::BuildDrawList(frame.ui, windowPixels);
    frame.sceneViewport = lastViewport_ = UISystem::Screen().viewport;
    frame.sceneTopShare = lastTopShare_ = UISystem::Screen().viewTopShare;
    AddBackdrop(frame);
    AddSaveNotice(frame.ui);
}

void Engine::SetSafeInsets(const SafeInsets& insets) {
    safeInsets_ = insets;
}

void Engine::AddBackdrop(RenderFrame& frame) {
    UIFrame& ui = frame.ui;
    const UIRectF v = frame.sceneViewport;
    const float w = windowPixels_.x, h = windowPixels_.y;
    if (v.x <= 0 && v.y <= 0 && v.x + v.w >= w && v.y + v.h >= h) return;
    // Bands in window pixels: full-height sides, then what is left above and below the view.
    const UIRectF bands[] = {{0, 0, v.x, h},
                             {v.x + v.w, 0, w - v.x - v.w, h},
                             {v.x, 0, v.w, v.y},
                             {v.x, v.y + v.h, v.w, h - v.y - v.h}};
    const Color top = frame.view.skyTop, bottom = frame.view.skyHorizon;
    auto at = [&](float y) {
        const float t = h > 0 ? std::clamp(y / h, 0.0f, 1.0f) : 0.0f;
        return Color{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t,
                     top.b + (bottom.b - top.b) * t, 1};
    };
    const float k = 1.0f / ui.scale;
    size_t at0 = 0;
    for (const UIRectF& b : bands) {
        if (b.w <= 0.5f || b.h <= 0.5f) continue;
        UIDrawCmd cmd;
        cmd.kind = UIDrawCmd::Kind::Rect;
        cmd.rect = {b.x * k, b.y * k, b.w * k, b.h * k};
        cmd.color = at(b.y);
        cmd.gradientBottom = at(b.y + b.h);
        ui.cmds.insert(ui.cmds.begin() + static_cast<std::ptrdiff_t>(at0++), cmd);
    }
}

void Engine::AddSaveNotice(UIFrame& ui) {
    // Over everything, the fade included: the player must know that progress is being lost.
    // At the top, where the screens keep their controls clear; it takes no pointer input.
    saveNotice_ = Settings::SaveProblem();
    if (saveNotice_.empty()) return;
    const float margin = 40, height = 110;
    const UIRectF page = UISystem::Screen().scene;
    UIDrawCmd box;
    box.kind = UIDrawCmd::Kind::Rect;
    box.rect = {page.x + margin, page.y + margin, page.w - 2 * margin, height};
    box.color = Color{0.55f, 0.08f, 0.08f, 0.92f};
    box.cornerRadius = 24;
    ui.cmds.push_back(box);
    UIDrawCmd text;
    text.kind = UIDrawCmd::Kind::Text;
    text.rect = {box.rect.x + 24, box.rect.y, box.rect.w - 48, box.rect.h};
    text.color = Color{1, 1, 1, 1};
    text.text = &saveNotice_;
    text.fontSize = 36;
    text.align = TextAlign::Center;
    ui.cmds.push_back(text);
}

void Engine::EndOfFrame() {
    scheduler_->TickEndOfFrame(frame_);
    SceneManager::ProcessEndOfFrame();
}

std::string Engine::DebugSummary() const {
    std::string out = "frame " + std::to_string(frame_) + "\n";
    if (Scene* s = SceneManager::GetActiveScene()) out += "scene " + s->name() + "\n";
    for (auto& hook : DebugHooks()) out += hook();
    if (CameraBrain* brain = CameraBrain::Main()) {
        VirtualCamera* live = brain->ActiveCamera();
        out += "live camera: " + std::string(live ? live->gameObject()->name : "none") +
               (brain->IsBlending() ? " (blending)" : "") + "\n";
    }
    out += "\npicked (click with the overlay open):\n" + DebugView::Describe(picked_.Get());
    return out;
}

void Engine::DebugPick(Vec2 windowPos) {
    picked_ = DebugView::Pick(windowPos, lastViewport_, lastTopShare_, lastView_);
}

}  // namespace openhouse

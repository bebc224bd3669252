// openhouse: parses the command line, boots the engine and runs a frame loop.
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/command_line.h"
#include "app/player_bot.h"
#include "dialogue/dialogue_screen_choice.h"
#include "flow/game_manager.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/engine/engine.h"
#include "platform/headless/headless_loop.h"
#include "platform/services/analytics_upload.h"
#include "platform/services/settings.h"
#include "platform/services/trace.h"
#include "platform/window/window_loop.h"
#ifdef __EMSCRIPTEN__
#include "platform/web/web_hooks.h"
#endif
#include "presentation/ui_canvas_manager.h"

using namespace openhouse;

namespace {

constexpr double kExitUploadSeconds = 3;

}  // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    std::string error;
    if (!ParseCommandLine(argc, argv, cl, error)) {
        std::fprintf(stderr, "openhouse: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (cl.help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (cl.version) {
        std::printf("openhouse %s\n", OPENHOUSE_VERSION);
        return 0;
    }
#ifdef __EMSCRIPTEN__
    // A page runs only in the browser's frames; a headless run would hold the tab until done.
    if (cl.headless) {
        std::fprintf(stderr, "openhouse: --headless is for the desktop; the page always draws\n");
        return 2;
    }
    // The page's tests ask for the level's state; the platform has no notion of it.
    SetWebLevelState(
        [] {
            const GameManager* gm = GameManager::Instance();
            return gm ? static_cast<int>(gm->CurrentState()) : -1;
        },
        [](int state) { return GameStateName(static_cast<GameState>(state)); });
#endif
    EngineOptions opt;
    opt.dataDir = cl.dataDir;
    if (opt.dataDir.empty()) {
        std::string looked;
        opt.dataDir = DefaultDataDir(&looked);
        if (opt.dataDir.empty()) {
            std::fprintf(stderr,
                         "openhouse: no game data beside the program (looked in %s); "
                         "give its folder with --data DIR\n",
                         looked.c_str());
            return 1;
        }
    }
    opt.saveDir = cl.saveDir.empty() ? DefaultSaveDir() : cl.saveDir;
    opt.seeded = cl.seeded;
    opt.seed = cl.seed;
    opt.socialOffline = cl.socialOffline;
    DialogueScreenChoice::SetOverride(DialogueScreenChoice::Parse(cl.dialogue));
    opt.mute = cl.mute;
    opt.analyticsUrl = cl.analyticsUrl;
    if (cl.headless)
        opt.windowPixels = {static_cast<float>(cl.windowWidth),
                            static_cast<float>(cl.windowHeight)};

    Engine engine(opt);
    std::vector<std::string> errors;
    // A windowed start reads the game data on a worker while SDL's video starts here: the two
    // share nothing, and they are the longest steps before the first frame. Headless and
    // traced runs (a trace records the boot) boot after the display check, in order.
    bool booted = false;
    std::thread bootWorker;
#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
    if (!cl.headless && cl.trace.empty())
        bootWorker = std::thread([&] { booted = engine.Boot(errors); });
#endif
    if (!cl.headless && !WindowedAvailable(&error)) {
        if (bootWorker.joinable()) bootWorker.join();
        std::fprintf(stderr,
                     "openhouse: no display to open a window on (%s).\n"
                     "Run it without a window instead: openhouse --headless --autoplay\n",
                     error.c_str());
        return 3;
    }

    if (!cl.trace.empty() && !Trace::Open(cl.trace, &error)) {
        std::fprintf(stderr, "openhouse: %s\n", error.c_str());
        return 2;
    }

    if (bootWorker.joinable())
        bootWorker.join();
    else
        booted = engine.Boot(errors);
    if (!booted) {
        for (auto& e : errors) std::fprintf(stderr, "openhouse: %s\n", e.c_str());
        if (Settings::Refused()) return kExitSaveFolderInUse;
        std::fprintf(stderr, "openhouse: the game data has %zu fault%s; not starting.\n",
                     errors.size(), errors.size() == 1 ? "" : "s");
        return 1;
    }

    Engine::AddDebugHook([] {
        std::string out;
        if (GameManager* gm = GameManager::Instance())
            out += "level " + std::to_string(GameManager::GlobalLevel()) + ", state " +
                   GameStateName(gm->CurrentState()) + "\n";
        if (AnalyticsUploader* up = AnalyticsUpload::Current()) {
            out += "analytics upload: ";
            if (!up->HasEndpoint())
                out += "no collector";
            else if (!up->Sharing())
                out += "off (the player's switch)";
            else
                out += "delivered through " + std::to_string(up->DeliveredThrough()) +
                       (up->InFlight() ? ", sending" : "") +
                       (up->Failures() ? ", away, next try in " +
                                             std::to_string(int(up->SecondsUntilRetry())) + " s"
                                       : "");
            out += "\n";
        }
        if (UICanvasManager* canvases = UICanvasManager::Instance()) {
            out += "canvas:";
            for (auto& c : canvases->AllCanvases())
                if (c.Get() && c->gameObject()->activeInHierarchy()) out += " " + c->Type().name;
            out += "\n";
        }
        return out;
    });

    PlayerBot bot(cl.seeded ? cl.seed ^ 0x5eedb07ull : RandomSeeds::NextSeed());
    if (cl.autoplay) engine.AddBeforeFrameHook([&](Engine& e) { bot.BeforeFrame(e); });
    // Levels completed in this run, whatever the stored counter holds; stop once the
    // reloaded scene has run a frame.
    int32_t framesAfter = -1;
    if (cl.levels > 0) {
        engine.AddBeforeFrameHook([&](Engine& e) {
            if (framesAfter >= 0) {
                if (++framesAfter >= 2) e.RequestQuit();
            } else if (GameManager::LevelsCompletedThisRun() >= cl.levels) {
                framesAfter = 0;
            }
        });
    }

    LoopOptions loop;
    loop.maxFrames = cl.frames;
    loop.screenshotPath = cl.screenshot;
    loop.dataDir = opt.dataDir;
    loop.cacheDir = opt.saveDir.empty() ? std::string() : opt.saveDir + "/cache";
    loop.fixedStep = !cl.screenshot.empty();
    loop.quality = cl.quality;
    loop.windowWidth = cl.windowWidth;
    loop.windowHeight = cl.windowHeight;
    loop.safeInsets = cl.safeArea;
    // A player who leaves pauses the level; the bot and screenshot runs never leave.
    loop.followFocus = !cl.autoplay && cl.screenshot.empty();
    int status = 0;
    if (cl.headless) {
        RunHeadless(engine, loop);
        // Nobody watched this run: its status is the only way to learn that progress was lost.
        if (Settings::Unsaved()) {
            std::fprintf(stderr, "openhouse: the run ended with progress not saved (%s)\n",
                         Settings::SaveProblem().c_str());
            status = kExitProgressNotSaved;
        }
    } else {
        status = RunWindowed(engine, loop, &error);
        if (status != 0) std::fprintf(stderr, "openhouse: %s\n", error.c_str());
    }
    // What the last levels queued goes out now, within a bound; whatever is left waits in the
    // queue for the next run.
    AnalyticsUpload::Flush(kExitUploadSeconds);
    Trace::Close();
    return status;
}

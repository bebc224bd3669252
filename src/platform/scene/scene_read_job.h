// Reads, parses and checks one scene file on a worker thread, for the additive scene loads.
//
//   SceneReadJob job(dataDir, "SampleScene");   // the worker starts at once
//   job.Poll(0);  job.Progress();               // per frame: how far it is, 0 to 1
//   if (job.Finished() && job.Ok()) loader::BuildCompiledScene(job.Doc(), scene, created);
//
// The worker does three steps: read the file's bytes, parse the JSON, check and convert it
// into the loader's compiled form. It makes no objects and touches no component: building the
// scene from the compiled form stays on the main thread (SceneManager does it). While a job
// runs the asset database must stay as it is (it only changes at start-up); the engine ends
// every job before it clears the assets. Poll(n) waits until n steps are done, so frame loops
// that replay (headless, fixed steps) see the same progress on the same frame in every run;
// Poll(0) never waits. Without threads (a browser build without them) Poll runs the steps.
// Owned by its scene-load operation; the destructor asks the worker to stop and joins it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/scene/scene_loader_doc.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define OPENHOUSE_SCENE_READ_INLINE 1
#endif

namespace openhouse {

class SceneReadJob {
public:
    static constexpr int kSteps = 3;  // read, parse, compile

    SceneReadJob(std::string dataDir, std::string sceneName);
    ~SceneReadJob();
    SceneReadJob(const SceneReadJob&) = delete;
    SceneReadJob& operator=(const SceneReadJob&) = delete;

    // Waits until at least `steps` steps have finished or the job has ended (main thread).
    void Poll(int steps);
    // Steps done plus the running step's share, over kSteps: 0 to 1. Any thread.
    float Progress() const;
    int StepsDone() const { return stepsDone_.load(); }
    bool Finished() const { return finished_.load(); }

    // After Finished(), main thread: whether the file is a sound scene, its compiled form and
    // the faults found (file, JSON pointer, what was expected).
    bool Ok() const { return ok_; }
    const loader::FileDoc& Doc() const { return doc_; }
    const std::vector<std::string>& Errors() const { return errors_; }

private:
    void Run();
    bool RunStep(int step);
    void EndStep(bool more);

    std::string dataDir_, sceneName_;
    std::string text_;
    loader::FileDoc doc_;
    std::vector<std::string> errors_;
    bool ok_ = false;
    // The parsed file lives only between the parse and the compile step.
    struct Parsed;
    std::unique_ptr<Parsed> parsed_;

    std::atomic<int> stepsDone_{0};
    std::atomic<float> stepShare_{0};  // of the running step, 0 to 1
    std::atomic<bool> finished_{false};
    std::atomic<bool> cancel_{false};
    std::mutex mutex_;
    std::condition_variable stepEnded_;
#ifndef OPENHOUSE_SCENE_READ_INLINE
    std::thread worker_;
#endif
};

}  // namespace openhouse

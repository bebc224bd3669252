// The worker of an additive scene load: read, parse and check a scene file off the main thread.
#include "platform/scene/scene_read_job.h"

#include <algorithm>
#include <cstdio>

#include "platform/scene/scene_loader_parts.h"

namespace openhouse {

// Takes a scene file from bytes to JSON to compiled document in three steps, each using what the
// one before left in the members. Run takes the steps in order on the worker, or Poll does without
// threads, and both close each step with EndStep, which counts it and wakes a waiting Poll. A
// failed step ends the job early. Results and errors are plain members without a lock, so the main
// thread may read them only once the job has finished.
struct SceneReadJob::Parsed {
    Json json;
};

namespace {
// Bytes read between two progress reports and two looks at the stop request.
constexpr size_t kReadChunk = 64 * 1024;
}  // namespace

SceneReadJob::SceneReadJob(std::string dataDir, std::string sceneName)
    : dataDir_(std::move(dataDir)), sceneName_(std::move(sceneName)) {
#ifndef OPENHOUSE_SCENE_READ_INLINE
    worker_ = std::thread([this] { Run(); });
#endif
}

SceneReadJob::~SceneReadJob() {
    // The stop is seen between read chunks and between steps. A parse or compile under way runs to
    // its end, and the join waits for it.
    cancel_ = true;
#ifndef OPENHOUSE_SCENE_READ_INLINE
    if (worker_.joinable()) worker_.join();
#endif
}

void SceneReadJob::Run() {
    for (int step = 0; step < kSteps && !cancel_; ++step) {
        bool more = RunStep(step);
        EndStep(more && step + 1 < kSteps);
        if (!more) return;
    }
    // A stop between two steps has no EndStep to mark the end, so it is marked here.
    if (cancel_ && !finished_) {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    stepEnded_.notify_all();
}

// Marks the running step done; the job has ended when nothing more follows.
void SceneReadJob::EndStep(bool more) {
    {
        // The lock keeps a change from falling between Poll's test and its sleep, where the
        // wake-up would be lost.
        std::lock_guard<std::mutex> lock(mutex_);
        stepShare_ = 0;
        ++stepsDone_;
        if (!more) finished_ = true;
    }
    stepEnded_.notify_all();
}

bool SceneReadJob::RunStep(int step) {
    loader::Report report(loader::Label(dataDir_, loader::SceneFile(dataDir_, sceneName_)),
                          errors_);
    switch (step) {
        case 0: {
            // stdio rather than iostreams: the web build's code stays smaller.
            std::FILE* in = std::fopen(loader::SceneFile(dataDir_, sceneName_).c_str(), "rb");
            if (!in) {
                report.At("", "cannot be read");
                return false;
            }
            long end = -1;
            if (std::fseek(in, 0, SEEK_END) == 0) end = std::ftell(in);
            std::rewind(in);
            const auto size = static_cast<size_t>(std::max<long>(end, 0));
            text_.resize(size);
            size_t done = 0;
            // A file of 150000 bytes takes three reads: 65536, 65536 and 18928.
            while (done < size && !cancel_) {
                size_t n = std::min(kReadChunk, size - done);
                const size_t got = std::fread(text_.data() + done, 1, n, in);
                done += got;
                stepShare_ = static_cast<float>(done) / static_cast<float>(size);
                if (got < n) break;
            }
            std::fclose(in);
            if (done < size && !cancel_) {
                report.At("", "cannot be read to its end");
                return false;
            }
            return !cancel_;
        }
        case 1: {
            parsed_ = std::make_unique<Parsed>();
            bool ok = loader::ParseJson(text_, report, parsed_->json);
            // The swap frees the buffer, which clear() needn't do, so text and compiled form
            // aren't held together.
            std::string().swap(text_);
            return ok;
        }
        default: {
            const size_t before = errors_.size();
            bool ok = loader::CompileSceneJson(dataDir_, parsed_->json, report, doc_);
            parsed_.reset();
            ok_ = ok && errors_.size() == before;
            return ok_;
        }
    }
}

void SceneReadJob::Poll(int steps) {
    if (steps > kSteps) steps = kSteps;
#ifdef OPENHOUSE_SCENE_READ_INLINE
    // One step per frame at least, so the bar still moves without a worker.
    if (steps < stepsDone_ + 1) steps = stepsDone_ + 1;
    while (!finished_ && stepsDone_ < steps) {
        int step = stepsDone_;
        bool more = RunStep(step);
        EndStep(more && step + 1 < kSteps);
    }
#else
    std::unique_lock<std::mutex> lock(mutex_);
    // A job that failed in its first step also ends the wait, though its count never reaches
    // steps.
    stepEnded_.wait(lock, [&] { return finished_ || stepsDone_ >= steps; });
#endif
}

float SceneReadJob::Progress() const {
    if (finished_) return 1.0f;
    // Only the read step sets a share: half the bytes give 0.5 / 3, about 0.17.
    float p = (static_cast<float>(stepsDone_) + stepShare_) / static_cast<float>(kSteps);
    return p > 1.0f ? 1.0f : p;
}

}  // namespace openhouse

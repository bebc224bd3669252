// How much the 3D picture costs, fitted to the machine: the multisampling level and the 3D
// render scale chosen together from measured frame times, lowered when frames run long and
// raised again when there is room.
//
//   QualityGovernor quality(QualityChoice::Auto);
//   renderer.SetMultisampling(quality.Samples());  renderer.SetRenderScale(quality.Scale());
//   ... each frame:  if (quality.Observe(frameWorkSeconds)) set both again
//
// A fixed choice (low, medium, high) never changes. Auto starts at high and judges every
// second of frames (the first second included) against a 60 Hz budget: a second whose slow
// frames run past the budget steps down a level (two when even its typical frame is twice
// the budget); three seconds in a row with plenty of room step up again. Pure logic: the
// window loop feeds it the time each frame's work took.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace openhouse {

enum class QualityLevel { Low, Medium, High };
enum class QualityChoice { Auto, Low, Medium, High };

// "low", "medium", "high" or "auto"; false for anything else.
bool ParseQualityChoice(std::string_view text, QualityChoice& out);
const char* QualityLevelName(QualityLevel level);
// Multisampling samples of the 3D target at a level: 0, 2, 4.
int SamplesFor(QualityLevel level);
// The 3D target's size as a share of the drawable's, per side, at a level: 1 at high, less
// below (the picture is upscaled with filtering; the UI always stays at full resolution).
float RenderScaleFor(QualityLevel level);
// The scale actually drawn at on a screen of `pixelsPerPoint` (drawable / window size): no
// more than kMaxScenePixelsPerPoint pixels per point, since past that a phone's screen shows
// no more detail and the cost grows with the square of the density.
constexpr float kMaxScenePixelsPerPoint = 2.0f;
float CappedRenderScale(float scale, float pixelsPerPoint);

class QualityGovernor {
public:
    static constexpr double kBudgetSeconds = 1.0 / 60.0;
    // A judgement every second of frames: sixty at the budget, fewer when they run long (a
    // slow phone would wait many seconds for sixty), but never on fewer than a handful.
    static constexpr int kFramesPerJudgement = 60;
    static constexpr int kFewestFramesPerJudgement = 8;
    static constexpr double kSecondsPerJudgement = 1.0;
    static constexpr int kRoomyJudgementsToRise = 3;

    explicit QualityGovernor(QualityChoice choice);
    // One frame's work in seconds; true when the level changed with it.
    bool Observe(double frameSeconds);
    QualityLevel level() const { return level_; }
    int Samples() const { return SamplesFor(level_); }
    float Scale() const { return RenderScaleFor(level_); }
    bool adapts() const { return adapts_; }

private:
    bool Judge();

    QualityLevel level_ = QualityLevel::High;
    bool adapts_ = true;
    std::vector<double> window_;
    double windowSeconds_ = 0;
    int roomy_ = 0;
};

}  // namespace openhouse

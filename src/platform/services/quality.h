// How much the 3D picture costs, fitted to the machine: the multisampling level and the 3D
// render scale chosen together from measured frame times, lowered when frames run long and
// raised again when there is room.
//
//   QualityGovernor quality(QualityChoice::Auto, storedLevel);
//   quality.SetSoftwareRenderer(IsSoftwareRenderer(glRendererName));
//   renderer.SetMultisampling(quality.Samples());  renderer.SetRenderScale(quality.Scale());
//   ... each frame:  if (quality.Observe(frameWorkSeconds)) set both again
//                    if (quality.Settled(level)) store it for the next start
//
// A fixed choice (low, medium, high) never changes. Auto starts where it last settled (high the
// first time) and judges each quarter second of frames (the first included) against a 60 Hz
// budget: a quarter whose slow frames run past the budget steps down a level (two when even its
// typical frame is twice the budget); three seconds in a row with plenty of room step up again.
// Auto on a software renderer (llvmpipe, SwiftShader) never multisamples: there a multisampled
// picture costs twice the 3D pass at any sample count. Pure logic: the window loop feeds it the
// time each frame's work took and keeps the settled level in the save folder.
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
// Whether a GL renderer's name (GL_RENDERER, or WebGL's unmasked one) is a software rasteriser.
bool IsSoftwareRenderer(std::string_view rendererName);

class QualityGovernor {
public:
    static constexpr double kBudgetSeconds = 1.0 / 60.0;
    static constexpr double kJudgementSeconds = 0.25;  // of frame time between judgements
    static constexpr int kRoomyJudgementsToRise = 12;  // three seconds of room
    static constexpr int kJudgementsToSettle = 8;      // two seconds at one level

    explicit QualityGovernor(QualityChoice choice, QualityLevel autoStart = QualityLevel::High);
    void SetSoftwareRenderer(bool software) { software_ = software; }
    // One frame's work in seconds; true when the level changed with it.
    bool Observe(double frameSeconds);
    // True once each time auto has held a level for kJudgementsToSettle judgements in a row,
    // with that level.
    bool Settled(QualityLevel& level);
    QualityLevel level() const { return level_; }
    int Samples() const { return adapts_ && software_ ? 0 : SamplesFor(level_); }
    float Scale() const { return RenderScaleFor(level_); }
    bool adapts() const { return adapts_; }

private:
    bool Judge();

    QualityLevel level_ = QualityLevel::High;
    bool adapts_ = true;
    bool software_ = false;
    std::vector<double> window_;
    double windowSeconds_ = 0;
    int roomy_ = 0;
    int steady_ = 0;  // judgements since the level last changed
    bool settledTold_ = false;
    bool skipNext_ = false;
};

}  // namespace openhouse

// The quality level: the choice given on the command line, or one that follows frame times.
#include "platform/services/quality.h"

#include <algorithm>

namespace openhouse {
namespace {

// A second is slow when its 90th-percentile frame is over the budget by this much.
constexpr double kSlowFactor = 1.15;
// And hopelessly slow, two levels at once, when its median frame is this far over.
constexpr double kVerySlowFactor = 2.0;
// A second has room when even its 90th-percentile frame stays under this share of the budget.
constexpr double kRoomFactor = 0.6;

QualityLevel Lower(QualityLevel l) {
    return l == QualityLevel::High ? QualityLevel::Medium : QualityLevel::Low;
}
QualityLevel Higher(QualityLevel l) {
    return l == QualityLevel::Low ? QualityLevel::Medium : QualityLevel::High;
}

}  // namespace

bool ParseQualityChoice(std::string_view text, QualityChoice& out) {
    if (text == "auto")
        out = QualityChoice::Auto;
    else if (text == "low")
        out = QualityChoice::Low;
    else if (text == "medium")
        out = QualityChoice::Medium;
    else if (text == "high")
        out = QualityChoice::High;
    else
        return false;
    return true;
}

const char* QualityLevelName(QualityLevel level) {
    switch (level) {
        case QualityLevel::Low:
            return "low";
        case QualityLevel::Medium:
            return "medium";
        case QualityLevel::High:
            return "high";
    }
    return "high";
}

int SamplesFor(QualityLevel level) {
    switch (level) {
        case QualityLevel::Low:
            return 0;
        case QualityLevel::Medium:
            return 2;
        case QualityLevel::High:
            return 4;
    }
    return 4;
}

float RenderScaleFor(QualityLevel level) {
    // Below about two thirds the street's windows and the furniture's edges smear.
    switch (level) {
        case QualityLevel::Low:
            return 0.7f;
        case QualityLevel::Medium:
            return 0.8f;
        case QualityLevel::High:
            return 1.0f;
    }
    return 1.0f;
}

float CappedRenderScale(float scale, float pixelsPerPoint) {
    if (!(scale > 0) || scale > 1) scale = 1;
    if (pixelsPerPoint > kMaxScenePixelsPerPoint)
        scale = std::min(scale, kMaxScenePixelsPerPoint / pixelsPerPoint);
    return scale;
}

QualityGovernor::QualityGovernor(QualityChoice choice) {
    adapts_ = choice == QualityChoice::Auto;
    if (choice == QualityChoice::Low) level_ = QualityLevel::Low;
    if (choice == QualityChoice::Medium) level_ = QualityLevel::Medium;
    window_.reserve(kFramesPerJudgement);
}

bool QualityGovernor::Observe(double frameSeconds) {
    if (!adapts_) return false;
    // A stall (a load, the window dragged) says nothing about drawing; it is not counted.
    if (!(frameSeconds >= 0) || frameSeconds > 0.25) return false;
    window_.push_back(frameSeconds);
    windowSeconds_ += frameSeconds;
    const int frames = static_cast<int>(window_.size());
    if (frames < kFramesPerJudgement &&
        (frames < kFewestFramesPerJudgement || windowSeconds_ < kSecondsPerJudgement))
        return false;
    const bool changed = Judge();
    window_.clear();
    windowSeconds_ = 0;
    return changed;
}

bool QualityGovernor::Judge() {
    std::sort(window_.begin(), window_.end());
    const double median = window_[window_.size() / 2];
    const double p90 = window_[window_.size() * 9 / 10];
    const QualityLevel before = level_;
    if (p90 > kBudgetSeconds * kSlowFactor) {
        roomy_ = 0;
        level_ = Lower(level_);
        if (median > kBudgetSeconds * kVerySlowFactor) level_ = Lower(level_);
    } else if (p90 < kBudgetSeconds * kRoomFactor) {
        if (++roomy_ >= kRoomyJudgementsToRise) {
            roomy_ = 0;
            level_ = Higher(level_);
        }
    } else {
        roomy_ = 0;
    }
    return level_ != before;
}

}  // namespace openhouse

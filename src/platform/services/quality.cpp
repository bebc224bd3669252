// The quality level: the choice given on the command line, or one that follows frame times.
#include "platform/services/quality.h"

#include <algorithm>
#include <cctype>

namespace openhouse {
namespace {

// A quarter second is slow when its 90th-percentile frame is over the budget by this much.
constexpr double kSlowFactor = 1.15;
// And hopelessly slow, two levels at once, when its median frame is this far over.
constexpr double kVerySlowFactor = 2.0;
// A quarter second has room when even its 90th-percentile frame stays under this share of the
// budget.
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

bool IsSoftwareRenderer(std::string_view rendererName) {
    // Mesa's llvmpipe and softpipe (and its older swrast), Chrome's and ANGLE's SwiftShader.
    for (std::string_view name : {"llvmpipe", "softpipe", "swrast", "SwiftShader"}) {
        if (rendererName.size() < name.size()) continue;
        for (size_t at = 0; at + name.size() <= rendererName.size(); ++at) {
            size_t i = 0;
            while (i < name.size() &&
                   std::tolower(static_cast<unsigned char>(rendererName[at + i])) ==
                       std::tolower(static_cast<unsigned char>(name[i])))
                ++i;
            if (i == name.size()) return true;
        }
    }
    return false;
}

QualityGovernor::QualityGovernor(QualityChoice choice, QualityLevel autoStart) {
    adapts_ = choice == QualityChoice::Auto;
    if (adapts_) level_ = autoStart;
    if (choice == QualityChoice::Low) level_ = QualityLevel::Low;
    if (choice == QualityChoice::Medium) level_ = QualityLevel::Medium;
    // A quarter second of frames at a few hundred a second at most.
    window_.reserve(256);
}

bool QualityGovernor::Observe(double frameSeconds) {
    if (!adapts_) return false;
    // A stall (a load, the window dragged) says nothing about drawing; it is not counted.
    if (!(frameSeconds >= 0) || frameSeconds > 0.25) return false;
    // The frame that made the new level's targets measures the change, not the level.
    if (skipNext_) {
        skipNext_ = false;
        return false;
    }
    if (window_.size() < window_.capacity()) window_.push_back(frameSeconds);
    windowSeconds_ += frameSeconds;
    if (windowSeconds_ + 1e-9 < kJudgementSeconds) return false;
    const bool changed = Judge();
    window_.clear();
    windowSeconds_ = 0;
    return changed;
}

bool QualityGovernor::Settled(QualityLevel& level) {
    if (!adapts_ || settledTold_ || steady_ < kJudgementsToSettle) return false;
    settledTold_ = true;
    level = level_;
    return true;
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
    if (level_ != before) {
        steady_ = 0;
        settledTold_ = false;
        skipNext_ = true;
    } else if (steady_ < kJudgementsToSettle) {
        ++steady_;
    }
    return level_ != before;
}

}  // namespace openhouse

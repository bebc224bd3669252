/*
 * Answers whether the game data is complete by combining two states: the program-wide source
 * pointer, and the current engine's own record of deferred reading and read faults. A recorded
 * fault outranks the source, so Poll stays Failed whatever the source reports later. Ready also
 * needs the deferral lifted, and progress values are clamped before a caller sees them.
 */
#include "platform/services/data_folder.h"

#include "platform/core/service.h"

namespace openhouse {

namespace {
// The program's, not a run's: the web page attaches itself before main() starts.
DataFolder::Source* g_source = nullptr;

// The engine's reading of the folder.
struct Reading final : ServiceState<Reading> {
    static constexpr const char* kName = "DataFolder";
    bool deferred = false;
    std::string fault;
};
}  // namespace

std::unique_ptr<Service> DataFolder::MakeService() {
    return std::make_unique<Reading>();
}

void DataFolder::SetSource(Source* source) {
    g_source = source;
}

bool DataFolder::FillsLate() {
    return g_source != nullptr;
}

DataFolder::State DataFolder::Poll() {
    if (!Reading::Current().fault.empty()) return State::Failed;
    return g_source ? g_source->Poll() : State::Complete;
}

float DataFolder::Progress() {
    switch (Poll()) {
        case State::Complete:
            return 1.0f;
        case State::Failed:
            return 0.0f;
        case State::Arriving:
            break;
    }
    // Only Arriving gets here, and without a source Poll does not return it, so g_source is not
    // null.
    const float p = g_source->Progress();
    return p < 0 ? 0.0f : p > 1 ? 1.0f : p;
}

float DataFolder::ShownBeforeStart() {
    const float shown = g_source ? g_source->ShownBeforeStart() : 0.0f;
    return shown < 0 ? 0.0f : shown > 1 ? 1.0f : shown;
}

void DataFolder::DeferRead(bool deferred) {
    Reading::Current().deferred = deferred;
}

void DataFolder::FailRead(const std::string& why) {
    std::string& fault = Reading::Current().fault;
    // The text doubles as the failed flag, so it must not be empty.
    fault = why.empty() ? "the game data could not be read" : why;
    if (g_source) g_source->Fail(fault);
}

bool DataFolder::Ready() {
    return !Reading::Current().deferred && Complete();
}

}  // namespace openhouse

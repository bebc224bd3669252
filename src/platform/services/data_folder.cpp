#include "platform/services/data_folder.h"

namespace openhouse {

namespace {
DataFolder::Source* g_source = nullptr;
bool g_readDeferred = false;
std::string g_readFault;
}  // namespace

void DataFolder::SetSource(Source* source) {
    g_source = source;
}

bool DataFolder::FillsLate() {
    return g_source != nullptr;
}

DataFolder::State DataFolder::Poll() {
    if (!g_readFault.empty()) return State::Failed;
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
    const float p = g_source->Progress();
    return p < 0 ? 0.0f : p > 1 ? 1.0f : p;
}

float DataFolder::ShownBeforeStart() {
    const float shown = g_source ? g_source->ShownBeforeStart() : 0.0f;
    return shown < 0 ? 0.0f : shown > 1 ? 1.0f : shown;
}

void DataFolder::DeferRead(bool deferred) {
    g_readDeferred = deferred;
}

void DataFolder::FailRead(const std::string& why) {
    g_readFault = why.empty() ? "the game data could not be read" : why;
    if (g_source) g_source->Fail(g_readFault);
}

bool DataFolder::Ready() {
    return !g_readDeferred && Complete();
}

void DataFolder::Reset() {
    g_readDeferred = false;
    g_readFault.clear();
}

}  // namespace openhouse

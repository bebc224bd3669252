// The social-network stand-in: initialisation a frame later, activation counted.
#include "platform/services/social_sdk.h"

#include <utility>

#include "platform/core/service.h"

namespace openhouse {

namespace {
struct State final : ServiceState<State> {
    static constexpr const char* kName = "SocialSdk";
    bool offline = false;
    bool initialized = false;
    bool initRunning = false;
    bool startedThisFrame = false;
    int32_t activations = 0;
    int32_t inits = 0;
    Event<> pending;  // the callbacks of the initialisation under way
};
State& S() {
    return State::Current();
}
}  // namespace

std::unique_ptr<Service> SocialSdk::MakeService() {
    return std::make_unique<State>();
}

Event<>& SocialSdk::Pending() {
    return S().pending;
}

bool SocialSdk::IsInitialized() {
    return S().initialized;
}

void SocialSdk::BeginInit() {
    ++S().inits;
    S().initRunning = true;
    S().startedThisFrame = true;
}

void SocialSdk::ActivateApp() {
    if (!S().initialized) return;  // the real SDK ignores it before initialisation, too
    ++S().activations;
}

int32_t SocialSdk::ActivationCount() {
    return S().activations;
}
int32_t SocialSdk::InitCount() {
    return S().inits;
}

void SocialSdk::SetOffline(bool offline) {
    S().offline = offline;
}

void SocialSdk::Pump() {
    State& s = S();
    if (!s.initRunning) return;
    // Started during this frame: it answers on the next one, as a network call would.
    if (s.startedThisFrame) {
        s.startedThisFrame = false;
        return;
    }
    s.initRunning = false;
    s.initialized = !s.offline;
    // Taken out first, so a callback that starts another initialisation waits for its own.
    Event<> done;
    std::swap(done, Pending());
    done.Invoke();
}

}  // namespace openhouse

// Once-per-process start of the analytics client and the social network.
#include "startup/sdk_integration.h"

#include "platform/core/log.h"
#include "platform/core/type_builder.h"
#include "platform/services/analytics.h"
#include "platform/services/analytics_upload.h"
#include "platform/services/social_sdk.h"

namespace openhouse {

// The first component to wake registers itself, survives scene changes and starts analytics, then
// the social SDK. The app's activation is reported at once if that SDK is already initialised,
// otherwise from InitCallback.
OPENHOUSE_REGISTER(SDKIntegration, Component) {
    r.Field("analyticsUrl", &SDKIntegration::analyticsUrl);
    r.Field("analyticsKey", &SDKIntegration::analyticsKey);
}

namespace {
Handle<SDKIntegration>& Registered() {
    static Handle<SDKIntegration> registered;
    return registered;
}
}  // namespace

SDKIntegration* SDKIntegration::Instance() {
    return Registered().Get();
}

void SDKIntegration::ResetClassState() {
    Registered().Reset();
}

void SDKIntegration::Awake() {
    if (SDKIntegration* first = Registered().Get(); first && first != this) {
        Destroy(gameObject());
        // Destroy does not leave this method; without the return a duplicate would take over the
        // registration and initialise everything again.
        return;
    }
    Registered() = this;
    gameObject()->DontDestroyOnLoad();
    AnalyticsClient::Initialize();
    AnalyticsUpload::UseAuthoredEndpoint(analyticsUrl, analyticsKey);
    // ResetClassState clears only the registered handle, so a later first component can find the
    // SDK already initialised and must not call Init again.
    if (SocialSdk::IsInitialized()) {
        SocialSdk::ActivateApp();
        return;
    }
    SocialSdk::Init(this, &SDKIntegration::InitCallback);
}

void SDKIntegration::InitCallback() {
    // Being called back does not prove success, so the SDK's state decides.
    if (SocialSdk::IsInitialized()) {
        SocialSdk::ActivateApp();
    } else {
        Log::Info("Failed to Initialize the Facebook SDK");
    }
}

}  // namespace openhouse

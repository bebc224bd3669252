// Our stand-in for the social network's SDK: the three calls the game makes of it.
//
//   if (SocialSdk::IsInitialized()) SocialSdk::ActivateApp();
//   else SocialSdk::Init(this, &SDKIntegration::OnInitialized);   // called on a later frame
//
// Init completes on the next frame, on the main thread, through the given (object, member)
// callback; a callback whose object has gone by then is not called. With SetOffline(true)
// (--social-offline) the initialisation completes without the SDK being initialised, as on
// a phone without a network. Nothing is sent anywhere. Engine-owned: the engine makes it (not
// initialised), says at boot whether it is offline and pumps it once per frame.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/core/event.h"

namespace openhouse {

class Service;

class SocialSdk {
public:
    static bool IsInitialized();
    template <class T>
    static void Init(T* object, void (T::*done)()) {
        Pending().AddListener(object, done);
        BeginInit();
    }
    static void ActivateApp();
    static int32_t ActivationCount();  // activations reported since the engine was made
    static int32_t InitCount();        // initialisations started since the engine was made

    // Engine side.
    static std::unique_ptr<Service> MakeService();
    static void SetOffline(bool offline);
    static void Pump();  // completes an initialisation started on an earlier frame

private:
    static Event<>& Pending();
    static void BeginInit();
};

}  // namespace openhouse

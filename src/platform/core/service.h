// Where a platform service keeps its state: in an object that the engine makes, starts and
// ends, not in statics. The service's class-wide calls reach the object of the running engine.
//
//   struct Clock final : ServiceState<Clock> { static constexpr const char* kName = "Time"; ... };
//   std::unique_ptr<Service> Time::MakeService() { return std::make_unique<Clock>(); }
//   float Time::deltaTime() { return Clock::Current().delta; }      // in game_time.cpp
//
// The engine makes every service in its stated order (engine.h) and destroys them in the
// reverse order, so each may use those made before it, from its start to its end. The newest
// state of a kind is the current one until it goes. A call with none made is a programming
// error: it stops the program and names the service. Tests make a fresh engine, and with it
// fresh services, rather than resetting anything. The current state is set and cleared on the
// thread that makes and destroys the engine, before any worker that uses it starts and after
// it is joined; a service that other threads reach says how in its own header.
#pragma once

namespace openhouse {

// What the engine holds each service's state as.
class Service {
public:
    Service() = default;
    virtual ~Service() = default;
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;
};

// Stops the program: a service was used with no engine made.
[[noreturn]] void NoServiceRunning(const char* serviceName);

// The base of one service's state; T names the service in T::kName.
template <class T>
class ServiceState : public Service {
public:
    static T& Current() {
        if (!current_) NoServiceRunning(T::kName);
        return static_cast<T&>(*current_);
    }
    // Null while no engine holds one.
    static T* Find() { return static_cast<T*>(current_); }

protected:
    ServiceState() { current_ = this; }
    ~ServiceState() override {
        if (current_ == this) current_ = nullptr;
    }

private:
    // The base's own type, so nothing casts to T before T is made or after it is gone.
    static inline ServiceState* current_ = nullptr;
};

}  // namespace openhouse

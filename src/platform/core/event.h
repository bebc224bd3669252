// Multicast callbacks: listeners are (object, member function) pairs.
//
//   static Event<GameState> GameStateChangeEvent;
//   GameStateChangeEvent.AddListener(this, &SceneControl::SwitchScene);
//   GameStateChangeEvent.Invoke(GameState::Start);
//
// Invoke calls the listeners present when it starts, in the order they were added, so a
// listener may add or remove listeners (even itself) or raise the event again; one added
// during a raise waits for the next raise, one removed during a raise is not called after its
// removal. A listener whose object has been destroyed is skipped and dropped; removing uses an
// equal pair. The event does not own its listeners. Main thread only.
#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/object.h"

namespace openhouse {

template <class... Args>
class Event {
public:
    template <class T>
    void AddListener(T* object, void (T::*fn)(Args...)) {
        Listener l;
        l.object = object;
        l.life = object->Life();
        l.key = MemberKey(fn);
        l.call = [object, fn](Args... a) { (object->*fn)(a...); };
        listeners_.push_back(std::make_shared<Listener>(std::move(l)));
    }
    template <class T>
    void RemoveListener(T* object, void (T::*fn)(Args...)) {
        auto key = MemberKey(fn);
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
            // A dead entry may share its address with a newer object: never take it for that one.
            if (Live(**it) && (*it)->object == object && (*it)->key == key) {
                (*it)->removed = true;
                listeners_.erase(it);
                return;
            }
        }
    }
    void RemoveAllListeners() {
        for (auto& l : listeners_) l->removed = true;
        listeners_.clear();
    }
    size_t ListenerCount() const {
        size_t n = 0;
        for (auto& l : listeners_)
            if (Live(*l)) ++n;
        return n;
    }

    void Invoke(Args... args) {
        if (listeners_.empty()) return;
        std::vector<std::shared_ptr<Listener>> snapshot = listeners_;
        bool sawDead = false;
        for (auto& l : snapshot) {
            if (l->removed) continue;
            if (!Live(*l)) {
                sawDead = true;
                continue;
            }
            l->call(args...);
        }
        if (sawDead) {
            std::erase_if(listeners_, [](const std::shared_ptr<Listener>& l) { return !Live(*l); });
        }
    }

private:
    struct Listener {
        const void* object = nullptr;
        std::weak_ptr<LifeToken> life;
        std::vector<unsigned char> key;
        std::function<void(Args...)> call;
        bool removed = false;
    };
    static bool Live(const Listener& l) {
        auto t = l.life.lock();
        return t && t->alive;
    }
    template <class F>
    static std::vector<unsigned char> MemberKey(F fn) {
        std::vector<unsigned char> k(sizeof fn);
        std::memcpy(k.data(), &fn, sizeof fn);
        return k;
    }
    std::vector<std::shared_ptr<Listener>> listeners_;
};

}  // namespace openhouse

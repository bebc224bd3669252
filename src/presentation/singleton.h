// The single-instance rule of the game's managers: the first one registers, a second one
// reports itself and removes its own scene object.
//
//   void Awake() override { if (!Singleton<ColorManager>::Register(this)) return; ... }
//   ColorManager* palette = Singleton<ColorManager>::Get();
//
// The registration is a weak handle, so a manager destroyed with its scene reads as absent
// and the next scene's manager registers afresh.
#pragma once

#include "platform/core/log.h"
#include "platform/core/object.h"

namespace openhouse {

template <class T>
class Singleton {
public:
    static bool Register(T* self) {
        T* current = Slot().Get();
        if (current && current != self) {
            Log::Error("Tried to create a second instance of this singleton!");
            Destroy(self->gameObject());
            return false;
        }
        Slot() = self;
        return true;
    }
    static T* Get() { return Slot().Get(); }
    static void Set(T* value) { Slot() = value; }

private:
    static Handle<T>& Slot() {
        static Handle<T> slot;
        return slot;
    }
};

}  // namespace openhouse

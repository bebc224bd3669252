// Multicast callbacks: order, removal by pair, changes and re-raising during a raise, and
// listeners whose objects are gone.
#include "platform/core/event.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/type_builder.h"

namespace openhouse {
namespace {

// The tests register member functions of probe components on an Event<int>, raise it, and compare
// the strings the probes appended to one shared log, so the order of the log is the order of the
// calls. Some callbacks only log, while others change the event or raise it again in the middle of
// a raise. A probe's log, event and other pointers must therefore be set before a raise reaches a
// callback that uses them.
class EventEar final : public Component {
    OPENHOUSE_TYPE(EventEar)
public:
    EventEar(std::string n = {}, std::vector<std::string>* l = nullptr)
        : name(std::move(n)), log(l) {}
    std::string name;
    std::vector<std::string>* log = nullptr;
    Event<int>* event = nullptr;
    EventEar* other = nullptr;

    void Hear(int v) { log->push_back(name + ":" + std::to_string(v)); }
    void Echo(int v) { log->push_back(name + " echo:" + std::to_string(v)); }
    // Removes its own pair while Invoke is still going through the listeners, so event has to be
    // the one being raised.
    void HearOnce(int v) {
        Hear(v);
        event->RemoveListener(this, &EventEar::HearOnce);
    }
    void HearAndAddOther(int v) {
        Hear(v);
        event->AddListener(other, &EventEar::Hear);
    }
    // The value counts the nested raises down: starting at 2 it raises 1, then 0, and there it
    // stops.
    void HearAndRaiseAgain(int v) {
        Hear(v);
        if (v > 0) event->Invoke(v - 1);
    }
};

OPENHOUSE_REGISTER(EventEar, Component) {}

using Heard = std::vector<std::string>;

TEST(Event, ListenersRunInTheOrderAddedAndRemovalNeedsTheEqualPair) {
    Heard log;
    EventEar a("a", &log), b("b", &log);
    Event<int> e;
    e.AddListener(&a, &EventEar::Hear);
    e.AddListener(&b, &EventEar::Hear);
    e.AddListener(&a, &EventEar::Echo);
    e.Invoke(1);
    EXPECT_EQ(log, (Heard{"a:1", "b:1", "a echo:1"}));

    log.clear();
    // Both halves are registered, b with Hear and a with Echo, but not as this pair, so neither
    // may go.
    e.RemoveListener(&b, &EventEar::Echo);  // never added: nothing changes
    e.RemoveListener(&a, &EventEar::Hear);
    e.Invoke(2);
    EXPECT_EQ(log, (Heard{"b:2", "a echo:2"}));
    EXPECT_EQ(e.ListenerCount(), 2u);
}

TEST(Event, ThePairAddedTwiceIsCalledTwiceAndRemovedOneAtATime) {
    Heard log;
    EventEar a("a", &log);
    Event<int> e;
    e.AddListener(&a, &EventEar::Hear);
    e.AddListener(&a, &EventEar::Hear);
    e.Invoke(1);
    e.RemoveListener(&a, &EventEar::Hear);
    e.Invoke(2);
    EXPECT_EQ(log, (Heard{"a:1", "a:1", "a:2"}));
}

TEST(Event, ARaiseCallsTheListenersPresentWhenItStarted) {
    Heard log;
    Event<int> e;
    EventEar once("once", &log), adder("adder", &log), late("late", &log), last("last", &log);
    once.event = adder.event = &e;
    adder.other = &late;
    e.AddListener(&once, &EventEar::HearOnce);
    e.AddListener(&adder, &EventEar::HearAndAddOther);
    e.AddListener(&last, &EventEar::Hear);
    e.Invoke(1);
    // The one that removed itself still let the rest run; the one added waits for next time.
    EXPECT_EQ(log, (Heard{"once:1", "adder:1", "last:1"}));
    log.clear();
    e.RemoveListener(&adder, &EventEar::HearAndAddOther);
    e.Invoke(2);
    // The late listener was appended during the first raise, so it stands behind the last one.
    EXPECT_EQ(log, (Heard{"last:2", "late:2"}));
}

TEST(Event, AListenerMayRaiseTheEventAgain) {
    Heard log;
    Event<int> e;
    EventEar a("a", &log), b("b", &log);
    a.event = &e;
    e.AddListener(&a, &EventEar::HearAndRaiseAgain);
    e.AddListener(&b, &EventEar::Hear);
    e.Invoke(2);
    // Listener a raises 1 before b has heard 2, and 0 before b has heard 1, so b's calls come out
    // innermost first.
    EXPECT_EQ(log, (Heard{"a:2", "a:1", "a:0", "b:0", "b:1", "b:2"}));
}

TEST(Event, ListenersOfDestroyedObjectsAreSkippedAndDropped) {
    Heard log;
    Event<int> e;
    EventEar kept("kept", &log), gone("gone", &log);
    // The optional lets this listener's lifetime really end inside the test, while the other is
    // only passed to Destroy and stays in scope.
    std::optional<EventEar> freed(std::in_place, "freed", &log);
    e.AddListener(&gone, &EventEar::Hear);
    e.AddListener(&*freed, &EventEar::Hear);
    e.AddListener(&kept, &EventEar::Hear);
    Destroy(&gone);
    freed.reset();
    // Asked before any raise, so the count itself must leave out both dead listeners.
    EXPECT_EQ(e.ListenerCount(), 1u);
    e.Invoke(1);
    EXPECT_EQ(log, (Heard{"kept:1"}));
}

TEST(Event, RemovingTakesTheLiveListenerEvenWhenADeadOneSharesItsAddress) {
    // A new object built where a destroyed listener used to be must not be confused with it.
    Heard log;
    Event<int> e;
    alignas(EventEar) unsigned char storage[sizeof(EventEar)];
    auto* address = reinterpret_cast<EventEar*>(storage);
    std::construct_at(address, "old", &log);
    e.AddListener(address, &EventEar::Hear);
    std::destroy_at(address);
    std::construct_at(address, "new", &log);
    e.AddListener(address, &EventEar::Hear);
    // The dead pair and the live one now hold the same address and method. Taking the first match
    // by address would leave the live listener to be called.
    e.RemoveListener(address, &EventEar::Hear);
    e.Invoke(1);
    EXPECT_EQ(log, Heard{});
    EXPECT_EQ(e.ListenerCount(), 0u);
    // The byte array runs no destructor for the object built in it.
    std::destroy_at(address);
}

TEST(Event, RaisingWithoutListenersDoesNothing) {
    Heard log;
    EventEar a("a", &log);
    Event<int> never;
    never.Invoke(1);
    EXPECT_EQ(never.ListenerCount(), 0u);

    Event<int> cleared;
    cleared.AddListener(&a, &EventEar::Hear);
    cleared.RemoveAllListeners();
    cleared.Invoke(2);
    EXPECT_EQ(cleared.ListenerCount(), 0u);
    EXPECT_EQ(log, Heard{});
}

}  // namespace
}  // namespace openhouse

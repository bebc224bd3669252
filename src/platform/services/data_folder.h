// Whether the data folder holds every file yet. A desktop or headless run reads an installed
// folder, always complete; the browser page starts the game with only what the loading screen
// needs and writes the rest into the folder when its download arrives.
//
//   if (DataFolder::Ready()) LoadTheLevel();          // every file there and read by the engine
//   float shown = DataFolder::Progress();             // 0 to 1 of what is still coming
//
// The platform that fills the folder late attaches a Source; without one the folder is
// complete. Engine::Boot reads what is there and, while the rest is still coming, holds the
// rest of its reading (DeferRead) until the folder is complete; Ready() is false until then.
// A download that fails, or late files the engine cannot read, leave the folder Failed for
// good: Ready() never turns true, so nothing starts on half the data. The source is the
// program's (attached once, before the engine); what the engine has read is the engine's, one
// state for each engine. Main thread only.
#pragma once

#include <memory>
#include <string>

namespace openhouse {

class Service;

class DataFolder {
public:
    enum class State { Complete, Arriving, Failed };

    // What fills the folder late (the web page). Asked from the main thread between frames.
    class Source {
    public:
        virtual ~Source() = default;
        // Complete only once every file has been written; never goes back to Arriving. A
        // failed download is told to the player by the source itself (the page says why).
        virtual State Poll() = 0;
        virtual float Progress() = 0;  // 0 to 1 of the late part
        // The engine could not use what arrived: shown to the player where the source can.
        virtual void Fail(const std::string& why) = 0;
        // The share of one loading bar, from the start, that the source's own indicator has
        // shown before the game's first frame (the page's splash): the game's bar goes on from
        // there.
        virtual float ShownBeforeStart() { return 0; }
    };
    static void SetSource(Source* source);  // null: the folder is complete (the default)
    // Whether a source fills the folder late (asked without polling it, which would have the
    // page write what has arrived).
    static bool FillsLate();

    static State Poll();
    static bool Complete() { return Poll() == State::Complete; }
    static float Progress();  // 1 when complete
    // What Source::ShownBeforeStart says, 0 to 1 (0 without a source).
    static float ShownBeforeStart();

    // The engine's side: it has read only part of the folder and reads the rest on arrival
    // (true), or it has read the rest (false). A fault found in the late files fails the folder.
    static void DeferRead(bool deferred);
    static void FailRead(const std::string& why);
    // Every file is there and the engine has read it: late content may be used.
    static bool Ready();
    // The engine's: its reading of the folder, with no read deferred and no read fault.
    static std::unique_ptr<Service> MakeService();
};

}  // namespace openhouse

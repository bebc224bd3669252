// The key-value settings store: a few integers kept between runs (the level counter).
//
//   Settings::Open(saveDir);                  // once at start-up
//   int level = Settings::GetInt("Level", 0);
//   Settings::SetInt("Level", level + 1);     // on disk before this returns
//
// One JSON file, settings.json, in the save folder. Every write replaces the whole file
// atomically (temporary file, flush, rename, directory flush), so a killed process leaves
// either the old or the new file, never half of one. A file that cannot be read as settings
// is reported, moved aside as settings.json.corrupt-<n>, and the store starts from defaults.
// A key whose value is not a 32-bit whole number (7 and 7.0 both are) is reported once and
// reads as its default; the other keys keep their values. A key given twice is reported and
// its last value used. Keys the game does not read are kept as they are. Only regular files up
// to 64 KiB are read. One game at a time holds a save folder: Open takes an advisory lock on
// settings.lock, dropped when the process ends, however it ends; a lock that cannot be taken
// (settings.lock a folder, a link that leads nowhere) refuses the folder as a held one does.
// A failed write is said once (log and SaveProblem()); the game plays on with the values in
// memory, and Unsaved() tells the caller that the latest change is not on disk.
// The engine makes one store for its run (MakeService) and opens it at boot; without Open() the
// store lives in memory only (tests, runs without a save folder). The lock goes with the store.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace openhouse {

class Service;

class Settings {
public:
    // Returns false (and logs why) when the folder cannot be used; the store then runs in
    // memory so the game can still be played. Also false when the folder cannot be held for
    // this game alone (Refused()): the caller should stop rather than play on.
    static bool Open(const std::string& saveDir);
    static int32_t GetInt(const std::string& key, int32_t defaultValue);
    static void SetInt(const std::string& key, int32_t value);
    static bool HasKey(const std::string& key);
    static std::string FilePath();  // empty in memory
    static bool InUseByAnotherGame();
    // Open refused the folder: another game holds it, or its lock cannot be taken. One line.
    static bool Refused();
    static std::string RefusedWhy();
    // True while the latest change could not be written (a read-only or full save folder, no
    // usable folder at all, or in the browser a mirror that refused it: save_sync.h); false
    // again after a write succeeds.
    static bool Unsaved();
    // One line for the player while progress is not being saved; empty otherwise.
    static std::string SaveProblem();

    // The engine's: an empty store in memory, which the calls above use.
    static std::unique_ptr<Service> MakeService();
};

}  // namespace openhouse

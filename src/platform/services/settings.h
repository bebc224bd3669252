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
// Without Open() the store lives in memory only (tests).
#pragma once

#include <cstdint>
#include <string>

namespace openhouse {

class Settings {
public:
    // Returns false (and logs why) when the folder cannot be used; the store then runs in
    // memory so the game can still be played.
    static bool Open(const std::string& saveDir);
    static void OpenInMemory();
    static int32_t GetInt(const std::string& key, int32_t defaultValue);
    static void SetInt(const std::string& key, int32_t value);
    static bool HasKey(const std::string& key);
    static std::string FilePath();  // empty in memory
};

}  // namespace openhouse

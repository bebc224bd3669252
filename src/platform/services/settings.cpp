// Settings file handling: load with recovery, atomic replacement on every write, one game per
// save folder.
#include "platform/services/settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/core/json.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/services/durable_file.h"
#include "platform/services/save_sync.h"

namespace openhouse {

namespace fs = std::filesystem;

namespace {
constexpr size_t kMaxSettingsBytes = 64 * 1024;  // a few counters; anything bigger is not ours

std::map<std::string, Json> g_values;  // every key of the file, known or not
std::string g_path;
std::string g_dir;
int g_lockFd = -1;
bool g_inUse = false;
std::string g_refused;            // why Open refused the folder; empty when it did not
std::set<std::string> g_badKeys;  // keys whose damaged value has been reported
bool g_memoryFallback = false;    // Open failed: what is set is lost at exit
bool g_unsaved = false;           // the latest change is not on disk
std::string g_problem;

void Save() {
    if (g_path.empty()) {
        g_unsaved = g_memoryFallback;
        return;
    }
    Json j = Json::object();
    for (auto& [k, v] : g_values) j[k] = v;
    std::string why;
    if (WriteFileDurably(g_path, j.dump(2) + "\n", why)) {
        SaveFolderChanged();
        if (g_unsaved) Log::Info("Progress is saved again in " + g_path);
        g_unsaved = false;
        g_problem.clear();
        return;
    }
    // Said once, not once per level: the game plays on and keeps the values in memory.
    if (!g_unsaved)
        Log::Error("Could not save progress in " + g_path + ": " + why +
                   "; playing on, but progress is not being saved");
    g_unsaved = true;
    g_problem = "Progress is not being saved: cannot write the save folder (" + why + ")";
}

void SetAside(const std::string& path, const std::string& reason) {
    std::string aside;
    std::error_code ec;
    for (int n = 1;; ++n) {
        aside = path + ".corrupt-" + std::to_string(n);
        if (!fs::exists(fs::symlink_status(aside, ec))) break;
    }
    fs::rename(path, aside, ec);
    Log::Error("Settings file " + path + " is unreadable (" + reason + "); kept as " + aside +
               ", starting from defaults");
}

// Whole numbers in either form (7 or 7.0) within 32 bits.
bool ToInt32(const Json& v, int32_t& out) {
    if (v.is_number_unsigned()) {
        if (v.get<uint64_t>() > INT32_MAX) return false;
        out = static_cast<int32_t>(v.get<uint64_t>());
        return true;
    }
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        if (i < INT32_MIN || i > INT32_MAX) return false;
        out = static_cast<int32_t>(i);
        return true;
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (d != std::floor(d) || d < INT32_MIN || d > INT32_MAX) return false;
        out = static_cast<int32_t>(d);
        return true;
    }
    return false;
}

void ReleaseLock() {
    if (g_lockFd >= 0) ::close(g_lockFd);  // closing drops the lock; so does any exit
    g_lockFd = -1;
}

enum class Lock { Taken, Held, Broken };

// Taken also when the folder refuses every new file (read-only, full): then nothing can be
// written by anyone and nothing can be lost; the first failed save says so. Any other lock
// that cannot be taken is Broken, with the reason in `why`: no game could hold the folder
// alone, and two games would each rewrite the other's progress.
Lock TakeLock(const std::string& saveDir, std::string& why) {
    const std::string lock = (fs::path(saveDir) / "settings.lock").string();
    std::error_code ec;
    const fs::file_type own = fs::symlink_status(lock, ec).type();
    const fs::file_type target = fs::status(lock, ec).type();  // through a link
    // Opening through a link that leads nowhere would create a file wherever it points.
    if (own != fs::file_type::not_found && target != fs::file_type::regular) {
        why = lock +
              (target == fs::file_type::directory   ? " is a folder"
               : target == fs::file_type::not_found ? " is a link that leads nowhere"
                                                    : " is not a regular file") +
              ", not a lock file; remove it to play";
        return Lock::Broken;
    }
    g_lockFd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file left in a folder that is read-only now still locks when opened to read.
    if (g_lockFd < 0 && own != fs::file_type::not_found)
        g_lockFd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    if (g_lockFd < 0) {
        const int err = errno;
        const bool unwritable = err == EACCES || err == EROFS || err == ENOSPC || err == EDQUOT;
        if (own == fs::file_type::not_found && unwritable) return Lock::Taken;
        why = "cannot open the lock file " + lock + ": " + std::strerror(err);
        return Lock::Broken;
    }
    if (::flock(g_lockFd, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
    const int err = errno;
    ReleaseLock();
    if (err == EWOULDBLOCK) return Lock::Held;
    why = "cannot lock " + lock + ": " + std::strerror(err);
    return Lock::Broken;
}

std::string Abbreviated(const Json& v) {
    std::string text = v.dump();
    constexpr size_t kShown = 40;  // enough to recognise; a damaged value can be long
    if (text.size() > kShown) text = text.substr(0, kShown) + "...";
    return text;
}

void Reset() {
    ReleaseLock();
    g_values.clear();
    g_path.clear();
    g_dir.clear();
    g_inUse = false;
    g_refused.clear();
    g_badKeys.clear();
    g_memoryFallback = false;
    g_unsaved = false;
    g_problem.clear();
}
}  // namespace

bool Settings::Open(const std::string& saveDir) {
    Reset();
    std::error_code ec;
    fs::create_directories(saveDir, ec);
    if (ec || !fs::is_directory(saveDir)) {
        Log::Error("Save folder " + saveDir +
                   " cannot be used: " + (ec ? ec.message() : std::string("not a folder")) +
                   "; settings are kept in memory only");
        g_memoryFallback = true;
        g_problem = "Progress is not being saved: the save folder cannot be used";
        return false;
    }
    std::string lockProblem;
    switch (TakeLock(saveDir, lockProblem)) {
        case Lock::Taken:
            break;
        case Lock::Held:
            g_inUse = true;
            g_refused = "save folder " + saveDir + " is in use by another game";
            Log::Error("Save folder " + saveDir + " is in use by another game");
            return false;
        case Lock::Broken:
            g_refused = "save folder " + saveDir + " cannot be held for one game: " + lockProblem;
            Log::Error("Save folder " + saveDir + " cannot be held for one game: " + lockProblem);
            return false;
    }
    g_dir = saveDir;
    g_path = (fs::path(saveDir) / "settings.json").string();
    fs::remove(g_path + ".tmp", ec);  // a write that never reached its rename
    if (fs::symlink_status(g_path, ec).type() == fs::file_type::not_found) return true;

    std::string text, why;
    if (!ReadRegularFile(g_path, kMaxSettingsBytes, text, why)) {
        SetAside(g_path, why);
        return true;
    }
    std::vector<std::string> repeated;
    if (!CheckJsonText(text, why, &repeated)) {
        SetAside(g_path, "not valid JSON: " + why);
        return true;
    }
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) {
        SetAside(g_path, "not a JSON object");
        return true;
    }
    // The parser keeps the last of a key given twice; which one was meant cannot be known.
    for (const std::string& pointer : repeated)
        Log::Error("Settings file " + g_path + ": " + pointer +
                   " is given more than once; the last one is used");
    // Every key is kept as it is, so a later version's settings survive this one's writes;
    // a key this game reads is checked when it is read.
    for (auto& [k, v] : j.items()) g_values[k] = v;
    return true;
}

void Settings::OpenInMemory() {
    Reset();
}

int32_t Settings::GetInt(const std::string& key, int32_t defaultValue) {
    auto it = g_values.find(key);
    if (it == g_values.end()) return defaultValue;
    int32_t v = 0;
    if (ToInt32(it->second, v)) return v;
    // A damaged value costs its own key, never the rest of the file (the level counter above
    // all). It stays in the file until the game sets the key; said once a run.
    if (g_badKeys.insert(key).second)
        Log::Error("Settings file " + (g_path.empty() ? std::string("(in memory)") : g_path) +
                   ": the value of \"" + key + "\" is not a 32-bit whole number (" +
                   Abbreviated(it->second) + "); using " + std::to_string(defaultValue));
    return defaultValue;
}

void Settings::SetInt(const std::string& key, int32_t value) {
    g_values[key] = value;
    Save();
}

bool Settings::HasKey(const std::string& key) {
    return g_values.count(key) != 0;
}

std::string Settings::FilePath() {
    return g_path;
}

bool Settings::InUseByAnotherGame() {
    return g_inUse;
}

bool Settings::Refused() {
    return !g_refused.empty();
}

std::string Settings::RefusedWhy() {
    return g_refused;
}

bool Settings::Unsaved() {
    return g_unsaved || !SaveMirrorProblem().empty();
}

std::string Settings::SaveProblem() {
    if (!g_problem.empty() || SaveMirrorProblem().empty()) return g_problem;
    // The browser's storage full or refusing is the phone's full disk: the same words.
    return "Progress is not being saved: cannot write the save folder (" + SaveMirrorProblem() +
           ")";
}

}  // namespace openhouse

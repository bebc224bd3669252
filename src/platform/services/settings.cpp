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
#include "platform/core/service.h"
#include "platform/services/durable_file.h"
#include "platform/services/save_sync.h"

namespace openhouse {

namespace fs = std::filesystem;

namespace {
constexpr size_t kMaxSettingsBytes = 64 * 1024;  // a few counters; anything bigger is not ours

void ReleaseLock(int& lockFd) {
    if (lockFd >= 0) ::close(lockFd);  // closing drops the lock; so does any exit
    lockFd = -1;
}

// The store of one engine. Without Open() it lives in memory only.
struct Store final : ServiceState<Store> {
    static constexpr const char* kName = "Settings";
    ~Store() override { ReleaseLock(lockFd); }
    std::map<std::string, Json> values;  // every key of the file, known or not
    std::string path;
    std::string dir;
    int lockFd = -1;
    bool inUse = false;
    std::string refused;            // why Open refused the folder; empty when it did not
    std::set<std::string> badKeys;  // keys whose damaged value has been reported
    bool memoryFallback = false;    // Open failed: what is set is lost at exit
    bool unsaved = false;           // the latest change is not on disk
    std::string problem;
};
Store& S() {
    return Store::Current();
}

void Save() {
    Store& st = S();
    if (st.path.empty()) {
        st.unsaved = st.memoryFallback;
        return;
    }
    Json j = Json::object();
    for (auto& [k, v] : st.values) j[k] = v;
    std::string why;
    if (WriteFileDurably(st.path, j.dump(2) + "\n", why)) {
        SaveFolderChanged();
        if (st.unsaved) Log::Info("Progress is saved again in " + st.path);
        st.unsaved = false;
        st.problem.clear();
        return;
    }
    // Said once, not once per level: the game plays on and keeps the values in memory.
    if (!st.unsaved)
        Log::Error("Could not save progress in " + st.path + ": " + why +
                   "; playing on, but progress is not being saved");
    st.unsaved = true;
    st.problem = "Progress is not being saved: cannot write the save folder (" + why + ")";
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

enum class Lock { Taken, Held, Broken };

// Taken also when the folder refuses every new file (read-only, full): then nothing can be
// written by anyone and nothing can be lost; the first failed save says so. Any other lock
// that cannot be taken is Broken, with the reason in `why`: no game could hold the folder
// alone, and two games would each rewrite the other's progress.
Lock TakeLock(const std::string& saveDir, std::string& why) {
    Store& st = S();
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
    st.lockFd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file left in a folder that is read-only now still locks when opened to read.
    if (st.lockFd < 0 && own != fs::file_type::not_found)
        st.lockFd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    if (st.lockFd < 0) {
        const int err = errno;
        const bool unwritable = err == EACCES || err == EROFS || err == ENOSPC || err == EDQUOT;
        if (own == fs::file_type::not_found && unwritable) return Lock::Taken;
        why = "cannot open the lock file " + lock + ": " + std::strerror(err);
        return Lock::Broken;
    }
    if (::flock(st.lockFd, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
    const int err = errno;
    ReleaseLock(st.lockFd);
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
    Store& st = S();
    ReleaseLock(st.lockFd);
    st.values.clear();
    st.path.clear();
    st.dir.clear();
    st.inUse = false;
    st.refused.clear();
    st.badKeys.clear();
    st.memoryFallback = false;
    st.unsaved = false;
    st.problem.clear();
}
}  // namespace

bool Settings::Open(const std::string& saveDir) {
    Store& st = S();
    Reset();
    std::error_code ec;
    fs::create_directories(saveDir, ec);
    if (ec || !fs::is_directory(saveDir)) {
        Log::Error("Save folder " + saveDir +
                   " cannot be used: " + (ec ? ec.message() : std::string("not a folder")) +
                   "; settings are kept in memory only");
        st.memoryFallback = true;
        st.problem = "Progress is not being saved: the save folder cannot be used";
        return false;
    }
    std::string lockProblem;
    switch (TakeLock(saveDir, lockProblem)) {
        case Lock::Taken:
            break;
        case Lock::Held:
            st.inUse = true;
            st.refused = "save folder " + saveDir + " is in use by another game";
            Log::Error("Save folder " + saveDir + " is in use by another game");
            return false;
        case Lock::Broken:
            st.refused = "save folder " + saveDir + " cannot be held for one game: " + lockProblem;
            Log::Error("Save folder " + saveDir + " cannot be held for one game: " + lockProblem);
            return false;
    }
    st.dir = saveDir;
    st.path = (fs::path(saveDir) / "settings.json").string();
    fs::remove(st.path + ".tmp", ec);  // a write that never reached its rename
    if (fs::symlink_status(st.path, ec).type() == fs::file_type::not_found) return true;

    std::string text, why;
    if (!ReadRegularFile(st.path, kMaxSettingsBytes, text, why)) {
        SetAside(st.path, why);
        return true;
    }
    std::vector<std::string> repeated;
    if (!CheckJsonText(text, why, &repeated)) {
        SetAside(st.path, "not valid JSON: " + why);
        return true;
    }
    Json j = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) {
        SetAside(st.path, "not a JSON object");
        return true;
    }
    // The parser keeps the last of a key given twice; which one was meant cannot be known.
    for (const std::string& pointer : repeated)
        Log::Error("Settings file " + st.path + ": " + pointer +
                   " is given more than once; the last one is used");
    // Every key is kept as it is, so a later version's settings survive this one's writes;
    // a key this game reads is checked when it is read.
    for (auto& [k, v] : j.items()) st.values[k] = v;
    return true;
}

std::unique_ptr<Service> Settings::MakeService() {
    return std::make_unique<Store>();
}

int32_t Settings::GetInt(const std::string& key, int32_t defaultValue) {
    Store& st = S();
    auto it = st.values.find(key);
    if (it == st.values.end()) return defaultValue;
    int32_t v = 0;
    if (ToInt32(it->second, v)) return v;
    // A damaged value costs its own key, never the rest of the file (the level counter above
    // all). It stays in the file until the game sets the key; said once a run.
    if (st.badKeys.insert(key).second)
        Log::Error("Settings file " + (st.path.empty() ? std::string("(in memory)") : st.path) +
                   ": the value of \"" + key + "\" is not a 32-bit whole number (" +
                   Abbreviated(it->second) + "); using " + std::to_string(defaultValue));
    return defaultValue;
}

void Settings::SetInt(const std::string& key, int32_t value) {
    S().values[key] = value;
    Save();
}

bool Settings::HasKey(const std::string& key) {
    return S().values.count(key) != 0;
}

std::string Settings::FilePath() {
    return S().path;
}

bool Settings::InUseByAnotherGame() {
    return S().inUse;
}

bool Settings::Refused() {
    return !S().refused.empty();
}

std::string Settings::RefusedWhy() {
    return S().refused;
}

bool Settings::Unsaved() {
    return S().unsaved || !SaveMirrorProblem().empty();
}

std::string Settings::SaveProblem() {
    const std::string& problem = S().problem;
    if (!problem.empty() || SaveMirrorProblem().empty()) return problem;
    // The browser's storage full or refusing is the phone's full disk: the same words.
    return "Progress is not being saved: cannot write the save folder (" + SaveMirrorProblem() +
           ")";
}

}  // namespace openhouse

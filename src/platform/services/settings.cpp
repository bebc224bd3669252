// Settings file handling: load with recovery, atomic replacement on every write.
#include "platform/services/settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/text_file.h"
#include "platform/services/save_sync.h"

namespace openhouse {

namespace fs = std::filesystem;

namespace {
std::map<std::string, int32_t> g_values;
std::string g_path;

bool WriteFileDurably(const std::string& path, const std::string& text, std::string& why) {
    std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    size_t off = 0;
    while (off < text.size()) {
        ssize_t n = ::write(fd, text.data() + off, text.size() - off);
        if (n < 0) {
            if (errno == EINTR) continue;
            why = std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        off += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        why = std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    std::string dir = fs::path(path).parent_path().string();
    int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void Save() {
    if (g_path.empty()) return;
    nlohmann::json j = nlohmann::json::object();
    for (auto& [k, v] : g_values) j[k] = v;
    std::string why;
    if (!WriteFileDurably(g_path, j.dump(2) + "\n", why)) {
        Log::Error("Could not write settings " + g_path + ": " + why);
        return;
    }
    SaveFolderChanged();
}

void SetAside(const std::string& path, const std::string& reason) {
    std::string aside;
    for (int n = 1;; ++n) {
        aside = path + ".corrupt-" + std::to_string(n);
        if (!fs::exists(aside)) break;
    }
    std::error_code ec;
    fs::rename(path, aside, ec);
    Log::Error("Settings file " + path + " is unreadable (" + reason + "); kept as " + aside +
               ", starting from defaults");
}
}  // namespace

bool Settings::Open(const std::string& saveDir) {
    g_values.clear();
    g_path.clear();
    std::error_code ec;
    fs::create_directories(saveDir, ec);
    if (ec || !fs::is_directory(saveDir)) {
        Log::Error("Save folder " + saveDir + " cannot be used: " + ec.message() +
                   "; settings are kept in memory only");
        return false;
    }
    g_path = (fs::path(saveDir) / "settings.json").string();
    fs::remove(g_path + ".tmp", ec);  // a write that never reached its rename
    if (!fs::exists(g_path)) return true;

    std::string text;
    if (!ReadTextFile(g_path, text)) {
        SetAside(g_path, "read error");
        return true;
    }
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        SetAside(g_path, j.is_discarded() ? "not valid JSON" : "not a JSON object");
        return true;
    }
    std::map<std::string, int32_t> loaded;
    for (auto& [k, v] : j.items()) {
        // Read large unsigned values as unsigned: as int64 they would wrap into range.
        bool fits = false;
        if (v.is_number_unsigned()) {
            fits = v.get<uint64_t>() <= INT32_MAX;
        } else if (v.is_number_integer()) {
            fits = v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
        }
        if (!fits) {
            SetAside(g_path, "value of \"" + k + "\" is not a 32-bit integer");
            return true;
        }
        loaded[k] = static_cast<int32_t>(v.get<int64_t>());
    }
    g_values = std::move(loaded);
    return true;
}

void Settings::OpenInMemory() {
    g_values.clear();
    g_path.clear();
}

int32_t Settings::GetInt(const std::string& key, int32_t defaultValue) {
    auto it = g_values.find(key);
    return it == g_values.end() ? defaultValue : it->second;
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

}  // namespace openhouse

// Reading plain JSON string lists.
#include "platform/scene/data_files.h"

#include <string>

#include "platform/core/json.h"
#include "platform/core/json_text.h"
#include "platform/scene/asset.h"

namespace openhouse {

// Reads JSON files that hold an array of strings, and checks the lists registered as required.
// RequireStringList only records a path and a type; CheckRequiredStringLists later reads the lists
// whose type has at least one asset, so the assets must be loaded before it runs. A failed read
// leaves the output list empty and describes the problem in the error text.
bool ReadStringList(const std::string& path, std::vector<std::string>& out, std::string& error) {
    out.clear();
    std::string text, why;
    if (!ReadRegularFile(path, kMaxDataFileBytes, text, why)) {
        error = path + ": cannot be read (" + why + ")";
        return false;
    }
    if (!CheckJsonText(text, why)) {
        error = path + ": " + why;
        return false;
    }
    // With exceptions off, a parse failure yields a discarded value, which is no array and so ends
    // in the error below.
    Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!doc.is_array()) {
        error = path + ": expected an array of strings";
        return false;
    }
    out.reserve(doc.size());
    // Messages count entries from zero: ["a", 5] is refused with "/1: expected a string".
    for (size_t i = 0; i < doc.size(); ++i) {
        if (!doc[i].is_string()) {
            error = path + ": /" + std::to_string(i) + ": expected a string";
            out.clear();
            return false;
        }
        if (doc[i].get_ref<const std::string&>().find('\0') != std::string::npos) {
            error = path + ": /" + std::to_string(i) + ": expected a string without NUL characters";
            out.clear();
            return false;
        }
        if (doc[i].get_ref<const std::string&>().size() > kMaxTextBytes) {
            error = path + ": /" + std::to_string(i) + ": expected a string of at most " +
                    std::to_string(kMaxTextBytes) + " bytes";
            out.clear();
            return false;
        }
        out.push_back(doc[i].get<std::string>());
    }
    return true;
}

namespace {
struct RequiredList {
    const char* file;
    TypeInfoFn neededBy;
};
std::vector<RequiredList>& Required() {
    // Built on the first call, so static initialisers in other source files can register in
    // whatever order they run.
    static std::vector<RequiredList> files;
    return files;
}
}  // namespace

bool RequireStringList(const char* pathBelowData, TypeInfoFn neededBy) {
    // Only the pointer is kept, so the path must stay alive until the check, as a string literal
    // does.
    Required().push_back({pathBelowData, neededBy});
    return true;
}

bool CheckRequiredStringLists(const std::string& dataDir, std::vector<std::string>& errors) {
    // The caller's list may already hold errors; the result tells only whether this call added
    // more.
    const size_t before = errors.size();
    std::vector<std::string> list;
    for (const RequiredList& r : Required()) {
        if (Assets::AllOfType(r.neededBy()).empty()) continue;
        const std::string path = dataDir + "/" + r.file;
        std::string error;
        if (!ReadStringList(path, list, error)) {
            errors.push_back(error);
            continue;
        }
        if (list.empty()) errors.push_back(path + ": expected at least one entry, found none");
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].empty()) {
                errors.push_back(path + ": /" + std::to_string(i) +
                                 ": expected a non-empty string");
                // One empty entry is reported per file, then the next list is checked.
                break;
            }
    }
    return errors.size() == before;
}

}  // namespace openhouse

// Reading plain JSON string lists.
#include "platform/scene/data_files.h"

#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/text_file.h"

namespace openhouse {

bool ReadStringList(const std::string& path, std::vector<std::string>& out, std::string& error) {
    out.clear();
    std::string text;
    if (!ReadTextFile(path, text)) {
        error = path + ": cannot be read";
        return false;
    }
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        error = path + ": not valid JSON";
        return false;
    }
    if (!doc.is_array()) {
        error = path + ": expected an array of strings";
        return false;
    }
    out.reserve(doc.size());
    for (size_t i = 0; i < doc.size(); ++i) {
        if (!doc[i].is_string()) {
            error = path + ": /" + std::to_string(i) + ": expected a string";
            out.clear();
            return false;
        }
        out.push_back(doc[i].get<std::string>());
    }
    return true;
}

}  // namespace openhouse

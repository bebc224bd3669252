// The scene loader's messages and JSON reading: where a fault is, what was expected, what was
// probably meant; malformed text with its line and column, keys given twice.
#include "platform/scene/scene_loader_parts.h"

#include <algorithm>
#include <set>

#include "platform/core/text_file.h"
#include "platform/scene/json_error.h"

namespace openhouse::loader {

// ---------------------------------------------------------------------------------------------
// 1. Messages

std::string Quote(std::string_view s) {
    // Quotes inside the text are not escaped; the result is for messages, not for JSON.
    return "\"" + std::string(s) + "\"";
}

// JSON pointer steps (RFC 6901: "~" and "/" inside keys are escaped).
std::string Child(const std::string& path, std::string_view key) {
    // Each character is escaped once as it is copied, so the "~" of an added escape is never
    // escaped again. Child("/objects/2", "a/b~c") gives "/objects/2/a~1b~0c".
    std::string out = path + "/";
    for (char ch : key) {
        if (ch == '~')
            out += "~0";
        else if (ch == '/')
            out += "~1";
        else
            out += ch;
    }
    return out;
}
std::string Child(const std::string& path, size_t index) {
    return path + "/" + std::to_string(index);
}

// Booleans show their value, while numbers, strings, arrays and objects are named only by kind,
// which keeps a message short however large the value is.
std::string Found(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return j.get<bool>() ? "true" : "false";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return "a number";
        case Json::value_t::string:
            return "a string";
        case Json::value_t::array:
            return "an array";
        case Json::value_t::object:
            return "an object";
        default:
            return "something else";
    }
}

// The choice goes by the first letter, not by sound. The empty test is needed because strchr also
// matches the terminating zero, which would give an empty noun "an".
std::string Article(const std::string& noun) {
    bool vowel = !noun.empty() && std::strchr("AEIOUaeiou", noun[0]) != nullptr;
    return (vowel ? "an " : "a ") + noun;
}

// With five items and most = 3 the result is "a, b, c, ...". Callers that need the full list pass
// its size.
std::string JoinList(const std::vector<std::string>& items, size_t most) {
    std::string out;
    for (size_t i = 0; i < items.size() && i < most; ++i) out += (i ? ", " : "") + items[i];
    if (items.size() > most) out += ", ...";
    return out;
}

// Levenshtein distance without regard to case, kept in a single row: after round i, row[j] is the
// cost of turning the first i characters of a into the first j of b. "cat" against "Cut" gives 1.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] is saved before it is overwritten, because the next column needs it
            // as its diagonal.
            size_t above = row[j];
            // The casts matter: tolower is undefined for negative values, which a plain char can
            // hold for bytes outside ASCII.
            bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// " (did you mean "X"?)" for a near miss among the names that would have been valid.
std::string Suggest(std::string_view wrong, const std::vector<std::string>& candidates) {
    const std::string* best = nullptr;
    // The limit grows with the length of the name: 4 letters allow a distance up to 2, 12 letters
    // up to 4. The added 1 makes the strict comparison below accept the limit itself. On a tie the
    // earlier candidate stays.
    size_t bestDistance = std::max<size_t>(2, wrong.size() / 3) + 1;
    for (const std::string& c : candidates) {
        size_t d = EditDistance(wrong, c);
        if (d < bestDistance) {
            bestDistance = d;
            best = &c;
        }
    }
    return best ? " (did you mean " + Quote(*best) + "?)" : "";
}

std::vector<std::string> Keys(const Shape& shape) {
    std::vector<std::string> out;
    for (auto& [k, e] : shape) out.push_back(k);
    return out;
}

std::vector<std::string> FieldNames(const TypeInfo& type) {
    std::vector<std::string> out;
    type.ForEachField([&](const FieldInfo& f) { out.push_back(f.name); });
    return out;
}

// StageAsset calls the factory without testing it, relying on FindCreatableType having applied
// this check.
bool Instantiable(const TypeInfo& t) {
    return !t.abstract && t.factory != nullptr;
}

// A null base means the whole category. Sorting keeps messages, and the winner of a tie in
// Suggest, independent of registry order.
std::vector<std::string> ConcreteNames(TypeCategory category, const TypeInfo* base) {
    std::vector<std::string> out;
    for (const TypeInfo* t : TypeRegistry::All())
        if (t->category == category && Instantiable(*t) && (!base || t->IsA(*base)))
            out.push_back(t->name);
    std::sort(out.begin(), out.end());
    return out;
}

const char* CategoryNoun(TypeCategory c) {
    switch (c) {
        case TypeCategory::Component:
            return "component";
        case TypeCategory::Asset:
            return "data asset";
        case TypeCategory::Record:
            return "record";
        case TypeCategory::GameObject:
            return "object";
    }
    return "type";
}

// Finds a type that may be created in this place; reports why not otherwise.
const TypeInfo* FindCreatableType(const std::string& name, TypeCategory category,
                                  const std::string& path, Report& report) {
    // The checks run from general to specific and stop at the first failure, so a bad name gives
    // one message. A non-null result has the requested category and a usable factory.
    const TypeInfo* t = TypeRegistry::Find(name);
    if (!t) {
        report.At(path, "unknown " + std::string(CategoryNoun(category)) + " type " + Quote(name) +
                            Suggest(name, ConcreteNames(category)));
        return nullptr;
    }
    if (t->category != category) {
        report.At(path, Quote(name) + " is a " + CategoryNoun(t->category) + " type, not " +
                            Article(CategoryNoun(category)) + " type");
        return nullptr;
    }
    if (!Instantiable(*t)) {
        std::vector<std::string> concrete = ConcreteNames(category, t);
        report.At(path, Quote(name) + " is abstract and can't be created" +
                            (concrete.empty() ? "" : "; use one of " + JoinList(concrete)));
        return nullptr;
    }
    return t;
}

// Unknown keys are faults: a misspelt key would otherwise be silently ignored.
bool CheckKeys(const Json& j, const std::vector<std::string>& allowed, const std::string& path,
               const std::string& what, Report& report) {
    // The loop goes on after a bad key, so one run reports them all. Callers test that j is an
    // object first.
    bool ok = true;
    for (auto& [key, value] : j.items()) {
        if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
        report.At(Child(path, key), "unknown key " + Quote(key) + " of " + what + "; expected " +
                                        JoinList(allowed) + Suggest(key, allowed));
        ok = false;
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// 2. Reading JSON files

// Parses one file. Malformed text is reported with its line and column, a key given twice in
// one object with its path (the parser would silently keep the last one). False when there is
// nothing to read further.
bool ReadJson(const fs::path& path, Report& report, Json& out) {
    std::string text;
    if (!ReadTextFile(path.string(), text)) {
        report.At("", "cannot be read");
        return false;
    }

    // One frame per open array or object. Together the frames spell the parser's current position,
    // from which the path of a duplicate key is built.
    struct Frame {
        bool array = false;
        size_t entries = 0;  // arrays: entries started so far
        std::string key;     // objects: the key being read
        std::set<std::string> keys;
    };
    std::vector<Frame> stack;
    std::vector<std::string> duplicates;
    // Has to run before a nested container pushes its own frame, so that the count rises in the
    // enclosing array. The index of the current entry is then entries - 1.
    auto enterValue = [&] {
        if (!stack.empty() && stack.back().array) ++stack.back().entries;
    };
    Json::parser_callback_t callback = [&](int, Json::parse_event_t event, Json& parsed) {
        switch (event) {
            case Json::parse_event_t::object_start:
            case Json::parse_event_t::array_start:
                enterValue();
                stack.push_back(Frame{event == Json::parse_event_t::array_start, 0, {}, {}});
                break;
            case Json::parse_event_t::object_end:
            case Json::parse_event_t::array_end:
                if (!stack.empty()) stack.pop_back();
                break;
            case Json::parse_event_t::key: {
                Frame& f = stack.back();
                // The key is stored before the duplicate test because the path loop reads it as
                // the last step. For [{"a":1,"a":2}] the frames give "/0" and then "/0/a".
                f.key = parsed.get<std::string>();
                if (!f.keys.insert(f.key).second) {
                    std::string p;
                    for (const Frame& s : stack)
                        p = s.array ? Child(p, s.entries - 1) : Child(p, s.key);
                    duplicates.push_back(p);
                }
                break;
            }
            case Json::parse_event_t::value:
                enterValue();
                break;
        }
        // True keeps the element; the callback only watches, and returning false would drop data
        // from the result.
        return true;
    };
    // Without exceptions a syntax error comes back as a discarded value, and the text is then
    // handed to JsonSyntaxError for the wording.
    out = Json::parse(text, callback, /*allow_exceptions=*/false);
    if (out.is_discarded()) {
        std::string what = JsonSyntaxError<Json>(text);
        size_t at = what.find("parse error at ");
        report.At("",
                  "malformed JSON at " + (at == std::string::npos ? what : what.substr(at + 15)));
        return false;
    }
    // Duplicates are reported but the result is still true, so the rest of the file gets checked
    // in the same run. The fault shows only as growth of the error list, which StartupLoader::Run
    // compares.
    for (const std::string& p : duplicates)
        report.At(p, "duplicate key; each key may appear only once in an object");
    return true;
}

}  // namespace openhouse::loader

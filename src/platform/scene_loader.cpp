// Reads authored JSON (data assets, prefabs, scenes) through the type registry.
//
// Sections:
//   1. Messages: where a fault is, what was expected, what was probably meant
//   2. Reading JSON files (line and column of malformed text, duplicate keys)
//   3. Values, one per field kind
//   4. The fields of a type, with the required ones
//   5. Object files: scenes and prefabs
//   6. Data assets and prefabs at start-up
//   7. Building objects from a compiled file
//   8. The public entry points
//
// Everything is checked and converted into the compiled form of scene_loader_doc.h first;
// building only walks that form and cannot fail, so a faulty file never leaves half a scene.
#include "platform/scene_loader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "platform/animator.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/scene_loader_doc.h"

namespace openhouse {

namespace {

using Json = nlohmann::ordered_json;  // keeps file order, so faults are reported in file order
namespace fs = std::filesystem;
using loader::DocComponent;
using loader::DocObject;
using loader::DocOverride;
using loader::FieldValue;
using loader::FileDoc;
using loader::RefValue;
using loader::ShapeEntry;
using loader::Value;
using Shape = std::map<std::string, ShapeEntry>;

// ---------------------------------------------------------------------------------------------
// 1. Messages

class Report {
public:
    // Keeps a reference to the caller's list, so several reports can append to the same list in
    // the order faults are found, and that list must outlive them. Callers compare its length
    // before and after a load to learn whether anything went wrong.
    Report(std::string file, std::vector<std::string>& errors)
        : file_(std::move(file)), errors_(errors) {}
    // An empty path means the whole file.
    void At(const std::string& path, const std::string& what) {
        // A full line reads like: data/scenes/x.json: /objects/0/id: expected a non-empty string,
        // found a number.
        errors_.push_back(file_ + ": " + (path.empty() ? "" : path + ": ") + what);
    }
    const std::string& file() const { return file_; }

private:
    std::string file_;
    std::vector<std::string>& errors_;
};

std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// JSON pointer steps (RFC 6901: "~" and "/" inside keys are escaped).
std::string Child(const std::string& path, std::string_view key) {
    // The escaping walks the key, not its own output, so the "~" it writes isn't escaped a second
    // time: key "a/b" below "/x" gives "/x/a~1b".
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
// Array entries count from 0, so the third entry of "/objects" is "/objects/2".
std::string Child(const std::string& path, size_t index) {
    return path + "/" + std::to_string(index);
}

// Gives the words that follow "found" in a message. Booleans and null are shown by value, the rest
// by kind; callers that want the actual number or text print it themselves.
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

std::string Article(const std::string& noun) {
    // The empty test matters: strchr also matches the terminating zero, so an empty noun would
    // otherwise count as starting with a vowel.
    bool vowel = !noun.empty() && std::strchr("AEIOUaeiou", noun[0]) != nullptr;
    return (vowel ? "an " : "a ") + noun;
}

// With the default limit, thirteen items give the first twelve and then ", ...". Callers that have
// to show every choice, such as enum names, pass the list's own size as the limit.
std::string JoinList(const std::vector<std::string>& items, size_t most = 12) {
    std::string out;
    for (size_t i = 0; i < items.size() && i < most; ++i) out += (i ? ", " : "") + items[i];
    if (items.size() > most) out += ", ...";
    return out;
}

// Counts the single-letter insertions, removals and replacements that turn a into b, ignoring
// case, while keeping one row of the usual table. After round i, row[j] is the cost of turning the
// first i letters of a into the first j letters of b. "Mash" to "mesh" costs 1, "Light" to "light"
// costs 0.
size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old row[j] has to be saved before it is overwritten: the next column needs it as
            // its diagonal, the cost before both current letters were added.
            size_t above = row[j];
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
    // The allowance grows with the length of the wrong name, and the limit itself is excluded.
    // Five letters give max(2, 1) + 1 = 3, so up to 2 edits still count as a near miss; twelve
    // letters give 5, so up to 4 do. Among equally close names the first one wins.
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

// A factory is demanded here because StageAsset and BuildFile later call it without testing it
// again.
bool Instantiable(const TypeInfo& t) {
    return !t.abstract && t.factory != nullptr;
}

// Lists the creatable types of a category and, with a base, only those that are or derive from it.
// Sorting keeps messages independent of the order in which types were registered.
std::vector<std::string> ConcreteNames(TypeCategory category, const TypeInfo* base = nullptr) {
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
    // The checks run from general to specific: the name exists, it has the right category, it can
    // be created. Each null result comes with exactly one reported fault, so callers just stop
    // without adding a message.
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
        // For an abstract type the useful answer is which types can stand in for it, so the
        // message lists its creatable descendants.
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
    // Expects j to be an object, which the callers test first. It goes through all keys instead of
    // stopping at the first bad one, and callers keep the result while they go on checking, so one
    // run shows as many faults as possible.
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
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        report.At("", "cannot be read");
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();

    // One frame per object or array that is open at the current place in the text. Read from
    // bottom to top, the stack spells the JSON path of that place.
    struct Frame {
        bool array = false;
        size_t entries = 0;  // arrays: entries started so far
        std::string key;     // objects: the key being read
        std::set<std::string> keys;
    };
    std::vector<Frame> stack;
    std::vector<std::string> duplicates;
    // Counts a new value in the array around it. For a nested object or array this runs before its
    // own frame is pushed, so the count goes to the parent; inside the entry, entries - 1 is then
    // its index.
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
                // A key can only occur inside an object, whose start has pushed a frame, so the
                // stack isn't empty here.
                Frame& f = stack.back();
                f.key = parsed.get<std::string>();
                // A failed insert means the key was seen before in this object. For {"objects":
                // [{"id": "a", "id": "b"}]} the stack holds an object at key "objects", an array
                // with one entry started and an object at key "id", which gives "/objects/0/id".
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
        // Returning true keeps the value. The callback only watches; returning false would drop
        // parts of the document.
        return true;
    };
    try {
        out = Json::parse(text.str(), callback);
    } catch (const Json::parse_error& e) {
        // The library puts its own exception tag in front. Only the text after "parse error at "
        // is kept, which is 15 characters long, so the message goes on with the line and column.
        // If the phrase isn't there, the whole text is used.
        std::string what = e.what();
        size_t at = what.find("parse error at ");
        report.At("",
                  "malformed JSON at " + (at == std::string::npos ? what : what.substr(at + 15)));
        return false;
    }
    // Duplicates don't make the result false: the document is usable, so its other faults can be
    // found in the same run. The load still fails, because the callers see that the error list has
    // grown.
    for (const std::string& p : duplicates)
        report.At(p, "duplicate key; each key may appear only once in an object");
    return true;
}

// ---------------------------------------------------------------------------------------------
// 3. Values

struct AssetSource {
    // Lookups are passed in as functions so that the same checks serve two situations: at start-up
    // they also see assets that are not registered yet, later just the registered ones. The ids
    // are gathered only when a suggestion is needed.
    std::function<Object*(const std::string& id)> find;
    std::function<std::vector<std::string>()> ids;
};

// What the checks of a value need besides the value itself, handed down unchanged through lists
// and records. It holds references, so it may not outlive the report and the asset source it was
// made from.
struct ValueContext {
    Report& report;
    const AssetSource& assets;
    const Shape* objects;  // null in data assets: they can't refer to scene objects
    const char* where;     // "scene" or "prefab"
};

bool IsRef(FieldKind k) {
    return k == FieldKind::ObjectRef || k == FieldKind::ComponentRef || k == FieldKind::AssetRef;
}

// Words the expectation from the field's registration, so messages follow the registered types. A
// list asks again for its element: a list of Vec3 reads "an array, each entry [x, y, z]".
std::string Expected(const FieldInfo& f) {
    switch (f.kind) {
        case FieldKind::Bool:
            return "true or false";
        case FieldKind::Int:
            return "a whole number";
        case FieldKind::Float:
            return "a number";
        case FieldKind::String:
            return "a string";
        case FieldKind::Vec2:
            return "[x, y]";
        case FieldKind::Vec3:
            return "[x, y, z]";
        case FieldKind::Rotation:
            return "Euler angles [x, y, z] in degrees";
        case FieldKind::Color:
            return "a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]";
        case FieldKind::Enum:
            return Article(f.enumInfo->name) + " name";
        case FieldKind::ObjectRef:
            return "an object reference { \"object\": id }";
        case FieldKind::ComponentRef:
            return Article(f.refType().name) + " reference { \"object\": id }";
        case FieldKind::AssetRef:
            return Article(f.refType().name) + " reference { \"asset\": id }";
        case FieldKind::Record:
            return Article(f.refType().name) + " (an object of its fields)";
        case FieldKind::List:
            return "an array, each entry " + Expected(*f.element);
    }
    return "a value";
}

bool CompileFields(const TypeInfo& type, const Json* j, const std::string& path, ValueContext& cx,
                   std::vector<FieldValue>& out, bool checkMissing);

// Reads exactly n numbers into out, which needs room for them. A wrong length is one fault for the
// whole array; with the right length, each entry that isn't a number gets a fault of its own and
// its slot is left as it was.
bool ReadNumbers(const Json& j, size_t n, const std::string& expected, const std::string& path,
                 ValueContext& cx, float* out) {
    if (!j.is_array() || j.size() != n) {
        cx.report.At(path,
                     "expected " + expected + ", found " +
                         (j.is_array() ? "an array of " + std::to_string(j.size()) : Found(j)));
        return false;
    }
    bool ok = true;
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) {
            cx.report.At(Child(path, i), "expected a number, found " + Found(j[i]));
            ok = false;
            continue;
        }
        out[i] = j[i].get<float>();
    }
    return ok;
}

// Accepts whole numbers however they are written, so 3 and 3.0 both give 3, while 2.5 is refused.
// The range is checked on the wide type before narrowing, so nothing wraps around.
bool CompileInt(const Json& j, const std::string& path, ValueContext& cx, int32_t& out) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    auto outOfRange = [&](const std::string& text) {
        cx.report.At(path, "expected a 32-bit whole number (" + std::to_string(lo) + " to " +
                               std::to_string(hi) + "), found " + text);
        return false;
    };
    // Unsigned has to be tested first: the library calls unsigned numbers integers as well, and a
    // very large one read as int64_t would turn negative. 3000000000 is stopped here, being above
    // 2147483647.
    if (j.is_number_unsigned()) {
        uint64_t u = j.get<uint64_t>();
        if (u > static_cast<uint64_t>(hi)) return outOfRange(std::to_string(u));
        out = static_cast<int32_t>(u);
        return true;
    }
    if (j.is_number_integer()) {
        int64_t v = j.get<int64_t>();
        if (v < lo || v > hi) return outOfRange(std::to_string(v));
        out = static_cast<int32_t>(v);
        return true;
    }
    if (j.is_number_float()) {
        double d = j.get<double>();
        if (d != std::floor(d)) {
            cx.report.At(path, "expected a whole number, found " + j.dump());
            return false;
        }
        // Comes before the cast because converting a double that doesn't fit into int32_t is
        // undefined in C++.
        if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) return outOfRange(j.dump());
        out = static_cast<int32_t>(d);
        return true;
    }
    cx.report.At(path, "expected a whole number, found " + Found(j));
    return false;
}

// Takes hex text or an array of three or four numbers. In the array form each part has to lie
// between 0 and 1, and every bad part is reported with its own index.
bool CompileColor(const Json& j, const std::string& path, ValueContext& cx, Color& out) {
    if (j.is_string()) {
        std::string text = j.get<std::string>();
        if (Color::FromHex(text.c_str(), out)) return true;
        cx.report.At(path, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found " + Quote(text));
        return false;
    }
    if (!j.is_array() || (j.size() != 3 && j.size() != 4)) {
        cx.report.At(path,
                     "expected a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a] (0 to 1), "
                     "found " +
                         (j.is_array() ? "an array of " + std::to_string(j.size()) : Found(j)));
        return false;
    }
    // The fourth value starts at 1, so [r, g, b] without alpha gives an opaque colour.
    float c[4] = {1, 1, 1, 1};
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number() || j[i].get<double>() < 0 || j[i].get<double>() > 1) {
            cx.report.At(Child(path, i), "expected a number from 0 to 1, found " +
                                             (j[i].is_number() ? j[i].dump() : Found(j[i])));
            ok = false;
            continue;
        }
        c[i] = j[i].get<float>();
    }
    // Written even when a part was bad. That has no effect, since CompileFields throws away a
    // value whose check returned false.
    out = {c[0], c[1], c[2], c[3]};
    return ok;
}

bool CompileEnum(const FieldInfo& f, const Json& j, const std::string& path, ValueContext& cx,
                 int32_t& out) {
    std::vector<std::string> names;
    // All names are collected up front because each of the messages below lists the complete
    // choice instead of the first twelve.
    for (auto& [name, value] : f.enumInfo->values) names.push_back(name);
    if (!j.is_string()) {
        cx.report.At(path, "expected " + Article(f.enumInfo->name) + " name (one of " +
                               JoinList(names, names.size()) + "), found " + Found(j));
        return false;
    }
    std::string text = j.get<std::string>();
    if (f.enumInfo->ValueOf(text, out)) return true;
    cx.report.At(path, "unknown " + f.enumInfo->name + " value " + Quote(text) +
                           "; expected one of " + JoinList(names, names.size()) +
                           Suggest(text, names));
    return false;
}

// Checks a reference down to its target and its type, so that building can follow it without
// further tests. Assets are resolved to a pointer right away, since they exist already; scene
// objects don't, so they are stored as an address, with a component index where a component is
// meant.
bool CompileRef(const FieldInfo& f, bool required, const Json& j, const std::string& path,
                ValueContext& cx, RefValue& out) {
    if (j.is_null()) {
        // An allowed null succeeds and leaves out as it was given. ApplyValue then sets the field
        // to null unless out names a target.
        if (!required) return true;
        cx.report.At(path, "required reference is null; expected " + Expected(f));
        return false;
    }
    const bool asset = f.kind == FieldKind::AssetRef;
    const char* key = asset ? "asset" : "object";
    if (!j.is_object() || !j.contains(key)) {
        cx.report.At(
            path, "expected " + Expected(f) + (required ? "" : " or null") + ", found " + Found(j));
        return false;
    }
    std::vector<std::string> allowed = {key};
    if (f.kind == FieldKind::ComponentRef) allowed.push_back("component");
    // An extra key is remembered in ok and not returned at once, so a wrong target in the same
    // reference is reported too. The successful exits below return ok for that reason.
    bool ok = CheckKeys(j, allowed, path, "a reference", cx.report);
    const Json& target = j[key];
    if (!target.is_string()) {
        cx.report.At(Child(path, key), "expected an id (a string), found " + Found(target));
        return false;
    }
    std::string id = target.get<std::string>();
    const TypeInfo& want = f.refType();

    if (asset) {
        Object* a = cx.assets.find(id);
        if (!a) {
            cx.report.At(Child(path, key), "no asset " + Quote(id) + Suggest(id, cx.assets.ids()));
            return false;
        }
        if (!a->IsA(want)) {
            cx.report.At(Child(path, key), "asset " + Quote(id) + " is " + Article(a->Type().name) +
                                               ", expected " + Article(want.name));
            return false;
        }
        out.kind = RefValue::Kind::Asset;
        out.asset = a;
        return ok;
    }

    if (!cx.objects) {
        cx.report.At(path, "a data asset can't refer to scene objects");
        return false;
    }
    auto it = cx.objects->find(id);
    if (it == cx.objects->end()) {
        cx.report.At(Child(path, key), "no object " + Quote(id) + " in this " + cx.where +
                                           Suggest(id, Keys(*cx.objects)));
        return false;
    }
    if (it->second.broken) return false;  // its own fault is reported already
    // BuildFile looks this address up in its map from addresses to created objects, so the same
    // compiled file can be built several times with each copy pointing at its own objects.
    out.address = id;
    if (f.kind == FieldKind::ObjectRef) {
        out.kind = RefValue::Kind::Object;
        return ok;
    }

    const TypeInfo* type = &want;
    // The optional "component" narrows the search to a type derived from the one the field wants.
    // It is useful when an object carries several matching components and the first one isn't the
    // one meant.
    if (j.contains("component")) {
        const Json& c = j["component"];
        std::string cpath = Child(path, "component");
        if (!c.is_string()) {
            cx.report.At(cpath, "expected a component type name, found " + Found(c));
            return false;
        }
        const TypeInfo* named = TypeRegistry::Find(c.get<std::string>());
        if (!named || named->category != TypeCategory::Component) {
            cx.report.At(cpath, "unknown component type " + Quote(c.get<std::string>()) +
                                    Suggest(c.get<std::string>(),
                                            ConcreteNames(TypeCategory::Component, &want)));
            return false;
        }
        if (!named->IsA(want)) {
            cx.report.At(
                cpath, named->name + " is not " + Article(want.name) + ", which this field needs");
            return false;
        }
        type = named;
    }
    const auto& components = it->second.components;
    // The first component that is of the type or derives from it wins. Its position is stored, not
    // a pointer, so the order of this list must equal the order in which BuildFile attaches the
    // components.
    for (size_t i = 0; i < components.size(); ++i) {
        if (components[i]->IsA(*type)) {
            out.kind = RefValue::Kind::Component;
            out.component = i;
            return ok;
        }
    }
    std::vector<std::string> has;
    for (const TypeInfo* t : components) has.push_back(t->name);
    cx.report.At(Child(path, key), "object " + Quote(id) + " has no " + type->name +
                                       " component (it has " +
                                       (has.empty() ? "none" : JoinList(has, has.size())) + ")");
    return false;
}

// Checks one JSON value against its field and converts it, calling itself for list entries and
// CompileFields for records. Each false result has a reported reason, either here or at the thing
// that is broken, so callers pass it on without adding a message. After false, out may be partly
// filled and must not be used.
bool CompileValue(const FieldInfo& f, bool required, const Json& j, const std::string& path,
                  ValueContext& cx, Value& out) {
    out.kind = f.kind;
    auto wrong = [&] {
        cx.report.At(path, "expected " + Expected(f) + ", found " + Found(j));
        return false;
    };
    switch (f.kind) {
        case FieldKind::Bool:
            if (!j.is_boolean()) return wrong();
            out.b = j.get<bool>();
            return true;
        case FieldKind::Int:
            return CompileInt(j, path, cx, out.i);
        case FieldKind::Float:
            if (!j.is_number()) return wrong();
            out.f = j.get<float>();
            return true;
        case FieldKind::String:
            if (!j.is_string()) return wrong();
            out.s = j.get<std::string>();
            return true;
        case FieldKind::Vec2:
        case FieldKind::Vec3:
        case FieldKind::Rotation: {
            // The three kinds share one buffer. A Vec2 fills two places and leaves z at 0;
            // ApplyValue takes just x and y from it. A rotation is converted to a quaternion here,
            // once, and not at every build.
            float e[3] = {0, 0, 0};
            size_t n = f.kind == FieldKind::Vec2 ? 2 : 3;
            if (!ReadNumbers(j, n, Expected(f), path, cx, e)) return false;
            out.v = Vec3{e[0], e[1], e[2]};
            if (f.kind == FieldKind::Rotation) out.q = Quat::Euler(e[0], e[1], e[2]);
            return true;
        }
        case FieldKind::Color:
            return CompileColor(j, path, cx, out.c);
        case FieldKind::Enum:
            return CompileEnum(f, j, path, cx, out.i);
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::AssetRef:
            return CompileRef(f, required, j, path, cx, out.ref);
        case FieldKind::Record:
            if (!j.is_object()) return wrong();
            // A record is checked for missing required fields even when it is given in an
            // override. There the record has to name its required references, though the fields of
            // the component around it may be left out.
            return CompileFields(f.refType(), &j, path, cx, out.fields, true);
        case FieldKind::List: {
            if (!j.is_array()) return wrong();
            bool ok = true;
            // Too few entries is noted, but the entries present are still checked.
            if (j.size() < f.minCount) {
                cx.report.At(path, "expected at least " + std::to_string(f.minCount) +
                                       (f.minCount == 1 ? " entry" : " entries") + ", found " +
                                       std::to_string(j.size()));
                ok = false;
            }
            out.items.resize(j.size());
            // The recursive call stands before "&& ok" on purpose: the other way round, the first
            // bad entry would make && skip the check of the rest. Entries inherit required, so a
            // required list of references refuses null entries.
            for (size_t i = 0; i < j.size(); ++i)
                ok = CompileValue(*f.element, required, j[i], Child(path, i), cx, out.items[i]) &&
                     ok;
            return ok;
        }
    }
    return wrong();
}

// ---------------------------------------------------------------------------------------------
// 4. The fields of a type

// Compiles an object of field values. With checkMissing, fields the type requires and the
// object leaves out are faults too (overrides only change what they name, so they don't).
bool CompileFields(const TypeInfo& type, const Json* j, const std::string& path, ValueContext& cx,
                   std::vector<FieldValue>& out, bool checkMissing) {
    // A null j means the file gave no fields at all. That is acceptable as long as nothing is
    // required, so only the search for missing fields below runs.
    if (j && !j->is_object()) {
        cx.report.At(path, "expected an object of " + type.name + " fields, found " + Found(*j));
        return false;
    }
    bool ok = true;
    if (j) {
        for (auto& [key, value] : j->items()) {
            const FieldInfo* fi = type.FindField(key);
            std::string fpath = Child(path, key);
            if (!fi) {
                cx.report.At(fpath, "unknown field " + Quote(key) + " of " + type.name +
                                        Suggest(key, FieldNames(type)));
                ok = false;
                continue;
            }
            // A value enters out only when it is completely sound. Fields left out of the file
            // don't appear in out at all, so building leaves them at the value the new object's
            // constructor gave them.
            FieldValue fv;
            fv.field = fi;
            if (CompileValue(*fi, fi->required, value, fpath, cx, fv.value))
                out.push_back(std::move(fv));
            else
                ok = false;
        }
    }
    if (checkMissing) {
        // Goes through the type's fields, not the file's keys. A field that is present but wrong
        // is skipped by the contains test, as CompileValue has reported it already. Two sorts of
        // field can be missing in this sense: lists with a minimum count and required references.
        // Other kinds keep their default.
        type.ForEachField([&](const FieldInfo& fi) {
            if (j && j->contains(fi.name)) return;
            if (fi.kind == FieldKind::List && fi.minCount > 0) {
                cx.report.At(Child(path, fi.name), "required field is missing; expected " +
                                                       Expected(fi) + ", at least " +
                                                       std::to_string(fi.minCount));
                ok = false;
            } else if (fi.required && IsRef(fi.kind)) {
                cx.report.At(Child(path, fi.name),
                             "required field is missing; expected " + Expected(fi));
                ok = false;
            }
        });
    }
    return ok;
}

// ---------------------------------------------------------------------------------------------
// 5. Object files: scenes and prefabs

// Where an instance's prefab comes from: compiled on demand while assets load, the loaded
// asset afterwards. Null after reporting why.
using PrefabSource =
    std::function<const Prefab*(const std::string& id, const std::string& path, Report& report)>;

// Objects and prefab instances allow different keys: an instance has "prefab" and "overrides" in
// place of "components". Which list applies depends on whether the "prefab" key is there, even if
// its value is wrong.
const std::vector<std::string> kObjectKeys = {"id",       "name",     "active", "parent",
                                              "position", "rotation", "scale",  "components"};
const std::vector<std::string> kInstanceKeys = {
    "id", "prefab", "name", "active", "parent", "position", "rotation", "scale", "overrides"};
const std::vector<std::string> kComponentKeys = {"type", "enabled", "fields"};

class FileCompiler {
public:
    // Good for one Compile call: the sets and lists below fill up during it and are not cleared.
    // The report, the asset source and the prefab source are kept by reference and have to live as
    // long as the compiler.
    FileCompiler(Report& report, const AssetSource& assets, const PrefabSource& prefabs,
                 bool isPrefab)
        : report_(report), assets_(assets), prefabs_(prefabs), isPrefab_(isPrefab) {}

    bool Compile(const Json& root, FileDoc& doc) {
        if (!root.is_object() || !root.contains("objects")) {
            report_.At("", "expected an object with an \"objects\" array, found " +
                               (root.is_object() ? std::string("no \"objects\"") : Found(root)));
            return false;
        }
        // From here on ok_ gathers the outcome and checking goes on after a fault, so a single run
        // reports faults from all objects. The two early returns are for files where there are no
        // objects to go through.
        ok_ = CheckKeys(root, {"objects"}, "", "a scene or prefab file", report_);
        const Json& objects = root["objects"];
        if (!objects.is_array()) {
            report_.At("/objects", "expected an array of objects, found " + Found(objects));
            return false;
        }
        // Every id up front, to tell a parent listed too late from one that doesn't exist.
        for (const Json& o : objects)
            if (o.is_object() && o.contains("id") && o["id"].is_string())
                allIds_.insert(o["id"].get<std::string>());

        // Pass one runs over the whole list before pass two starts. That is what lets a field
        // refer to an object listed further down, while parents have to come first.
        for (size_t i = 0; i < objects.size(); ++i)
            CompileShape(objects[i], Child("/objects", i), doc);
        if (isPrefab_) CheckSingleRoot(doc);
        // Runs even when pass one found faults. Objects marked broken keep this from producing
        // follow-up messages about references to them.
        for (size_t i = 0; i < doc.objects.size(); ++i) CompileFieldsOf(doc, i);
        return ok_;
    }

private:
    // What pass two needs from pass one, one entry per object in doc.objects at the same index.
    // The pointers lead into the JSON document given to Compile, which must stay alive and
    // unchanged until Compile returns. A null in fields stands for a component without a "fields"
    // key.
    struct Pending {
        const Json* json;
        std::string path;
        std::vector<const Json*> fields;  // per compiled component
        std::vector<std::string> fieldPaths;
    };

    void Fail(const std::string& path, const std::string& what) {
        report_.At(path, what);
        ok_ = false;
    }

    // Returns true for a missing key too, leaving out empty, so a caller that needs the value has
    // to test out as well. The context is only there to carry the report; reading numbers uses no
    // objects.
    bool ReadVec3(const Json& j, const std::string& key, const std::string& path,
                  std::optional<Vec3>& out) {
        if (!j.contains(key)) return true;
        float v[3] = {0, 0, 0};
        ValueContext cx{report_, assets_, nullptr, ""};
        std::string what = key == "rotation" ? "Euler angles [x, y, z] in degrees" : "[x, y, z]";
        if (!ReadNumbers(j[key], 3, what, Child(path, key), cx, v)) {
            ok_ = false;
            return false;
        }
        out = Vec3{v[0], v[1], v[2]};
        return true;
    }

    // Pass one: ids, parents, names, transforms, component types and prefab instances, so that
    // every address and the components on it are known before any reference is checked.
    void CompileShape(const Json& j, const std::string& path, FileDoc& doc) {
        // Returns before anything is appended. The other path appends to doc.objects, hasParent_
        // and pending_ once each, which keeps the three lists at the same length and index.
        if (!j.is_object()) {
            Fail(path, "expected an object, found " + Found(j));
            return;
        }
        const bool instance = j.contains("prefab");
        for (auto& [key, value] : j.items()) {
            const auto& allowed = instance ? kInstanceKeys : kObjectKeys;
            if (std::find(allowed.begin(), allowed.end(), key) != allowed.end()) continue;
            // Two likely mix-ups get a message that says what to do instead: components on an
            // instance, and overrides on a plain object. Every other unknown key gets the list of
            // allowed ones.
            if (instance && key == "components")
                Fail(Child(path, key),
                     "a prefab instance can't add components; add them in the "
                     "prefab, or on a child object");
            else if (key == "overrides")
                Fail(Child(path, key),
                     "\"overrides\" belongs to a prefab instance (an object "
                     "with \"prefab\")");
            else
                Fail(Child(path, key), "unknown key " + Quote(key) + " of an object; expected " +
                                           JoinList(allowed) + Suggest(key, allowed));
        }

        DocObject o;
        // An object with a bad id is still checked to the end and still listed, but its id isn't
        // entered in doc.shape. With a duplicate, the address therefore stays with the object that
        // had it first.
        bool idOk = false;
        if (!j.contains("id")) {
            Fail(path, "missing \"id\"; every object needs an id unique in this file");
        } else if (!j["id"].is_string() || j["id"].get<std::string>().empty()) {
            Fail(Child(path, "id"), "expected a non-empty string, found " + Found(j["id"]));
        } else {
            o.id = j["id"].get<std::string>();
            if (o.id.find('/') != std::string::npos)
                Fail(Child(path, "id"),
                     "an id can't contain \"/\"; it separates a prefab "
                     "instance's id from the ids inside it");
            else if (doc.shape.count(o.id))
                Fail(Child(path, "id"),
                     "duplicate id " + Quote(o.id) + "; ids must be unique in this file");
            else
                idOk = true;
        }

        if (j.contains("parent")) {
            const Json& p = j["parent"];
            std::string ppath = Child(path, "parent");
            if (!p.is_string()) {
                Fail(ppath, "expected the id of an object listed earlier, found " + Found(p));
            } else {
                o.parent = p.get<std::string>();
                // The parent must be in doc.shape already, because BuildFile creates objects in
                // file order and looks the parent up among those made so far. Since the shape also
                // holds what is inside earlier instances, "door1/handle" can be a parent too.
                auto it = doc.shape.find(o.parent);
                if (it != doc.shape.end()) {
                    // The parent's own fault is reported already, so this object fails without a
                    // second message.
                    if (it->second.broken) ok_ = false;
                } else if (o.parent == o.id) {
                    Fail(ppath, "an object can't be its own parent");
                } else if (allIds_.count(o.parent)) {
                    Fail(ppath, "parent " + Quote(o.parent) +
                                    " is listed after this object; list a parent before its "
                                    "children");
                } else {
                    Fail(ppath, "no object " + Quote(o.parent) + " in this file" +
                                    Suggest(o.parent, Keys(doc.shape)));
                }
            }
        }
        // Goes by the presence of the key, not by its validity. An object with a misspelt parent
        // is thus not mistaken for a second root by CheckSingleRoot.
        hasParent_.push_back(j.contains("parent"));

        if (j.contains("name")) {
            if (j["name"].is_string())
                o.name = j["name"].get<std::string>();
            else
                Fail(Child(path, "name"), "expected a string, found " + Found(j["name"]));
        }
        if (j.contains("active")) {
            if (j["active"].is_boolean())
                o.active = j["active"].get<bool>();
            else
                Fail(Child(path, "active"), "expected true or false, found " + Found(j["active"]));
        }
        // Position, rotation and scale stay optional values. One left out is not touched by
        // BuildFile, so an instance keeps the placement that the prefab's root has in its own
        // file.
        ReadVec3(j, "position", path, o.position);
        std::optional<Vec3> euler;
        if (ReadVec3(j, "rotation", path, euler) && euler)
            o.rotation = Quat::Euler(euler->x, euler->y, euler->z);
        ReadVec3(j, "scale", path, o.scale);

        Pending pending{&j, path, {}, {}};
        ShapeEntry entry;
        if (instance) {
            const Json& p = j["prefab"];
            if (!p.is_string()) {
                Fail(Child(path, "prefab"), "expected a prefab id, found " + Found(p));
            } else {
                // During start-up this can compile the other prefab right now, with a FileCompiler
                // of its own, before this file continues. A null result has been reported by the
                // source.
                o.prefab = prefabs_(p.get<std::string>(), Child(path, "prefab"), report_);
                if (!o.prefab) ok_ = false;
            }
            if (o.prefab) {
                const FileDoc& inner = *o.prefab->doc;
                // The instance's id stands for the prefab's root object, so it takes over the
                // root's components. A reference to "door1" can then ask for a component that the
                // prefab file put on its root.
                entry = inner.shape.at(inner.rootAddress);
                // Copies the prefab's addresses below the instance's id: "door1" of a prefab with
                // "frame" and "handle" adds "door1/frame" and "door1/handle". A prefab that holds
                // instances passes its longer addresses on in the same way. Without a good id
                // there is nothing to put in front, so this is skipped.
                if (idOk)
                    for (auto& [address, e] : inner.shape) doc.shape[o.id + "/" + address] = e;
            } else {
                // Its components are unknown. The mark makes references to it fail quietly, where
                // they would otherwise be told that a component is missing.
                entry.broken = true;
            }
        } else if (j.contains("components")) {
            const Json& list = j["components"];
            std::string lpath = Child(path, "components");
            if (!list.is_array()) {
                Fail(lpath, "expected an array of components, found " + Found(list));
                entry.broken = true;
            }
            for (size_t c = 0; list.is_array() && c < list.size(); ++c) {
                const Json& cj = list[c];
                std::string cpath = Child(lpath, c);
                DocComponent comp;
                // A bad component is left out and the object is marked broken, but the following
                // components are still checked. The four lists below grow together, so index c
                // means the same component in each of them.
                if (!CompileComponentHead(cj, cpath, comp)) {
                    ok_ = false;
                    entry.broken = true;
                    continue;
                }
                entry.components.push_back(comp.type);
                o.components.push_back(std::move(comp));
                pending.fields.push_back(cj.contains("fields") ? &cj["fields"] : nullptr);
                pending.fieldPaths.push_back(Child(cpath, "fields"));
            }
        }
        if (idOk) doc.shape[o.id] = entry;
        doc.objects.push_back(std::move(o));
        pending_.push_back(std::move(pending));
    }

    // Checks everything about a component except its field values, which may name objects that
    // pass one hasn't reached yet. It reports by itself and returns false; the caller records the
    // failure in ok_.
    bool CompileComponentHead(const Json& j, const std::string& path, DocComponent& out) {
        if (!j.is_object()) {
            report_.At(path, "expected a component { \"type\": name, \"fields\": {...} }, found " +
                                 Found(j));
            return false;
        }
        bool ok = CheckKeys(j, kComponentKeys, path, "a component", report_);
        if (!j.contains("type") || !j["type"].is_string()) {
            report_.At(j.contains("type") ? Child(path, "type") : path,
                       "expected \"type\": a component type name");
            return false;
        }
        out.type = FindCreatableType(j["type"].get<std::string>(), TypeCategory::Component,
                                     Child(path, "type"), report_);
        if (j.contains("enabled")) {
            if (j["enabled"].is_boolean()) {
                out.enabled = j["enabled"].get<bool>();
            } else {
                report_.At(Child(path, "enabled"),
                           "expected true or false, found " + Found(j["enabled"]));
                ok = false;
            }
        }
        // FindCreatableType has reported a null type, and ok covers the keys and "enabled", so a
        // false result has its message in each case.
        return out.type && ok;
    }

    // Finds the one object without a parent and keeps its id as rootAddress. Instances of the
    // prefab rely on that address to find the root's components and to get the root object from
    // BuildFile.
    void CheckSingleRoot(FileDoc& doc) {
        std::vector<std::string> roots;
        for (size_t i = 0; i < doc.objects.size(); ++i)
            if (!hasParent_[i]) roots.push_back(doc.objects[i].id);
        if (roots.size() == 1) {
            doc.rootAddress = roots.front();
            // A root whose id was refused has no entry in the shape, and looking it up later would
            // throw. The id's fault is reported already, so this only makes sure the prefab fails.
            if (!doc.shape.count(doc.rootAddress)) ok_ = false;
            return;
        }
        Fail("/objects", "a prefab needs exactly one root object (one without \"parent\"); found " +
                             (roots.empty() ? std::string("none")
                                            : std::to_string(roots.size()) + ": " +
                                                  JoinList(roots, roots.size())));
    }

    // Pass two: field values and overrides, now that every address is known.
    void CompileFieldsOf(FileDoc& doc, size_t index) {
        DocObject& o = doc.objects[index];
        const Pending& p = pending_[index];
        // References are checked against this file's own addresses. That holds for overrides as
        // well: a field changed inside instance "door1" names its target as this file sees it, for
        // example "door1/handle", not "handle".
        ValueContext cx{report_, assets_, &doc.shape, isPrefab_ ? "prefab" : "scene"};
        for (size_t c = 0; c < o.components.size(); ++c) {
            DocComponent& comp = o.components[c];
            if (!CompileFields(*comp.type, p.fields[c], p.fieldPaths[c], cx, comp.fields, true))
                ok_ = false;
        }
        // If the prefab couldn't be resolved, its overrides can't be judged and are passed over;
        // the failure is recorded already.
        if (!o.prefab || !p.json->contains("overrides")) return;
        const Json& overrides = (*p.json)["overrides"];
        std::string opath = Child(p.path, "overrides");
        if (!overrides.is_object()) {
            Fail(opath, "expected an object keyed by the ids inside the prefab, found " +
                            Found(overrides));
            return;
        }
        const FileDoc& inner = *o.prefab->doc;
        // Overrides are nested by address inside the prefab, then component type, then field, such
        // as {"mouth": {"SkinnedMeshRenderer": {"color": "#FF0000"}}}. The address is written
        // without the instance's id in front.
        for (auto& [address, byType] : overrides.items()) {
            std::string ipath = Child(opath, address);
            auto it = inner.shape.find(address);
            if (it == inner.shape.end()) {
                Fail(ipath, "no object " + Quote(address) + " in prefab " +
                                Quote(o.prefab->assetId) + Suggest(address, Keys(inner.shape)));
                continue;
            }
            if (!byType.is_object()) {
                Fail(ipath, "expected an object keyed by component type, found " + Found(byType));
                continue;
            }
            const auto& components = it->second.components;
            for (auto& [typeName, fields] : byType.items()) {
                std::string tpath = Child(ipath, typeName);
                const TypeInfo* t = TypeRegistry::Find(typeName);
                if (!t || t->category != TypeCategory::Component) {
                    Fail(tpath, "unknown component type " + Quote(typeName) +
                                    Suggest(typeName, ConcreteNames(TypeCategory::Component)));
                    continue;
                }
                // The list's size serves as "not found". The search stops at the first component
                // that is of the named type or derives from it, the same rule that component
                // references follow.
                size_t found = components.size();
                for (size_t c = 0; c < components.size() && found == components.size(); ++c)
                    if (components[c]->IsA(*t)) found = c;
                if (found == components.size()) {
                    std::vector<std::string> has;
                    for (const TypeInfo* h : components) has.push_back(h->name);
                    Fail(tpath, "object " + Quote(address) + " of prefab " +
                                    Quote(o.prefab->assetId) + " has no " + typeName +
                                    " component (it has " +
                                    (has.empty() ? "none" : JoinList(has, has.size())) + ")");
                    continue;
                }
                DocOverride ov;
                ov.inner = address;
                ov.component = found;
                // Uses the type of the component that was found, not the one that was named. A
                // base type can therefore be the key while fields of the derived type are still
                // accepted.
                if (CompileFields(*components[found], &fields, tpath, cx, ov.fields, false))
                    o.overrides.push_back(std::move(ov));
                else
                    ok_ = false;
            }
        }
    }

    Report& report_;
    const AssetSource& assets_;
    const PrefabSource& prefabs_;
    bool isPrefab_;
    bool ok_ = true;
    std::set<std::string> allIds_;
    std::vector<bool> hasParent_;
    std::vector<Pending> pending_;
};

// ---------------------------------------------------------------------------------------------
// 6. Data assets and prefabs at start-up

// How files are named in messages: below the data folder's own name, "data/scenes/x.json".
std::string Label(const std::string& dataDir, const fs::path& file) {
    fs::path base = fs::path(dataDir).lexically_normal();
    // A folder given with a trailing slash, such as "game/data/", has an empty last part after
    // normalising. Going up one step gives "game/data", so base.filename() is "data" either way.
    if (base.filename().empty()) base = base.parent_path();
    fs::path rel = file.lexically_normal().lexically_relative(base);
    return (base.filename() / rel).generic_string();
}

// "assets/customers/anna" for <dataDir>/assets/customers/anna.json.
std::string IdOf(const std::string& dataDir, const fs::path& file) {
    fs::path base = fs::path(dataDir).lexically_normal();
    if (base.filename().empty()) base = base.parent_path();
    // The id has forward slashes on every platform, as references in the files have to match it
    // exactly. Only the last extension is removed, so "a.b.json" ends in "a.b".
    return file.lexically_normal().lexically_relative(base).replace_extension().generic_string();
}

// A folder that doesn't exist gives an empty list and no fault, so a project without prefabs
// loads. File errors end the walk instead of throwing.
std::vector<fs::path> JsonFilesBelow(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return out;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".json") out.push_back(it->path());
    // Directory order differs between systems. Sorting makes faults come out in the same order
    // everywhere.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> LoadedAssetIds() {
    std::vector<std::string> out;
    for (Object* o : Assets::AllOfType(Asset::StaticType()))
        out.push_back(static_cast<Asset*>(o)->assetId);
    return out;
}

void ApplyFields(const std::vector<FieldValue>& values, void* owner,
                 const std::map<std::string, GameObject*>* objects);

class StartupLoader {
public:
    // Loads everything in stages: parse all files and create empty objects, fill the assets'
    // fields, compile the prefabs, and register the lot at the end. Both lookups below capture
    // this, so the loader has to stay where it was made while they are in use.
    StartupLoader(const std::string& dataDir, std::vector<std::string>& errors)
        : dataDir_(dataDir), errors_(errors) {
        source_.find = [this](const std::string& id) -> Object* {
            // Objects staged in this run are found before those already registered. That is how
            // assets can refer to each other before any of them is in Assets.
            auto it = staged_.find(id);
            return it != staged_.end() ? it->second.object.get() : Assets::FindAny(id);
        };
        source_.ids = [this] {
            std::vector<std::string> ids = LoadedAssetIds();
            for (auto& [id, s] : staged_) ids.push_back(id);
            return ids;
        };
        prefabSource_ = [this](const std::string& id, const std::string& path, Report& at) {
            return ResolvePrefab(id, path, at);
        };
    }

    bool Run() {
        // The list may hold earlier faults, so success is judged by growth, not by emptiness.
        const size_t before = errors_.size();
        // Controllers first: assets and prefabs may refer to them.
        bool ok = LoadAnimatorControllers(dataDir_, errors_);
        for (const fs::path& f : JsonFilesBelow(fs::path(dataDir_) / "assets")) ReadAssetFile(f);
        for (const fs::path& f : JsonFilesBelow(fs::path(dataDir_) / "prefabs")) ReadPrefabFile(f);
        // Every asset exists now, so references between them resolve in any order.
        for (auto& [id, s] : staged_)
            if (!s.prefab && s.checkFields) SetAssetFields(s);
        // Compiles the prefabs that no instance has asked for yet. For one that was compiled, or
        // failed, on behalf of another prefab, the call returns at once and nothing is reported
        // twice.
        for (auto& [id, p] : prefabs_) ResolvePrefab(id, "", *p.report);
        // Registering waits until everything has been checked. With a single fault none of the
        // staged objects is added; they are freed with the loader.
        if (!ok || errors_.size() != before) return false;

        std::vector<Asset*> added;
        for (auto& [id, s] : staged_) {
            // The plain pointer is taken before the move below empties s.object; it is needed for
            // the second loop.
            Asset* a = static_cast<Asset*>(s.object.get());
            if (!Assets::Add(id, std::move(s.object))) {
                errors_.push_back(s.file + ": an asset with id " + Quote(id) +
                                  " is loaded already");
                continue;
            }
            added.push_back(a);
        }
        // Runs after the loop that adds them, so an asset that looks up another one in its hook
        // finds it whatever their order.
        for (Asset* a : added) a->OnAfterLoad();
        return errors_.size() == before;
    }

private:
    // An asset or prefab that exists but isn't registered yet. The object is owned here until Run
    // hands it over. The fields pointer leads into a document held by parsed_, and the file name
    // is a copy because the report used while reading is gone by the time the fields are checked.
    struct Staged {
        std::string file;
        std::string path;  // JSON path of the asset inside its file
        std::unique_ptr<Object> object;
        const TypeInfo* type = nullptr;
        const Json* fields = nullptr;
        bool prefab = false;
        bool checkFields = true;
    };
    // Compiling marks a prefab whose own compilation is still running further up the call stack;
    // being asked for it again in that state means a cycle. Done and Failed are final, so each
    // prefab is compiled at most once.
    enum class State { Pending, Compiling, Done, Failed };
    // The prefab pointer doesn't own: the object belongs to the entry with the same id in staged_.
    // The report is kept so that faults found later, while another file is being compiled, still
    // name this prefab's file.
    struct PrefabEntry {
        Prefab* prefab = nullptr;
        const Json* json = nullptr;
        std::unique_ptr<Report> report;
        State state = State::Pending;
    };

    const Json* Parse(const fs::path& file, Report& report) {
        // Each document gets its own allocation. Staged assets and prefab entries keep pointers
        // into it, and those must survive parsed_ growing.
        auto j = std::make_unique<Json>();
        if (!ReadJson(file, report, *j)) return nullptr;
        parsed_.push_back(std::move(j));
        return parsed_.back().get();
    }

    void ReadAssetFile(const fs::path& file) {
        Report report(Label(dataDir_, file), errors_);
        const Json* j = Parse(file, report);
        if (!j) return;
        std::string id = IdOf(dataDir_, file);
        // "type" decides: a file that has it is one asset, even if it has "assets" too, in which
        // case that key is reported as unknown.
        if (j->is_object() && j->contains("assets") && !j->contains("type")) {
            // One file, several small assets: "<file id>#<name>".
            if (!CheckKeys(*j, {"assets"}, "", "an asset file", report)) return;
            const Json& all = (*j)["assets"];
            if (!all.is_object()) {
                report.At("/assets", "expected an object of named assets, found " + Found(all));
                return;
            }
            for (auto& [name, entry] : all.items())
                StageAsset(id + "#" + name, entry, Child("/assets", name), report);
            return;
        }
        StageAsset(id, *j, "", report);
    }

    void StageAsset(const std::string& id, const Json& j, const std::string& path, Report& report) {
        if (!j.is_object() || !j.contains("type")) {
            report.At(path, "expected an asset { \"type\": name, \"fields\": {...} }, found " +
                                (j.is_object() ? std::string("no \"type\"") : Found(j)));
            return;
        }
        // With a misspelt key its fields are unknown: checking them would only add noise.
        const bool keysOk = CheckKeys(j, {"type", "fields"}, path, "an asset", report);
        if (!j["type"].is_string()) {
            report.At(Child(path, "type"),
                      "expected a data asset type name, found " + Found(j["type"]));
            return;
        }
        std::string typeName = j["type"].get<std::string>();
        // Refused here because a prefab's objects are compiled only from files read by
        // ReadPrefabFile; made as a plain data asset it would have none.
        if (typeName == Prefab::StaticType().name) {
            report.At(Child(path, "type"), "prefabs are files in data/prefabs, not data assets");
            return;
        }
        const TypeInfo* t =
            FindCreatableType(typeName, TypeCategory::Asset, Child(path, "type"), report);
        if (!t) return;
        Staged s;
        s.file = report.file();
        s.path = path;
        // The object is created before its fields are looked at, so that references from any other
        // asset have something to point to. SetAssetFields fills it once all files have been read.
        s.object = t->factory();
        s.type = t;
        s.fields = j.contains("fields") ? &j["fields"] : nullptr;
        s.checkFields = keysOk;
        static_cast<Asset*>(s.object.get())->assetId = id;
        staged_.emplace(id, std::move(s));
    }

    void ReadPrefabFile(const fs::path& file) {
        auto report = std::make_unique<Report>(Label(dataDir_, file), errors_);
        const Json* j = Parse(file, *report);
        if (!j) return;
        std::string id = IdOf(dataDir_, file);
        auto prefab = std::make_unique<Prefab>();
        prefab->assetId = id;
        prefab->file = report->file();
        // The prefab is recorded twice: here for compiling on demand, and in staged_, which owns
        // it and lets fields refer to it like any asset. The raw pointer stays good when the
        // unique_ptr is moved there, because the object itself doesn't move.
        PrefabEntry& e = prefabs_[id];
        e.prefab = prefab.get();
        e.json = j;
        e.report = std::move(report);
        Staged s;
        s.file = prefab->file;
        s.object = std::move(prefab);
        s.prefab = true;
        staged_.emplace(id, std::move(s));
    }

    // Fields are applied only when all of them are sound. Assets get no map of objects, so a
    // reference to a scene object is refused while compiling. References to other staged assets
    // stay right after registering, since handing over ownership doesn't move the object.
    void SetAssetFields(Staged& s) {
        Report report(s.file, errors_);
        ValueContext cx{report, source_, nullptr, ""};
        std::vector<FieldValue> values;
        if (CompileFields(*s.type, s.fields, Child(s.path, "fields"), cx, values, true))
            ApplyFields(values, static_cast<void*>(s.object.get()), nullptr);
    }

    // Compiles a prefab the first time an instance (or the start-up pass) asks for it.
    const Prefab* ResolvePrefab(const std::string& id, const std::string& path, Report& at) {
        auto it = prefabs_.find(id);
        if (it == prefabs_.end()) {
            // Not among this run's files, so one registered earlier may serve. It needs its
            // compiled document, because the callers read doc without testing it.
            if (const Prefab* loaded = Assets::Find<Prefab>(id); loaded && loaded->doc)
                return loaded;
            if (Object* other = source_.find(id))
                at.At(path, Quote(id) + " is " + Article(other->Type().name) + ", not a prefab");
            else
                at.At(path, "no prefab " + Quote(id) + Suggest(id, PrefabIds()));
            return nullptr;
        }
        PrefabEntry& e = it->second;
        switch (e.state) {
            case State::Done:
                return e.prefab;
            case State::Failed:
                return nullptr;
            // The list of running compilations gives the way round. If a holds an instance of b
            // and b one of a, the list is a, b when a is asked for again, and the message reads "a
            // -> b -> a". Returning null makes b fail, and with it a.
            case State::Compiling: {
                std::string chain;
                auto from = std::find(compiling_.begin(), compiling_.end(), id);
                for (auto c = from; c != compiling_.end(); ++c) chain += *c + " -> ";
                at.At(path, "prefab instance cycle: " + chain + id);
                return nullptr;
            }
            case State::Pending:
                break;
        }
        // The state has to change before Compile runs, as Compile may come back to this method
        // through prefabSource_. Without it, a prefab that contains itself would recurse without
        // end.
        e.state = State::Compiling;
        compiling_.push_back(id);
        auto doc = std::make_unique<Prefab::Doc>();
        // Faults inside the prefab go to its own report. The report passed in belongs to whoever
        // asked and is used for a wrong id or a cycle at that place.
        FileCompiler compiler(*e.report, source_, prefabSource_, true);
        bool ok = compiler.Compile(*e.json, *doc);
        compiling_.pop_back();
        if (!ok) {
            e.state = State::Failed;
            return nullptr;
        }
        // The document is attached only after complete success, so a prefab that has one can be
        // built without more checks.
        e.prefab->doc = std::move(doc);
        e.state = State::Done;
        return e.prefab;
    }

    std::vector<std::string> PrefabIds() const {
        std::vector<std::string> ids;
        for (auto& [id, e] : prefabs_) ids.push_back(id);
        for (Object* o : Assets::AllOfType(Prefab::StaticType()))
            ids.push_back(static_cast<Prefab*>(o)->assetId);
        return ids;
    }

    const std::string& dataDir_;
    std::vector<std::string>& errors_;
    std::vector<std::unique_ptr<Json>> parsed_;
    std::map<std::string, Staged> staged_;
    std::map<std::string, PrefabEntry> prefabs_;
    std::vector<std::string> compiling_;
    AssetSource source_;
    PrefabSource prefabSource_;
};

// ---------------------------------------------------------------------------------------------
// 7. Building objects from a compiled file

using AddressMap = std::map<std::string, GameObject*>;

// Writes one compiled value into a field's memory. The casts rely on the field kind matching the
// member's real type, which the registration has to guarantee; nothing is tested here.
void ApplyValue(const FieldInfo& f, const Value& v, void* storage, const AddressMap* objects) {
    switch (f.kind) {
        case FieldKind::Bool:
            *static_cast<bool*>(storage) = v.b;
            break;
        case FieldKind::Int:
            *static_cast<int32_t*>(storage) = v.i;
            break;
        case FieldKind::Float:
            *static_cast<float*>(storage) = v.f;
            break;
        case FieldKind::String:
            *static_cast<std::string*>(storage) = v.s;
            break;
        case FieldKind::Vec2:
            *static_cast<Vec2*>(storage) = Vec2{v.v.x, v.v.y};
            break;
        case FieldKind::Vec3:
            *static_cast<Vec3*>(storage) = v.v;
            break;
        case FieldKind::Rotation:
            *static_cast<Quat*>(storage) = v.q;
            break;
        case FieldKind::Color:
            *static_cast<Color*>(storage) = v.c;
            break;
        case FieldKind::Enum:
            // The storage is some enum type, not an int32_t, so the bytes are copied instead of
            // written through a cast pointer. It writes exactly four bytes, which means a
            // registered enum must be that wide.
            std::memcpy(storage, &v.i, sizeof(int32_t));
            break;
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
        case FieldKind::AssetRef: {
            // Stays null for a reference given as null. The address and the component index were
            // checked when the file was compiled, so at() finds the object and the index is in
            // range, provided the components are in the file's order.
            Object* target = nullptr;
            if (v.ref.kind == RefValue::Kind::Asset) {
                target = v.ref.asset;
            } else if (v.ref.kind != RefValue::Kind::None && objects) {
                GameObject* go = objects->at(v.ref.address);
                target = v.ref.kind == RefValue::Kind::Object
                             ? static_cast<Object*>(go)
                             : static_cast<Object*>(go->components()[v.ref.component].get());
            }
            f.setRef(storage, target);
            break;
        }
        case FieldKind::Record:
            // Only the fields named in the file are written. An override that gives part of a
            // record leaves the record's other fields as they are.
            for (const FieldValue& fv : v.fields)
                ApplyValue(*fv.field, fv.value, fv.field->address(storage), objects);
            break;
        case FieldKind::List:
            // The resize comes first because it can move the entries; each address is asked for
            // afterwards. A list is replaced as a whole: overriding a list of four with two
            // entries leaves two.
            f.listResize(storage, v.items.size());
            for (size_t i = 0; i < v.items.size(); ++i)
                ApplyValue(*f.element, v.items[i], f.listAt(storage, i), objects);
            break;
    }
}

// owner: an Object* as void* (components, assets), as the field addresses expect.
void ApplyFields(const std::vector<FieldValue>& values, void* owner, const AddressMap* objects) {
    for (const FieldValue& fv : values)
        ApplyValue(*fv.field, fv.value, fv.field->address(owner), objects);
}

// The cast through Object* is needed. Field addresses are worked out from the Object part, and
// turning a Component* straight into void* could give a different address if Object weren't at the
// start of the class.
void* OwnerOf(Component* c) {
    return static_cast<void*>(static_cast<Object*>(c));
}

// Creates every object of a compiled file under parent, then sets the fields (references may
// point forward), then the overrides of its instances (which win over the prefab's values).
// `local` receives the file's addresses; ids get idPrefix so they stay unique in a scene.
GameObject* BuildFile(const FileDoc& doc, GameObject* parent, const std::string& idPrefix,
                      Scene& scene, std::vector<GameObject*>& created, AddressMap& local) {
    std::vector<GameObject*> built;
    built.reserve(doc.objects.size());
    for (const DocObject& o : doc.objects) {
        // at() can't miss: compiling accepted only parents listed earlier, and those are in local
        // by now. Objects without a parent go below the one passed in.
        GameObject* under = o.parent.empty() ? parent : local.at(o.parent);
        GameObject* go = nullptr;
        if (o.prefab) {
            // The prefab's content gets a fresh map, because its own references use addresses
            // without the instance's id. By the time the call returns, its fields are set.
            AddressMap inner;
            go = BuildFile(*o.prefab->doc, under, idPrefix + o.id + "/", scene, created, inner);
            // Makes the inside of the instance reachable for this file under the longer address,
            // in the same form as the entries CompileShape put in doc.shape.
            for (auto& [address, g] : inner) local[o.id + "/" + address] = g;
            if (o.name) go->name = *o.name;
            // An instance without "active" keeps the prefab's setting, while a plain object
            // without it is active.
            if (o.active) go->SetActiveSilently(*o.active);
        } else {
            go = scene.CreateObject(o.name.value_or(o.id), under, /*woken=*/false);
            go->SetActiveSilently(o.active.value_or(true));
            created.push_back(go);
            for (const DocComponent& dc : o.components) {
                // The factory hands out an Object. The downcast is sound because FindCreatableType
                // accepted only types of the component category when the file was compiled.
                std::unique_ptr<Object> made = dc.type->factory();
                std::unique_ptr<Component> c(static_cast<Component*>(made.release()));
                // Before binding, so no lifecycle call can follow from it.
                if (!dc.enabled) c->SetEnabled(false);
                go->AttachComponent(std::move(c));
            }
        }
        // For an instance this replaces the id the inner call gave the root. With instance "door1"
        // and root "frame", the object is first called "door1/frame" and ends up as "door1"; both
        // addresses stay in local and lead to the same object.
        go->id = idPrefix + o.id;
        Transform& t = go->transform();
        if (o.position) t.localPosition = *o.position;
        if (o.rotation) t.localRotation = *o.rotation;
        if (o.scale) t.localScale = *o.scale;
        local[o.id] = go;
        built.push_back(go);
    }
    // Starts after all objects and components exist, so a field can point at something listed
    // later. built has one entry per object in doc.objects, which is why index i fits both.
    for (size_t i = 0; i < doc.objects.size(); ++i) {
        const DocObject& o = doc.objects[i];
        for (size_t c = 0; c < o.components.size(); ++c)
            ApplyFields(o.components[c].fields, OwnerOf(built[i]->components()[c].get()), &local);
        // Overrides are written over values that the inner BuildFile call has already set, so they
        // win. Their references are looked up in this file's map, matching how they were checked.
        for (const DocOverride& ov : o.overrides) {
            GameObject* target = local.at(o.id + "/" + ov.inner);
            ApplyFields(ov.fields, OwnerOf(target->components()[ov.component].get()), &local);
        }
    }
    // The root is known for prefabs, where CheckSingleRoot stored its address. BuildScene has no
    // use for the result and ignores it.
    auto root = local.find(doc.rootAddress);
    return root == local.end() ? nullptr : root->second;
}

// Compiles one scene file without creating any object. The result keeps pointers to the registered
// assets and prefabs it refers to, so those must stay loaded until the scene is built. It holds
// nothing from the JSON document, which ends with this function.
bool CompileScene(const std::string& dataDir, const std::string& sceneName, FileDoc& doc,
                  std::vector<std::string>& errors) {
    const size_t before = errors.size();
    fs::path file = fs::path(dataDir) / "scenes" / (sceneName + ".json");
    Report report(Label(dataDir, file), errors);
    std::error_code ec;
    // Tested separately so that a misspelt scene name reads differently from a file that exists
    // but can't be opened.
    if (!fs::exists(file, ec)) {
        report.At("", "no such scene file");
        return false;
    }
    Json j;
    if (!ReadJson(file, report, j)) return false;
    AssetSource assets;
    // All assets were registered at start-up, so Assets alone answers here, with no staged objects
    // to consider.
    assets.find = [](const std::string& id) { return Assets::FindAny(id); };
    assets.ids = LoadedAssetIds;
    PrefabSource prefabs = [](const std::string& id, const std::string& path,
                              Report& at) -> const Prefab* {
        Object* o = Assets::FindAny(id);
        if (!o) {
            std::vector<std::string> ids;
            for (Object* p : Assets::AllOfType(Prefab::StaticType()))
                ids.push_back(static_cast<Prefab*>(p)->assetId);
            at.At(path, "no prefab " + Quote(id) + Suggest(id, ids));
            return nullptr;
        }
        if (!o->IsA(Prefab::StaticType())) {
            at.At(path, Quote(id) + " is " + Article(o->Type().name) + ", not a prefab");
            return nullptr;
        }
        const Prefab* p = static_cast<const Prefab*>(o);
        // A prefab object can exist without its compiled document. CompileShape reads doc
        // directly, so such a prefab has to be turned away here.
        if (!p->doc) {
            at.At(path, "prefab " + Quote(id) + " did not load (see " + p->file + ")");
            return nullptr;
        }
        return p;
    };
    FileCompiler compiler(report, assets, prefabs, false);
    bool ok = compiler.Compile(j, doc);
    // The length is compared as well because ReadJson reports duplicate keys and still returns
    // true; such a scene must not pass.
    return ok && errors.size() == before;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// 8. The public entry points

bool SceneLoader::LoadAllAssets(const std::string& dataDir, std::vector<std::string>& errors) {
    StartupLoader loader(dataDir, errors);
    return loader.Run();
}

// Does the full check and throws the compiled result away, so a scene can be tested without a
// Scene object and without side effects beyond the error list.
bool SceneLoader::ValidateScene(const std::string& dataDir, const std::string& sceneName,
                                std::vector<std::string>& errors) {
    FileDoc doc;
    return CompileScene(dataDir, sceneName, doc, errors);
}

bool SceneLoader::BuildScene(const std::string& dataDir, const std::string& sceneName, Scene& scene,
                             std::vector<GameObject*>& created, std::vector<std::string>& errors) {
    FileDoc doc;
    // Compiling is finished before the first object is made, so on failure scene and created are
    // left untouched.
    if (!CompileScene(dataDir, sceneName, doc, errors)) return false;
    AddressMap local;
    BuildFile(doc, nullptr, "", scene, created, local);
    return true;
}

GameObject* SceneLoader::BuildPrefab(const Prefab& prefab, GameObject* parent, Scene& scene,
                                     std::vector<GameObject*>& created,
                                     std::vector<std::string>& errors) {
    if (!prefab.doc) {
        errors.push_back((prefab.file.empty() ? prefab.assetId : prefab.file) +
                         ": prefab did not load and can't be built");
        return nullptr;
    }
    // The map of addresses is needed only while building and is dropped afterwards. No prefix is
    // given, so the objects carry the ids written in the prefab's file, and the root its own.
    AddressMap local;
    return BuildFile(*prefab.doc, parent, "", scene, created, local);
}

GameObject* Instantiate(const Prefab& prefab, GameObject* parent) {
    // A parent decides the scene, so the copy ends up where its parent lives; the active scene is
    // used only without one.
    Scene* scene = parent ? parent->scene() : SceneManager::GetActiveScene();
    if (!scene) {
        Log::Error("Instantiate " + prefab.assetId + ": no scene to put it in");
        return nullptr;
    }
    std::vector<GameObject*> created;
    std::vector<std::string> errors;
    GameObject* root = SceneLoader::BuildPrefab(prefab, parent, *scene, created, errors);
    for (const std::string& e : errors) Log::Error(e);
    // Waking waits until the whole prefab is built, so code that runs on waking finds every
    // reference and override in place. BuildFile itself makes its objects unwoken for this reason.
    if (root) AwakenObjects(created);
    return root;
}

}  // namespace openhouse

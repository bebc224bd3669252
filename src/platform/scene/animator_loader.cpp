// Reads and validates animator controller files (data/animations/**/*.json) into
// AnimatorController assets. Every fault is reported with its file and JSON pointer.
//
// Sections, in order: the reader and its JSON-pointer helpers; values (ints, properties,
// keyframe values); parameters; clips with tracks and events; layers with states and
// transitions; parsing one file; loading the folder.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <limits>

#include "platform/core/json.h"
#include "platform/core/json_text.h"
#include "platform/core/type_registry.h"
#include "platform/scene/animator.h"
#include "platform/scene/media_files.h"
#include "platform/scene/scene_loader_parts.h"

namespace openhouse {

namespace {

// Pulls typed values out of parsed JSON and turns each misfit into a message instead of stopping,
// so one pass over a file can report several faults. String, Number and Bool write their out
// argument only once the value has passed its checks; after a fault or an absent key the caller's
// default still stands.
class Reader {
public:
    Reader(const std::string& file, std::vector<std::string>& errors)
        : file_(file), errors_(errors), start_(errors.size()) {}

    // Sound ids the events pass, with the JSON pointer of each, for CheckClipEventSounds.
    std::vector<AnimatorController::NamedSound> sounds;

    // Compares with the list's length at construction, because the loader passes one list through
    // many files. With 3 errors on entry, 3 still means this file is fine and 4 means it failed.
    bool Failed() const { return errors_.size() > start_; }

    // An empty pointer stands for the document root and is printed as "/". A missing clip name
    // comes out as "data/animations/x.json: /clips/0/name: expected a non-empty string".
    void Fail(const std::string& pointer, const std::string& expected) {
        errors_.push_back(file_ + ": " + (pointer.empty() ? "/" : pointer) + ": expected " +
                          expected);
    }

    // Reports every key outside `known`; false when there was one.
    bool OnlyKeys(const Json& obj, const std::string& at,
                  std::initializer_list<const char*> known) {
        bool ok = true;
        // Runs on after the first unknown key, so several misspelt keys in one object are reported
        // together. Callers that test the result then skip the object's contents.
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (std::none_of(known.begin(), known.end(),
                             [&](const char* k) { return it.key() == k; })) {
                std::string list;
                for (const char* k : known) list += (list.empty() ? "" : ", ") + std::string(k);
                Fail(at + "/" + it.key(), "one of the keys " + list);
                ok = false;
            }
        }
        return ok;
    }

    bool Object(const Json& v, const std::string& at) {
        if (v.is_object()) return true;
        Fail(at, "an object");
        return false;
    }

    // Null means there is nothing to iterate, which is an error only if one was reported: an
    // absent optional array gives null silently. The pointer refers into the parsed document, so
    // it must not outlive the root held by ParseAnimatorController.
    const Json* Array(const Json& obj, const char* key, const std::string& at, bool required,
                      bool nonEmpty = false) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) Fail(at + "/" + key, nonEmpty ? "a non-empty array" : "an array");
            return nullptr;
        }
        if (!it->is_array() || (nonEmpty && it->empty())) {
            Fail(at + "/" + key, nonEmpty ? "a non-empty array" : "an array");
            return nullptr;
        }
        return &*it;
    }

    // An absent optional key returns true and leaves `out` alone, so a caller that must tell
    // "absent" from "given" also has to look at `out`. ReadLayers does this for "clip" and
    // "defaultState".
    bool String(const Json& obj, const char* key, const std::string& at, bool required,
                std::string& out, bool nonEmpty = true) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) Fail(at + "/" + key, nonEmpty ? "a non-empty string" : "a string");
            return !required;
        }
        if (!it->is_string() || (nonEmpty && it->get_ref<const std::string&>().empty())) {
            Fail(at + "/" + key, nonEmpty ? "a non-empty string" : "a string");
            return false;
        }
        // Counts bytes, not characters, so text outside ASCII reaches the limit sooner.
        if (it->get_ref<const std::string&>().size() > kMaxTextBytes) {
            Fail(at + "/" + key, "a string of at most " + std::to_string(kMaxTextBytes) + " bytes");
            return false;
        }
        out = it->get<std::string>();
        return true;
    }

    // `min` itself is accepted. `what` is the complete expectation text and serves for a missing
    // key, a wrong type and a value that is too small alike.
    bool Number(const Json& obj, const char* key, const std::string& at, bool required, float& out,
                float min, const char* what) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            if (required) Fail(at + "/" + key, what);
            return !required;
        }
        // Read into a local first, so that a refused value such as -1 does not replace the default
        // in `out`.
        float v = 0;
        if (!JsonToFloat(*it, v) || v < min) {
            Fail(at + "/" + key, what);
            return false;
        }
        out = v;
        return true;
    }

    // There is no required form: an absent key counts as success and keeps the default the caller
    // put in `out`.
    bool Bool(const Json& obj, const char* key, const std::string& at, bool& out) {
        auto it = obj.find(key);
        if (it == obj.end()) return true;
        if (!it->is_boolean()) {
            Fail(at + "/" + key, "true or false");
            return false;
        }
        out = it->get<bool>();
        return true;
    }

private:
    // Both are references, so the file name and the error list must outlive the reader.
    const std::string& file_;
    std::vector<std::string>& errors_;
    size_t start_;
};

// Extends a JSON pointer by an object key; the overload below does it for an array index. Nested
// calls build the full path: from "/clips/0", the key "tracks" and then index 2 give
// "/clips/0/tracks/2".
std::string At(const std::string& base, const char* key) {
    return base + "/" + key;
}
std::string At(const std::string& base, size_t i) {
    return base + "/" + std::to_string(i);
}

// Takes only numbers the parser stored as integers, so 3.0 is refused although its value is whole.
// The range is tested in 64 bits before narrowing: 2147483648 is one above the maximum and returns
// false instead of wrapping to a negative number.
bool Int32(const Json& v, int32_t& out) {
    if (!v.is_number_integer()) return false;
    const auto wide = v.get<int64_t>();
    if (wide < std::numeric_limits<int32_t>::min() || wide > std::numeric_limits<int32_t>::max())
        return false;
    out = static_cast<int32_t>(wide);
    return true;
}

// Matches the exact lower-case spelling. `out` is left as it was when the name is unknown.
bool ParseProperty(const std::string& name, AnimatedProperty& out) {
    static const std::pair<const char*, AnimatedProperty> names[] = {
        {"position", AnimatedProperty::Position}, {"rotation", AnimatedProperty::Rotation},
        {"scale", AnimatedProperty::Scale},       {"color", AnimatedProperty::Color},
        {"alpha", AnimatedProperty::Alpha},       {"shown", AnimatedProperty::Shown},
        {"field", AnimatedProperty::Field},
    };
    for (const auto& [n, p] : names) {
        if (name == n) {
            out = p;
            return true;
        }
    }
    return false;
}

// The length must match exactly, so [1, 2] fails for a position. Elements converted before a bad
// one stay in `out`, which does no harm here because the failure makes the whole file be rejected.
bool NumberArray(const Json& v, size_t n, float* out) {
    if (!v.is_array() || v.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (!JsonToFloat(v[i], out[i])) return false;
    return true;
}

// A key's value for its property; false with `expected` filled when it does not fit.
bool KeyValue(const Json& v, AnimatedProperty p, float out[4], const char*& expected) {
    // Every case sets `expected` before it looks at the value. ReadTrack relies on this when a key
    // has no value at all and it needs just the text.
    switch (p) {
        case AnimatedProperty::Position:
        case AnimatedProperty::Rotation:
        case AnimatedProperty::Scale:
            expected = "[x, y, z]";
            return NumberArray(v, 3, out);
        case AnimatedProperty::Color: {
            expected = "a colour: \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]";
            if (v.is_string()) {
                Color c;
                if (!Color::FromHex(v.get_ref<const std::string&>().c_str(), c)) return false;
                out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
                return true;
            }
            // The array form needs all four components; [1, 0, 0] without an alpha is refused.
            return NumberArray(v, 4, out);
        }
        case AnimatedProperty::Alpha:
        case AnimatedProperty::Field:
            expected = "a number a float can hold";
            return JsonToFloat(v, out[0]);
        case AnimatedProperty::Shown:
            expected = "true or false";
            if (!v.is_boolean()) return false;
            // Keys hold floats, so the flag is stored as 1 or 0 in the first component.
            out[0] = v.get<bool>() ? 1.0f : 0.0f;
            return true;
    }
    return false;
}

// Depends on the component types being registered before controllers are parsed; with an empty
// registry every event's operation would be refused.
bool SomeComponentHasOperation(const std::string& name) {
    for (const TypeInfo* t : TypeRegistry::All())
        if (t->category == TypeCategory::Component && t->FindOperation(name)) return true;
    return false;
}

// Whether an operation of that name takes a sound id on some component type: the event may
// reach any of them.
bool TakesSoundId(const std::string& name) {
    for (const TypeInfo* t : TypeRegistry::All())
        if (t->category == TypeCategory::Component)
            if (const OperationInfo* op = t->FindOperation(name); op && op->soundArg) return true;
    return false;
}

// For "Panel/Title" the first slash is at 5, which pushes "Panel" and moves start to 6; no slash
// follows, so "Title" is pushed and the loop ends. For "Panel/" start becomes 6, the size of the
// text, and the loop ends without an empty part, so ReadTrack has to test for a trailing slash
// itself.
std::vector<std::string> SplitPath(const std::string& target) {
    // "a/b" -> a, b; "a//b" keeps the empty part between; a trailing slash adds none.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start < target.size()) {
        const size_t slash = target.find('/', start);
        if (slash == std::string::npos) {
            parts.push_back(target.substr(start));
            break;
        }
        parts.push_back(target.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

// Fills c.parameters in authored order. Conditions refer to parameters by index into this list, so
// this must run before ReadLayers.
void ReadParameters(Reader& r, const Json& root, AnimatorController& c) {
    const Json* list = r.Array(root, "parameters", "", false);
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& p = (*list)[i];
        const std::string at = At("/parameters", i);
        if (!r.Object(p, at) || !r.OnlyKeys(p, at, {"name", "type", "default"})) continue;
        AnimatorParameter param;
        r.String(p, "name", at, true, param.name);
        std::string type;
        if (r.String(p, "type", at, true, type)) {
            if (type == "trigger")
                param.type = AnimatorParameterType::Trigger;
            else if (type == "bool")
                param.type = AnimatorParameterType::Bool;
            else if (type == "int")
                param.type = AnimatorParameterType::Int;
            else
                r.Fail(At(at, "type"), "\"trigger\", \"bool\" or \"int\"");
        }
        if (auto d = p.find("default"); d != p.end()) {
            // Triggers start unset, so even a default of false is refused on one.
            if (param.type == AnimatorParameterType::Trigger) {
                r.Fail(At(at, "default"), "no default on a trigger");
            } else if (param.type == AnimatorParameterType::Bool) {
                if (d->is_boolean())
                    param.defaultValue = d->get<bool>() ? 1 : 0;
                else
                    r.Fail(At(at, "default"), "true or false");
            } else if (!Int32(*d, param.defaultValue)) {
                r.Fail(At(at, "default"), "a 32-bit integer");
            }
        }
        if (!param.name.empty() && c.FindParameter(param.name) >= 0)
            r.Fail(At(at, "name"), "a parameter name not used before in this file");
        // Added after the duplicate test, which would otherwise find the parameter itself. One
        // with a faulty default is still added, so conditions naming it do not draw a second,
        // misleading error.
        c.parameters.push_back(std::move(param));
    }
}

// A field track names a component type and one of its float fields; other tracks name neither.
void ReadFieldTarget(Reader& r, const Json& t, const std::string& at, AnimationTrack& track) {
    if (track.property != AnimatedProperty::Field) {
        for (const char* key : {"component", "field", "index"})
            if (t.contains(key))
                r.Fail(At(at, key), "no \"" + std::string(key) +
                                        "\" on a track whose property is not \"field\"");
        return;
    }
    // The component is resolved first, since the field is looked up in that type. When the
    // component is unknown, "field" is still checked for being a non-empty string but not searched
    // for.
    std::string typeName, fieldName;
    if (r.String(t, "component", at, true, typeName)) {
        const TypeInfo* type = TypeRegistry::Find(typeName);
        if (!type || type->category != TypeCategory::Component)
            r.Fail(At(at, "component"), "the name of a registered component type");
        else
            track.componentType = type;
    }
    if (r.String(t, "field", at, true, fieldName) && track.componentType) {
        // Only the Float kind passes, because the keys of a field track are floats.
        const FieldInfo* f = track.componentType->FindField(fieldName);
        if (!f || f->kind != FieldKind::Float)
            r.Fail(At(at, "field"), "a number field of " + track.componentType->name);
        else
            track.field = f;
    }
    // Without "index" the track keeps 0, the first component of that type on the target; 1 means
    // the second.
    if (auto i = t.find("index"); i != t.end()) {
        if (!Int32(*i, track.componentIndex) || track.componentIndex < 0)
            r.Fail(At(at, "index"), "which of the target's components of that type, 0 or more");
    }
}

// Needs the clip's duration to check key times, so ReadClips reads that first. Faults are reported
// to the reader and not returned; a track left half filled goes no further, since the file is then
// rejected.
void ReadTrack(Reader& r, const Json& t, const std::string& at, float duration,
               AnimationTrack& track) {
    if (!r.Object(t, at) ||
        !r.OnlyKeys(t, at, {"target", "property", "step", "keys", "component", "field", "index"}))
        return;
    // The empty string is allowed here, unlike for most names: it targets the animated object
    // itself and leaves the path empty.
    r.String(t, "target", at, false, track.target, false);
    if (!track.target.empty()) {
        // An empty part, as in "Panel//Title" or "/Title", names no child, so the target is
        // refused.
        track.path = SplitPath(track.target);
        if (std::any_of(track.path.begin(), track.path.end(),
                        [](const std::string& s) { return s.empty(); }) ||
            track.target.back() == '/')
            r.Fail(At(at, "target"), "a child path such as \"Panel/Title\"");
    }
    std::string property;
    // The property has to be known before the field target and the keys are read, because it
    // decides which extra keys are allowed and what shape a value has.
    if (r.String(t, "property", at, true, property) && !ParseProperty(property, track.property))
        r.Fail(At(at, "property"),
               "\"position\", \"rotation\", \"scale\", \"color\", \"alpha\", \"shown\" or "
               "\"field\"");
    ReadFieldTarget(r, t, at, track);
    r.Bool(t, "step", at, track.step);
    const Json* keys = r.Array(t, "keys", at, true, true);
    if (!keys) return;
    for (size_t k = 0; k < keys->size(); ++k) {
        const Json& key = (*keys)[k];
        const std::string kat = At(At(at, "keys"), k);
        if (!r.Object(key, kat) || !r.OnlyKeys(key, kat, {"time", "value"})) continue;
        AnimationKey frame;
        // A key exactly at the clip's end is allowed. Two keys may also share a time: only a
        // smaller time than the previous key's is an error, so 0, 0.5, 0.5, 1 passes and 0, 0.5,
        // 0.4 does not.
        if (r.Number(key, "time", kat, true, frame.time, 0, "a time in seconds, 0 or more")) {
            if (frame.time > duration) r.Fail(At(kat, "time"), "a time within the clip's duration");
            if (!track.keys.empty() && frame.time < track.keys.back().time)
                r.Fail(At(kat, "time"), "key times in ascending order");
        }
        auto v = key.find("value");
        const char* expected = "a value";
        if (v == key.end()) {
            // Called with a null value just to fill `expected` for this property, so a missing
            // value on a position key is reported as "expected [x, y, z]".
            KeyValue(Json(), track.property, frame.value, expected);
            r.Fail(At(kat, "value"), expected);
        } else if (!KeyValue(*v, track.property, frame.value, expected)) {
            r.Fail(At(kat, "value"), expected);
        }
        // Stored even when its value was faulty, so the next key's time is compared with its
        // direct predecessor.
        track.keys.push_back(frame);
    }
}

// Converts the argument once, at load time, into a form for each kind an operation may take. Which
// one applies depends on the component that receives the event, and that is not known here.
void ReadEvent(Reader& r, const Json& e, const std::string& at, float duration,
               AnimationEvent& event) {
    if (!r.Object(e, at) || !r.OnlyKeys(e, at, {"time", "operation", "argument"})) return;
    if (r.Number(e, "time", at, true, event.time, 0, "a time in seconds, 0 or more") &&
        event.time > duration)
        r.Fail(At(at, "time"), "a time within the clip's duration");
    if (r.String(e, "operation", at, true, event.operation) &&
        !SomeComponentHasOperation(event.operation))
        r.Fail(At(at, "operation"), "the name of an operation some component type registers");
    // Without an argument an operation that takes one gets its kind's empty value.
    event.asBool = false;
    // These stay in place only when "argument" is absent. Each branch below assigns all four
    // forms, so no default is left beside an authored value.
    event.asInt = int32_t{0};
    event.asFloat = 0.0f;
    event.asString = std::string();
    auto a = e.find("argument");
    if (a == e.end()) return;
    if (a->is_boolean()) {
        event.asBool = a->get<bool>();
        // A bool argument has no number form: true does not become 1. It does have a text form,
        // "true" or "false".
        event.asInt = event.asFloat = std::monostate{};
        event.asString = std::string(a->get<bool>() ? "true" : "false");
    } else if (a->is_number()) {
        // Whole and fractional numbers differ in what they convert to. 2 gives the int 2, the
        // float 2 and the text "2"; 2.5 gives monostate for the int, the float 2.5 and the text
        // "2.5".
        int32_t i = 0;
        if (Int32(*a, i))
            event.asInt = i;
        else
            event.asInt = std::monostate{};
        float f = 0;
        if (JsonToFloat(*a, f))
            event.asFloat = f;
        else
            event.asFloat = std::monostate{};
        event.asBool = std::monostate{};
        event.asString = a->dump();
    } else if (a->is_string()) {
        // Text is not parsed into other kinds: the argument "3" reaches only operations that take
        // a string.
        event.asBool = event.asInt = event.asFloat = std::monostate{};
        event.asString = a->get<std::string>();
        // A sound id is noted with its pointer but not looked up here; CheckClipEventSounds does
        // that later, when the sounds can be read.
        const std::string& text = a->get_ref<const std::string&>();
        if (text.size() > kMaxTextBytes)
            r.Fail(At(at, "argument"),
                   "a string of at most " + std::to_string(kMaxTextBytes) + " bytes");
        else if (TakesSoundId(event.operation))
            r.sounds.push_back({At(at, "argument"), text});
    } else {
        r.Fail(At(at, "argument"), "a string, a number or true or false");
    }
}

// Clips are stored in authored order, and states refer to them by index, so the list must be
// complete before ReadLayers runs.
void ReadClips(Reader& r, const Json& root, AnimatorController& c) {
    const Json* list = r.Array(root, "clips", "", false);
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& j = (*list)[i];
        const std::string at = At("/clips", i);
        AnimationClip clip;
        if (r.Object(j, at) && r.OnlyKeys(j, at, {"name", "duration", "tracks", "events"})) {
            r.String(j, "name", at, true, clip.name);
            // Read ahead of tracks and events, whose times are checked against it. A duration of 0
            // is allowed, and then their times must be 0 as well.
            r.Number(j, "duration", at, true, clip.duration, 0, "a duration in seconds, 0 or more");
            if (const Json* tracks = r.Array(j, "tracks", at, false)) {
                for (size_t k = 0; k < tracks->size(); ++k) {
                    AnimationTrack track;
                    ReadTrack(r, (*tracks)[k], At(At(at, "tracks"), k), clip.duration, track);
                    clip.tracks.push_back(std::move(track));
                }
            }
            if (const Json* events = r.Array(j, "events", at, false)) {
                for (size_t k = 0; k < events->size(); ++k) {
                    AnimationEvent event;
                    ReadEvent(r, (*events)[k], At(At(at, "events"), k), clip.duration, event);
                    clip.events.push_back(std::move(event));
                }
                // Events may be authored in any order, unlike track keys, but are stored by
                // ascending time. The sort is stable, so events at the same moment keep their
                // authored order. Pointers in error messages and in r.sounds were built before it
                // and still match the file.
                std::stable_sort(clip.events.begin(), clip.events.end(),
                                 [](const AnimationEvent& a, const AnimationEvent& b) {
                                     return a.time < b.time;
                                 });
            }
            for (const auto& other : c.clips)
                if (!clip.name.empty() && other.name == clip.name)
                    r.Fail(At(at, "name"), "a clip name not used before in this file");
        }
        // A clip with faults is still added, so a state that names it does not produce a follow-up
        // error. The name test above ran first, so a clip is not compared with itself.
        c.clips.push_back(std::move(clip));
    }
}

// Names are unique in an accepted file, so the first match is the only one.
int32_t FindClip(const AnimatorController& c, const std::string& name) {
    for (size_t i = 0; i < c.clips.size(); ++i)
        if (c.clips[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

// The parameter's type decides which comparisons are legal: none for a trigger, "equals" for a
// bool and exactly one of the four for an int.
void ReadCondition(Reader& r, const Json& j, const std::string& at, const AnimatorController& c,
                   AnimatorCondition& cond) {
    if (!r.Object(j, at) ||
        !r.OnlyKeys(j, at, {"parameter", "equals", "notEquals", "greater", "less"}))
        return;
    std::string name;
    if (!r.String(j, "parameter", at, true, name)) return;
    // Without a known parameter there is no type to check the comparison against, hence the early
    // return.
    cond.parameter = c.FindParameter(name);
    if (cond.parameter < 0) {
        r.Fail(At(at, "parameter"), "the name of a parameter of this controller");
        return;
    }
    static const std::pair<const char*, AnimatorCondition::Test> tests[] = {
        {"equals", AnimatorCondition::Test::Equals},
        {"notEquals", AnimatorCondition::Test::NotEquals},
        {"greater", AnimatorCondition::Test::Greater},
        {"less", AnimatorCondition::Test::Less},
    };
    const AnimatorParameterType type = c.parameters[cond.parameter].type;
    int found = 0;
    // Goes through all four names rather than stopping at the first, so that {"greater": 1,
    // "less": 5} counts as 2 and is refused. Such a range needs two conditions on the same
    // parameter.
    for (const auto& [key, test] : tests) {
        auto v = j.find(key);
        if (v == j.end()) continue;
        ++found;
        cond.test = test;
        if (type == AnimatorParameterType::Trigger) {
            r.Fail(At(at, key), "no comparison on a trigger");
        } else if (type == AnimatorParameterType::Bool) {
            if (test != AnimatorCondition::Test::Equals)
                r.Fail(At(at, key), "\"equals\" for a bool");
            else if (!v->is_boolean())
                r.Fail(At(at, key), "true or false");
            else
                cond.value = v->get<bool>() ? 1 : 0;
        } else if (!Int32(*v, cond.value)) {
            r.Fail(At(at, key), "a 32-bit integer");
        }
    }
    // A trigger condition consists of the parameter name alone, so it gets its test here.
    if (type == AnimatorParameterType::Trigger) {
        cond.test = AnimatorCondition::Test::TriggerSet;
    } else if (found != 1) {
        r.Fail(at, type == AnimatorParameterType::Bool
                       ? "\"equals\": true or false"
                       : "exactly one of \"equals\", \"notEquals\", \"greater\", \"less\"");
    }
}

// Needs the parameters and clips already in `c`. Within a layer the states are read before the
// default state and the transitions, which name them.
void ReadLayers(Reader& r, const Json& root, AnimatorController& c) {
    const Json* list = r.Array(root, "layers", "", true, true);
    if (!list) return;
    for (size_t i = 0; i < list->size(); ++i) {
        const Json& j = (*list)[i];
        const std::string at = At("/layers", i);
        AnimatorLayer layer;
        // The fallback name uses the layer's index, "Layer 0" for the first, and stays when "name"
        // is absent.
        layer.name = "Layer " + std::to_string(i);
        if (!r.Object(j, at) ||
            !r.OnlyKeys(j, at, {"name", "defaultState", "states", "transitions"})) {
            c.layers.push_back(std::move(layer));
            continue;
        }
        r.String(j, "name", at, false, layer.name);
        if (const Json* states = r.Array(j, "states", at, true, true)) {
            for (size_t k = 0; k < states->size(); ++k) {
                const Json& s = (*states)[k];
                const std::string sat = At(At(at, "states"), k);
                AnimatorState state;
                if (r.Object(s, sat) && r.OnlyKeys(s, sat, {"name", "clip", "speed", "loop"})) {
                    if (r.String(s, "name", sat, true, state.name)) {
                        // In a transition's "from", "any" means every state, so a state with that
                        // name could not be addressed there.
                        if (state.name == "any")
                            r.Fail(At(sat, "name"), "a state name other than \"any\"");
                        for (const auto& other : layer.states)
                            if (other.name == state.name)
                                r.Fail(At(sat, "name"),
                                       "a state name not used before in this layer");
                    }
                    std::string clip;
                    // The emptiness test catches an absent "clip", for which String returns true
                    // without writing. Such a state is valid and keeps clip -1.
                    if (r.String(s, "clip", sat, false, clip) && !clip.empty()) {
                        state.clip = FindClip(c, clip);
                        if (state.clip < 0)
                            r.Fail(At(sat, "clip"), "the name of a clip in this file");
                    }
                    r.Number(s, "speed", sat, false, state.speed, 0, "a speed, 0 or more");
                    r.Bool(s, "loop", sat, state.loop);
                }
                // Added even when faulty, so that the index of a state here equals its position in
                // the file and transitions can still find the names that were read.
                layer.states.push_back(std::move(state));
            }
        }
        // Captures the layer by reference and searches the states gathered above; it must not be
        // called before that loop has finished.
        auto findState = [&](const std::string& name) {
            for (size_t k = 0; k < layer.states.size(); ++k)
                if (layer.states[k].name == name) return static_cast<int32_t>(k);
            return int32_t{-1};
        };
        std::string defaultState;
        // When the key is absent the layer starts in state 0, the first one authored.
        if (r.String(j, "defaultState", at, false, defaultState) && !defaultState.empty()) {
            layer.defaultState = findState(defaultState);
            if (layer.defaultState < 0) {
                r.Fail(At(at, "defaultState"), "the name of a state of this layer");
                // Puts a valid index back after the failed search returned -1.
                layer.defaultState = 0;
            }
        }
        if (const Json* transitions = r.Array(j, "transitions", at, false)) {
            for (size_t k = 0; k < transitions->size(); ++k) {
                const Json& t = (*transitions)[k];
                const std::string tat = At(At(at, "transitions"), k);
                AnimatorTransition tr;
                if (!r.Object(t, tat) ||
                    !r.OnlyKeys(t, tat,
                                {"from", "to", "conditions", "onEnd", "exitTime", "restart"}))
                    continue;
                std::string from, to;
                // For "any" the search is skipped and tr.from keeps its default of -1, which is
                // how "any state" is stored.
                if (r.String(t, "from", tat, true, from) && from != "any") {
                    tr.from = findState(from);
                    if (tr.from < 0)
                        r.Fail(At(tat, "from"), "\"any\" or the name of a state of this layer");
                }
                if (r.String(t, "to", tat, true, to)) {
                    tr.to = findState(to);
                    if (tr.to < 0) r.Fail(At(tat, "to"), "the name of a state of this layer");
                }
                bool onEnd = false;
                r.Bool(t, "onEnd", tat, onEnd);
                // "onEnd": true is shorthand for an exit time of 1, the clip's end. Writing it as
                // false is the same as leaving it out, so it may stand beside "exitTime".
                if (onEnd) {
                    tr.hasExitTime = true;
                    tr.exitTime = 1;
                }
                // Presence is tested first, so Number can be told the key is required. hasExitTime
                // is set only for a valid value; values above 1 are accepted, because normalised
                // time grows past 1 while a state loops.
                if (t.contains("exitTime")) {
                    if (onEnd)
                        r.Fail(At(tat, "exitTime"), "either \"onEnd\" or \"exitTime\"");
                    else if (r.Number(t, "exitTime", tat, true, tr.exitTime, 0,
                                      "a normalised time, 0 or more"))
                        tr.hasExitTime = true;
                }
                r.Bool(t, "restart", tat, tr.restart);
                if (tr.restart && from != "any")
                    r.Fail(At(tat, "restart"), "\"restart\" only on a transition from \"any\"");
                if (const Json* conds = r.Array(t, "conditions", tat, false)) {
                    for (size_t n = 0; n < conds->size(); ++n) {
                        AnimatorCondition cond;
                        ReadCondition(r, (*conds)[n], At(At(tat, "conditions"), n), c, cond);
                        // Added even when faulty, so the check below does not also claim that the
                        // transition has no conditions.
                        tr.conditions.push_back(cond);
                    }
                }
                // Without either it would fire every frame.
                if (tr.conditions.empty() && !tr.hasExitTime)
                    r.Fail(tat, "\"conditions\", \"onEnd\" or \"exitTime\"");
                // Kept in authored order, as AnimatorLayer promises its users.
                layer.transitions.push_back(std::move(tr));
            }
        }
        c.layers.push_back(std::move(layer));
    }
}

}  // namespace

// Runs the readers in the order their references need and hands out a controller only if none of
// them reported anything. The caller owns the result, and nothing is added to the asset database
// here, so a test can parse text on its own.
std::unique_ptr<AnimatorController> ParseAnimatorController(const std::string& jsonText,
                                                            const std::string& file,
                                                            std::vector<std::string>& errors) {
    Reader r(file, errors);
    std::string why;
    // The text is checked before it is parsed, and the reason ends up in the message. The parse
    // below is told not to throw.
    if (!CheckJsonText(jsonText, why)) {
        r.Fail("", "valid JSON (" + why + ")");
        return nullptr;
    }
    Json root = Json::parse(jsonText, nullptr, /*allow_exceptions=*/false);
    if (!r.Object(root, "")) return nullptr;
    // The result is ignored on purpose: an unknown key at the top is recorded, and the known
    // sections are still read so their faults appear in the same run.
    r.OnlyKeys(root, "", {"parameters", "layers", "clips"});
    auto c = std::make_unique<AnimatorController>();
    c->file = file;
    ReadParameters(r, root, *c);
    ReadClips(r, root, *c);  // before the layers, whose states name clips
    ReadLayers(r, root, *c);
    // The single point where faults take effect. The readers above leave half-filled entries
    // behind after an error, and this return keeps them from leaving the function.
    if (r.Failed()) return nullptr;
    c->sounds = std::move(r.sounds);
    return c;
}

// Goes through the controllers already in the asset database, so it must run after
// LoadAnimatorControllers. It changes no controller: a bad id is reported and its controller stays
// loaded.
bool CheckClipEventSounds(const std::string& dataDir, std::vector<std::string>& errors) {
    const size_t before = errors.size();
    std::string why;
    for (Object* o : Assets::AllOfType(AnimatorController::StaticType())) {
        const auto& c = static_cast<const AnimatorController&>(*o);
        for (const AnimatorController::NamedSound& s : c.sounds)
            if (!CheckSoundId(dataDir, s.id, why))
                errors.push_back(c.file + ": " + s.pointer + ": expected a sound id: " + why);
    }
    // Compares lengths because the list may already hold errors from earlier steps, which must not
    // make this one fail.
    return errors.size() == before;
}

// A faulty file does not stop the others: its errors are collected, and the remaining controllers
// are still added. False therefore does not mean that nothing was loaded.
bool LoadAnimatorControllers(const std::string& dataDir, std::vector<std::string>& errors) {
    namespace fs = std::filesystem;
    const size_t before = errors.size();
    fs::path base = fs::path(dataDir).lexically_normal();
    // A trailing slash, as in "data/", leaves an empty last component; stepping to the parent
    // gives "data", whose name is needed for the messages below.
    if (base.filename().empty()) base = base.parent_path();
    const fs::path dir = base / "animations";
    for (const fs::path& path : loader::JsonFilesBelow(dir)) {
        // Named below the data folder's own name, as the other loaders do:
        // "data/animations/x.json".
        const fs::path rel = path.lexically_normal().lexically_relative(base);
        // With dataDir "/srv/data" and a file "animations/ui/x.json" below it, messages say
        // "data/animations/ui/x.json" wherever the data folder lies.
        const std::string file = (base.filename() / rel).generic_string();
        std::string text, why;
        if (!ReadRegularFile(path.string(), kMaxDataFileBytes, text, why)) {
            errors.push_back(file + ": /: expected a readable file (" + why + ")");
            continue;
        }
        auto controller = ParseAnimatorController(text, file, errors);
        if (!controller) continue;
        // Built from the path relative to the data folder, so "animations/ui/x.json" becomes
        // "animations/ui/x". Subfolders are part of the id, and files of the same name in
        // different folders do not collide.
        std::string id = fs::path(rel).replace_extension().generic_string();
        controller->assetId = id;
        // Ownership passes to the asset database here, so the controller must not be used after
        // this call. An id that is already taken is reported as an error of this file.
        if (!Assets::Add(id, std::move(controller)))
            errors.push_back(file + ": /: expected an id not taken by another asset (" + id + ")");
    }
    return errors.size() == before;
}

}  // namespace openhouse

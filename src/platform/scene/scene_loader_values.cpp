// The scene loader's values, one per field kind, and the fields of a type with the required ones.
#include "platform/scene/scene_loader_parts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/json_text.h"
#include "platform/scene/media_files.h"

namespace openhouse::loader {

// ---------------------------------------------------------------------------------------------
// 3. Values

bool IsRef(FieldKind k) {
    // A List of references isn't one itself, so CompileFields judges a missing list by its
    // minCount and not by this test.
    return k == FieldKind::ObjectRef || k == FieldKind::ComponentRef || k == FieldKind::AssetRef;
}

// Words the value a field takes so that it fits after "expected" in a message. A List asks again
// for its element: a list of Vec2 gives "an array, each entry [x, y]". An Enum field must have its
// enumInfo and a List its element, since both are followed without a check.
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

// Fills the first n slots of out, which the caller must provide. A wrong shape ends the work with
// one message on the whole value, while a bad entry is reported under its own path and the loop
// goes on: [1, "a", null] for a Vec3 gives two messages. After a false return out may be partly
// filled.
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
        } else if (!JsonToFloat(j[i], out[i])) {
            // A position or an anchor at infinity never draws, and nothing says why.
            cx.report.At(Child(path, i),
                         "expected a number a float can hold, found " + j[i].dump());
            ok = false;
        }
    }
    return ok;
}

bool CompileInt(const Json& j, const std::string& path, ValueContext& cx, int32_t& out) {
    constexpr int64_t lo = std::numeric_limits<int32_t>::min();
    constexpr int64_t hi = std::numeric_limits<int32_t>::max();
    auto outOfRange = [&](const std::string& text) {
        cx.report.At(path, "expected a 32-bit whole number (" + std::to_string(lo) + " to " +
                               std::to_string(hi) + "), found " + text);
        return false;
    };
    // This test has to come first, because is_number_integer() is true of unsigned numbers too.
    // 18446744073709551615 read as an int64_t would turn into -1 and pass the range check below.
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
        // The range is checked while the value is still a double, since casting a double that
        // doesn't fit an int32_t is undefined. Both limits are exact in a double. 3e9 is whole and
        // gets this far, but is refused here.
        if (d < static_cast<double>(lo) || d > static_cast<double>(hi)) return outOfRange(j.dump());
        out = static_cast<int32_t>(d);
        return true;
    }
    cx.report.At(path, "expected a whole number, found " + Found(j));
    return false;
}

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
    // Alpha starts at 1, so three numbers make an opaque colour: [1, 0.5, 0] becomes 1, 0.5, 0, 1.
    float c[4] = {1, 1, 1, 1};
    bool ok = true;
    for (size_t i = 0; i < j.size(); ++i) {
        // The type is tested first because get<double>() throws on a value that isn't a number. A
        // bad channel is reported and skipped, so one pass names each bad channel.
        if (!j[i].is_number() || j[i].get<double>() < 0 || j[i].get<double>() > 1) {
            cx.report.At(Child(path, i), "expected a number from 0 to 1, found " +
                                             (j[i].is_number() ? j[i].dump() : Found(j[i])));
            ok = false;
            continue;
        }
        c[i] = j[i].get<float>();
    }
    // out is set even when a channel was bad, with 1 in that channel's place, so callers must go
    // by the return value.
    out = {c[0], c[1], c[2], c[3]};
    return ok;
}

// Accepts a value's name, or its number when the enum sets numbers. A number also needs a name in
// the enum: with values 0 and 1, a 7 is refused. When the enum doesn't set numbers, an integer
// falls through to the message that asks for a name.
bool CompileEnum(const FieldInfo& f, const Json& j, const std::string& path, ValueContext& cx,
                 int32_t& out) {
    std::vector<std::string> names;
    for (auto& [name, value] : f.enumInfo->values) names.push_back(name);
    if (f.enumInfo->numbers && j.is_number_integer()) {
        const int64_t n = j.get<int64_t>();
        // The range test stands before the cast to int32_t, which would otherwise narrow
        // 4294967297 to 1 and find the name of the wrong value.
        if (n >= std::numeric_limits<int32_t>::min() && n <= std::numeric_limits<int32_t>::max() &&
            f.enumInfo->NameOf(static_cast<int32_t>(n))) {
            out = static_cast<int32_t>(n);
            return true;
        }
        cx.report.At(path, "unknown " + f.enumInfo->name + " value " + j.dump() +
                               "; expected one of " + JoinList(names, names.size()) +
                               " (by name or by number)");
        return false;
    }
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

namespace {
// References to the same asset or the same object address count once; null entries not at all.
size_t CountDistinctRefs(const std::vector<Value>& items) {
    // Holds pointers into items, which stays unchanged meanwhile. The entries A, null, A, B give
    // 2. The component index is compared as well, so two components of one object count as two.
    std::vector<const RefValue*> seen;
    for (const Value& item : items) {
        const RefValue& r = item.ref;
        if (r.kind == RefValue::Kind::None) continue;
        bool repeat = false;
        for (const RefValue* s : seen)
            repeat = repeat || (s->kind == r.kind && s->asset == r.asset &&
                                s->address == r.address && s->component == r.component);
        if (!repeat) seen.push_back(&r);
    }
    return seen.size();
}
}  // namespace

// Resolves an id to an asset, or to an object's address, with a component index for a
// ComponentRef. A null that isn't required returns true and leaves out as it was. After a false
// return out may be half filled, since the address is set before the component is looked for.
bool CompileRef(const FieldInfo& f, bool required, const Json& j, const std::string& path,
                ValueContext& cx, RefValue& out) {
    if (j.is_null()) {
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
    // Failing the key check doesn't end the work: the target is still looked up, so a wrong id
    // shows in the same run. The success returns below hand on ok instead of true for this reason.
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
        // The asset's own type must be the field's type or derive from it; an id that exists isn't
        // enough.
        if (!a->IsA(want)) {
            cx.report.At(Child(path, key), "asset " + Quote(id) + " is " + Article(a->Type().name) +
                                               ", expected " + Article(want.name));
            return false;
        }
        out.kind = RefValue::Kind::Asset;
        out.asset = a;
        return ok;
    }

    // The object map may be null, and it is followed below. The asset branch has returned by now,
    // so a data asset can still refer to other assets.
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
    out.address = id;
    if (f.kind == FieldKind::ObjectRef) {
        out.kind = RefValue::Kind::Object;
        return ok;
    }

    // The search starts from the field's type, and "component" can only narrow it: the named type
    // must derive from the field's type, or the component found wouldn't fit the field.
    const TypeInfo* type = &want;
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
    // The first component that fits wins, so order matters when an object has several: among types
    // A, B, B a search for B stores index 1. The index counts in this list's order, so whoever
    // resolves it must keep to the same order.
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

// A bound as a designer writes it: "1", "0.5", not "1.000000".
std::string NumberText(double v) {
    // Below 1e15 a whole number fits an int64_t, so the cast is defined: 30.0 gives "30".
    // Fractions and larger values take the JSON writer's short form, as 0.5 gives "0.5".
    if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<int64_t>(v));
    Json j = v;
    return j.dump();
}

bool InRange(const FieldInfo& f, double v, const Json& j, const std::string& path,
             ValueContext& cx) {
    if (!f.ranged) return true;
    // The comparisons are negated so that a NaN, for which each comparison is false, counts as out
    // of range. aboveMin leaves the minimum itself out: with min 0, a 0 fails as not "more than
    // 0", but passes when aboveMin is off. The maximum is always allowed.
    bool low = f.aboveMin ? !(v > f.min) : !(v >= f.min);
    if (!low && !(v <= f.max)) {
        cx.report.At(path, "expected at most " + NumberText(f.max) + ", found " + j.dump());
        return false;
    }
    if (low) {
        cx.report.At(path, std::string("expected ") + (f.aboveMin ? "more than " : "at least ") +
                               NumberText(f.min) + ", found " + j.dump());
        return false;
    }
    return true;
}

// A string within the length limit, and the file it names there when it names one.
bool CheckText(const FieldInfo& f, const std::string& text, const std::string& path,
               ValueContext& cx) {
    // The limit counts bytes, not characters, so an accented letter in UTF-8 uses up two or more.
    // A text of exactly kMaxTextBytes passes.
    if (text.size() > kMaxTextBytes) {
        cx.report.At(path, "a string of " + std::to_string(text.size()) +
                               " bytes; authored text may be at most " +
                               std::to_string(kMaxTextBytes) + " bytes long");
        return false;
    }
    std::string why;
    if (f.role == TextRole::Sound && !CheckSoundId(cx.assets.dataDir, text, why)) {
        cx.report.At(path, why);
        return false;
    }
    if (f.role == TextRole::Picture && !text.empty()) {
        // Each picture name is checked once and its result kept: an empty message means the file
        // passed. Later uses of a bad picture skip the file check, yet still report the stored
        // message at their own path. An empty text names no picture and isn't looked up.
        auto [it, first] = cx.assets.pictures->try_emplace(text);
        if (first && !CheckPictureFile(cx.assets.dataDir, text, why)) it->second = why;
        if (!it->second.empty()) {
            cx.report.At(path, it->second);
            return false;
        }
    }
    return true;
}

// Picks the reader for the field's kind and stores the result in the member of out that belongs to
// it. Records and lists come back here for their parts, each with a longer path. After a false
// return out may be half filled; CompileFields drops it.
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
            // InRange must come second: when CompileInt fails, out.i holds no value from the file.
            return CompileInt(j, path, cx, out.i) && InRange(f, out.i, j, path, cx);
        case FieldKind::Float:
            if (!j.is_number()) return wrong();
            if (!JsonToFloat(j, out.f)) {
                cx.report.At(path, "expected a number a float can hold, found " + j.dump());
                return false;
            }
            return InRange(f, out.f, j, path, cx);
        case FieldKind::String:
            if (!j.is_string()) return wrong();
            out.s = j.get<std::string>();
            // No authored text has a use for one, and wherever text meets C strings it would
            // end there.
            if (const size_t nul = out.s.find('\0'); nul != std::string::npos) {
                cx.report.At(path,
                             "expected a string without NUL characters, found one at "
                             "character " +
                                 std::to_string(nul + 1));
                return false;
            }
            return CheckText(f, out.s, path, cx);
        case FieldKind::Vec2:
        case FieldKind::Vec3:
        case FieldKind::Rotation: {
            // The unused third number stays 0, so a Vec2 of [3, 4] is stored in v as 3, 4, 0.
            float e[3] = {0, 0, 0};
            size_t n = f.kind == FieldKind::Vec2 ? 2 : 3;
            if (!ReadNumbers(j, n, Expected(f), path, cx, e)) return false;
            out.v = Vec3{e[0], e[1], e[2]};
            // A rotation keeps both forms: the authored degrees in v and the quaternion made from
            // them in q.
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
            // A record is always compiled as a whole, so its missing required fields are faults
            // even when the object around it is an override.
            return CompileFields(f.refType(), &j, path, cx, out.fields, true);
        case FieldKind::List: {
            if (!j.is_array()) return wrong();
            bool ok = true;
            if (j.size() < f.minCount) {
                cx.report.At(path, "expected at least " + std::to_string(f.minCount) +
                                       (f.minCount == 1 ? " entry" : " entries") + ", found " +
                                       std::to_string(j.size()));
                ok = false;
            }
            out.items.resize(j.size());
            // CompileValue stands left of && so that it runs for later entries after one has
            // failed; the other way round, the first fault would hide the rest. The list's own
            // required is passed down, so a required list of references refuses null entries and
            // an optional one takes them.
            for (size_t i = 0; i < j.size(); ++i)
                ok = CompileValue(*f.element, required, j[i], Child(path, i), cx, out.items[i]) &&
                     ok;
            // Different entries are counted only when the whole list compiled, because failed ones
            // would make the count misleading. With minCount and minDistinct both 2, the list A, A
            // passes the first check and fails here with 1.
            if (ok && f.minDistinct > 0) {
                const size_t distinct = CountDistinctRefs(out.items);
                if (distinct < f.minDistinct) {
                    cx.report.At(path, "expected at least " + std::to_string(f.minDistinct) +
                                           " different entries, found " + std::to_string(distinct));
                    ok = false;
                }
            }
            return ok;
        }
    }
    return wrong();
}

// ---------------------------------------------------------------------------------------------
// 4. The fields of a type

namespace {
// Null means the field was left out or didn't compile; callers ask the JSON object which it was.
// The pointer holds only until values grows.
const FieldValue* Compiled(const std::vector<FieldValue>& values, const std::string& name) {
    for (const FieldValue& v : values)
        if (v.field->name == name) return &v;
    return nullptr;
}

// A reference the record needs while its condition field holds the value that asks for it
// (an Enable option and the object it shows). A field that is authored but did not compile
// has been reported already.
bool CheckRequiredWhile(const TypeInfo& type, const FieldInfo& fi, const Json* j,
                        const std::string& path, const std::vector<FieldValue>& values,
                        ValueContext& cx) {
    const FieldInfo* condition = type.FindField(fi.requiredWhile);
    if (!condition) return true;
    // When the condition field is left out, the type's default decides. When it compiled, its
    // value decides. When it was authored but failed, nothing more is asked, as it can't be known
    // whether the reference is needed.
    bool holds = fi.requiredWhileByDefault;
    if (const FieldValue* c = Compiled(values, condition->name))
        holds = c->value.i == fi.requiredWhileValue;
    else if (j && j->contains(condition->name))
        return true;
    if (!holds) return true;
    const FieldValue* ref = Compiled(values, fi.name);
    if (ref && ref->value.ref.kind != RefValue::Kind::None) return true;
    // An authored reference that isn't null and yet has no compiled value failed earlier, so a
    // second message is spared. What remains is a null or a missing field, and the message below
    // words the two differently.
    if (!ref && j && j->contains(fi.name) && !(*j)[fi.name].is_null()) return true;
    const char* name = condition->enumInfo->NameOf(fi.requiredWhileValue);
    cx.report.At(Child(path, fi.name), std::string(ref ? "required" : "required field is missing") +
                                           " while " + condition->name + " is " +
                                           (name ? name : "?") + "; expected " + Expected(fi) +
                                           (ref ? ", found null" : ""));
    return false;
}
}  // namespace

// Compiles an object of field values. With checkMissing, fields the type requires and the
// object leaves out are faults too (overrides only change what they name, so they don't).
bool CompileFields(const TypeInfo& type, const Json* j, const std::string& path, ValueContext& cx,
                   std::vector<FieldValue>& out, bool checkMissing) {
    // j may be null when there is no object of fields at all; then only the checks for missing
    // fields have work to do.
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
            FieldValue fv;
            fv.field = fi;
            // Only values that compiled reach out, and one bad field doesn't stop the others.
            // CheckRequiredWhile relies on this to tell a failed field from a good one.
            if (CompileValue(*fi, fi->required, value, fpath, cx, fv.value))
                out.push_back(std::move(fv));
            else
                ok = false;
        }
    }
    if (checkMissing) {
        // The sounds the type's code plays, for a whole instance (overrides add none).
        std::string why;
        // Walks up the base types, so sounds listed by a base are checked too; the message names
        // the type being compiled, not the base that lists the sound.
        for (const TypeInfo* t = &type; t; t = t->Base())
            for (const std::string& id : t->sounds)
                if (!CheckSoundId(cx.assets.dataDir, id, why)) {
                    cx.report.At(path, type.name + " plays the sound '" + id + "': " + why);
                    ok = false;
                }
        type.ForEachField([&](const FieldInfo& fi) {
            // Being present is enough here, even with a null or a bad value, because the loop
            // above has already compiled it and reported its faults.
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
        // Runs after all authored fields are compiled, since a condition and its reference may
        // stand in either order. It looks both up in out by name, so out should hold this object's
        // values only.
        type.ForEachField([&](const FieldInfo& fi) {
            if (!fi.requiredWhile.empty())
                ok = CheckRequiredWhile(type, fi, j, path, out, cx) && ok;
        });
    }
    return ok;
}

}  // namespace openhouse::loader

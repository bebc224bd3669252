// Registration of component, asset and record types with the type registry.
//
//   // fade_screen.cpp
//   OPENHOUSE_REGISTER(TransitionScreen, Component) {
//       r.Field("transitionSpeed", &TransitionScreen::transitionSpeed);
//       r.Operation("FadeOut", &TransitionScreen::FadeOut);
//   }
//
// Fields are authored in scene and asset files under the registered name; operations are what
// buttons and animation events may call by name. Records (plain structs in lists) use
// OPENHOUSE_RECORD in the struct and OPENHOUSE_REGISTER_RECORD here; enums stored as 32-bit
// integers use OPENHOUSE_DECLARE_ENUM beside the enum and OPENHOUSE_REGISTER_ENUM in a .cpp.
#pragma once

#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/asset.h"
#include "platform/core/object.h"
#include "platform/core/type_registry.h"

namespace openhouse {

namespace detail {

template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {
    using Element = T;
};
template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
    using Target = T;
};

// The steps every instantiation shares, kept out of line so that each registered type and
// field adds only what depends on its own types.
using DescribeFn = void (*)(FieldInfo&);
std::shared_ptr<const FieldInfo> DescribeElement(DescribeFn describe);
void AddField(TypeInfo& info, const char* name, DescribeFn describe,
              const InlineFn<void*(void* owner)>& address);
void AddOperation(TypeInfo& info, const char* name, FieldKind argKind, bool takesArg,
                  const InlineFn<void(Object& self, const OpArg& arg)>& call);
struct TypeFlags {
    bool abstract, hasStart, hasUpdate, hasFixedUpdate;
};
TypeInfo& NewType(const char* name, TypeInfoFn base, TypeCategory category, TypeFlags flags,
                  const InlineFn<std::unique_ptr<Object>()>& factory);

template <class M>
void DescribeStorage(FieldInfo& f) {
    if constexpr (std::is_same_v<M, bool>) {
        f.kind = FieldKind::Bool;
    } else if constexpr (std::is_same_v<M, int32_t>) {
        f.kind = FieldKind::Int;
    } else if constexpr (std::is_same_v<M, float>) {
        f.kind = FieldKind::Float;
    } else if constexpr (std::is_same_v<M, std::string>) {
        f.kind = FieldKind::String;
    } else if constexpr (std::is_same_v<M, Vec2>) {
        f.kind = FieldKind::Vec2;
    } else if constexpr (std::is_same_v<M, Vec3>) {
        f.kind = FieldKind::Vec3;
    } else if constexpr (std::is_same_v<M, Quat>) {
        f.kind = FieldKind::Rotation;
    } else if constexpr (std::is_same_v<M, Color>) {
        f.kind = FieldKind::Color;
    } else if constexpr (std::is_enum_v<M>) {
        static_assert(sizeof(M) == sizeof(int32_t), "authored enums are 32-bit");
        f.kind = FieldKind::Enum;
        f.enumInfo = &EnumInfoOf<M>();
    } else if constexpr (IsHandle<M>::value) {
        using T = typename IsHandle<M>::Target;
        if constexpr (std::is_same_v<T, GameObject>) {
            f.kind = FieldKind::ObjectRef;
        } else if constexpr (std::is_base_of_v<Component, T>) {
            f.kind = FieldKind::ComponentRef;
        } else {
            static_assert(std::is_base_of_v<Asset, T>, "handles point at objects or assets");
            f.kind = FieldKind::AssetRef;
        }
        f.refType = &T::StaticType;
        f.setRef = [](void* storage, Object* target) {
            *static_cast<M*>(storage) = M(static_cast<T*>(target));
        };
        f.getRef = [](const void* storage) -> Object* {
            return static_cast<const M*>(storage)->Get();
        };
    } else if constexpr (IsVector<M>::value) {
        using E = typename IsVector<M>::Element;
        f.kind = FieldKind::List;
        f.element = DescribeElement(&DescribeStorage<E>);
        f.listSize = [](const void* s) { return static_cast<const M*>(s)->size(); };
        f.listResize = [](void* s, size_t n) { static_cast<M*>(s)->resize(n); };
        f.listAt = [](void* s, size_t i) -> void* { return &(*static_cast<M*>(s))[i]; };
    } else {
        // A record: a plain struct declared with OPENHOUSE_RECORD.
        f.kind = FieldKind::Record;
        f.refType = &M::StaticType;
    }
}

template <class A>
constexpr FieldKind ArgKind() {
    if constexpr (std::is_same_v<A, bool>)
        return FieldKind::Bool;
    else if constexpr (std::is_same_v<A, int32_t>)
        return FieldKind::Int;
    else if constexpr (std::is_same_v<A, float>)
        return FieldKind::Float;
    else
        return FieldKind::String;
}

}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class M>
    TypeBuilder& Field(const char* name, M T::*member) {
        detail::AddField(info_, name, &detail::DescribeStorage<M>,
                         [member](void* owner) -> void* { return &(Self(owner)->*member); });
        return *this;
    }

    // Marks the field just added: a reference that must be set, or a list that must not be empty.
    TypeBuilder& Required() {
        info_.fields.back().required = true;
        return *this;
    }
    // A list of references that must name at least n different targets (entries may repeat),
    // so it must hold at least n entries too.
    TypeBuilder& MinDistinct(size_t n) {
        FieldInfo& f = info_.fields.back();
        f.minDistinct = n;
        if (f.minCount < n) f.minCount = n;
        return *this;
    }
    // Marks the reference just added as required while the record's enum field `condition`
    // (added before it) holds `value`: an option that shows an object must name it.
    template <class E>
    TypeBuilder& RequiredWhile(E T::*condition, E value) {
        static_assert(std::is_enum_v<E> && !std::is_base_of_v<Object, T>,
                      "a record's reference, conditioned on one of its enum fields");
        T probe{};
        FieldInfo& f = info_.fields.back();
        for (const FieldInfo& other : info_.fields)
            if (other.address(&probe) == &(probe.*condition)) f.requiredWhile = other.name;
        f.requiredWhileValue = static_cast<int32_t>(value);
        f.requiredWhileByDefault = probe.*condition == value;
        return *this;
    }
    TypeBuilder& NonEmpty() {
        info_.fields.back().minCount = 1;
        return *this;
    }
    // A number field the game can only work with from `min` to `max`, both included.
    TypeBuilder& Range(double min, double max) {
        FieldInfo& f = info_.fields.back();
        f.ranged = true;
        f.min = min;
        f.max = max;
        return *this;
    }
    // A number field that must be more than `min` (speeds, rates).
    TypeBuilder& Above(double min) {
        Range(min, std::numeric_limits<double>::max());
        info_.fields.back().aboveMin = true;
        return *this;
    }

    // A String field that holds a sound id, or a picture's path below the data folder: the
    // loader checks that the file is there (and the picture within its limits).
    TypeBuilder& SoundId() {
        info_.fields.back().role = TextRole::Sound;
        return *this;
    }
    TypeBuilder& PicturePath() {
        info_.fields.back().role = TextRole::Picture;
        return *this;
    }
    // A sound the type's code plays by id, so that data using the type cannot lack it.
    TypeBuilder& PlaysSound(const char* id) {
        info_.sounds.emplace_back(id);
        return *this;
    }
    // The operation just added takes a sound id.
    TypeBuilder& SoundArgument() {
        info_.operations.back().soundArg = true;
        return *this;
    }

    TypeBuilder& Operation(const char* name, void (T::*fn)()) {
        detail::AddOperation(info_, name, FieldKind::List, false,
                             [fn](Object& self, const OpArg&) { (static_cast<T&>(self).*fn)(); });
        return *this;
    }

    template <class A>
    TypeBuilder& Operation(const char* name, void (T::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        detail::AddOperation(info_, name, detail::ArgKind<Arg>(), true,
                             [fn](Object& self, const OpArg& arg) {
                                 if (const Arg* v = std::get_if<Arg>(&arg))
                                     (static_cast<T&>(self).*fn)(*v);
                             });
        return *this;
    }

    static const TypeInfo& Build(const char* name, TypeInfoFn base, TypeCategory category,
                                 void (*describe)(TypeBuilder&)) {
        detail::TypeFlags flags{std::is_abstract_v<T>, true, true, true};
        if constexpr (std::is_base_of_v<Component, T> && !std::is_same_v<T, Component>) {
            // &T::Update names Component::Update unless a class below Component declares it.
            flags.hasStart = !std::is_same_v<decltype(&T::Start), void (Component::*)()>;
            flags.hasUpdate = !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
            flags.hasFixedUpdate =
                !std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
        }
        InlineFn<std::unique_ptr<Object>()> factory;
        if constexpr (!std::is_abstract_v<T> && std::is_base_of_v<Object, T> &&
                      std::is_default_constructible_v<T>) {
            factory = [] { return std::unique_ptr<Object>(new T()); };
        }
        TypeInfo& info = detail::NewType(name, base, category, flags, factory);
        TypeBuilder b(info);
        describe(b);
        TypeRegistry::Add(&info);
        return info;
    }

private:
    static T* Self(void* owner) {
        if constexpr (std::is_base_of_v<Object, T>)
            return static_cast<T*>(static_cast<Object*>(owner));
        else
            return static_cast<T*>(owner);
    }
    TypeInfo& info_;
};

namespace detail {
template <class T>
constexpr TypeCategory CategoryOf() {
    if constexpr (std::is_base_of_v<Component, T>)
        return TypeCategory::Component;
    else if constexpr (std::is_base_of_v<Asset, T>)
        return TypeCategory::Asset;
    else
        return TypeCategory::Record;
}
}  // namespace detail

}  // namespace openhouse

// Use inside namespace openhouse, in the class's .cpp file, followed by the describe body.
#define OPENHOUSE_REGISTER(Class, Base)                                                            \
    static void openhouse_describe_##Class(::openhouse::TypeBuilder<Class>& r);                    \
    const ::openhouse::TypeInfo& Class::StaticType() {                                             \
        static const ::openhouse::TypeInfo& t = ::openhouse::TypeBuilder<Class>::Build(            \
            #Class, &Base::StaticType, ::openhouse::detail::CategoryOf<Class>(),                   \
            &openhouse_describe_##Class);                                                          \
        return t;                                                                                  \
    }                                                                                              \
    [[maybe_unused]] static const bool openhouse_registered_##Class = (Class::StaticType(), true); \
    static void openhouse_describe_##Class([[maybe_unused]] ::openhouse::TypeBuilder<Class>& r)

#define OPENHOUSE_REGISTER_RECORD(Class)                                                           \
    static void openhouse_describe_##Class(::openhouse::TypeBuilder<Class>& r);                    \
    const ::openhouse::TypeInfo& Class::StaticType() {                                             \
        static const ::openhouse::TypeInfo& t = ::openhouse::TypeBuilder<Class>::Build(            \
            #Class, nullptr, ::openhouse::TypeCategory::Record, &openhouse_describe_##Class);      \
        return t;                                                                                  \
    }                                                                                              \
    [[maybe_unused]] static const bool openhouse_registered_##Class = (Class::StaticType(), true); \
    static void openhouse_describe_##Class([[maybe_unused]] ::openhouse::TypeBuilder<Class>& r)

// In one .cpp file: OPENHOUSE_REGISTER_ENUM(GameState, "GameState", {{"Start", 0}, ...})
#define OPENHOUSE_REGISTER_ENUM(Enum, Name, ...)                    \
    template <>                                                     \
    const ::openhouse::EnumInfo& EnumInfoOf<Enum>() {               \
        static const ::openhouse::EnumInfo info{Name, __VA_ARGS__}; \
        return info;                                                \
    }

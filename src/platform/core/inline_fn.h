// A callable kept by value in a few bytes: an invoker pointer beside a copy of a small,
// trivially copyable callable (a lambda capturing a member pointer, say).
//
//   InlineFn<void*(void*)> address = [member](void* o) -> void* { return &(Self(o)->*member); };
//   if (address) p = address(owner);
//
// Unlike std::function it never allocates, is copied as plain bytes and costs one small
// function per callable type: the type registry holds thousands of these, and std::function's
// managers and type-erasure tables for each of them were a large share of the program's code.
// A callable that does not fit, or that needs a destructor, is refused at compile time.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

namespace openhouse {

template <class Signature>
class InlineFn;

template <class R, class... Args>
class InlineFn<R(Args...)> {
public:
    // Room for a pointer to member function (two pointers on the ABIs the game builds for).
    static constexpr size_t kCapacity = 2 * sizeof(void*);

    InlineFn() = default;
    InlineFn(std::nullptr_t) {}

    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, InlineFn> &&
                                                std::is_invocable_r_v<R, const F&, Args...>>>
    InlineFn(F f) {
        static_assert(sizeof(F) <= kCapacity, "the callable's captures do not fit an InlineFn");
        static_assert(alignof(F) <= alignof(void*), "the callable is over-aligned for InlineFn");
        static_assert(std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F>,
                      "InlineFn holds only trivially copyable callables");
        ::new (static_cast<void*>(store_)) F(f);
        invoke_ = [](const void* store, Args... args) -> R {
            return (*std::launder(static_cast<const F*>(store)))(std::forward<Args>(args)...);
        };
    }

    R operator()(Args... args) const { return invoke_(store_, std::forward<Args>(args)...); }

    explicit operator bool() const { return invoke_ != nullptr; }
    friend bool operator==(const InlineFn& f, std::nullptr_t) { return f.invoke_ == nullptr; }

private:
    R (*invoke_)(const void*, Args...) = nullptr;
    alignas(void*) unsigned char store_[kCapacity] = {};
};

}  // namespace openhouse

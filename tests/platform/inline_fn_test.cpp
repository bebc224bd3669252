// The registry's small callable: captures survive copies, and an empty one says so.
#include "platform/core/inline_fn.h"

#include <gtest/gtest.h>

#include <string>

namespace openhouse {
namespace {

// Polymorphic, as the components whose operations the registry keeps are.
struct Counter {
    virtual ~Counter() = default;
    int total = 0;
    void Add(int n) { total += n; }
    void Twice(int n) { total += 2 * n; }
};

using AddFn = InlineFn<int(Counter&, int)>;

AddFn Calling(void (Counter::*fn)(int)) {
    return [fn](Counter& c, int n) {
        (c.*fn)(n);
        return c.total;
    };
}

TEST(InlineFn, CopiesKeepTheirOwnCapturedMemberPointer) {
    AddFn add = Calling(&Counter::Add);
    AddFn copy = add;
    add = Calling(&Counter::Twice);  // overwriting the original leaves the copy as it was
    Counter c;
    EXPECT_EQ(copy(c, 3), 3);
    EXPECT_EQ(add(c, 3), 9);
    EXPECT_EQ(copy(c, 1), 10);
}

TEST(InlineFn, EmptyUntilGivenACallable) {
    InlineFn<std::string(const std::string&)> fn;
    EXPECT_FALSE(fn);
    EXPECT_TRUE(fn == nullptr);
    fn = [](const std::string& s) { return s + "!"; };
    ASSERT_TRUE(fn);
    EXPECT_FALSE(fn == nullptr);
    EXPECT_EQ(fn("hi"), "hi!");
    fn = nullptr;
    EXPECT_FALSE(fn);
}

}  // namespace
}  // namespace openhouse

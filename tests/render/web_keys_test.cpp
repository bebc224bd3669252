// The browser's key names to game keys (the page's window, platform/web/web_keys.h).
#include "platform/web/web_keys.h"

#include <gtest/gtest.h>

namespace openhouse {
namespace {

TEST(WebKeys, MapToGameKeys) {
    struct Row {
        const char* name;  // KeyboardEvent.key
        Key key;
    };
    // The rows mix letter cases, so "a" and "Q" both reach plain keys. The F rows check the
    // number's range and the whole name: F0 and F13 lie outside 1 to 12, and F1x starts well but
    // has a character too many.
    const Row rows[] = {
        {"a", Key::A},           {"z", Key::Z},         {"Q", Key::Q},
        {"0", Key::Num0},        {"9", Key::Num9},      {" ", Key::Space},
        {"Escape", Key::Escape}, {"Enter", Key::Enter}, {"ArrowRight", Key::Right},
        {"ArrowUp", Key::Up},    {"Tab", Key::Tab},     {"Backspace", Key::Backspace},
        {"F1", Key::F1},         {"F10", Key::F10},     {"F12", Key::F12},
        {"F13", Key::None},      {"F0", Key::None},     {"F1x", Key::None},
        {"Shift", Key::None},    {"[", Key::None},      {"", Key::None},
        {"\xc3\xa9", Key::None}};  // "é", two bytes
    // The printed quotes keep the space and the empty name visible in a failure.
    for (const Row& r : rows) EXPECT_EQ(KeyFromWebKey(r.name), r.key) << '"' << r.name << '"';
}

}  // namespace
}  // namespace openhouse

// Browser key names to game keys.
#include "platform/web/web_keys.h"

namespace openhouse {

// A one-character name is matched by its character, F plus one or two more by its number, and the
// rest by exact, case-sensitive name; an empty name matches nothing and gives Key::None.
Key KeyFromWebKey(std::string_view key) {
    if (key.size() == 1) {
        char c = key[0];
        // Shift gives the capital; the key is the same.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Needs Key::A to Key::Z to be consecutive and in order: 'c' becomes Key::A + 2.
        if (c >= 'a' && c <= 'z') return static_cast<Key>(static_cast<int32_t>(Key::A) + (c - 'a'));
        if (c >= '0' && c <= '9')
            return static_cast<Key>(static_cast<int32_t>(Key::Num0) + (c - '0'));
        return c == ' ' ? Key::Space : Key::None;
    }
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F') {
        int n = 0;
        // At most two digits follow the F, so n cannot pass 99: "F12" goes 1, then 12, while "F0"
        // and "F13" end as Key::None.
        for (char c : key.substr(1)) {
            if (c < '0' || c > '9') return Key::None;
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 12) return static_cast<Key>(static_cast<int32_t>(Key::F1) + (n - 1));
        return Key::None;
    }
    struct Named {
        std::string_view name;
        Key key;
    };
    static constexpr Named kNamed[] = {
        {"Escape", Key::Escape},       {"ArrowLeft", Key::Left}, {"ArrowRight", Key::Right},
        {"ArrowUp", Key::Up},          {"ArrowDown", Key::Down}, {"Enter", Key::Enter},
        {"Backspace", Key::Backspace}, {"Tab", Key::Tab},
    };
    for (const Named& n : kNamed)
        if (n.name == key) return n.key;
    return Key::None;
}

}  // namespace openhouse

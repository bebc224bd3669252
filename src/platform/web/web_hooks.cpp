// Questions the page's browser tests ask of the running game, in the web build only:
//   openHouse.findButton("Show houses")  -> [x, y] in CSS pixels, or null
//   openHouse.labels()                   -> the texts of the labels on screen, one a line
//   openHouse.icons()                    -> the icons drawn, each {codepoint, x, y, w, h, color}
//   openHouse.saveNotice()               -> the notice shown while progress is not saved, or ""
//   openHouse.layout()                   -> what shows and where, with the level's state
//   Module._openhouse_state()            -> the level's state (GameState), -1 before a level
// They read the interface as it stands between frames and change nothing.
#include "platform/web/web_hooks.h"

#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/engine/engine.h"
#include "platform/scene/render_frame.h"
#include "platform/scene/scene.h"
#include "platform/services/settings.h"
#include "platform/ui/ui.h"

using namespace openhouse;

namespace {

void CollectLabels(const GameObject& go, std::string& out) {
    if (!go.activeInHierarchy()) return;
    if (const UILabel* label = go.GetComponent<UILabel>())
        if (!label->text.empty() && label->color.a > 0.01f) out += label->text + "\n";
    for (const auto& child : go.children()) CollectLabels(*child, out);
}

std::string g_answer;  // what the last call returns to the page, alive until the next one

// How the program reads the level's state (SetWebLevelState).
int (*g_stateNumber)() = nullptr;
const char* (*g_stateName)(int state) = nullptr;

int StateNumber() {
    return g_stateNumber ? g_stateNumber() : -1;
}

void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    out += '"';
}

}  // namespace

void openhouse::SetWebLevelState(int (*number)(), const char* (*name)(int state)) {
    g_stateNumber = number;
    g_stateName = name;
}

extern "C" {

// "x y" in drawable pixels: the centre of the first enabled button showing `text`, or "".
EMSCRIPTEN_KEEPALIVE const char* openhouse_find_button(const char* text) {
    g_answer.clear();
    Engine* engine = Engine::Current();
    if (!engine || !text) return g_answer.c_str();
    std::vector<UISystem::Pressable> pressable;
    UISystem::CollectPressable(pressable, engine->windowPixels());
    for (const UISystem::Pressable& p : pressable) {
        bool shows = false;
        for (UILabel* label : p.button->gameObject()->GetComponentsInChildren<UILabel>())
            if (label->text.find(text) != std::string::npos) shows = true;
        if (!shows) continue;
        char at[64];
        std::snprintf(at, sizeof at, "%.1f %.1f", p.center.x, p.center.y);
        g_answer = at;
        break;
    }
    return g_answer.c_str();
}

// One line per icon the interface draws, back to front: "codepoint x y w h r g b a", the rect in
// drawable pixels and the colour (alpha included) from 0 to 1.
EMSCRIPTEN_KEEPALIVE const char* openhouse_icons() {
    g_answer.clear();
    Engine* engine = Engine::Current();
    if (!engine) return g_answer.c_str();
    UIFrame frame;
    UISystem::BuildDrawList(frame, engine->windowPixels());
    const float s = frame.scale;
    for (const UIDrawCmd& c : frame.cmds) {
        if (c.kind != UIDrawCmd::Kind::Icon) continue;
        char line[160];
        std::snprintf(line, sizeof line, "%u %.1f %.1f %.1f %.1f %.3f %.3f %.3f %.3f\n",
                      static_cast<unsigned>(c.iconCodepoint), c.rect.x * s, c.rect.y * s,
                      c.rect.w * s, c.rect.h * s, c.color.r, c.color.g, c.color.b, c.color.a);
        g_answer += line;
    }
    return g_answer.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* openhouse_save_notice() {
    g_answer = Settings::SaveProblem();
    return g_answer.c_str();
}

// JSON, in drawable pixels: the level's state, whether the screen is two pages, the insets
// kept clear and every element on show (UISystem::CollectShown), those a player could press
// now marked so.
EMSCRIPTEN_KEEPALIVE const char* openhouse_layout() {
    g_answer.clear();
    Engine* engine = Engine::Current();
    if (!engine) return g_answer.c_str();
    std::vector<UISystem::Shown> shown;
    std::vector<UISystem::Pressable> pressable;
    UISystem::CollectShown(shown, engine->windowPixels());
    UISystem::CollectPressable(pressable, engine->windowPixels());
    const int state = StateNumber();
    const SafeInsets insets = UISystem::CurrentSafeInsets();
    char number[160];
    g_answer = "{\"state\":";
    AppendJsonString(g_answer, state >= 0 && g_stateName ? g_stateName(state) : "");
    std::snprintf(number, sizeof number,
                  ",\"twoPages\":%s,\"window\":[%.1f,%.1f],\"insets\":[%.2f,%.2f,%.2f,%.2f],"
                  "\"shown\":[",
                  UISystem::Screen().twoPages ? "true" : "false", engine->windowPixels().x,
                  engine->windowPixels().y, insets.top, insets.right, insets.bottom, insets.left);
    g_answer += number;
    bool first = true;
    for (const UISystem::Shown& s : shown) {
        bool canPress = false;
        for (const UISystem::Pressable& p : pressable)
            canPress = canPress || p.button->gameObject() == s.go;
        g_answer += first ? "{\"name\":" : ",{\"name\":";
        first = false;
        AppendJsonString(g_answer, s.go->name);
        std::snprintf(number, sizeof number,
                      ",\"rect\":[%.2f,%.2f,%.2f,%.2f],\"backdrop\":%s,\"pressable\":%s}", s.rect.x,
                      s.rect.y, s.rect.w, s.rect.h, s.backdrop ? "true" : "false",
                      canPress ? "true" : "false");
        g_answer += number;
    }
    g_answer += "]}";
    return g_answer.c_str();
}

// The level's state as its number (GameState), -1 without a level: cheap enough to ask every
// frame (the benchmarks sort frame times by screen).
EMSCRIPTEN_KEEPALIVE int openhouse_state() {
    return StateNumber();
}

EMSCRIPTEN_KEEPALIVE const char* openhouse_labels() {
    g_answer.clear();
    for (const auto& scene : SceneManager::LoadedScenes())
        for (const auto& root : scene->roots()) CollectLabels(*root, g_answer);
    return g_answer.c_str();
}

}  // extern "C"

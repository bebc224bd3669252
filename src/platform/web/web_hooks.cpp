// Questions the page's browser tests ask of the running game, in the web build only:
//   openHouse.findButton("Show houses")  -> [x, y] in CSS pixels, or null
//   openHouse.labels()                   -> the texts of the labels on screen, one a line
//   openHouse.icons()                    -> the icons drawn, each {codepoint, x, y, w, h, color}
//   openHouse.saveNotice()               -> the notice shown while progress is not saved, or ""
// They read the interface as it stands between frames and change nothing.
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

}  // namespace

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

EMSCRIPTEN_KEEPALIVE const char* openhouse_labels() {
    g_answer.clear();
    for (const auto& scene : SceneManager::LoadedScenes())
        for (const auto& root : scene->roots()) CollectLabels(*root, g_answer);
    return g_answer.c_str();
}

}  // extern "C"

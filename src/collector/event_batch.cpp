// Checking a posted batch line by line: JSON, the install id, seq and time, the kind's fields.
#include "collector/event_batch.h"

#include <cmath>

#include "platform/core/json.h"
#include "platform/core/json_text.h"

namespace openhouse::collector {

namespace {

constexpr size_t kMaxInstallChars = 64;
constexpr size_t kMaxTextChars = 200;  // progression texts, design ids, ad placements

// Explicit ASCII ranges keep the test independent of the locale, and accented letters are refused.
bool IsInstallId(const std::string& s) {
    if (s.size() < 8 || s.size() > kMaxInstallChars) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
              c == '-'))
            return false;
    return true;
}

// A text field of at most kMaxTextChars; `optional` lets it be absent.
bool Text(const Json& j, const char* key, std::string& out, std::string& why,
          bool optional = false) {
    auto it = j.find(key);
    if (it == j.end()) {
        if (optional) return true;
        why = std::string("\"") + key + "\" is missing";
        return false;
    }
    // A JSON null counts as present but is not a string, so it is refused here.
    if (!it->is_string()) {
        why = std::string("\"") + key + "\" must be a string";
        return false;
    }
    out = it->get<std::string>();
    if (out.size() > kMaxTextChars) {
        why = std::string("\"") + key + "\" is longer than " + std::to_string(kMaxTextChars) +
              " characters";
        return false;
    }
    return true;
}

bool OneOf(const std::string& value, std::initializer_list<const char*> allowed) {
    for (const char* a : allowed)
        if (value == a) return true;
    return false;
}

bool WholeNumber(const Json& j, const char* key, int64_t min, int64_t& out, std::string& why) {
    auto it = j.find(key);
    // A number written as 5.0 parses as floating point and is refused, even though its value is
    // whole.
    if (it == j.end() || !it->is_number_integer()) {
        why = std::string("\"") + key + "\" must be a whole number";
        return false;
    }
    // Values above INT64_MAX parse as unsigned, and reading them as int64_t would wrap:
    // 9223372036854775808 would come out negative. They are refused before the conversion.
    if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(INT64_MAX)) {
        why = std::string("\"") + key + "\" is out of range";
        return false;
    }
    out = it->get<int64_t>();
    if (out < min) {
        why = std::string("\"") + key + "\" must be at least " + std::to_string(min);
        return false;
    }
    return true;
}

// "00042" -> 42; texts that are not a plain level number (a named level) have no level.
bool LevelNumber(const std::string& text, int64_t& level) {
    // Nine digits at most, leading zeros included, so the largest level is 999999999 and the sum
    // below cannot overflow.
    if (text.empty() || text.size() > 9) return false;
    level = 0;
    for (char c : text) {
        // A text such as "12a" stops here with level already at 12, so the level means something
        // only when this function returns true; ParseEvent records that in hasLevel.
        if (c < '0' || c > '9') return false;
        level = level * 10 + (c - '0');
    }
    return true;
}

// Fills `e` from one line; false with the status and reason otherwise.
bool ParseEvent(const std::string& line, CollectedEvent& e, int& status, std::string& why) {
    // Each refusal below is a 400 except the unknown kind, which changes the status to 422 just
    // before it returns.
    status = 400;
    if (!CheckJsonText(line, why)) return false;
    // With exceptions off, a failed parse gives a discarded value. That is not an object, so the
    // next check refuses it as well.
    Json j = Json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (!j.is_object()) {
        why = "an event must be a JSON object";
        return false;
    }
    if (!Text(j, "install", e.install, why)) return false;
    if (!IsInstallId(e.install)) {
        why = "\"install\" must be 8 to 64 letters, digits or dashes";
        return false;
    }
    if (!WholeNumber(j, "seq", 1, e.seq, why) || !WholeNumber(j, "time", 0, e.timeMs, why))
        return false;
    if (!Text(j, "kind", e.kind, why)) return false;
    if (e.kind == "progression") {
        if (!Text(j, "status", e.status, why) || !Text(j, "progression", e.progression, why))
            return false;
        if (!OneOf(e.status, {"start", "complete", "fail"})) {
            why = "\"status\" must be start, complete or fail";
            return false;
        }
        // A named level is not an error: the event is kept with its text, but hasLevel stays
        // false.
        e.hasLevel = LevelNumber(e.progression, e.level);
    } else if (e.kind == "design") {
        if (!Text(j, "id", e.designId, why)) return false;
        // A design event without "value" is accepted and leaves hasValue false, which keeps "no
        // number" apart from a real 0. A "value" that is present must be a finite number, so null
        // is refused.
        if (auto v = j.find("value"); v != j.end()) {
            if (!v->is_number() || !std::isfinite(v->get<double>())) {
                why = "\"value\" must be a number";
                return false;
            }
            e.hasValue = true;
            e.value = v->get<double>();
        }
    } else if (e.kind == "ad") {
        // These four are only checked, not copied to fields of the event; they live on in e.line.
        std::string action, type, sdk, placement;
        if (!Text(j, "action", action, why) || !Text(j, "type", type, why) ||
            !Text(j, "sdk", sdk, why) || !Text(j, "placement", placement, why))
            return false;
        if (!OneOf(action, {"show", "clicked", "reward_received"}) ||
            !OneOf(type, {"banner", "interstitial", "rewarded_video"})) {
            why = "unknown ad action or type";
            return false;
        }
    } else {
        status = 422;
        why = "unknown event kind \"" + e.kind + "\"";
        return false;
    }
    // Written from the whole parsed object, so fields this code does not know are kept, while the
    // sender's spacing is not.
    e.line = j.dump();
    return true;
}

}  // namespace

std::string DescribeLimits(const BatchLimits& limits) {
    return "at most " + std::to_string(limits.maxEvents) + " events and " +
           std::to_string(limits.maxBytes) + " bytes a batch";
}

bool ParseBatch(const std::string& body, const BatchLimits& limits,
                std::vector<CollectedEvent>& out, Refusal& refused) {
    // Each refusal leaves `out` empty, so a caller cannot store the lines that passed before the
    // bad one.
    out.clear();
    if (body.size() > limits.maxBytes) {
        refused = {413, "batch too large: " + DescribeLimits(limits)};
        return false;
    }
    size_t begin = 0, lineNumber = 0;
    while (begin < body.size()) {
        size_t nl = body.find('\n', begin);
        // A last line without a newline ends at the end of the body; begin then moves past the end
        // and the loop stops.
        if (nl == std::string::npos) nl = body.size();
        std::string line = body.substr(begin, nl - begin);
        begin = nl + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        // Tested after blank lines are skipped and before parsing. With a limit of 1000, trailing
        // blank lines do no harm, and the 1001st event gives 413 even when it is malformed.
        if (out.size() == limits.maxEvents) {
            refused = {413, "batch too large: " + DescribeLimits(limits)};
            out.clear();
            return false;
        }
        // A fresh event for each line, so hasLevel or hasValue from one line cannot carry over to
        // the next.
        CollectedEvent e;
        int status = 400;
        std::string why;
        if (!ParseEvent(line, e, status, why)) {
            refused = {status, "line " + std::to_string(lineNumber) + ": " + why};
            out.clear();
            return false;
        }
        out.push_back(std::move(e));
    }
    // A body that is empty or holds only blank lines gets through the loop without a refusal, so
    // it is refused here.
    if (out.empty()) {
        refused = {400, "no events: the body must hold one JSON event a line"};
        return false;
    }
    return true;
}

}  // namespace openhouse::collector

// Trace lines: built by hand (no allocation per field beyond the line) and flushed each time.
#include "platform/services/trace.h"

#include <cmath>
#include <cstdio>

#include "platform/core/game_time.h"
#include "platform/services/settings.h"

namespace openhouse {

namespace {
// Turns a named event and its fields into one line of JSON and appends it to the open file. The
// file handle doubles as the on/off switch: Open sets it, Close clears it, and Write returns at
// once while it is null. Each line is assembled in one shared, reused buffer, so two calls to
// Write must not overlap.
std::FILE* g_file = nullptr;
std::string g_line;

void AppendEscaped(std::string& out, std::string_view s) {
    out.push_back('"');
    for (char c : s) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
}
}  // namespace

bool Trace::Open(const std::string& path, std::string* error) {
    // Closing first means a failed open leaves no trace running; mode "w" then empties an existing
    // file.
    Close();
    g_file = std::fopen(path.c_str(), "w");
    if (!g_file && error) *error = "cannot open trace file " + path;
    return g_file != nullptr;
}

void Trace::Close() {
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
}

bool Trace::IsOpen() {
    return g_file != nullptr;
}

void Trace::Write(std::string_view event, std::initializer_list<TraceField> fields) {
    if (!g_file) return;
    std::string& l = g_line;
    l.clear();
    l += "{\"frame\":" + std::to_string(Time::frameCount());
    // GetInt sets a damaged settings file aside, so even this read can change the save folder.
    l += ",\"level\":" + std::to_string(Settings::GetInt("Level", 0));
    l += ",\"event\":";
    AppendEscaped(l, event);
    for (const TraceField& f : fields) {
        l.push_back(',');
        AppendEscaped(l, f.key);
        l.push_back(':');
        if (auto* i = std::get_if<int64_t>(&f.value)) {
            l += std::to_string(*i);
        } else if (auto* d = std::get_if<double>(&f.value)) {
            if (!std::isfinite(*d)) {
                l += "null";  // JSON has no NaN or infinity; "nan" would break the line
            } else {
                char buf[32];
                // Nine significant digits bring a float back exactly: 0.1f is written as
                // 0.100000001.
                std::snprintf(buf, sizeof buf, "%.9g", *d);
                l += buf;
            }
        } else if (auto* b = std::get_if<bool>(&f.value)) {
            l += *b ? "true" : "false";
        } else if (auto* list = std::get_if<const std::vector<std::string>*>(&f.value)) {
            l.push_back('[');
            for (size_t i = 0; i < (*list)->size(); ++i) {
                if (i > 0) l.push_back(',');
                AppendEscaped(l, (**list)[i]);
            }
            l.push_back(']');
        } else {
            AppendEscaped(l, std::get<std::string_view>(f.value));
        }
    }
    l += "}\n";
    std::fwrite(l.data(), 1, l.size(), g_file);
    // Handed to the system now, so the line outlives a process that dies before Close.
    std::fflush(g_file);
}

}  // namespace openhouse

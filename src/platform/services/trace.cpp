// Trace lines: built by hand (no allocation per field beyond the line) and flushed each time.
#include "platform/services/trace.h"

#include <cmath>
#include <cstdio>

#include "platform/core/game_time.h"
#include "platform/core/service.h"
#include "platform/services/settings.h"

namespace openhouse {

namespace {
// A null `file` means tracing is off. The destructor closes a trace still open when the service
// goes, so Close() need not have been called.
struct Recorder final : ServiceState<Recorder> {
    static constexpr const char* kName = "Trace";
    ~Recorder() override {
        if (file) std::fclose(file);
    }
    std::FILE* file = nullptr;
    std::string line;  // kept, so a line costs no allocation once the longest has been written
};

// Appends `s` as a quoted JSON string: a"b becomes "a\"b". Bytes from 0x80 up pass through
// unchanged, so UTF-8 text stays as it was given.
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
                // Where char is signed, a UTF-8 byte such as 0xC3 is -61; without the cast it
                // would count as a control character.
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

std::unique_ptr<Service> Trace::MakeService() {
    return std::make_unique<Recorder>();
}

bool Trace::Open(const std::string& path, std::string* error) {
    // The old trace is closed before the new path is tried, so a failed Open leaves no trace
    // running.
    Close();
    std::FILE*& file = Recorder::Current().file;
    file = std::fopen(path.c_str(), "w");
    if (!file && error) *error = "cannot open trace file " + path;
    return file != nullptr;
}

void Trace::Close() {
    std::FILE*& file = Recorder::Current().file;
    if (file) std::fclose(file);
    // Cleared so that Write() stops and neither a second Close() nor the destructor closes the
    // same file again.
    file = nullptr;
}

bool Trace::IsOpen() {
    return Recorder::Current().file != nullptr;
}

void Trace::Write(std::string_view event, std::initializer_list<TraceField> fields) {
    Recorder& r = Recorder::Current();
    if (!r.file) return;
    std::string& l = r.line;
    l.clear();
    l += "{\"frame\":" + std::to_string(Time::frameCount());
    // Read afresh for each line, so it follows the stored counter; 0 while the key is unset.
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
                // Nine significant digits: 1.0 / 60 is written as 0.0166666667. The longest
                // result, like -1.23456789e-308, fits the buffer easily.
                std::snprintf(buf, sizeof buf, "%.9g", *d);
                l += buf;
            }
        } else if (auto* b = std::get_if<bool>(&f.value)) {
            // The list is held by pointer, so the caller's vector must be non-null and outlive
            // this call.
            l += *b ? "true" : "false";
        } else if (auto* list = std::get_if<const std::vector<std::string>*>(&f.value)) {
            l.push_back('[');
            for (size_t i = 0; i < (*list)->size(); ++i) {
                if (i > 0) l.push_back(',');
                AppendEscaped(l, (**list)[i]);
            }
            l.push_back(']');
        } else {
            // std::get throws on any other type, so a new alternative in the variant needs its own
            // branch above.
            AppendEscaped(l, std::get<std::string_view>(f.value));
        }
    }
    l += "}\n";
    std::fwrite(l.data(), 1, l.size(), r.file);
    // Hands the line to the system now, so a later crash of the game does not lose it.
    std::fflush(r.file);
}

}  // namespace openhouse

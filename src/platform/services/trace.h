// The flight recorder: one JSON object a line for every level event, flushed per line.
//
//   Trace::Open("run.jsonl");                              // --trace FILE
//   Trace::Write("choice", {{"cost", 250000}, {"bedrooms", 3}, {"positive", true}});
//
// Each line carries "frame" (the engine's frame count), "level" (the stored level counter)
// and "event", then the given fields in order. Writing without an open trace does nothing.
// Event names are stable: tests and tools read them. The engine makes the recorder (closed)
// after the clock and the settings it reads; the file is closed at the latest when it goes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace openhouse {

class Service;

struct TraceField {
    std::string_view key;
    // A list of strings is written as a JSON array; it must outlive the Write call.
    std::variant<int64_t, double, bool, std::string_view, const std::vector<std::string>*> value;
    TraceField(std::string_view k, int32_t v) : key(k), value(int64_t{v}) {}
    TraceField(std::string_view k, int64_t v) : key(k), value(v) {}
    TraceField(std::string_view k, double v) : key(k), value(v) {}
    TraceField(std::string_view k, float v) : key(k), value(double{v}) {}
    TraceField(std::string_view k, bool v) : key(k), value(v) {}
    TraceField(std::string_view k, std::string_view v) : key(k), value(v) {}
    TraceField(std::string_view k, const char* v) : key(k), value(std::string_view(v)) {}
    TraceField(std::string_view k, const std::string& v) : key(k), value(std::string_view(v)) {}
    TraceField(std::string_view k, const std::vector<std::string>& v) : key(k), value(&v) {}
};

class Trace {
public:
    static bool Open(const std::string& path, std::string* error);
    static void Close();
    static bool IsOpen();
    static void Write(std::string_view event, std::initializer_list<TraceField> fields);

    static std::unique_ptr<Service> MakeService();  // the engine's
};

}  // namespace openhouse

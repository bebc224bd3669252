// Information and error lines, to stderr and to whoever listens (the trace, tests).
//
//   Log::Info("Environment Loaded!");
//   Log::Error("Tried to create a second instance of this singleton!");
//   auto sink = Log::AddSink([](LogLevel l, const std::string& m) { ... });  // keep the token
//
// Sinks are called synchronously in the order added; dropping the returned token removes the
// sink. Quiet mode keeps lines off stderr (tests) but still feeds the sinks.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace openhouse {

enum class LogLevel { Info, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;
    static void Info(const std::string& message);
    static void Error(const std::string& message);
    static void Write(LogLevel level, const std::string& message);
    [[nodiscard]] static std::shared_ptr<void> AddSink(Sink sink);
    static void SetQuiet(bool quiet);
};

}  // namespace openhouse

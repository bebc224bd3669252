// One batch of analytics events as the game posts it to the collector, checked before any of
// it is stored.
//
//   std::vector<CollectedEvent> events;  Refusal refused;
//   if (!ParseBatch(body, BatchLimits{}, events, refused)) reply(refused.status, refused.message);
//
// The body is JSON lines, one event a line: the game's queue line ("seq", "time", "kind" and
// the kind's own fields) with the install's random id added as "install". A batch is taken
// whole or not at all: one bad line refuses it, with the line's number in the message, so a
// refused batch stores nothing. Unknown fields are kept (a newer game may add some); unknown
// kinds are refused, since nothing could count them. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace openhouse::collector {

struct BatchLimits {
    size_t maxEvents = 1000;
    size_t maxBytes = size_t{1} << 20;  // of the whole body
};

struct CollectedEvent {
    std::string install;  // the install's random id
    int64_t seq = 0;      // rises by one per event of an install; with install, the event's key
    int64_t timeMs = 0;   // when the game recorded it, milliseconds since 1970 (UTC)
    std::string kind;     // progression, design or ad
    std::string status;   // progression: start, complete or fail
    std::string progression;
    bool hasLevel = false;  // the progression text is a level number ("00042")
    int64_t level = 0;
    std::string designId;
    bool hasValue = false;  // design events may carry a number
    double value = 0;
    std::string line;  // the event as received, one JSON object
};

struct Refusal {
    int status = 0;  // an HTTP status: 400, 413 or 422
    std::string message;
};

bool ParseBatch(const std::string& body, const BatchLimits& limits,
                std::vector<CollectedEvent>& out, Refusal& refused);

// "at most 1000 events and 1048576 bytes a batch": said in refusals and in the summary.
std::string DescribeLimits(const BatchLimits& limits);

}  // namespace openhouse::collector

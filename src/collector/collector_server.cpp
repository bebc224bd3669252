// Routes, the build key, CORS for the game's page, and errors as JSON.
#include "collector/collector_server.h"

#include <httplib.h>

#include <cstdlib>

#include "collector/dashboard_page.h"
#include "platform/core/json.h"

namespace openhouse::collector {

namespace {

std::string ErrorBody(const std::string& message) {
    // Building the body through Json escapes quotes inside the message, such as those around "seq"
    // in a refusal, so the answer stays valid JSON.
    return Json{{"error", message}}.dump();
}

// Compares every byte whatever the first difference, so the time taken tells nothing.
bool SameKey(const std::string& a, const std::string& b) {
    // Unequal lengths set diff to 1 at the start, and the ORs below cannot clear a bit: "ab"
    // against "abc" is refused though both compared bytes match. Where b is the shorter, its
    // absent bytes read as 0 instead of being read past its end.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ (i < b.size() ? b[i] : 0));
    return diff == 0;
}

void AllowAnyOrigin(httplib::Response& res) {
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_header("Access-Control-Allow-Methods", "GET, POST, OPTIONS");
    // A custom header makes the browser ask first with OPTIONS. Without X-Openhouse-Key in this
    // list it would not send the game's post from another origin.
    res.set_header("Access-Control-Allow-Headers", "Content-Type, X-Openhouse-Key");
    res.set_header("Access-Control-Max-Age", "86400");
}

void Reply(httplib::Response& res, const Answer& a) {
    res.status = a.status;
    res.set_content(a.body, "application/json");
    AllowAnyOrigin(res);
}

}  // namespace

// The store is held by reference and must outlive the server. No socket is opened until Bind.
CollectorServer::CollectorServer(EventStore& store, std::string key, BatchLimits limits)
    : store_(store), key_(std::move(key)), limits_(limits) {}

CollectorServer::~CollectorServer() {
    Stop();
}

Answer CollectorServer::HandleEvents(const std::string& key, const std::string& body) const {
    // The key is checked before the body is parsed, so a refused sender learns nothing about its
    // batch and costs no parsing.
    if (!key_.empty() && !SameKey(key, key_))
        return {401, ErrorBody(key.empty() ? "missing build key (X-Openhouse-Key)"
                                           : "wrong build key (X-Openhouse-Key)")};
    std::vector<CollectedEvent> events;
    Refusal refused;
    if (!ParseBatch(body, limits_, events, refused))
        return {refused.status, ErrorBody(refused.message)};
    InsertCounts counts;
    std::string why;
    // A batch sent again after a lost answer still gets 200: three events already stored give
    // "stored" 0 and "duplicates" 3, so the game can drop them from its queue.
    if (!store_.Insert(events, counts, why)) return {503, ErrorBody("not stored: " + why)};
    return {200, Json{{"stored", counts.stored}, {"duplicates", counts.duplicates}}.dump()};
}

Answer CollectorServer::HandleSummary() const {
    Json summary;
    std::string why;
    if (!store_.Summarize(summary, why)) return {503, ErrorBody(why)};
    summary["limits"] = {{"maxEvents", limits_.maxEvents}, {"maxBytes", limits_.maxBytes}};
    return {200, summary.dump()};
}

bool CollectorServer::Bind(const std::string& host, int port, std::string& why) {
    http_ = std::make_unique<httplib::Server>();
    httplib::Server& s = *http_;
    // httplib refuses a larger body with 413 before the handler runs. ParseBatch checks the same
    // limit again for callers that use HandleEvents without a socket.
    s.set_payload_max_length(limits_.maxBytes);
    // An acknowledgement is one small write: sent at once, not held back for more.
    s.set_tcp_nodelay(true);
    // A client that keeps its connection (a dashboard refreshing, a busy proxy) is not made to
    // reconnect every five requests, httplib's default.
    s.set_keep_alive_max_count(1000);
    // The handlers capture this, so the server must stay at one address while they exist; the
    // deleted copy operations keep it there.
    s.Post("/v1/events", [this](const httplib::Request& req, httplib::Response& res) {
        Reply(res, HandleEvents(req.get_header_value("X-Openhouse-Key"), req.body));
    });
    s.Options("/v1/events", [](const httplib::Request&, httplib::Response& res) {
        res.status = 204;
        AllowAnyOrigin(res);
    });
    s.Get("/v1/summary", [this](const httplib::Request&, httplib::Response& res) {
        Reply(res, HandleSummary());
        res.set_header("Cache-Control", "no-store");
    });
    s.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(kDashboardPage, "text/html; charset=utf-8");
        // default-src lets the page fetch /v1/summary from this server. Scripts and styles must
        // stay inline in the page: their lists name no host, so a separate file would be blocked.
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; script-src 'unsafe-inline'; style-src "
                       "'unsafe-inline'; img-src 'self' data:");
    });
    // httplib's own refusals (a body past the limit, an unknown path) say why in JSON too.
    s.set_error_handler([this](const httplib::Request&, httplib::Response& res) {
        // httplib calls this for the handlers' own error answers too. A body means Reply has
        // already written the reason and the CORS headers; going on would turn a 422's explanation
        // into "HTTP 422".
        if (!res.body.empty()) return;
        std::string message = "not found";
        if (res.status == 413)
            message = "batch too large: " + DescribeLimits(limits_);
        else if (res.status != 404)
            message = "HTTP " + std::to_string(res.status);
        res.set_content(ErrorBody(message), "application/json");
        AllowAnyOrigin(res);
    });
    // bind_to_any_port returns the port it got, bind_to_port only success or failure; both end up
    // as a positive port or -1.
    port_ = port == 0 ? s.bind_to_any_port(host) : (s.bind_to_port(host, port) ? port : -1);
    if (port_ <= 0) {
        why = "cannot listen on " + host + ":" + std::to_string(port) +
              " (in use, or not an address of this machine)";
        // With http_ empty again, Serve, Serving and Stop do nothing after a failed Bind.
        http_.reset();
        return false;
    }
    return true;
}

void CollectorServer::Serve() {
    if (http_) http_->listen_after_bind();
}

bool CollectorServer::Serving() const {
    return http_ && http_->is_running();
}

void CollectorServer::Stop() {
    if (http_) http_->stop();
}

bool ParseListen(const std::string& text, std::string& host, int& port) {
    size_t colon;
    if (!text.empty() && text[0] == '[') {
        // For "[::1]:8787" the bracket closes at 4, so the host is "::1" and the colon is at 5.
        const size_t close = text.find(']');
        if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
            return false;
        host = text.substr(1, close - 1);
        colon = close + 1;
    } else {
        colon = text.rfind(':');
        if (colon == std::string::npos || colon == 0) return false;
        host = text.substr(0, colon);
        if (host.find(':') != std::string::npos) return false;  // IPv6 needs its brackets
    }
    const std::string digits = text.substr(colon + 1);
    // At most five digits keeps atoi within int: 99999 converts and is then refused by the range
    // check. Port 0 passes and means any free port to Bind. The host may already be written when
    // this returns false.
    if (digits.empty() || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    port = std::atoi(digits.c_str());
    return port <= 65535 && !host.empty();
}

}  // namespace openhouse::collector

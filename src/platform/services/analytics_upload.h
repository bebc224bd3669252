// The analytics outbox: the queue's events (analytics.h) go to the studio's collector in the
// background, and leave the queue only once the collector has acknowledged them.
//
//   AnalyticsUpload::Start(saveDir, commandLineUrl);          // the engine, at boot
//   AnalyticsUpload::UseAuthoredEndpoint(url, key);           // the start-up object, once
//   AnalyticsUpload::Pump(Time::unscaledDeltaTime());         // the engine, every frame
//   AnalyticsUpload::SetSharing(false);                       // the player's switch
//
// Each install gets a random id, made once and kept with what was delivered in
// analytics-install.json in the save folder; every event goes out with it and its seq, so a
// collector keeps each event once however often it is resent. A batch is one POST of JSON
// lines to <url>/v1/events; the reply {"stored": n, "duplicates": m} covering the whole batch
// is the acknowledgement: the install file records the last seq delivered (durably), then
// the delivered lines leave the queue. A crash between any two steps loses nothing and, with
// the collector's (install, seq) key, doubles nothing: an unacknowledged batch is sent again.
// Failures wait before the next try, twice as long each time up to five minutes; a batch the
// collector calls too large is halved; an event it refuses outright (its own JSON error, 400
// or 422) is found by halving and then dropped with a log line, so one bad event cannot stop
// the rest. Nothing here waits on the network: the request runs on a worker (libcurl) or in
// the browser (fetch), and Pump only looks for the reply. Flush, at the end of a run, waits a
// bounded time for what is left.
//
// The player decides: with "SharePlayStatistics" 0 in the settings nothing is sent, and what
// is queued meanwhile stays on the device for good (turning sharing back on skips it). With no
// endpoint (neither --analytics-url nor the authored one) nothing is sent either. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace openhouse {

class Service;

struct UploadRequest {
    std::string url;   // the collector's /v1/events
    std::string key;   // the build key; empty: no key header
    std::string body;  // JSON lines
};

struct UploadReply {
    int status = 0;     // the HTTP status; 0: no answer (see error)
    std::string body;   // at most 64 KiB of it
    std::string error;  // why there is no answer
};

// One POST at a time, answered later.
class UploadTransport {
public:
    virtual ~UploadTransport() = default;
    virtual void Send(const UploadRequest& request) = 0;
    // True once the reply to the last request has come; it is handed over once.
    virtual bool Poll(UploadReply& reply) = 0;
    // Like Poll, but waits for the reply up to `seconds` of real time (the end of a run).
    virtual bool Wait(UploadReply& reply, double seconds) = 0;
};

// libcurl on a worker thread on the desktop, fetch in the browser. Only http and https.
std::unique_ptr<UploadTransport> MakeHttpTransport();

struct UploadLimits {
    size_t maxEvents = 200;           // a batch; the collector takes 1000 by default
    size_t maxBytes = 256 * 1024;     // a batch's body; the collector takes 1 MiB
    double firstRetrySeconds = 2;     // after the first failure; doubled per failure
    double maxRetrySeconds = 5 * 60;  // the longest wait between tries
};

class AnalyticsUploader {
public:
    static constexpr const char* kSharingKey = "SharePlayStatistics";  // settings; 1 by default
    static constexpr const char* kInstallFile = "analytics-install.json";

    // Reads the install file, so the queue's numbering goes on after what was delivered.
    AnalyticsUploader(std::string saveDir, std::unique_ptr<UploadTransport> transport,
                      UploadLimits limits = {});
    ~AnalyticsUploader();
    AnalyticsUploader(const AnalyticsUploader&) = delete;
    AnalyticsUploader& operator=(const AnalyticsUploader&) = delete;

    // The collector's address ("http://host:port", without /v1/events); empty: none.
    void SetEndpoint(const std::string& baseUrl, const std::string& key);
    void SetSharing(bool on);
    bool Sharing() const { return sharing_; }
    bool HasEndpoint() const { return !url_.empty(); }

    void Pump(double realSeconds);
    // Sends what is left, waiting up to `seconds` in all; stops at the first failure. True
    // when nothing is left to send (or nothing may be sent).
    bool Flush(double seconds);

    const std::string& InstallId() const { return install_; }  // empty until first needed
    int64_t DeliveredThrough() const { return through_; }
    bool InFlight() const { return inFlight_; }
    int Failures() const { return failures_; }
    double SecondsUntilRetry() const { return nextTry_ > now_ ? nextTry_ - now_ : 0; }

private:
    bool Pending() const;
    bool EnsureInstall();
    bool WriteInstall();
    void SendBatch();
    void Handle(const UploadReply& reply);
    void Delivered(int64_t through);
    void Backoff(const std::string& why);

    std::string saveDir_;
    std::unique_ptr<UploadTransport> transport_;
    UploadLimits limits_;
    std::string url_, key_;
    bool sharing_ = true;
    std::string install_;
    int64_t through_ = 0;       // every seq up to here is delivered, or kept on the device
    int64_t nothingBelow_ = 0;  // the queue has no line to send up to here (this run)
    bool inFlight_ = false;
    int64_t batchLast_ = 0;  // the highest seq of the batch in flight
    size_t batchEvents_ = 0;
    size_t maxEvents_;      // lowered when the collector finds batches too large
    size_t isolating_ = 0;  // halved while finding the one event the collector refuses
    double now_ = 0;        // real seconds pumped
    double nextTry_ = 0;
    int failures_ = 0;     // in a row
    uint64_t jitter_ = 0;  // spreads the retries of many installs
    bool warnedInstall_ = false;
};

// The engine's one uploader, made with its service (MakeService) after the settings and the
// queue it reads, started at boot and ended with the engine, before them.
class AnalyticsUpload {
public:
    static std::unique_ptr<Service> MakeService();
    static void Start(const std::string& saveDir, const std::string& commandLineUrl);
    // The shipped build's endpoint and key (authored); a command-line URL wins over the URL.
    static void UseAuthoredEndpoint(const std::string& url, const std::string& key);
    static void Pump(double realSeconds);
    static bool Flush(double seconds);
    static bool Sharing();
    static void SetSharing(bool on);  // kept in the settings
    static AnalyticsUploader* Current();
    // http:// or https:// with a host, and nothing a header or a command could trip on.
    static bool IsUsableUrl(const std::string& url);
};

}  // namespace openhouse

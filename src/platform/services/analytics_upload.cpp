// The outbox's steps: the install file, batches from the queue, acknowledgements, retries.
#include "platform/services/analytics_upload.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "platform/core/json.h"
#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/core/service.h"
#include "platform/services/analytics.h"
#include "platform/services/durable_file.h"
#include "platform/services/save_sync.h"
#include "platform/services/settings.h"

namespace openhouse {

namespace {

constexpr size_t kMaxQueueBytes = size_t{16} << 20;  // far past the queue's own limit
constexpr size_t kMaxInstallFileBytes = 4096;

std::string NewInstallId() {
    // Not from the seeded sources: two installs with the same --seed must still differ.
    std::random_device device;
    static const char* hex = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 4; ++i) {
        uint32_t word = device();
        for (int k = 0; k < 8; ++k, word >>= 4) id += hex[word & 15];
    }
    return id;
}

bool IsInstallId(const std::string& s) {
    if (s.size() < 8 || s.size() > 64) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-';
    });
}

// A well-spread number from the id, so installs back off out of step with each other.
uint64_t Mix(const std::string& s) {
    uint64_t h = 1469598103934665603ull;
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h ? h : 1;
}

// The collector's acknowledgement of a whole batch of `events`.
bool IsAcknowledgement(const UploadReply& reply, size_t events) {
    if (reply.status < 200 || reply.status > 299) return false;
    Json j = Json::parse(reply.body, nullptr, false);
    if (!j.is_object() || !j.contains("stored") || !j.contains("duplicates")) return false;
    const Json &stored = j["stored"], &duplicates = j["duplicates"];
    if (!stored.is_number_integer() || !duplicates.is_number_integer()) return false;
    return stored.get<int64_t>() + duplicates.get<int64_t>() == static_cast<int64_t>(events);
}

// The collector's own refusal of what the batch holds (not a proxy's or a server's fault).
bool IsRefusedContent(const UploadReply& reply) {
    if (reply.status != 400 && reply.status != 422) return false;
    Json j = Json::parse(reply.body, nullptr, false);
    return j.is_object() && j.contains("error") && j["error"].is_string();
}

std::string Describe(const UploadReply& reply) {
    if (reply.status == 0) return reply.error.empty() ? "no answer" : reply.error;
    std::string s = "HTTP " + std::to_string(reply.status);
    Json j = Json::parse(reply.body, nullptr, false);
    if (j.is_object() && j.contains("error") && j["error"].is_string())
        s += ": " + j["error"].get<std::string>();
    return s;
}

}  // namespace

AnalyticsUploader::AnalyticsUploader(std::string saveDir,
                                     std::unique_ptr<UploadTransport> transport,
                                     UploadLimits limits)
    : saveDir_(std::move(saveDir)),
      transport_(std::move(transport)),
      limits_(limits),
      maxEvents_(limits.maxEvents) {
    sharing_ = Settings::GetInt(kSharingKey, 1) != 0;
    if (saveDir_.empty()) return;
    const std::string path = saveDir_ + "/" + kInstallFile;
    std::string text, why;
    if (!ReadRegularFile(path, kMaxInstallFileBytes, text, why)) return;  // none yet
    Json j = CheckJsonText(text, why) ? Json::parse(text, nullptr, false) : Json();
    if (!j.is_object() || !j.contains("install") || !j["install"].is_string() ||
        !IsInstallId(j["install"].get<std::string>()) || !j.contains("through") ||
        !j["through"].is_number_integer() || j["through"].get<int64_t>() < 0) {
        // A new id below: what the old one delivered cannot collide with what this one sends.
        Log::Error("Analytics install file " + path + " is unreadable; a new install id is made");
        return;
    }
    install_ = j["install"].get<std::string>();
    through_ = j["through"].get<int64_t>();
    jitter_ = Mix(install_);
    AnalyticsClient::ContinueAfter(through_);
}

AnalyticsUploader::~AnalyticsUploader() = default;

void AnalyticsUploader::SetEndpoint(const std::string& baseUrl, const std::string& key) {
    url_ = baseUrl;
    while (!url_.empty() && url_.back() == '/') url_.pop_back();
    key_ = key;
}

void AnalyticsUploader::SetSharing(bool on) {
    if (on == sharing_) return;
    sharing_ = on;
    if (!on) return;
    // What was queued while sharing was off stays on the device: it is passed over for good
    // (and leaves the queue with the next delivery, like what was delivered).
    const int64_t last = AnalyticsClient::NextSequence() - 1;
    if (last <= through_) return;
    nothingBelow_ = std::max(nothingBelow_, last);
    if (!EnsureInstall()) return;
    const int64_t before = through_;
    through_ = last;
    if (!WriteInstall()) through_ = before;
}

bool AnalyticsUploader::Pending() const {
    return AnalyticsClient::NextSequence() - 1 > std::max(through_, nothingBelow_);
}

bool AnalyticsUploader::EnsureInstall() {
    if (!install_.empty()) return true;
    if (saveDir_.empty()) return false;
    install_ = NewInstallId();
    jitter_ = Mix(install_);
    if (WriteInstall()) return true;
    // An id that is not kept would be a new install next run, counting everything again.
    install_.clear();
    return false;
}

bool AnalyticsUploader::WriteInstall() {
    std::string why;
    const std::string path = saveDir_ + "/" + kInstallFile;
    const Json j = {{"install", install_}, {"through", through_}};
    if (WriteFileDurably(path, j.dump() + "\n", why)) {
        SaveFolderChanged();
        warnedInstall_ = false;
        return true;
    }
    if (!warnedInstall_)
        Log::Error("Could not write " + path + ": " + why + "; analytics are not uploaded");
    warnedInstall_ = true;
    return false;
}

void AnalyticsUploader::Pump(double realSeconds) {
    now_ += realSeconds;
    if (inFlight_) {
        UploadReply reply;
        if (transport_->Poll(reply)) Handle(reply);
        return;
    }
    if (url_.empty() || !sharing_ || now_ < nextTry_ || !Pending()) return;
    SendBatch();
}

bool AnalyticsUploader::Flush(double seconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(std::max(0.0, seconds)));
    for (;;) {
        if (inFlight_) {
            const double left = std::chrono::duration<double>(end - Clock::now()).count();
            UploadReply reply;
            if (left <= 0 || !transport_->Wait(reply, left)) return false;
            const int failuresBefore = failures_;
            Handle(reply);
            if (failures_ > failuresBefore) return false;
            continue;
        }
        if (url_.empty() || !sharing_ || !Pending()) return true;
        if (Clock::now() >= end) return false;
        SendBatch();
        if (!inFlight_) return false;
    }
}

void AnalyticsUploader::SendBatch() {
    if (!EnsureInstall()) {
        Backoff("no install id could be kept");
        return;
    }
    std::string text, why;
    const std::string& path = AnalyticsClient::QueuePath();
    if (path.empty() || !ReadRegularFile(path, kMaxQueueBytes, text, why)) text.clear();
    std::string body;
    size_t events = 0;
    int64_t last = 0;
    size_t begin = 0;
    const size_t most = isolating_ ? std::min(isolating_, maxEvents_) : maxEvents_;
    while (begin < text.size() && events < most) {
        const size_t nl = text.find('\n', begin);
        if (nl == std::string::npos) break;  // an append under way
        Json j = Json::parse(text.substr(begin, nl - begin), nullptr, false);
        begin = nl + 1;
        if (!j.is_object() || !j.contains("seq") || !j["seq"].is_number_integer()) continue;
        const int64_t seq = j["seq"].get<int64_t>();
        if (seq <= through_) continue;
        Json line = {{"install", install_}};
        for (auto& [k, v] : j.items())
            if (k != "install") line[k] = v;
        std::string out = line.dump() + "\n";
        if (events > 0 && body.size() + out.size() > limits_.maxBytes) break;
        body += out;
        last = std::max(last, seq);
        ++events;
    }
    if (events == 0) {
        // The numbers up to the newest were rotated out of the file, or never written to it.
        nothingBelow_ = AnalyticsClient::NextSequence() - 1;
        return;
    }
    batchLast_ = last;
    batchEvents_ = events;
    inFlight_ = true;
    transport_->Send({url_ + "/v1/events", key_, std::move(body)});
}

void AnalyticsUploader::Handle(const UploadReply& reply) {
    inFlight_ = false;
    if (IsAcknowledgement(reply, batchEvents_)) {
        if (failures_ > 0) Log::Info("Analytics upload: the collector answers again");
        failures_ = 0;
        nextTry_ = now_;
        isolating_ = 0;
        Delivered(batchLast_);
        return;
    }
    // The collector's limit holds for the rest of the run: halved until a batch fits.
    if (reply.status == 413 && batchEvents_ > 1) {
        maxEvents_ = std::max<size_t>(1, batchEvents_ / 2);
        return;
    }
    if (IsRefusedContent(reply)) {
        if (batchEvents_ > 1) {
            isolating_ = std::max<size_t>(1, batchEvents_ / 2);
            return;
        }
        Log::Error("Analytics upload: the collector refused event " + std::to_string(batchLast_) +
                   " (" + Describe(reply) + "); it is dropped");
        Delivered(batchLast_);
        return;
    }
    Backoff(Describe(reply));
}

void AnalyticsUploader::Delivered(int64_t through) {
    through_ = std::max(through_, through);
    // The file first: a crash after it only leaves delivered lines in the queue, which the
    // next removal takes; a crash before it sends the batch again, as duplicates.
    if (WriteInstall()) AnalyticsClient::RemoveThrough(through_);
}

void AnalyticsUploader::Backoff(const std::string& why) {
    ++failures_;
    double wait = limits_.firstRetrySeconds;
    for (int i = 1; i < failures_ && wait < limits_.maxRetrySeconds; ++i) wait *= 2;
    wait = std::min(wait, limits_.maxRetrySeconds);
    // Between three quarters of the wait and all of it.
    jitter_ = jitter_ * 6364136223846793005ull + 1442695040888963407ull;
    wait *= 0.75 + 0.25 * static_cast<double>(jitter_ >> 11) / 9007199254740992.0;
    nextTry_ = now_ + wait;
    if (failures_ == 1)
        Log::Info("Analytics upload: the collector is away (" + why +
                  "); the events wait in the queue");
}

// --- The engine's uploader.

namespace {
struct Owner final : ServiceState<Owner> {
    static constexpr const char* kName = "AnalyticsUpload";
    std::unique_ptr<AnalyticsUploader> uploader;
    std::string commandLineUrl;
};
Owner& E() {
    return Owner::Current();
}
}  // namespace

std::unique_ptr<Service> AnalyticsUpload::MakeService() {
    return std::make_unique<Owner>();
}

void AnalyticsUpload::Start(const std::string& saveDir, const std::string& commandLineUrl) {
    Owner& e = E();
    e.uploader.reset();
    e.commandLineUrl = commandLineUrl;
    if (saveDir.empty()) return;  // no queue either
    e.uploader = std::make_unique<AnalyticsUploader>(saveDir, MakeHttpTransport());
    if (!commandLineUrl.empty()) e.uploader->SetEndpoint(commandLineUrl, "");
}

void AnalyticsUpload::UseAuthoredEndpoint(const std::string& url, const std::string& key) {
    Owner& e = E();
    if (!e.uploader) return;
    if (!e.commandLineUrl.empty()) {
        e.uploader->SetEndpoint(e.commandLineUrl, key);
        return;
    }
    if (url.empty()) return;
    if (!IsUsableUrl(url)) {
        Log::Error(
            "The authored analytics URL is not an http:// or https:// address; analytics "
            "are not uploaded");
        return;
    }
    e.uploader->SetEndpoint(url, key);
}

void AnalyticsUpload::Pump(double realSeconds) {
    if (AnalyticsUploader* u = E().uploader.get()) u->Pump(realSeconds);
}

bool AnalyticsUpload::Flush(double seconds) {
    AnalyticsUploader* u = E().uploader.get();
    return !u || u->Flush(seconds);
}

bool AnalyticsUpload::Sharing() {
    if (AnalyticsUploader* u = E().uploader.get()) return u->Sharing();
    return Settings::GetInt(AnalyticsUploader::kSharingKey, 1) != 0;
}

void AnalyticsUpload::SetSharing(bool on) {
    Settings::SetInt(AnalyticsUploader::kSharingKey, on ? 1 : 0);
    if (AnalyticsUploader* u = E().uploader.get()) u->SetSharing(on);
}

AnalyticsUploader* AnalyticsUpload::Current() {
    return E().uploader.get();
}

bool AnalyticsUpload::IsUsableUrl(const std::string& url) {
    size_t host = 0;
    if (url.rfind("http://", 0) == 0)
        host = 7;
    else if (url.rfind("https://", 0) == 0)
        host = 8;
    else
        return false;
    if (url.size() <= host || url[host] == '/' || url.size() > 2000) return false;
    // No spaces, controls or quotes: the URL goes into a request line and log lines.
    return std::none_of(url.begin(), url.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '\\' || c == 127;
    });
}

}  // namespace openhouse

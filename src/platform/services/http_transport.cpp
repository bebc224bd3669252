// The upload's POST: libcurl on a worker thread on the desktop, the browser's fetch on the web.
#include "platform/services/analytics_upload.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#endif

#ifdef __EMSCRIPTEN__
// clang-format off
// The page's fetch; its promise leaves the reply on Module for Poll to pick up.
EM_JS(void, openhouse_upload_send, (const char* url, const char* key, const char* body,
                                    int maxReply), {
    const headers = {"Content-Type": "application/x-ndjson"};
    const k = UTF8ToString(key);
    if (k) headers["X-Openhouse-Key"] = k;
    Module["openHouseUpload"] = null;
    fetch(UTF8ToString(url), {method: "POST", headers, body: UTF8ToString(body),
                              cache: "no-store", credentials: "omit", redirect: "error"})
        .then(r => r.text().then(t => {
            Module["openHouseUpload"] = {status: r.status, body: t.slice(0, maxReply), error: ""};
        }))
        .catch(e => {
            Module["openHouseUpload"] = {status: 0, body: "", error: String(e)};
        });
});
// Tells three cases apart: -1 while no reply has arrived, 0 when the fetch itself failed,
// otherwise the HTTP status.
EM_JS(int, openhouse_upload_status, (), {
    const r = Module["openHouseUpload"];
    return r ? r.status : -1;
});
// The reply's body (which 0) or error (1): its size with the terminator, then its bytes.
EM_JS(int, openhouse_upload_text_size, (int which), {
    const r = Module["openHouseUpload"];
    return lengthBytesUTF8(which ? r.error : r.body) + 1;
});
EM_JS(void, openhouse_upload_text, (int which, char* out, int size), {
    const r = Module["openHouseUpload"];
    stringToUTF8(which ? r.error : r.body, out, size);
});
// Cleared once read, so the next status call gives -1 and one reply is not delivered twice.
EM_JS(void, openhouse_upload_taken, (), { Module["openHouseUpload"] = null; });
// clang-format on
#endif

namespace openhouse {

namespace {

constexpr size_t kMaxReplyBytes = 64 * 1024;  // an acknowledgement is a few dozen bytes

#ifndef __EMSCRIPTEN__

// One worker, started with the first request; the main thread only hands over and looks.
class CurlTransport final : public UploadTransport {
public:
    // The flag is set under the lock so the worker cannot miss it between testing its condition
    // and going to sleep. A transfer in flight sees it through Progress and aborts, which lets
    // join return soon. Without any Send there is no thread to join.
    ~CurlTransport() override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        if (worker_.joinable()) worker_.join();
    }

    void Send(const UploadRequest& request) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            request_ = request;
            hasRequest_ = true;
            hasReply_ = false;
        }
        // The request is stored before the thread starts, and Work tests hasRequest_ before it
        // sleeps, so a notify that comes too early loses nothing.
        if (!worker_.joinable()) worker_ = std::thread([this] { Work(); });
        changed_.notify_all();
    }

    bool Poll(UploadReply& reply) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return Take(reply);
    }

    bool Wait(UploadReply& reply, double seconds) override {
        std::unique_lock<std::mutex> lock(mutex_);
        // The wait gives the mutex up, so the worker can store its reply meanwhile. The condition
        // is tested again on each wake, since changed_ also signals requests and stopping; at the
        // time-out Take finds no reply and returns false.
        changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return hasReply_; });
        return Take(reply);
    }

private:
    // The caller holds mutex_.
    bool Take(UploadReply& reply) {
        if (!hasReply_) return false;
        reply = std::move(reply_);
        hasReply_ = false;
        return true;
    }

    void Work() {
        // libcurl's global set-up runs once per process, however many transports are made.
        static std::once_flag global;
        std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || hasRequest_; });
            // Stopping comes first: a request still waiting when the transport is destroyed is
            // dropped unsent.
            if (stop_) return;
            UploadRequest request = std::move(request_);
            hasRequest_ = false;
            // The lock must be free during the transfer: Progress takes the same mutex from inside
            // Post on this thread and would deadlock, and Poll would stall the main thread for the
            // whole request.
            lock.unlock();
            UploadReply reply = Post(request);
            lock.lock();
            reply_ = std::move(reply);
            hasReply_ = true;
            changed_.notify_all();
        }
    }

    static size_t Collect(char* data, size_t size, size_t count, void* out) {
        auto* body = static_cast<std::string*>(out);
        const size_t n = size * count;
        // Keeps the first 65536 bytes and discards the rest. With 65530 stored and 100 arriving, 6
        // are appended, yet 100 is returned, because libcurl treats a smaller count as a write
        // error and fails the transfer.
        if (body->size() < kMaxReplyBytes)
            body->append(data, std::min(n, kMaxReplyBytes - body->size()));
        return n;
    }

    // A run that ends while a request hangs stops it at once instead of at its time-out.
    static int Progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        auto* t = static_cast<CurlTransport*>(self);
        std::lock_guard<std::mutex> lock(t->mutex_);
        return t->stop_ ? 1 : 0;
    }

    UploadReply Post(const UploadRequest& request) {
        UploadReply reply;
        CURL* curl = curl_easy_init();
        if (!curl) {
            reply.error = "libcurl could not start";
            return reply;
        }
        curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-ndjson");
        if (!request.key.empty())
            headers = curl_slist_append(headers, ("X-Openhouse-Key: " + request.key).c_str());
        curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
        // Whatever the address says, nothing but HTTP: no file://, no other protocol.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // A redirect is not followed; its 3xx status comes back as the reply.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // libcurl keeps this pointer without copying, so request must outlive the perform call;
        // Work holds it as a local. The explicit size also lets a body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, "openhouse/" OPENHOUSE_VERSION);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
        // Keeps libcurl from using signals for its time-outs, which do not suit a program with
        // several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlTransport::Collect);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlTransport::Progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        // Progress callbacks are off by default; without this line the stop flag would go unseen
        // during a transfer.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        const CURLcode rc = curl_easy_perform(curl);
        // OK means an HTTP exchange took place, whatever its result: a 500 lands here too, with
        // its status and body. Other codes give an error text, and a partly received body is
        // dropped.
        if (rc == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            reply.status = static_cast<int>(status);
        } else {
            reply.error = curl_easy_strerror(rc);
            reply.body.clear();
        }
        curl_slist_free_all(headers);
        curl_easy_cleanup(curl);
        return reply;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread worker_;
    bool stop_ = false;
    bool hasRequest_ = false;
    bool hasReply_ = false;
    UploadRequest request_;
    UploadReply reply_;
};

#else

// The page's fetch; its promise leaves the reply on Module for Poll to pick up.
class FetchTransport final : public UploadTransport {
public:
    void Send(const UploadRequest& request) override {
        // The page copies the strings into JavaScript ones during this call, so request need not
        // outlive it.
        openhouse_upload_send(request.url.c_str(), request.key.c_str(), request.body.c_str(),
                              static_cast<int>(kMaxReplyBytes));
    }

    bool Poll(UploadReply& reply) override {
        const int status = openhouse_upload_status();
        if (status < 0) return false;
        reply.status = status;
        reply.body = Text(0);
        reply.error = Text(1);
        openhouse_upload_taken();
        return true;
    }

    // The page never blocks: a run in the browser does not end the way a desktop one does.
    bool Wait(UploadReply& reply, double) override { return Poll(reply); }

private:
    // The size counts the terminator that stringToUTF8 writes: for "ok" it is 3, the buffer takes
    // two letters and a zero, and the resize to 2 removes that zero from the string.
    static std::string Text(int which) {
        const int size = openhouse_upload_text_size(which);
        std::string out(static_cast<size_t>(size), '\0');
        openhouse_upload_text(which, out.data(), size);
        out.resize(static_cast<size_t>(size - 1));
        return out;
    }
};

#endif

}  // namespace

std::unique_ptr<UploadTransport> MakeHttpTransport() {
#ifdef __EMSCRIPTEN__
    return std::make_unique<FetchTransport>();
#else
    return std::make_unique<CurlTransport>();
#endif
}

}  // namespace openhouse

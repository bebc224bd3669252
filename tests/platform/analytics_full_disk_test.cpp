// The analytics queue file: a failed append leaves whole lines only.
#include "platform/services/analytics.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/engine_fixture.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files of this process may grow to `bytes` and no further, as on a disk that is full.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // a short write instead of a signal
        getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST(AnalyticsOnAFullDisk, AnAppendCutShortLeavesTheFileAsItWasAndIsSaidOnce) {
    testing::EngineFixture f;
    const fs::path dir = testing::MakeTempDir("analytics");
    const fs::path queue = dir / "analytics-queue.jsonl";
    const std::string before = std::string(1000, ' ') + "{}\n";
    std::ofstream(queue, std::ios::binary) << before;
    AnalyticsClient::SetQueueFolder(dir.string());
    {
        FileSizeLimit full(1024);  // room for part of the next line, not all of it
        AnalyticsClient::Design("firstPurchase");
        AnalyticsClient::Design("secondPurchase");
    }
    EXPECT_EQ(ReadAll(queue), before);
    int failures = 0;
    for (auto& l : f.logs) failures += l.message.find("Could not queue") != std::string::npos;
    EXPECT_EQ(failures, 1);  // said once, not once per event

    AnalyticsClient::Design("thirdPurchase");
    const std::string after = ReadAll(queue);
    EXPECT_EQ(after.rfind(before, 0), 0u);
    EXPECT_NE(after.find("thirdPurchase"), std::string::npos);
    EXPECT_EQ(after.back(), '\n');
    fs::remove_all(dir);
}

}  // namespace
}  // namespace openhouse

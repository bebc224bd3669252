// The settings store on disk: values kept across opens, damaged files set aside, leftovers of
// a killed write, and a save folder that cannot be used.
#include "platform/services/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() {
        Log::SetQuiet(true);
        sink_ = Log::AddSink([this](LogLevel l, const std::string& m) {
            if (l == LogLevel::Error) errors_.push_back(m);
        });
    }
    ~SettingsTest() override {
        Settings::OpenInMemory();
        fs::remove_all(dir_);
    }
    fs::path File() const { return dir_ / "settings.json"; }

    fs::path dir_ = testing::MakeTempDir("settings");
    std::vector<std::string> errors_;
    std::shared_ptr<void> sink_;
};

TEST_F(SettingsTest, AbsentKeyGivesTheDefault) {
    ASSERT_TRUE(Settings::Open(dir_.string()));
    EXPECT_FALSE(Settings::HasKey("Level"));
    EXPECT_EQ(Settings::GetInt("Level", 7), 7);
    EXPECT_EQ(Settings::GetInt("Level", -3), -3);
    EXPECT_FALSE(fs::exists(File()));  // nothing written until a value is set
    EXPECT_TRUE(errors_.empty());
}

TEST_F(SettingsTest, ValuesAreOnDiskAndReadBackByTheNextOpen) {
    ASSERT_TRUE(Settings::Open(dir_.string()));
    Settings::SetInt("Level", 12);
    Settings::SetInt("Other", -2147483647 - 1);
    EXPECT_EQ(Settings::FilePath(), File().string());
    Settings::OpenInMemory();
    EXPECT_EQ(Settings::GetInt("Level", 0), 0);

    ASSERT_TRUE(Settings::Open(dir_.string()));
    EXPECT_EQ(Settings::GetInt("Level", 0), 12);
    EXPECT_EQ(Settings::GetInt("Other", 0), -2147483647 - 1);
    EXPECT_FALSE(fs::exists(dir_ / "settings.json.tmp"));
    EXPECT_TRUE(errors_.empty());
}

TEST_F(SettingsTest, UnreadableFileIsReportedKeptAsideAndDefaultsUsed) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"cut short", "{\"Level\": 4"},
        {"empty", ""},
        {"not an object", "[1, 2, 3]"},
        {"text value", "{\"Level\": \"four\"}"},
        {"fraction", "{\"Level\": 4.5}"},
        {"above 32 bits", "{\"Level\": 2147483648}"},
        {"below 32 bits", "{\"Level\": -2147483649}"},
        {"beyond signed 64 bits", "{\"Level\": 18446744073709551615}"},
        {"binary junk", std::string("\x00\xff{\x01", 4)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors_.clear();
        WriteAll(File(), c.bytes);
        ASSERT_TRUE(Settings::Open(dir_.string()));
        ++n;
        const fs::path aside = dir_ / ("settings.json.corrupt-" + std::to_string(n));
        EXPECT_EQ(Settings::GetInt("Level", 1), 1);
        EXPECT_FALSE(fs::exists(File()));
        ASSERT_TRUE(fs::exists(aside));
        EXPECT_EQ(ReadAll(aside), c.bytes);
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find(aside.string()), std::string::npos) << errors_[0];
    }
    // The store works again from defaults, and the kept copies stay untouched.
    Settings::SetInt("Level", 2);
    ASSERT_TRUE(Settings::Open(dir_.string()));
    EXPECT_EQ(Settings::GetInt("Level", 1), 2);
    EXPECT_EQ(ReadAll(dir_ / "settings.json.corrupt-1"), cases[0].bytes);
}

TEST_F(SettingsTest, LeftoverOfAKilledWriteIsRemovedAndTheOldValueKept) {
    for (bool oldFileExists : {true, false}) {
        SCOPED_TRACE(oldFileExists);
        fs::remove(File());
        if (oldFileExists) WriteAll(File(), "{\"Level\": 3}\n");
        WriteAll(dir_ / "settings.json.tmp", "{\"Level\": 9");  // the write never finished
        ASSERT_TRUE(Settings::Open(dir_.string()));
        EXPECT_EQ(Settings::GetInt("Level", 0), oldFileExists ? 3 : 0);
        EXPECT_FALSE(fs::exists(dir_ / "settings.json.tmp"));
        EXPECT_TRUE(errors_.empty());
    }
}

TEST_F(SettingsTest, UnusableSaveFolderFallsBackToMemoryWithAnError) {
    WriteAll(dir_ / "blocked", "a file where the folder should be");
    for (const fs::path& saveDir : {dir_ / "blocked", dir_ / "blocked" / "below"}) {
        SCOPED_TRACE(saveDir.string());
        errors_.clear();
        EXPECT_FALSE(Settings::Open(saveDir.string()));
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find("settings are kept in memory only"), std::string::npos);
        EXPECT_EQ(Settings::FilePath(), "");
        Settings::SetInt("Level", 5);
        EXPECT_EQ(Settings::GetInt("Level", 0), 5);
        EXPECT_EQ(errors_.size(), 1u);  // writing in memory is not another fault
    }
    EXPECT_EQ(ReadAll(dir_ / "blocked"), "a file where the folder should be");
}

TEST_F(SettingsTest, MissingSaveFolderIsCreated) {
    const fs::path nested = dir_ / "a" / "b";
    ASSERT_TRUE(Settings::Open(nested.string()));
    Settings::SetInt("Level", 1);
    EXPECT_TRUE(fs::exists(nested / "settings.json"));
}

}  // namespace
}  // namespace openhouse

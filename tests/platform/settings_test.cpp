// The settings store on disk: values kept across opens, damaged files set aside, leftovers of
// a killed write, a save folder that cannot be used, written or shared.
#include "platform/services/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/services/save_sync.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

namespace fs = std::filesystem;

// Reads the bytes exactly as they stand. A file that cannot be opened gives an empty string, so
// comparing with known text also fails when the file is gone.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces whatever the file held. The temporary stream closes at the end of the statement, so an
// Open on the next line sees every byte.
void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
}

class SettingsTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so the engine already exists when the sink is
    // added, and errors_ holds only what is logged at Error level from then on.
    SettingsTest() {
        Log::SetQuiet(true);
        sink_ = Log::AddSink([this](LogLevel l, const std::string& m) {
            if (l == LogLevel::Error) errors_.push_back(m);
        });
    }
    // remove_all deletes a symbolic link itself and does not follow it, which matters because some
    // tests leave links to places outside the folder.
    ~SettingsTest() override { fs::remove_all(dir_); }
    fs::path File() const { return dir_ / "settings.json"; }
    // The next run of the game: a fresh engine, whose store knows nothing until it opens.
    void NextRun() {
        // The old engine has to be gone before the new one is built. Assigning the new one
        // directly would construct it while the old one still lived, and only one may exist at a
        // time.
        engine_.reset();
        engine_ = std::make_unique<Engine>(EngineOptions{});
    }

    std::unique_ptr<Engine> engine_ = std::make_unique<Engine>(EngineOptions{});
    fs::path dir_ = testing::MakeTempDir("settings");
    std::vector<std::string> errors_;
    // Declared last, so it is destroyed first: the handle of the sink that writes into errors_ is
    // given up while errors_ still exists.
    std::shared_ptr<void> sink_;
};

TEST_F(SettingsTest, AbsentKeyGivesTheDefault) {
    ASSERT_TRUE(Settings::Open(dir_.string()));
    EXPECT_FALSE(Settings::HasKey("Level"));
    EXPECT_EQ(Settings::GetInt("Level", 7), 7);
    // A second default for the same key shows that the first read did not store its 7.
    EXPECT_EQ(Settings::GetInt("Level", -3), -3);
    EXPECT_FALSE(fs::exists(File()));  // nothing written until a value is set
    EXPECT_TRUE(errors_.empty());
}

TEST_F(SettingsTest, ValuesAreOnDiskAndReadBackByTheNextOpen) {
    ASSERT_TRUE(Settings::Open(dir_.string()));
    Settings::SetInt("Level", 12);
    // The smallest int, -2147483648. It is written as a subtraction because 2147483648 alone does
    // not fit an int.
    Settings::SetInt("Other", -2147483647 - 1);
    EXPECT_EQ(Settings::FilePath(), File().string());
    NextRun();
    // The new engine has not opened the folder yet, so the default comes back. This proves that
    // the 12 read below comes from the disk and not from memory left by the first run.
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
    // The junk is given with its length of 4 because it starts with a zero byte, which would
    // otherwise end the string at once and repeat the empty case.
    const Case cases[] = {
        {"cut short", "{\"Level\": 4"},
        {"empty", ""},
        {"not an object", "[1, 2, 3]"},
        {"binary junk", std::string("\x00\xff{\x01", 4)},
    };
    // Counts the copies set aside. All four cases share one folder, so the numbers must climb from
    // 1 to 4, each new copy taking the next free name rather than replacing an earlier one.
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
    // Opening again reads the file that SetInt has just written, so the 2 below has been through
    // the disk.
    ASSERT_TRUE(Settings::Open(dir_.string()));
    EXPECT_EQ(Settings::GetInt("Level", 1), 2);
    EXPECT_EQ(ReadAll(dir_ / "settings.json.corrupt-1"), cases[0].bytes);
}

// A damaged value costs its own key: the level counter beside it is kept, and so is the file.
TEST_F(SettingsTest, AWrongValueCostsItsKeyAloneAndIsSaidOnce) {
    struct Case {
        const char* key;  // the damaged one; the other of Level and SoundMuted is sound
        const char* value;
    };
    // Wrong types come first, then numbers an int cannot hold: 4.5 has a fraction, 2147483648 and
    // -2147483649 lie one past either end, and 18446744073709551615 would turn into -1 if it were
    // simply cut down to 32 bits.
    const Case cases[] = {
        {"SoundMuted", "\"yes\""}, {"SoundMuted", "1e300"},
        {"SoundMuted", "true"},    {"SoundMuted", "null"},
        {"SoundMuted", "[1]"},     {"Level", "\"four\""},
        {"Level", "4.5"},          {"Level", "2147483648"},
        {"Level", "-2147483649"},  {"Level", "18446744073709551615"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.value);
        errors_.clear();
        const bool levelBad = std::string(c.key) == "Level";
        // The damaged key always sits beside a sound one. For SoundMuted and true the file is
        // {"Level": 50, "SoundMuted": true}, and Level must still read 50; when Level is the
        // damaged one, SoundMuted must still read 1.
        const std::string text =
            levelBad ? std::string("{\"Level\": ") + c.value + ", \"SoundMuted\": 1}"
                     : std::string("{\"Level\": 50, \"SoundMuted\": ") + c.value + "}";
        WriteAll(File(), text);
        ASSERT_TRUE(Settings::Open(dir_.string()));
        EXPECT_EQ(Settings::GetInt(c.key, 0), 0);
        // The same read again, so that a store reporting on every read would leave two errors
        // instead of one.
        EXPECT_EQ(Settings::GetInt(c.key, 0), 0);
        EXPECT_EQ(Settings::GetInt(levelBad ? "SoundMuted" : "Level", 0), levelBad ? 1 : 50);
        ASSERT_EQ(errors_.size(), 1u) << "said once however often it is read";
        EXPECT_NE(errors_[0].find(File().string()), std::string::npos) << errors_[0];
        EXPECT_NE(errors_[0].find(std::string("\"") + c.key + "\""), std::string::npos)
            << errors_[0];
        EXPECT_EQ(ReadAll(File()), text) << "nothing set aside or rewritten by reading";
        EXPECT_FALSE(fs::exists(dir_ / "settings.json.corrupt-1"));
    }
    // Setting the damaged key mends it; the other keys go on as they were.
    WriteAll(File(), "{\"Level\": 50, \"SoundMuted\": \"yes\"}");
    // Opened twice around the SetInt: the first Open loads the damaged text, the second reads what
    // the mending write left on disk, including the 50 that was not touched.
    ASSERT_TRUE(Settings::Open(dir_.string()));
    Settings::SetInt("SoundMuted", 1);
    ASSERT_TRUE(Settings::Open(dir_.string()));
    EXPECT_EQ(Settings::GetInt("SoundMuted", 0), 1);
    EXPECT_EQ(Settings::GetInt("Level", 0), 50);
}

// Duplicates are looked for at every depth, not just among the keys the test reads: Theme/a is
// reported though nothing asks for it. The file is still usable, so it is not set aside.
TEST_F(SettingsTest, AKeyGivenTwiceIsReportedAndTheLastOneUsed) {
    WriteAll(File(), R"({"Level": 12, "Level": 3, "Theme": {"a": 1, "a": 2}})");
    ASSERT_TRUE(Settings::Open(dir_.string()));
    EXPECT_EQ(Settings::GetInt("Level", 0), 3);
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_NE(errors_[0].find(File().string() + ": /Level is given more than once"),
              std::string::npos)
        << errors_[0];
    EXPECT_NE(errors_[1].find("/Theme/a is given more than once"), std::string::npos) << errors_[1];
    EXPECT_FALSE(fs::exists(dir_ / "settings.json.corrupt-1"));
}

TEST_F(SettingsTest, LeftoverOfAKilledWriteIsRemovedAndTheOldValueKept) {
    // With an old file the value must be 3, without one the default 0. The 9 in the unfinished
    // file must not turn up in either pass. errors_ is not cleared between them, so the check
    // covers both.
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
    // The first path is itself a plain file, the second would need a folder inside that file, so
    // neither can be opened or created.
    for (const fs::path& saveDir : {dir_ / "blocked", dir_ / "blocked" / "below"}) {
        SCOPED_TRACE(saveDir.string());
        errors_.clear();
        EXPECT_FALSE(Settings::Open(saveDir.string()));
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find("settings are kept in memory only"), std::string::npos);
        // An empty path is how the store shows that it has no file behind it, while SetInt and
        // GetInt go on working.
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

// 7.0 counts as the whole number 7, unlike the 4.5 refused above. A write must carry along the
// keys it does not know, nested ones too, so changing Level does not lose them.
TEST_F(SettingsTest, KeysTheGameDoesNotReadAndWholeNumbersWithAPointAreKept) {
    WriteAll(File(), R"({"Level": 7.0, "MusicVolume": 0.5, "Theme": {"name": "dark"}})");
    ASSERT_TRUE(Settings::Open(dir_.string()));
    EXPECT_EQ(Settings::GetInt("Level", 0), 7);
    Settings::SetInt("Level", 8);
    ASSERT_TRUE(Settings::Open(dir_.string()));
    EXPECT_EQ(Settings::GetInt("Level", 0), 8);
    const std::string kept = ReadAll(File());
    EXPECT_NE(kept.find("\"MusicVolume\": 0.5"), std::string::npos) << kept;
    EXPECT_NE(kept.find("\"name\": \"dark\""), std::string::npos) << kept;
    EXPECT_TRUE(errors_.empty());
    EXPECT_FALSE(fs::exists(dir_ / "settings.json.corrupt-1"));
}

TEST_F(SettingsTest, AnythingButASmallRegularFileIsUnreadableAndNeverBlocks) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& file);
    };
    // Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so a plain
    // read of either would hang the test. The last file is valid JSON of 70002 bytes, so its size
    // alone, past 65536, makes it unreadable.
    const Case cases[] = {
        {"a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }},
        {"a link to /dev/zero", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); }},
        {"a folder", [](const fs::path& f) { fs::create_directory(f); }},
        {"past 64 KiB", [](const fs::path& f) { WriteAll(f, std::string(70000, ' ') + "{}"); }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors_.clear();
        c.make(File());
        ASSERT_TRUE(Settings::Open(dir_.string()));
        const fs::path aside = dir_ / ("settings.json.corrupt-" + std::to_string(++n));
        EXPECT_EQ(Settings::GetInt("Level", 1), 1);
        // symlink_status looks at the name itself and not at what a link points to, so this checks
        // that the link was moved aside, not that its target exists.
        EXPECT_TRUE(fs::exists(fs::symlink_status(aside)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(File())));
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find("is unreadable"), std::string::npos) << errors_[0];
    }
}

TEST_F(SettingsTest, ASaveFolderHeldByAnotherGameIsRefused) {
    // Another process's lock: flock locks belong to the open file, so one held here counts.
    int other = ::open((dir_ / "settings.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    // LOCK_NB makes a lock that is already held fail at once instead of waiting for it.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(Settings::Open(dir_.string()));
    EXPECT_TRUE(Settings::InUseByAnotherGame());
    // Refused covers any folder the store will not take; InUseByAnotherGame is true only for a
    // lock held elsewhere. The next test has the first without the second.
    EXPECT_TRUE(Settings::Refused());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("is in use by another game"), std::string::npos) << errors_[0];
    ::close(other);

    // Once it is gone the folder opens, and is then held against the next one.
    ASSERT_TRUE(Settings::Open(dir_.string()));
    // Closing the descriptor released its lock, which is why the Open above could take the folder.
    EXPECT_FALSE(Settings::InUseByAnotherGame());
    int next = ::open((dir_ / "settings.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(next, 0);
    // A separate open of the lock file cannot get the lock, so the store is still holding it after
    // Open has returned.
    EXPECT_NE(::flock(next, LOCK_EX | LOCK_NB), 0);
    ::close(next);
}

// No game can hold a folder whose lock file is something else: it is refused as a held one
// is, rather than shared by every game that starts on it.
TEST_F(SettingsTest, ALockThatCannotBeTakenRefusesTheFolder) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& lock);
        const char* why;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& l) { fs::create_directory(l); }, "is a folder"},
        {"a link that leads nowhere",
         [](const fs::path& l) { fs::create_symlink("/nonexistent/openhouse/lock", l); },
         "is a link that leads nowhere"},
        {"a link to a folder", [](const fs::path& l) { fs::create_directory_symlink("/", l); },
         "is a folder"},
    };
    const fs::path lock = dir_ / "settings.lock";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        errors_.clear();
        // Written afresh in each pass, so that the check below can show a refused Open left the
        // settings as they were.
        WriteAll(File(), "{\"Level\": 9}");
        c.make(lock);
        EXPECT_FALSE(Settings::Open(dir_.string()));
        EXPECT_TRUE(Settings::Refused());
        EXPECT_FALSE(Settings::InUseByAnotherGame());
        EXPECT_NE(Settings::RefusedWhy().find(lock.string() + " " + c.why), std::string::npos)
            << Settings::RefusedWhy();
        ASSERT_EQ(errors_.size(), 1u);
        EXPECT_NE(errors_[0].find(lock.string()), std::string::npos) << errors_[0];
        EXPECT_EQ(ReadAll(File()), "{\"Level\": 9}");
        // Removes the link or the empty folder itself, never a link's target, and clears the name
        // for the next case.
        fs::remove(lock);
    }
    // Taken again once the way is clear.
    ASSERT_TRUE(Settings::Open(dir_.string()));
    EXPECT_FALSE(Settings::Refused());
    EXPECT_EQ(Settings::GetInt("Level", 0), 9);
}

TEST_F(SettingsTest, AFailedSaveIsSaidOnceAndPlayGoesOnInMemory) {
    WriteAll(File(), "{\"Level\": 3}");
    // Root ignores permissions; a folder where the temporary file goes stops every write.
    fs::create_directories(dir_ / "settings.json.tmp" / "kept");
    // The folder in the temporary file's place is not empty, so it cannot be removed as a leftover
    // file would be. Open still succeeds, and nothing counts as unsaved until a write has been
    // tried.
    ASSERT_TRUE(Settings::Open(dir_.string()));
    EXPECT_FALSE(Settings::Unsaved());
    // Three writes fail in a row, for 4, 5 and 6. Memory ends at 6, the file keeps its 3, and only
    // one error is logged.
    for (int level = 4; level <= 6; ++level) Settings::SetInt("Level", level);
    EXPECT_EQ(Settings::GetInt("Level", 0), 6);
    EXPECT_TRUE(Settings::Unsaved());
    EXPECT_NE(Settings::SaveProblem(), "");
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find(File().string()), std::string::npos) << errors_[0];
    EXPECT_EQ(ReadAll(File()), "{\"Level\": 3}");

    fs::remove_all(dir_ / "settings.json.tmp");
    // The first write that gets through clears both the flag and the message, with no new Open
    // needed.
    Settings::SetInt("Level", 7);
    EXPECT_FALSE(Settings::Unsaved());
    EXPECT_EQ(Settings::SaveProblem(), "");
    ASSERT_TRUE(Settings::Open(dir_.string()));
    EXPECT_EQ(Settings::GetInt("Level", 0), 7);
}

// The web build's save folder is mirrored into the browser's storage, which can be full too.
TEST_F(SettingsTest, AMirrorThatRefusesAWriteIsSaidAsAFullDiskUntilAWriteGetsThrough) {
    fs::create_directories(dir_ / "settings.json.tmp" / "kept");
    ASSERT_TRUE(Settings::Open(dir_.string()));
    Settings::SetInt("Level", 1);
    // Takes the wording of a real failed write, so that the mirror's message can be held against
    // it below.
    const std::string fullDisk = Settings::SaveProblem();
    fs::remove_all(dir_ / "settings.json.tmp");
    Settings::SetInt("Level", 2);
    // Drops the error logged by the failed write above, so that the count below is the mirror's
    // alone.
    errors_.clear();

    SaveMirrorFailed("QuotaExceededError");
    SaveMirrorFailed("QuotaExceededError");  // the page's retry
    EXPECT_TRUE(Settings::Unsaved());
    EXPECT_EQ(Settings::SaveProblem(),
              "Progress is not being saved: cannot write the save folder (QuotaExceededError)");
    const std::string same = "Progress is not being saved: cannot write the save folder (";
    // Only the part up to the bracket has to match, since the reason inside it differs.
    EXPECT_EQ(fullDisk.substr(0, same.size()), same) << fullDisk;
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("QuotaExceededError"), std::string::npos) << errors_[0];

    // The mirror's success alone ends the problem, without another SetInt, and the value in the
    // store stays 2.
    SaveMirrorWritten();
    EXPECT_FALSE(Settings::Unsaved());
    EXPECT_EQ(Settings::SaveProblem(), "");
    EXPECT_EQ(Settings::GetInt("Level", 0), 2);
}

TEST_F(SettingsTest, WhileProgressIsNotSavedEveryFrameShowsTheNotice) {
    engine_.reset();  // the game's own engine instead: one at a time
    testing::EngineFixture f;
    // Builds a frame and looks for the notice among its text commands. The first match decides,
    // and it counts only as the last command of the list, because later commands are drawn over
    // earlier ones.
    auto noticeShown = [&] {
        RenderFrame frame;
        f.engine->BuildRenderFrame(frame, Vec2{540, 960});
        for (const UIDrawCmd& c : frame.ui.cmds)
            if (c.kind == UIDrawCmd::Kind::Text && c.text &&
                c.text->find("Progress is not being saved") != std::string::npos)
                return &c == &frame.ui.cmds.back();  // over everything else
        return false;
    };
    fs::create_directories(dir_ / "settings.json.tmp" / "kept");
    ASSERT_TRUE(Settings::Open(dir_.string()));
    // The way is already blocked here, but no write has failed yet, so there is nothing to show.
    EXPECT_FALSE(noticeShown());
    Settings::SetInt("Level", 1);
    EXPECT_TRUE(noticeShown());
    fs::remove_all(dir_ / "settings.json.tmp");
    Settings::SetInt("Level", 2);
    EXPECT_FALSE(noticeShown());
}

}  // namespace
}  // namespace openhouse

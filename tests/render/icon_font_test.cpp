// The icon table against the fonts: every icon the code and the data can name is Font Awesome
// 4.7's own, and the web build's cut-down icon font holds each one, as the renderer reads it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/render/icon_cache.h"
#include "platform/ui/icon.h"
#include "support/engine_fixture.h"

namespace openhouse {
namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The code point Font Awesome's style sheet gives `name` ("\f119" for frown-o), 0 if none.
uint32_t StyleSheetCodepoint(const std::string& css, const std::string& name) {
    const size_t rule = css.find(".fa-" + name + ":before");
    if (rule == std::string::npos) return 0;
    const size_t content = css.find("content: \"\\", rule);
    if (content == std::string::npos) return 0;
    return static_cast<uint32_t>(std::strtoul(css.c_str() + content + 11, nullptr, 16));
}

TEST(IconTable, NamesAndCodePointsAreFontAwesomesOwn) {
    const std::string css = ReadText("/usr/share/fonts-font-awesome/css/font-awesome.css");
    ASSERT_FALSE(css.empty()) << "Debian's fonts-font-awesome is not installed";
    for (const IconName& icon : kIconNames)
        EXPECT_EQ(StyleSheetCodepoint(css, icon.name), IconCodepoint(icon.icon)) << icon.name;
}

TEST(IconTable, TheWebBuildsIconFontHoldsEveryIcon) {
    const std::string out = testing::MakeTempDir("web-fonts");
    const std::string log = out + "/log.txt";
    const std::string cmd = std::string("/usr/bin/python3 ") + OPENHOUSE_SOURCE_DIR +
                            "/tools/web_fonts.py " + OPENHOUSE_SOURCE_DIR + " " + out + " >" + log +
                            " 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadText(log);
    IconCache font;
    ASSERT_TRUE(font.Load(out + "/fontawesome-webfont.ttf"));
    for (const IconName& icon : kIconNames) {
        EXPECT_TRUE(font.Has(IconCodepoint(icon.icon))) << icon.name;
        EXPECT_GT(font.SizeToFit(IconCodepoint(icon.icon), 40, 40), 0)
            << icon.name << " has no ink";
    }
    std::filesystem::remove_all(out);
}

}  // namespace
}  // namespace openhouse

// The pages of windows of every shape: one portrait column or two pages, their scale, the 3D
// view's place, and what holds for all of them.
#include "platform/ui/screen_layout.h"

#include <gtest/gtest.h>

namespace openhouse {
namespace {

bool Within(const UIRectF& inner, const UIRectF& outer, float slack = 1e-3f) {
    return inner.x >= outer.x - slack && inner.y >= outer.y - slack &&
           inner.x + inner.w <= outer.x + outer.w + slack &&
           inner.y + inner.h <= outer.y + outer.h + slack;
}

TEST(ScreenLayout, WindowsOfEveryShapeGetWholePortraitPagesClearOfTheirInsets) {
    struct Case {
        const char* name;
        Vec2 window;
        SafeInsets insets;
        bool twoPages;
        float scale;
        UIRectF viewport;  // window pixels
        float topShare;
    };
    // clang-format off
    const Case cases[] = {
        {"a phone", {1170, 2532}, {}, false, 1170.0f / 1080, {0, 0, 1170, 2532}, 1},
        {"a phone with a notch: the view runs under it", {1170, 2532}, {177, 0, 102, 0}, false,
         1170.0f / 1080, {0, 0, 1170, 2532}, 1},
        {"a tablet: a 9:16 column between two bands", {1536, 2048}, {}, false, 2048.0f / 1920,
         {192, 0, 1152, 2048}, 1},
        {"a turned phone: two pages, the left one under the home indicator", {2532, 1170},
         {0, 141, 63, 141}, true, 1107.0f / 1080, {159, 0, 1107, 1170}, 1170.0f / 1968},
        {"a desktop window: two pages as wide as the window", {960, 540}, {}, true, 960.0f / 2160,
         {0, 0, 480, 540}, 540.0f / (480.0f * 16 / 9)},
        {"a 4:3 window stays one column", {1024, 768}, {}, false, 768.0f / 1920,
         {296, 0, 432, 768}, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScreenLayout s = ScreenLayout::For(c.window, c.insets);
        EXPECT_EQ(s.twoPages, c.twoPages);
        EXPECT_NEAR(s.scale, c.scale, 1e-5f);
        EXPECT_NEAR(s.viewport.x, c.viewport.x, 0.01f);
        EXPECT_NEAR(s.viewport.y, c.viewport.y, 0.01f);
        EXPECT_NEAR(s.viewport.w, c.viewport.w, 0.01f);
        EXPECT_NEAR(s.viewport.h, c.viewport.h, 0.01f);
        EXPECT_NEAR(s.viewTopShare, c.topShare, 1e-4f);

        // What every layout promises: the canvas is the window; pages of the reference width
        // at least the reference height tall (1920 in a column, 1080 side by side), inside the
        // safe area; the 3D view holds the scene page.
        EXPECT_NEAR(s.canvasSize.x * s.scale, c.window.x, 0.01f);
        EXPECT_NEAR(s.canvasSize.y * s.scale, c.window.y, 0.01f);
        const UIRectF safe =
            s.ToCanvas({c.insets.left, c.insets.top, c.window.x - c.insets.left - c.insets.right,
                        c.window.y - c.insets.top - c.insets.bottom});
        for (const UIRectF& page : {s.scene, s.panel, s.centre}) {
            EXPECT_FLOAT_EQ(page.w, 1080);
            EXPECT_GE(page.h, c.twoPages ? 1080 - 1e-3f : 1920 - 1e-3f);
            EXPECT_TRUE(Within(page, safe));
        }
        if (c.twoPages) {
            EXPECT_NEAR(s.panel.x, s.scene.x + 1080, 1e-3f);
        }
        const UIRectF scenePixels{s.scene.x * s.scale, s.scene.y * s.scale, s.scene.w * s.scale,
                                  s.scene.h * s.scale};
        EXPECT_TRUE(Within(scenePixels, s.viewport, 0.01f));
    }
}

}  // namespace
}  // namespace openhouse

#pragma once

#include <array>

namespace lumaru {

// One category button of the catalogue window. Texts are UTF-8 (the window's captions); the
// scraper writes the label in GBK. A category without a list page path reads the blog list.
struct CategoryRow {
    const char* button;
    const char* caption;
    const char* label;
    const char* path;  // under the resource site's base; nullptr: the blog list
};

inline constexpr std::array<CategoryRow, 11> kCategoryTable{{
    {"按钮2", "最新", "最新", "/"},
    {"按钮1", "动作", "动作片", "/list/?7.html"},
    {"按钮4", "喜剧", "喜剧片", "/list/?8.html"},
    {"按钮5", "爱情", "爱情片", "/list/?9.html"},
    {"按钮6", "科幻", "科幻片", "/list/?10.html"},
    {"按钮7", "恐怖", "恐怖片", "/list/?11.html"},
    {"按钮9", "剧情", "剧情片", "/list/?12.html"},
    {"按钮8", "战争", "战争片", "/list/?13.html"},
    {"按钮11", "少儿不宜1", "伦理片", "/list/?14.html"},
    {"按钮10", "微电影", "微电影", "/list/?5.html"},
    {"按钮3", "少儿不宜2", "少儿不宜", nullptr},
}};

}  // namespace lumaru

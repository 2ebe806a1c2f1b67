#include "catalogue/category_pages.h"

#include "regex/regex_object.h"

namespace lumaru {

std::vector<ListedFilm> ParseCategoryList(std::string_view page) {
    RegexObject matcher;
    matcher.Create(kListRowPattern, page);
    std::vector<ListedFilm> films;
    films.reserve(static_cast<std::size_t>(matcher.MatchCount()));
    for (int i = 1; i <= matcher.MatchCount(); ++i) {
        films.push_back(
            {matcher.SubmatchText(i, 1), matcher.SubmatchText(i, 2), matcher.SubmatchText(i, 5)});
    }
    return films;
}

std::string ParsePlayAddress(std::string_view page) {
    RegexObject matcher;
    matcher.Create(kPlayAddressPattern, page);
    return matcher.SubmatchText(matcher.MatchCount(), 1);
}

std::vector<BlogFilm> ParseBlogList(std::string_view page) {
    RegexObject matcher;
    matcher.Create(kBlogEntryPattern, page);
    std::vector<BlogFilm> films;
    films.reserve(static_cast<std::size_t>(matcher.MatchCount()));
    for (int i = 1; i <= matcher.MatchCount(); ++i) {
        films.push_back({matcher.SubmatchText(i, 1), "C" + matcher.SubmatchText(i, 2)});
    }
    return films;
}

}  // namespace lumaru

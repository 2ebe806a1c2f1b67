// One libFuzzer target per parser of outside data, chosen at build time by LUMARU_FUZZ_TARGET:
// each turns fuzzed bytes into the empty or partial result its callers expect, never a crash
// or a read outside the input. Round trips are checked where they must hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/category_pages.h"
#include "config/remote_config.h"
#include "live/live_category.h"
#include "net/cookies.h"
#include "net/fetch_page.h"
#include "net/page_charset.h"
#include "net/url_parts.h"
#include "regex/regex_object.h"
#include "search/video_search.h"
#include "skin/skin_file.h"
#include "text/text_encodings.h"

namespace {

using namespace lumaru;

// Only the chosen target's function is called in each build.
#define FUZZ_TARGET [[maybe_unused]] void

// Halves of the input, for the parsers that take two texts.
std::pair<std::string_view, std::string_view> Split(std::string_view input) {
    const std::size_t middle = input.find('\n');
    if (middle == std::string_view::npos) {
        return {input, {}};
    }
    return {input.substr(0, middle), input.substr(middle + 1)};
}

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

FUZZ_TARGET FuzzRemoteConfig(std::string_view input) {
    const RemoteConfig config = ParseRemoteConfig(input);
    Check(config.edition3.size() <= input.size() && config.explain.size() <= input.size() * 2);
}

FUZZ_TARGET FuzzPageCharset(std::string_view input) {
    std::string page(input.substr(0, input.find('\0')));
    DecodePageCharset(page, input);
    const auto [charset, bytes] = Split(input);
    std::string gbk;
    DecodeCharsetToGbk(bytes, charset, gbk);
}

FUZZ_TARGET FuzzCookies(std::string_view input) {
    const auto [headers, start] = Split(input);
    std::string old(start);
    std::string fresh = CollectSetCookies(headers, start);
    MergeCookies(old, fresh);
}

FUZZ_TARGET FuzzAddresses(std::string_view input) {
    UrlHost(input, true);
    UrlHost(input, false);
    UrlPort(input);
    UrlPath(input);
    IsWebAddress(input);
    const FetchPageTarget target = TargetOfAddress(input);
    Check(target.object.size() <= input.size() + 1);
}

FUZZ_TARGET FuzzEncodings(std::string_view input) {
    // Any bytes, read as GBK, become UTF-8 text that converts back; from then on the two
    // conversions undo each other.
    const std::string gbk = Utf8ToAnsi(AnsiToUtf8(input));
    Check(Utf8ToAnsi(AnsiToUtf8(gbk)) == gbk);
    // UTF-16 the same way.
    const std::u16string wide = GbkToUtf16(gbk);
    Check(Utf16ToGbk(wide) == gbk);
    UrlEncode(input, false, true);
    UrlEncode(input, true, false);
    GbkToWide(input);
}

FUZZ_TARGET FuzzProgramPatterns(std::string_view input) {
    static const std::string_view patterns[] = {
        kListRowPattern, kPlayAddressPattern, kBlogEntryPattern,
        kSeriesPattern,  kMoviesPattern,      kRoomEntryPattern,
    };
    for (std::string_view pattern : patterns) {
        RegexObject regex;
        regex.Create(pattern, input);
        const int count = regex.MatchCount();
        for (int match = 1; match <= count; ++match) {
            Check(regex.MatchText(match).size() <= input.size());
        }
        regex.SubmatchText(count + 1, 1);
    }
}

FUZZ_TARGET FuzzCataloguePages(std::string_view input) {
    for (const auto& film : ParseCategoryList(input)) {
        Check(film.title.size() <= input.size());
    }
    Check(ParsePlayAddress(input).size() <= input.size());
    ParseBlogList(input);
}

FUZZ_TARGET FuzzLivePages(std::string_view input) {
    ParseLiveRooms(input);
}

FUZZ_TARGET FuzzSearchPages(std::string_view input) {
    ParseSearchPage(SearchKind::Series, input, "t");
    ParseSearchPage(SearchKind::Movies, input, "t");
    // The same bytes as a list of play addresses, one a line, for duplicate removal.
    std::vector<std::string> addresses;
    for (std::string_view rest = input; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        addresses.emplace_back(rest.substr(0, end));
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    for (int row : DuplicateRows(addresses)) {
        Check(row > 0 && row < static_cast<int>(addresses.size()));
    }
}

FUZZ_TARGET FuzzSkinFile(std::string_view input) {
    ParseSkinFile(input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    LUMARU_FUZZ_TARGET(input);
    return 0;
}

#include "filter/network_rule.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaru {
namespace {

using Kind = NetworkRuleLine::Kind;

TEST(NetworkRuleReading, OddLinesAreToldApart) {
    const std::string longPattern = "/" + std::string(70'000, 'a');
    struct Case {
        std::string_view line;
        Kind kind;
        std::string_view option = {};
    };
    const Case cases[] = {
        {"", Kind::kBlank},
        {"! comment", Kind::kComment},
        {"[Adblock Plus 2.0]", Kind::kComment},
        {"##.ad", Kind::kCosmetic},
        {"/re/$$", Kind::kCosmetic},
        {"ads.example.com", Kind::kPlainHost},
        {"1.2.3.4", Kind::kPlainHost},
        {"-ad-", Kind::kRule},
        {"@@$script", Kind::kRule},
        {"|$script", Kind::kRule},
        {"||ads.example^$badfilter", Kind::kBadfilter},
        // Patterns that match every address, with nothing to narrow them.
        {"@@", Kind::kBadPattern},
        {"||", Kind::kBadPattern},
        {"|", Kind::kBadPattern},
        {"***", Kind::kBadPattern},
        {"*$_", Kind::kBadPattern},
        // Options that cannot be read.
        {"$", Kind::kOption, "empty option"},
        {"||x^$", Kind::kOption, "empty option"},
        {"||x^$script,,image", Kind::kOption, "empty option"},
        {"||x^$~", Kind::kOption, "empty option"},
        {"a$b$c", Kind::kOption, "unknown option"},
        {"||x^$domain=~", Kind::kOption, "malformed domain list"},
        {"||x^$domain=a..b", Kind::kOption, "malformed domain list"},
        {"||x^$denyallow=~a.com", Kind::kOption, "malformed domain list"},
        {"||x^$to=/^a/", Kind::kOption, "domain list regular expression"},
        {"||x^$domain=a.com,from=b.com", Kind::kOption, "repeated domain list"},
        {"||x^$method=get|", Kind::kOption, "malformed method"},
        {"||x^$redirect=:5", Kind::kOption, "malformed option"},
        {"||x^$redirect-rule", Kind::kOption, "malformed option"},
        {"||x^$redirect=noopjs:abc", Kind::kOption, "unknown redirect resource"},
        {"||x^$redirect=noopjs,mp4", Kind::kOption, "repeated redirect"},
        {"||x^$~third-party=1", Kind::kOption, "malformed option"},
        {"@@||x^$important", Kind::kOption, "important exception"},
        {"||x^$script,~script", Kind::kOption, "no request type left"},
        {"||x^$inline-script,badfilter", Kind::kOption, "inline-script"},
        {"||x^$ELEMHIDE", Kind::kOption, "elemhide"},
        // Readable ones.
        {"||x^$redirect=noopjs:99999", Kind::kRule},
        {"||x^$3p,~3p", Kind::kRule},
        {"@@||x^$redirect-rule", Kind::kRule},
        {"||x^$popup,3p", Kind::kRule},
        {"@@||x^$document,popup", Kind::kRule},
        {"||x^$popup,badfilter", Kind::kBadfilter},
        {"||x^$removeparam=/^utm_$/", Kind::kOption, "removeparam"},
        // Non-ASCII, and too long to keep.
        {"||bücher.example^", Kind::kOther},
        {longPattern, Kind::kOther},
    };
    for (const Case& c : cases) {
        const NetworkRuleLine read = ReadNetworkRule(c.line);
        EXPECT_EQ(static_cast<int>(read.kind), static_cast<int>(c.kind)) << c.line.substr(0, 80);
        EXPECT_EQ(read.option, c.option) << c.line.substr(0, 80);
    }
}

TEST(NetworkRuleReading, OptionsStartAtTheLastDollarBeforeAnOption) {
    struct Case {
        std::string_view rule;
        std::string_view pattern;
        std::string_view options;
        bool hasOptions;
    };
    const Case cases[] = {
        {"a$b", "a", "b", true},
        {"/a$/", "/a$/", "", false},  // a regular expression
        {"/a$b/", "/a$b/", "", false},
        {"/x/$script,replace=/a/b/", "/x/", "script,replace=/a/b/", true},
        {"/x$/$~script,header=a:/b$/", "/x$/", "~script,header=a:/b$/", true},
        {"/a$/$script", "/a$/", "script", true},
        {"a$/x/", "a$/x/", "", false},
        {"x$removeparam=/^a$/", "x", "removeparam=/^a$/", true},
        {"x$a$~script", "x$a", "~script", true},
        {"x$", "x", "", true},
        {"$", "", "", true},
        {"plain", "plain", "", false},
    };
    for (const Case& c : cases) {
        const RuleOptions split = SplitRuleOptions(c.rule);
        EXPECT_EQ(split.pattern, c.pattern) << c.rule;
        EXPECT_EQ(split.options, c.options) << c.rule;
        EXPECT_EQ(split.hasOptions, c.hasOptions) << c.rule;
    }
}

}  // namespace
}  // namespace lumaru

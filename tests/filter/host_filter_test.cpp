#include "filter/host_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "filter/host_filter_builder.h"

namespace lumaru {
namespace {

using Verdict = HostFilter::Verdict;

HostFilter FilterOf(std::string_view list) {
    HostFilterBuilder builder;
    builder.AddFilterList(list);
    return std::move(builder).Build();
}

constexpr std::string_view kList = R"(! A small list of every kind the filter keeps.
||ads.example.com^
||tracker.net^$third-party
@@||good.tracker.net^
||example.org^
@@||cdn.example.org^$3p
||Mixed.Case.COM^
||xn--bcher-kva.example^
bücher.test
||2.3.4^
10.0.0.1
||important.net^$important
@@||www.important.net^
)";

TEST(HostFilter, MatchesHostsAndTheirParentDomains) {
    const HostFilter filter = FilterOf(kList);
    // A host of 253 bytes ending in a blocked domain, and one a byte longer.
    std::string longest;
    while (longest.size() + 2 + 16 <= 253) {
        longest += "a.";
    }
    longest.append(253 - 16 - longest.size(), 'b');
    longest += ".ads.example.com";
    ASSERT_EQ(longest.size(), 253u);
    const std::string tooLong = "c" + longest;
    std::string megabyte(1 << 20, 'a');
    megabyte += ".ads.example.com";

    const std::pair<std::string_view, Verdict> cases[] = {
        // The host itself and its subdomains, but no host merely ending in the same letters.
        {"ads.example.com", Verdict::kBlocked},
        {"x.y.ads.example.com", Verdict::kBlocked},
        {"example.com", Verdict::kNone},
        {"badads.example.com", Verdict::kNone},
        {"ads.example.com.evil.net", Verdict::kNone},
        {"com", Verdict::kNone},
        // An exception on a subdomain of a blocked domain, and on a domain above a block.
        {"tracker.net", Verdict::kBlocked},
        {"pixel.tracker.net", Verdict::kBlocked},
        {"good.tracker.net", Verdict::kAllowed},
        {"img.good.tracker.net", Verdict::kAllowed},
        {"example.org", Verdict::kBlocked},
        {"cdn.example.org", Verdict::kAllowed},
        // An important block wins over an exception on the host.
        {"important.net", Verdict::kBlocked},
        {"www.important.net", Verdict::kBlocked},
        // Letter case, in the rule and in the host.
        {"ADS.Example.COM", Verdict::kBlocked},
        {"mixed.case.com", Verdict::kBlocked},
        {"MIXED.CASE.COM", Verdict::kBlocked},
        // One trailing dot is the same host; more is no host.
        {"ads.example.com.", Verdict::kBlocked},
        {"good.tracker.net.", Verdict::kAllowed},
        {"ads.example.com..", Verdict::kNone},
        {".", Verdict::kNone},
        // Internationalised names match in their ACE form; a Unicode line in a list is left out.
        {"xn--bcher-kva.example", Verdict::kBlocked},
        {"WWW.XN--BCHER-KVA.EXAMPLE", Verdict::kBlocked},
        {"bücher.test", Verdict::kNone},
        {"xn--bcher-kva.test", Verdict::kNone},
        // Addresses match whole, never by a "parent".
        {"10.0.0.1", Verdict::kBlocked},
        {"10.0.0.10", Verdict::kNone},
        {"110.0.0.1", Verdict::kNone},
        {"2.3.4", Verdict::kBlocked},
        {"1.2.3.4", Verdict::kNone},
        {"[::1]", Verdict::kNone},
        // Empty and overlong hosts.
        {"", Verdict::kNone},
        {longest, Verdict::kBlocked},
        {tooLong, Verdict::kNone},
        {megabyte, Verdict::kNone},
    };
    for (const auto& [host, verdict] : cases) {
        EXPECT_EQ(filter.Match(host), verdict) << host.substr(0, 80);
        EXPECT_EQ(filter.Blocks(host), verdict == Verdict::kBlocked) << host.substr(0, 80);
    }
}

TEST(HostFilter, StoresEachHostOnce) {
    const HostFilter filter =
        FilterOf("||a.example^\n||A.example^$3p\n@@||a.example^\nb.example\n");
    EXPECT_EQ(filter.size(), 2u);
    EXPECT_EQ(filter.Match("a.example"), Verdict::kAllowed);
    EXPECT_EQ(filter.Match("b.example"), Verdict::kBlocked);
}

TEST(HostFilter, EmptyFilterMatchesNothing) {
    const HostFilter none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.Match("ads.example.com"), Verdict::kNone);
    const HostFilter commentsOnly = FilterOf("! nothing\n##.ad\n");
    EXPECT_TRUE(commentsOnly.empty());
    EXPECT_EQ(commentsOnly.Match("ads.example.com"), Verdict::kNone);
}

}  // namespace
}  // namespace lumaru

#include "filter/public_suffix_list.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace lumaru {
namespace {

// Rules of each kind, in both sections, and lines that are no rules.
constexpr std::string_view kList =
    "// ===BEGIN ICANN DOMAINS===\r\n"
    "com\r\n"
    "uk\n"
    "co.uk\n"
    "jp\n"
    "*.kawasaki.jp\n"
    "!city.kawasaki.jp\n"
    "*.ck\n"
    "!www.ck\n"
    "中国\n"        // Unicode: passed over
    "xn--fiqs8s\n"  // its ASCII form is a rule of its own
    "net   trailing words\n"
    "\n"
    "// ===BEGIN PRIVATE DOMAINS===\n"
    "github.io\n"
    "s3.amazonaws.com\n"  // a rule whose parent is none
    "*.*.bad\n"           // no rules: wildcards elsewhere, empty labels, a lone '!'
    "a*.bad\n"
    "x..bad\n"
    "!\n"
    "*.\n"
    ".lead.bad\n";

TEST(PublicSuffixList, RegistrableDomainsByEveryKindOfRule) {
    const PublicSuffixList list = PublicSuffixList::Read(kList);
    EXPECT_EQ(list.size(), 12u);
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"www.example.com", "example.com"},
        {"example.com", "example.com"},
        {"com", "com"},  // a public suffix itself
        {"a.b.example.co.uk", "example.co.uk"},
        {"co.uk", "co.uk"},
        {"alice.github.io", "alice.github.io"},
        {"x.alice.github.io", "alice.github.io"},
        {"bucket.s3.amazonaws.com", "bucket.s3.amazonaws.com"},
        {"x.amazonaws.com", "amazonaws.com"},        // "com" is the rule here
        {"a.b.kawasaki.jp", "a.b.kawasaki.jp"},      // "*.kawasaki.jp": b.kawasaki.jp is public
        {"a.city.kawasaki.jp", "city.kawasaki.jp"},  // the exception
        {"www.ck", "www.ck"},
        {"a.www.ck", "www.ck"},
        {"a.b.ck", "a.b.ck"},
        {"a.xn--fiqs8s", "a.xn--fiqs8s"},
        {"x.y.net", "y.net"},
        {"a.b.unlisted", "b.unlisted"},  // the default rule: the last label
        {"WWW.Example.COM", "Example.COM"},
        {"www.example.com.", "example.com"},
        {"x.y.bad", "y.bad"},  // the malformed rules added nothing
        // Addresses and malformed hosts are their own.
        {"192.168.0.1", "192.168.0.1"},
        {"[::1]", "[::1]"},
        {"a..example.com", "example.com"},  // the empty label lies beyond the domain
        {"example..com", "example..com"},
        {".com", ".com"},
        {".unlisted", ".unlisted"},  // an empty label next to the default rule's suffix too
        {"a..unlisted", "a..unlisted"},
        {"", ""},
    };
    for (const auto& [host, domain] : cases) {
        EXPECT_EQ(list.RegistrableDomain(host), domain) << host;
    }
    EXPECT_EQ(list.SuffixLength("a.example.co.uk"), 5u);
    EXPECT_EQ(list.SuffixLength("192.168.0.1"), 0u);
    EXPECT_EQ(list.SuffixLength(std::string(300, 'a') + ".com"), 0u);
}

TEST(PublicSuffixList, EmptyListHasOnlyTheDefaultRule) {
    const PublicSuffixList list;
    EXPECT_EQ(list.RegistrableDomain("a.b.example.co.uk"), "co.uk");
    EXPECT_EQ(list.RegistrableDomain("localhost"), "localhost");
    const PublicSuffixList fromNothing = PublicSuffixList::Read("// only a comment\n\n");
    EXPECT_EQ(fromNothing.size(), 0u);
    EXPECT_EQ(fromNothing.RegistrableDomain("www.example.com"), "example.com");
}

}  // namespace
}  // namespace lumaru

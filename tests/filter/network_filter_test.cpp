#include "filter/network_filter.h"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "filter/network_filter_builder.h"

namespace lumaru {
namespace {

using Action = FilterVerdict::Action;
using Type = RequestType;

// A few public suffixes, with a multi-label one, a private one, a wildcard and an exception.
constexpr std::string_view kSuffixes =
    "// test list\ncom\nnet\norg\nexample\nuk\nco.uk\nio\ngithub.io\njp\n*.kawasaki.jp\n"
    "!city.kawasaki.jp\n";

NetworkFilter FilterOf(std::string_view list, FilterListStats* stats = nullptr) {
    NetworkFilterBuilder builder;
    builder.SetPublicSuffixList(kSuffixes);
    builder.AddFilterList(list, stats);
    return std::move(builder).Build();
}

struct Case {
    std::string_view rules;
    std::string_view url;
    std::string_view page;
    Type type;
    Action action;
    std::string_view resource = {};
    std::string_view method = "GET";
};

std::string_view NameOf(Action action) {
    constexpr std::string_view kNames[] = {"none", "block", "allow", "redirect"};
    return kNames[static_cast<int>(action)];
}

void ExpectVerdicts(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const NetworkFilter filter = FilterOf(c.rules);
        const FilterVerdict verdict = filter.Match({c.url, c.page, c.type, c.method});
        EXPECT_EQ(NameOf(verdict.action), NameOf(c.action))
            << c.rules << "\n  " << c.url << " from " << c.page;
        EXPECT_EQ(verdict.resource, c.resource) << c.rules << "\n  " << c.url;
    }
}

constexpr std::string_view kPage = "https://site.example/watch?v=1";

TEST(NetworkFilterSyntax, Patterns) {
    ExpectVerdicts({
        // A plain pattern is a substring of the address.
        {"/banner/img", "https://a.example/banner/img.gif", kPage, Type::kImage, Action::kBlock},
        {"/banner/img", "https://a.example/banners/img.gif", kPage, Type::kImage, Action::kNone},
        // "*" stands for any text, none too.
        {"/ads/*.js", "https://x.example/ads/a/b.js", kPage, Type::kScript, Action::kBlock},
        {"/ads/*.js", "https://x.example/ads/.js", kPage, Type::kScript, Action::kBlock},
        {"/ads/*.js", "https://x.example/ads/a.css", kPage, Type::kStylesheet, Action::kNone},
        {"a*b*c", "https://x.example/cba/abc", kPage, Type::kImage, Action::kBlock},
        // "^" is a separator or the address's end; letters, digits and _ - . % are none.
        {"/ad^", "https://x.example/ad?x=1", kPage, Type::kImage, Action::kBlock},
        {"/ad^", "https://x.example/ad", kPage, Type::kImage, Action::kBlock},
        {"/ad^", "https://x.example/ad/", kPage, Type::kImage, Action::kBlock},
        {"/ad^", "https://x.example/ad.js", kPage, Type::kImage, Action::kNone},
        {"/ad^", "https://x.example/ad-x", kPage, Type::kImage, Action::kNone},
        {"/ad^", "https://x.example/ad_x", kPage, Type::kImage, Action::kNone},
        {"/ad^", "https://x.example/ad%2F", kPage, Type::kImage, Action::kNone},
        {"/ad^^", "https://x.example/ad", kPage, Type::kImage, Action::kBlock},
        // A host is read whole: "^" after "||host" takes no byte inside a longer host, however
        // odd, as the host rules' table reads hosts label by label.
        {"||ads.example^$image", "https://x.ads.example^y/", kPage, Type::kImage, Action::kNone},
        {"||ads.example^$image", "https://x.ads.example/^y", kPage, Type::kImage, Action::kBlock},
        // "|" anchors at the address's start or end.
        {"|https://evil.", "https://evil.example/", kPage, Type::kScript, Action::kBlock},
        {"|https://evil.", "http://x.example/?u=https://evil.", kPage, Type::kScript,
         Action::kNone},
        {"swf|", "https://x.example/a.swf", kPage, Type::kObject, Action::kBlock},
        {"swf|", "https://x.example/a.swf?x", kPage, Type::kObject, Action::kNone},
        {"|https://x.example/|", "https://x.example/", kPage, Type::kImage, Action::kBlock},
        {"|https://x.example/|", "https://x.example/a", kPage, Type::kImage, Action::kNone},
        // "||" anchors at the host's start or after a dot inside it.
        {"||ads.example^", "https://ads.example/x", kPage, Type::kImage, Action::kBlock},
        {"||ads.example^", "https://ads.example:8080/", kPage, Type::kImage, Action::kBlock},
        {"||ads.example^", "wss://a.b.ads.example", kPage, Type::kWebsocket, Action::kBlock},
        {"||ads.example^", "https://ads.example.net/", kPage, Type::kImage, Action::kNone},
        {"||ads.example^", "https://badads.example/", kPage, Type::kImage, Action::kNone},
        {"||ads.example^", "https://x.net/?r=https://ads.example/", kPage, Type::kImage,
         Action::kNone},
        {"||ads.example^", "https://ads.example@x.net/", kPage, Type::kImage, Action::kNone},
        {"||example.com/ads", "https://www.example.com/ads/1", kPage, Type::kImage, Action::kBlock},
        {"||example.com/ads", "https://badexample.com/ads", kPage, Type::kImage, Action::kNone},
        {"||ads.", "https://ads.tracker.net/x", kPage, Type::kImage, Action::kBlock},
        {"||ads.", "https://x.net/ads.js", kPage, Type::kImage, Action::kNone},
        {"||*.cdn.example/ad", "https://x.cdn.example/ad", kPage, Type::kImage, Action::kBlock},
        {"||1.2.3.4^", "http://1.2.3.4:81/x", kPage, Type::kImage, Action::kBlock},
        {"||2.3.4^", "http://1.2.3.4/x", kPage, Type::kImage, Action::kNone},
        // A line that is only a host means the host and its subdomains, and so does a hosts
        // file's line, but for this machine's own names.
        {"ads.example", "https://cdn.ads.example/x", kPage, Type::kImage, Action::kBlock},
        {"0.0.0.0 ads.example", "https://cdn.ads.example/x", kPage, Type::kImage, Action::kBlock},
        {"127.0.0.1 localhost.localdomain", "http://localhost.localdomain/x", kPage, Type::kImage,
         Action::kNone},
        {"ads.example", "https://x.net/ads.example", kPage, Type::kImage, Action::kNone},
        // Regular expressions, letter case ignored; a pattern between slashes is one.
        {"/banner/", "https://a.example/banners/1.gif", kPage, Type::kImage, Action::kBlock},
        {R"(/banner\d+\.gif/)", "https://x.example/Banner12.gif", kPage, Type::kImage,
         Action::kBlock},
        {R"(/banner\d+\.gif/)", "https://x.example/bannerx.gif", kPage, Type::kImage,
         Action::kNone},
        {R"(/^https:\/\/[a-z]+\.example\/$/$doc)", "https://abc.example/", "", Type::kDocument,
         Action::kBlock},
        // Whatever a rule is filed under, every address it matches finds it: an alternative, a
        // quantifier, a token that goes on in the address.
        {R"(/\/foo\/|\/bar\//)", "https://x.example/bar/", kPage, Type::kImage, Action::kBlock},
        {R"(/\/ads?\/img\//)", "https://x.example/ad/img/", kPage, Type::kImage, Action::kBlock},
        {R"(/\/(?:foo|bar)\/track\//)", "https://x.example/bar/track/", kPage, Type::kImage,
         Action::kBlock},
        {R"(/\/adsbygoogle\d/)", "https://x.example/adsbygoogle7", kPage, Type::kScript,
         Action::kBlock},
        {"/adsbygoogle*.js", "https://x.example/adsbygooglexyz.js", kPage, Type::kScript,
         Action::kBlock},
        {"||cdn.example/ad*", "https://img.cdn.example/adverts/1", kPage, Type::kImage,
         Action::kBlock},
        {"-banner-ad-", "https://x.example/top-banner-ad-1.png", kPage, Type::kImage,
         Action::kBlock},
        // Letter case counts only with match-case.
        {"/BANNER/", "https://x.example/banner/", kPage, Type::kImage, Action::kBlock},
        {"/BANNER/$match-case", "https://x.example/banner/", kPage, Type::kImage, Action::kNone},
        {"/BANNER/$match-case", "https://x.example/BANNER/", kPage, Type::kImage, Action::kBlock},
        {"/Ad[A-Z]/$match-case", "https://x.example/adx", kPage, Type::kImage, Action::kNone},
        {"/Ad[A-Z]/$match-case", "https://x.example/AdX", kPage, Type::kImage, Action::kBlock},
        // uBlock's no-op options.
        {"||ads.example^$script,_,___,reason=tracks you", "https://ads.example/a.js", kPage,
         Type::kScript, Action::kBlock},
    });
}

TEST(NetworkFilterSyntax, RequestTypes) {
    ExpectVerdicts({
        {"||t.example^$script", "https://t.example/a", kPage, Type::kScript, Action::kBlock},
        {"||t.example^$script", "https://t.example/a", kPage, Type::kImage, Action::kNone},
        {"||t.example^$~script", "https://t.example/a", kPage, Type::kImage, Action::kBlock},
        {"||t.example^$~script", "https://t.example/a", kPage, Type::kScript, Action::kNone},
        {"||t.example^$image,~image", "https://t.example/a", kPage, Type::kImage, Action::kNone},
        {"||t.example^$css", "https://t.example/a", kPage, Type::kStylesheet, Action::kBlock},
        {"||t.example^$stylesheet", "https://t.example/a", kPage, Type::kStylesheet,
         Action::kBlock},
        {"||t.example^$xhr", "https://t.example/a", kPage, Type::kXmlHttpRequest, Action::kBlock},
        {"||t.example^$xmlhttprequest", "https://t.example/a", kPage, Type::kXmlHttpRequest,
         Action::kBlock},
        {"||t.example^$frame", "https://t.example/a", kPage, Type::kSubdocument, Action::kBlock},
        {"||t.example^$subdocument", "https://t.example/a", kPage, Type::kSubdocument,
         Action::kBlock},
        {"||t.example^$media", "https://t.example/a", kPage, Type::kMedia, Action::kBlock},
        {"||t.example^$font", "https://t.example/a", kPage, Type::kFont, Action::kBlock},
        {"||t.example^$ping", "https://t.example/a", kPage, Type::kPing, Action::kBlock},
        {"||t.example^$beacon", "https://t.example/a", kPage, Type::kPing, Action::kBlock},
        {"||t.example^$websocket", "wss://t.example/a", kPage, Type::kWebsocket, Action::kBlock},
        {"||t.example^$object", "https://t.example/a", kPage, Type::kObject, Action::kBlock},
        {"||t.example^$object-subrequest", "https://t.example/a", kPage, Type::kObject,
         Action::kBlock},
        {"||t.example^$other", "https://t.example/a", kPage, Type::kOther, Action::kBlock},
        {"||t.example^$other", "https://t.example/a", kPage, Type::kFont, Action::kNone},
        // Pages themselves when a rule names them, or (uBlock's strict blocking) when the rule is
        // on a whole host and names no type.
        {"||t.example^", "https://t.example/", "", Type::kDocument, Action::kBlock},
        {"t.example", "https://t.example/", "", Type::kDocument, Action::kBlock},
        {"||t.example^\n@@||t.example^", "https://t.example/", "", Type::kDocument, Action::kAllow},
        {"||t.example/ads^", "https://t.example/ads", "", Type::kDocument, Action::kNone},
        {"||t.example^$~script", "https://t.example/", "", Type::kDocument, Action::kNone},
        {"||t.example^$3p", "https://t.example/", "", Type::kDocument, Action::kNone},
        {"||t.example^$doc", "https://t.example/", "", Type::kDocument, Action::kBlock},
        {"||t.example^$document", "https://t.example/a", kPage, Type::kImage, Action::kNone},
        {"||t.example^$all", "https://t.example/", "", Type::kDocument, Action::kBlock},
        {"||t.example^$all", "https://t.example/", kPage, Type::kFont, Action::kBlock},
    });
}

TEST(NetworkFilterSyntax, PartyBySite) {
    ExpectVerdicts({
        {"||tracker.example^$third-party", "https://tracker.example/p", kPage, Type::kImage,
         Action::kBlock},
        {"||tracker.example^$3p", "https://tracker.example/p", "https://www.tracker.example/",
         Type::kImage, Action::kNone},
        {"||tracker.example^$~first-party", "https://tracker.example/p", kPage, Type::kImage,
         Action::kBlock},
        {"||tracker.example^$1p", "https://tracker.example/p", kPage, Type::kImage, Action::kNone},
        {"||tracker.example^$first-party", "https://a.tracker.example/p",
         "https://b.tracker.example", Type::kImage, Action::kBlock},
        {"||tracker.example^$~third-party", "https://a.tracker.example/p",
         "https://b.tracker.example", Type::kImage, Action::kBlock},
        // Sites under a suffix of two labels, and under a private suffix, are apart.
        {"||shop.co.uk^$3p", "https://shop.co.uk/p", "https://news.co.uk/", Type::kImage,
         Action::kBlock},
        {"||shop.co.uk^$3p", "https://img.shop.co.uk/p", "https://www.shop.co.uk/", Type::kImage,
         Action::kNone},
        {"||alice.github.io^$3p", "https://alice.github.io/a.js", "https://bob.github.io/",
         Type::kScript, Action::kBlock},
        {"||x.kawasaki.jp^$3p", "https://x.kawasaki.jp/", "https://y.kawasaki.jp/", Type::kImage,
         Action::kBlock},
        {"||kawasaki.jp^$3p", "https://a.city.kawasaki.jp/", "https://b.city.kawasaki.jp/",
         Type::kImage, Action::kNone},
        // strict1p and strict3p compare hosts, not sites.
        {"||example.com^$strict1p", "https://cdn.example.com/", "https://www.example.com/",
         Type::kImage, Action::kNone},
        {"||example.com^$strict1p", "https://www.example.com/x", "https://WWW.example.com/",
         Type::kImage, Action::kBlock},
        {"||example.com^$strict3p", "https://cdn.example.com/", "https://www.example.com/",
         Type::kImage, Action::kBlock},
        {"||example.com^$1p,strict1p", "https://cdn.example.com/", "https://www.example.com/",
         Type::kImage, Action::kNone},
        // Without a page a request is its own site.
        {"||tracker.example^$3p", "https://tracker.example/", "", Type::kImage, Action::kNone},
        {"||tracker.example^$1p", "https://tracker.example/", "", Type::kImage, Action::kBlock},
    });
}

TEST(NetworkFilterSyntax, PagesAndRequestHosts) {
    constexpr std::string_view kSite = "/ad.js$domain=site.example|~sub.site.example";
    ExpectVerdicts({
        // domain= (from=) limits a rule to pages; "~" takes a page out; the most particular wins.
        {kSite, "https://x.net/ad.js", "https://site.example/", Type::kScript, Action::kBlock},
        {kSite, "https://x.net/ad.js", "https://www.site.example/", Type::kScript, Action::kBlock},
        {kSite, "https://x.net/ad.js", "https://a.sub.site.example/", Type::kScript, Action::kNone},
        {kSite, "https://x.net/ad.js", "https://other.example/", Type::kScript, Action::kNone},
        {kSite, "https://x.net/ad.js", "", Type::kScript, Action::kNone},
        {"/ad.js$domain=~site.example", "https://x.net/ad.js", "https://other.example/",
         Type::kScript, Action::kBlock},
        {"/ad.js$domain=~site.example", "https://x.net/ad.js", "https://SITE.example./",
         Type::kScript, Action::kNone},
        {"/ad.js$domain=~site.example", "https://x.net/ad.js", "", Type::kScript, Action::kBlock},
        {"/ad.js$from=Site.Example", "https://x.net/ad.js", kPage, Type::kScript, Action::kBlock},
        // "name.*": the name under any public suffix.
        {"/ad.js$domain=google.*", "https://x.net/ad.js", "https://www.google.co.uk/",
         Type::kScript, Action::kBlock},
        {"/ad.js$domain=google.*", "https://x.net/ad.js", "https://google.com/", Type::kScript,
         Action::kBlock},
        {"/ad.js$domain=google.*", "https://x.net/ad.js", "https://notgoogle.com/", Type::kScript,
         Action::kNone},
        {"/ad.js$domain=google.*", "https://x.net/ad.js", "https://google.evil.com/", Type::kScript,
         Action::kNone},
        {"/ad.js$domain=google.*|~mail.google.*", "https://x.net/ad.js", "https://mail.google.com/",
         Type::kScript, Action::kNone},
        {"*$script,domain=google.*", "https://x.net/a.js", "https://google.net/", Type::kScript,
         Action::kBlock},
        // to= limits a rule to request hosts, denyallow= takes hosts out.
        {"*$script,to=ads.example|~ok.ads.example", "https://x.ads.example/a.js", kPage,
         Type::kScript, Action::kBlock},
        {"*$script,to=ads.example|~ok.ads.example", "https://ok.ads.example/a.js", kPage,
         Type::kScript, Action::kNone},
        {"*$script,to=ads.example|~ok.ads.example", "https://ads.example.net/a.js", kPage,
         Type::kScript, Action::kNone},
        {"*$doc,to=evil.*", "https://www.evil.co.uk/", "", Type::kDocument, Action::kBlock},
        {"/x.js$to=com", "https://a.b.com/x.js", kPage, Type::kScript, Action::kBlock},
        {"*$script,3p,denyallow=cdn.example,domain=site.example", "https://a.cdn.example/a.js",
         kPage, Type::kScript, Action::kNone},
        {"*$script,3p,denyallow=cdn.example,domain=site.example", "https://other.example/a.js",
         kPage, Type::kScript, Action::kBlock},
        // method= with exclusions.
        {"||api.example^$method=post",
         "https://api.example/log",
         kPage,
         Type::kXmlHttpRequest,
         Action::kBlock,
         {},
         "post"},
        {"||api.example^$method=post", "https://api.example/log", kPage, Type::kXmlHttpRequest,
         Action::kNone},
        {"||api.example^$method=~get|~head",
         "https://api.example/log",
         kPage,
         Type::kXmlHttpRequest,
         Action::kBlock,
         {},
         "PUT"},
        {"||api.example^$method=~get|~head",
         "https://api.example/log",
         kPage,
         Type::kXmlHttpRequest,
         Action::kNone,
         {},
         "HEAD"},
        {"||api.example^$method=get",
         "https://api.example/log",
         kPage,
         Type::kXmlHttpRequest,
         Action::kNone,
         {},
         "PROPFIND"},
    });
}

TEST(NetworkFilterSyntax, ExceptionsImportantAndBadfilter) {
    ExpectVerdicts({
        {"||ads.example^\n@@||ads.example/ok/", "https://ads.example/ok/1", kPage, Type::kImage,
         Action::kAllow},
        {"||ads.example^\n@@||ads.example/ok/", "https://ads.example/x", kPage, Type::kImage,
         Action::kBlock},
        {"@@||ads.example^", "https://ads.example/x", kPage, Type::kImage, Action::kNone},
        {"||ads.example^\n@@||ads.example^$image", "https://ads.example/x", kPage, Type::kScript,
         Action::kBlock},
        {"||ads.example^$important\n@@||ads.example^", "https://ads.example/x", kPage, Type::kImage,
         Action::kBlock},
        {"||ads.example^$important\n@@||site.example^$document", "https://ads.example/x", kPage,
         Type::kImage, Action::kBlock},
        // An exception for pages undoes the strict blocking of that page and allows nothing
        // else: not the page's own requests ("@@||sagicheck.jp/jp/check/$doc" lets no tracker
        // of that page through).
        {"||ads.example^\n@@||site.example^$document", "https://ads.example/x", kPage, Type::kImage,
         Action::kBlock},
        {"||ads.example^\n@@||site.example^$all", "https://ads.example/x", kPage, Type::kImage,
         Action::kBlock},
        {"||ads.example^\n@@||site.example^", "https://ads.example/x", kPage, Type::kImage,
         Action::kBlock},
        {"||site.example^$doc\n@@||site.example^$document", "https://site.example/", "",
         Type::kDocument, Action::kAllow},
        {"||site.example^\n@@||site.example^$document", "https://site.example/", "",
         Type::kDocument, Action::kAllow},
        {"||site.example^\n@@||site.example^$document", "https://site.example/a.js", kPage,
         Type::kScript, Action::kBlock},
        {"||sagicheck.jp^\n||tracker.example^\n@@||sagicheck.jp/jp/check/$doc",
         "https://tracker.example/t.gif", "https://sagicheck.jp/jp/check/", Type::kImage,
         Action::kBlock},
        {"||sagicheck.jp^\n@@||sagicheck.jp/jp/check/$doc", "https://sagicheck.jp/jp/check/", "",
         Type::kDocument, Action::kAllow},
        // badfilter cancels the same rule, its options in any order, case and spelling.
        {"||ads.example^\n||ads.example^$badfilter", "https://ads.example/x", kPage, Type::kImage,
         Action::kNone},
        {"||ads.example^$badfilter\nads.example", "https://ads.example/x", kPage, Type::kImage,
         Action::kNone},
        {"||ads.example^$script,3p\n||ADS.example^$Third-Party,script,BadFilter",
         "https://ads.example/a.js", kPage, Type::kScript, Action::kNone},
        {"||ads.example^$script\n||ads.example^$image,badfilter", "https://ads.example/a.js", kPage,
         Type::kScript, Action::kBlock},
        {"/ad.js$domain=a.example|b.example\n/ad.js$domain=a.example,badfilter",
         "https://x.net/ad.js", "https://b.example/", Type::kScript, Action::kBlock},
        {"||ads.example^\n@@||ads.example^\n@@||ads.example^$badfilter", "https://ads.example/x",
         kPage, Type::kImage, Action::kBlock},
        {"||ads.example^$script,redirect=noopjs\n||ads.example^$script,redirect=noop.js,"
         "badfilter",
         "https://ads.example/a.js", kPage, Type::kScript, Action::kNone},
    });
}

TEST(NetworkFilterSyntax, Redirects) {
    ExpectVerdicts({
        {"||ads.example/ad.js$script,redirect=noopjs", "https://ads.example/ad.js", kPage,
         Type::kScript, Action::kRedirect, "noop.js"},
        {"||ads.example^$image,redirect=1x1-transparent.gif", "https://ads.example/p.gif", kPage,
         Type::kImage, Action::kRedirect, "1x1.gif"},
        {"||ads.example^$script,redirect=googletagmanager.com/gtm.js:5", "https://ads.example/g",
         kPage, Type::kScript, Action::kRedirect, "googletagmanager_gtm.js"},
        // redirect-rule only answers for a block another rule makes.
        {"||ads.example/ad.js$script,redirect-rule=noopjs", "https://ads.example/ad.js", kPage,
         Type::kScript, Action::kNone},
        {"||ads.example^\n||ads.example/ad.js$script,redirect-rule=noopjs",
         "https://ads.example/ad.js", kPage, Type::kScript, Action::kRedirect, "noop.js"},
        {"||ads.example^\n@@||ads.example^\n/ad.js$redirect-rule=noopjs",
         "https://ads.example/ad.js", kPage, Type::kScript, Action::kAllow},
        // The highest priority wins; "none" takes the redirect away.
        {"||ads.example^$script,redirect=noop.js\n||ads.example^$script,redirect-rule=noop.txt:10",
         "https://ads.example/a.js", kPage, Type::kScript, Action::kRedirect, "noop.txt"},
        {"||ads.example^$script,redirect=noop.js:5\n||ads.example^$redirect-rule=noop.txt:-1",
         "https://ads.example/a.js", kPage, Type::kScript, Action::kRedirect, "noop.js"},
        {"||ads.example^$script,redirect=noopjs\n||ads.example^$redirect-rule=none:5",
         "https://ads.example/a.js", kPage, Type::kScript, Action::kBlock},
        // Among as high priorities the rule first in the lists wins, however the index files them
        // (under the host, under a token).
        {"/ad.js$script,redirect=noopjs\n||ads.example^$script,redirect=nooptext",
         "https://ads.example/ad.js", kPage, Type::kScript, Action::kRedirect, "noop.js"},
        {"||ads.example^$script,redirect=nooptext\n/ad.js$script,redirect=noopjs",
         "https://ads.example/ad.js", kPage, Type::kScript, Action::kRedirect, "noop.txt"},
        {"||ads.example^$script,redirect=none", "https://ads.example/a.js", kPage, Type::kScript,
         Action::kBlock},
        // Redirect exceptions let the block stand.
        {"||ads.example^$script,redirect=noopjs\n@@||ads.example^$redirect-rule=noopjs",
         "https://ads.example/a.js", kPage, Type::kScript, Action::kBlock},
        {"||ads.example^$script,redirect=noopjs\n@@||ads.example^$redirect-rule=nooptext",
         "https://ads.example/a.js", kPage, Type::kScript, Action::kRedirect, "noop.js"},
        {"||ads.example^$script,redirect=noopjs\n@@||ads.example^$redirect=noop.js",
         "https://ads.example/a.js", kPage, Type::kScript, Action::kBlock},
        {"||ads.example^$script,redirect=noopjs\n@@*$redirect-rule,domain=site.example",
         "https://ads.example/a.js", kPage, Type::kScript, Action::kBlock},
        {"||ads.example^$script,redirect=noopjs,redirect-rule=noop.txt", "https://ads.example/x",
         kPage, Type::kScript, Action::kNone},
        // The old forms.
        {"||ads.example^$xhr,empty", "https://ads.example/x", kPage, Type::kXmlHttpRequest,
         Action::kRedirect, "empty"},
        {"||ads.example^$mp4", "https://ads.example/v", kPage, Type::kMedia, Action::kRedirect,
         "noop-1s.mp4"},
        {"||ads.example^$mp4", "https://ads.example/v", kPage, Type::kScript, Action::kNone},
        // A page is blocked, never answered with a stand-in; a redirect on a whole host leaves
        // its pages alone.
        {"||ads.example^$doc,redirect=noopframe", "https://ads.example/", "", Type::kDocument,
         Action::kBlock},
        {"||ads.example^$redirect=noopframe", "https://ads.example/", "", Type::kDocument,
         Action::kNone},
        // A rule naming an unknown resource is not kept.
        {"||ads.example^$redirect=no-such-file.js", "https://ads.example/x", kPage, Type::kScript,
         Action::kNone},
    });
}

TEST(NetworkFilterSyntax, RegularExpressionsKeptInTwoGroups) {
    // A "redirect=" rule blocks and redirects; an exception for pages and other types is matched
    // against pages and requests: both halves hold the expression.
    ExpectVerdicts({
        {R"(/ads\d/$script,redirect=noopjs)", "https://x.example/ads1", kPage, Type::kScript,
         Action::kRedirect, "noop.js"},
        {"/ads\\d/$script,redirect=noopjs\n@@||x.example^$redirect-rule", "https://x.example/ads1",
         kPage, Type::kScript, Action::kBlock},
        {"/ads\\d/$script,redirect=noopjs", "https://x.example/ads", kPage, Type::kScript,
         Action::kNone},
        {"||x.example^\n@@/ok\\d/$document,image", "https://x.example/ok1", kPage, Type::kImage,
         Action::kAllow},
        {"||x.example^\n@@/ok\\d/$document,image", "https://x.example/ok1", "", Type::kDocument,
         Action::kAllow},
        {"||x.example^\n@@/ok\\d/$document,image", "https://x.example/a.js",
         "https://x.example/ok1", Type::kScript, Action::kBlock},
    });
}

// The same request from the top-level route page and from a frame of another site: the rules
// are about the document that made it. Each is judged with the document read by Match itself,
// and read once beforehand, as the interceptor does.
TEST(NetworkFilterContexts, RequestsAreJudgedForTheDocumentThatMadeThem) {
    constexpr std::string_view kRoute = "https://route.example/?url=https://v.youku.com/x";
    struct Context {
        std::string_view rules;
        std::string_view url;
        Type type;
        std::string_view frame;
        Action fromRoute;
        Action fromFrame;
        std::string_view resource = {};
    };
    const Context cases[] = {
        // domain=
        {"||ads.example^$domain=player.example", "https://ads.example/a.js", Type::kScript,
         "https://player.example", Action::kNone, Action::kBlock},
        {"||ads.example^$domain=~player.example", "https://ads.example/a.js", Type::kScript,
         "https://player.example", Action::kBlock, Action::kNone},
        // 1p, 3p and their strict forms, against the frame's site.
        {"||cdn.player.example^$3p", "https://cdn.player.example/p.js", Type::kScript,
         "https://www.player.example", Action::kBlock, Action::kNone},
        {"||cdn.player.example^$1p", "https://cdn.player.example/p.js", Type::kScript,
         "https://www.player.example", Action::kNone, Action::kBlock},
        {"||cdn.player.example^$strict3p", "https://cdn.player.example/p.js", Type::kScript,
         "https://www.player.example", Action::kBlock, Action::kBlock},
        // An exception scoped to the frame's site: uBlock's for the IMA loader on oqee.tv.
        {"||imasdk.googleapis.com^\n@@||imasdk.googleapis.com^$script,domain=oqee.tv",
         "https://imasdk.googleapis.com/js/sdkloader/ima3.js", Type::kScript, "https://oqee.tv",
         Action::kBlock, Action::kAllow},
        // A redirect scoped to the frame's site: Youku's media in a youku.com frame.
        {"||cibntv.net/youku/*$media,redirect=noopmp3-0.1s,domain=youku.com",
         "https://vali.cibntv.net/youku/1/a.mp4", Type::kMedia, "https://v.youku.com",
         Action::kNone, Action::kRedirect, "noop-0.1s.mp3"},
        // denyallow= and to= are about the request's own host, wherever it comes from.
        {"*$script,3p,denyallow=cdn.example", "https://cdn.example/a.js", Type::kScript,
         "https://player.example", Action::kNone, Action::kNone},
        {"*$script,3p,denyallow=cdn.example", "https://ads.example/a.js", Type::kScript,
         "https://player.example", Action::kBlock, Action::kBlock},
        // An exception for a page undoes no block of a page's requests, the frame's or the top's.
        {"||ads.example^\n@@||player.example^$doc", "https://ads.example/a.js", Type::kScript,
         "https://player.example", Action::kBlock, Action::kBlock},
        // A frame's own load is judged by the document that holds it (here the route page).
        {"||player.example^$subdocument,domain=route.example", "https://player.example/embed",
         Type::kSubdocument, "https://route.example", Action::kBlock, Action::kBlock},
    };
    for (const Context& c : cases) {
        const NetworkFilter filter = FilterOf(c.rules);
        for (const auto& [document, action] :
             {std::pair(kRoute, c.fromRoute), std::pair(c.frame, c.fromFrame)}) {
            const FilterVerdict verdict = filter.Match({c.url, document, c.type});
            NetworkFilter::Document read;
            filter.ReadDocument(document, read);
            const FilterVerdict readOnce = filter.Match({c.url, {}, c.type}, read);
            for (const FilterVerdict& v : {verdict, readOnce}) {
                EXPECT_EQ(NameOf(v.action), NameOf(action))
                    << c.rules << "\n  " << c.url << " from " << document;
                EXPECT_EQ(v.resource, action == Action::kRedirect ? c.resource : "") << c.rules;
            }
        }
    }
}

// Windows a page asks for, as the lists mean them: "$popup" names the window's address for its
// opener, "$popunder" the opener's address for the window, and other rules do not apply to them.
TEST(NetworkFilterContexts, PopupsAreMatchedOnlyByPopupRules) {
    constexpr std::string_view kOpener = "https://route.example/?url=x";
    ExpectVerdicts({
        {"||1redirb.com^$popup", "https://1redirb.com/a", kOpener, Type::kPopup, Action::kBlock},
        {"||1redirb.com^$popup", "https://1redirb.com/a.js", kOpener, Type::kScript, Action::kNone},
        {"||ads.example^", "https://ads.example/a", kOpener, Type::kPopup, Action::kNone},
        {"/pop/*", "https://x.example/pop/1", kOpener, Type::kPopup, Action::kNone},
        {"||ads.example^$all", "https://ads.example/a", kOpener, Type::kPopup, Action::kBlock},
        {"||ads.example^$popup,domain=route.example", "https://ads.example/a", kOpener,
         Type::kPopup, Action::kBlock},
        {"||ads.example^$popup,domain=other.example", "https://ads.example/a", kOpener,
         Type::kPopup, Action::kNone},
        {"||ads.example^$popup\n@@||ads.example/ok^$popup", "https://ads.example/ok", kOpener,
         Type::kPopup, Action::kAllow},
        // A window is blocked, never answered with a stand-in.
        {"||ads.example^$popup,redirect=noopjs", "https://ads.example/a", kOpener, Type::kPopup,
         Action::kBlock},
        // Both halves of "$document,popup".
        {"||ads.example^$document,popup", "https://ads.example/", "", Type::kDocument,
         Action::kBlock},
        {"||ads.example^$document,popup", "https://ads.example/a", kOpener, Type::kPopup,
         Action::kBlock},
        // A pop-under: the opener's address, with the window's as its document.
        {"||route.example^$popunder,domain=ads.example", "https://route.example/",
         "https://ads.example/", Type::kPopunder, Action::kBlock},
        {"||route.example^$popunder", "https://route.example/", "https://ads.example/",
         Type::kPopup, Action::kNone},
    });
}

TEST(NetworkFilterSyntax, RulesWithOptionsNotImplementedAreNotApplied) {
    for (const std::string_view rule : {"||ads.example^$csp=script-src 'none'",
                                        "||ads.example^$removeparam=utm_source",
                                        "||ads.example^$header=via:1.1",
                                        "||ads.example^$permissions=camera=()",
                                        "||ads.example^$replace=/a/b/",
                                        "||ads.example^$urlskip=?url",
                                        "||ads.example^$cname",
                                        "||ads.example^$ipaddress=::1",
                                        "||ads.example^$inline-script",
                                        "||ads.example^$webrtc",
                                        "||ads.example^$generichide",
                                        "||ads.example^$sitekey=abc",
                                        "||ads.example^$rewrite=abp-resource:blank-js",
                                        "||ads.example^$no-such-option",
                                        "||ads.example^$~important",
                                        "||ads.example^$domain=/^site\\./",
                                        "||ads.example^$domain=",
                                        "||ads.example^$",
                                        "||ads.example^$domain=a.example|",
                                        "||ads.example^$method=fetch",
                                        "||ads.example^$redirect",
                                        "||ads.example^$script=1"}) {
        FilterListStats stats;
        const NetworkFilter filter = FilterOf(rule, &stats);
        EXPECT_EQ(stats.skippedWithOptions, 1u) << rule;
        EXPECT_EQ(filter.RuleCount(), 0u) << rule;
        for (const Type type : {Type::kScript, Type::kImage, Type::kDocument}) {
            EXPECT_EQ(filter.Match({"https://ads.example/a.js", kPage, type}).action, Action::kNone)
                << rule;
        }
    }
}

TEST(NetworkFilterLists, CountsEveryLineOnceAndSkippedRulesByReason) {
    FilterListStats stats;
    const NetworkFilter filter = FilterOf(
        "[Adblock Plus 2.0]\n"
        "! comment\n"
        "\n"
        "||ads.example^\n"
        "/banner/*$image,3p\n"
        "ads.host.example\n"
        "@@||ok.example^\n"
        "@@||ads.example^$redirect-rule\n"
        "||ads.example^$script,redirect-rule=noopjs\n"
        "||ads.example^$script,redirect=noopjs\n"
        "||gone.example^$badfilter\n"
        "||x.example^$popup\n"
        "||y.example^$popup,3p\n"
        "||w.example^$inline-script\n"
        "||w.example^$inline-font\n"
        "||z.example^$csp=default-src 'self'\n"
        "||z.example^$redirect=nothing.js\n"
        "*\n"
        "/a[/\n"
        "example.com##.ad\n"
        "!#if env_firefox\n"
        "||firefox.example^\n"
        "!#endif\n"
        "||bücher.example^\n",
        &stats);
    EXPECT_EQ(stats.lines(), 24u);
    EXPECT_EQ(stats.blockRules, 5u);
    EXPECT_EQ(stats.plainHosts, 1u);
    EXPECT_EQ(stats.exceptionRules, 2u);
    EXPECT_EQ(stats.redirectRules, 1u);
    EXPECT_EQ(stats.badfilters, 1u);
    EXPECT_EQ(stats.skippedWithOptions, 4u);
    const std::map<std::string, std::size_t, std::less<>> byOption = {
        {"inline-script", 1}, {"inline-font", 1}, {"csp", 1}, {"unknown redirect resource", 1}};
    EXPECT_EQ(stats.skippedOptions, byOption);
    EXPECT_EQ(stats.skippedBadPattern, 2u);  // "*" and the regular expression PCRE2 rejects
    EXPECT_EQ(stats.skippedCosmetic, 1u);
    EXPECT_EQ(stats.skippedInactive, 1u);
    EXPECT_EQ(stats.skippedOther, 1u);
    EXPECT_EQ(stats.comments, 4u);
    EXPECT_EQ(stats.blankLines, 1u);
    EXPECT_EQ(filter.RuleCount(), 9u);
}

TEST(NetworkFilterLists, UserHostLinesBlockWholeHosts) {
    NetworkFilterBuilder builder;
    builder.AddFilterList("||tracker.example^\n||ads.example^$badfilter\n");
    builder.AddHostLines(
        "# my own hosts\n"
        "ads.example\n"
        "  Pixel.Example.  \r\n"
        "@@||ok.tracker.example^\n"
        "||third.example^$3p\n"
        "not a host\n"
        "||path.example/ad.js\n");
    const NetworkFilter filter = std::move(builder).Build();
    const std::pair<std::string_view, Action> cases[] = {
        {"https://www.ads.example/x", Action::kBlock},  // the lists' badfilter leaves it alone
        {"https://pixel.example/p.gif", Action::kBlock},
        {"https://tracker.example/", Action::kBlock},
        {"https://ok.tracker.example/", Action::kAllow},
        {"https://third.example/", Action::kBlock},
        {"https://path.example/ad.js", Action::kNone},
    };
    for (const auto& [url, action] : cases) {
        EXPECT_EQ(filter.Match({url, kPage, Type::kImage}).action, action) << url;
    }
    EXPECT_EQ(
        filter.Match({"https://third.example/", "https://third.example/", Type::kImage}).action,
        Action::kNone);
}

struct Request {
    std::string url;
    std::string_view page;
    Type type;
    Action action;
    std::string_view method = "GET";
};

void ExpectVerdicts(const NetworkFilter& filter, std::span<const Request> requests) {
    for (const Request& r : requests) {
        EXPECT_EQ(NameOf(filter.Match({r.url, r.page, r.type, r.method}).action), NameOf(r.action))
            << r.url << " from " << r.page << " as type " << static_cast<int>(r.type) << " "
            << r.method;
    }
}

TEST(NetworkFilterMatching, RulesOnWholeHostsWithTheirOptions) {
    // Rules on a whole host, some on the same host or on a host and its parent with other
    // options, in one filter; and the hosts such a rule must leave alone.
    const NetworkFilter filter = FilterOf(
        "||multi.example^$script\n"
        "||multi.example^$image,3p\n"
        "||multi.example^$xhr,method=post\n"
        "@@||ok.multi.example^$script\n"
        "||child.parent.example^$font\n"
        "||parent.example^$image\n"
        "||parent.example^$media,important\n"
        "@@||parent.example^$media\n"
        "||page.example^\n"
        "plain.example\n"
        "||1.2.3.4^\n"
        "||strict.example^$strict3p\n");
    const std::string longHost = "https://" + std::string(300, 'a') + ".plain.example/";
    const Request requests[] = {
        {"https://multi.example/a.js", kPage, Type::kScript, Action::kBlock},
        {"https://multi.example/a.js", "https://x.multi.example/", Type::kScript, Action::kBlock},
        {"https://a.multi.example/p.png", kPage, Type::kImage, Action::kBlock},
        {"https://a.multi.example/p.png", "https://multi.example/", Type::kImage, Action::kNone},
        {"https://multi.example/api", kPage, Type::kXmlHttpRequest, Action::kBlock, "POST"},
        {"https://multi.example/api", kPage, Type::kXmlHttpRequest, Action::kNone},
        {"https://multi.example/f.woff", kPage, Type::kFont, Action::kNone},
        {"https://ok.multi.example/a.js", kPage, Type::kScript, Action::kAllow},
        {"https://ok.multi.example/p.png", kPage, Type::kImage, Action::kBlock},
        {"https://child.parent.example/f.woff", kPage, Type::kFont, Action::kBlock},
        {"https://child.parent.example/p.png", kPage, Type::kImage, Action::kBlock},
        {"https://parent.example/f.woff", kPage, Type::kFont, Action::kNone},
        {"https://parent.example/v.mp4", kPage, Type::kMedia, Action::kBlock},
        {"https://www.page.example/", "", Type::kDocument, Action::kBlock},
        {"https://plain.example/", "", Type::kDocument, Action::kBlock},
        {"https://plain.example./x", kPage, Type::kImage, Action::kBlock},
        {"HTTPS://A.PLAIN.EXAMPLE/X", kPage, Type::kImage, Action::kBlock},
        {longHost, kPage, Type::kImage, Action::kBlock},
        {"https://user@plain.example:8080/", kPage, Type::kImage, Action::kBlock},
        {"https://strict.example/", "https://www.strict.example/", Type::kImage, Action::kBlock},
        {"https://strict.example/", "https://strict.example/", Type::kImage, Action::kNone},
        {"http://1.2.3.4/", kPage, Type::kImage, Action::kBlock},
        // Only the host and its parents, whole, followed by a separator.
        {"https://plain.example../x", kPage, Type::kImage, Action::kNone},
        {"https://plain.example!x/", kPage, Type::kImage, Action::kNone},
        {"https://plain.example.evil.net/", kPage, Type::kImage, Action::kNone},
        {"https://xplain.example/", kPage, Type::kImage, Action::kNone},
        {"https://example/", kPage, Type::kImage, Action::kNone},
        {"https://x.net/?plain.example/", kPage, Type::kImage, Action::kNone},
        {"http://0.1.2.3.4/", kPage, Type::kImage, Action::kNone},
        {"plain.example", kPage, Type::kImage, Action::kNone},
    };
    ExpectVerdicts(filter, requests);
}

TEST(NetworkFilterMatching, ManyHostsEachWithItsOwnTypes) {
    // More sets of options than the host set numbers: every host keeps its own all the same.
    constexpr std::pair<std::string_view, Type> kTypes[] = {
        {"script", Type::kScript},       {"image", Type::kImage},
        {"css", Type::kStylesheet},      {"xhr", Type::kXmlHttpRequest},
        {"frame", Type::kSubdocument},   {"media", Type::kMedia},
        {"font", Type::kFont},           {"ping", Type::kPing},
        {"websocket", Type::kWebsocket}, {"object", Type::kObject},
    };
    constexpr unsigned kHosts = 600;
    std::string list;
    for (unsigned i = 1; i <= kHosts; ++i) {
        list += "||h" + std::to_string(i) + ".example^$";
        for (std::size_t t = 0; t < std::size(kTypes); ++t) {
            if (i & (1u << t)) {
                list += std::string(kTypes[t].first) + ",";
            }
        }
        list.back() = '\n';
    }
    const NetworkFilter filter = FilterOf(list);
    EXPECT_EQ(filter.RuleCount(), kHosts);
    std::vector<Request> requests;
    for (unsigned i = 1; i <= kHosts; ++i) {
        for (std::size_t t = 0; t < std::size(kTypes); ++t) {
            requests.push_back({"https://www.h" + std::to_string(i) + ".example/x", kPage,
                                kTypes[t].second,
                                (i & (1u << t)) ? Action::kBlock : Action::kNone});
        }
    }
    ExpectVerdicts(filter, requests);
}

TEST(NetworkFilterMatching, RulesOfOneFilterKeepTheirOwnConditions) {
    const NetworkFilter filter = FilterOf(
        "/a.js$domain=one.example\n"
        "/b.js$domain=two.example\n"
        "/c.js$domain=one.example,method=post\n"
        "/d.js$to=cdn.example\n"
        "/e.js$denyallow=cdn.example\n"
        "||one.example^$domain=two.example\n"
        "||r.example/x.js$script,redirect=noopjs\n"
        "||r.example/y.js$script,redirect=noopjs:1\n"
        "||r.example/y.js$script,redirect=noop.txt:5\n");
    const Request requests[] = {
        {"https://x.net/a.js", "https://one.example/", Type::kScript, Action::kBlock},
        {"https://x.net/a.js", "https://two.example/", Type::kScript, Action::kNone},
        {"https://x.net/b.js", "https://two.example/", Type::kScript, Action::kBlock},
        {"https://x.net/b.js", "https://one.example/", Type::kScript, Action::kNone},
        {"https://x.net/c.js", "https://one.example/", Type::kScript, Action::kBlock, "POST"},
        {"https://x.net/c.js", "https://one.example/", Type::kScript, Action::kNone},
        {"https://cdn.example/d.js", kPage, Type::kScript, Action::kBlock},
        {"https://other.example/d.js", kPage, Type::kScript, Action::kNone},
        {"https://cdn.example/e.js", kPage, Type::kScript, Action::kNone},
        {"https://other.example/e.js", kPage, Type::kScript, Action::kBlock},
        {"https://one.example/", "https://two.example/", Type::kImage, Action::kBlock},
        {"https://one.example/", "https://one.example/", Type::kImage, Action::kNone},
        {"https://r.example/x.js", kPage, Type::kScript, Action::kRedirect},
        {"https://r.example/y.js", kPage, Type::kScript, Action::kRedirect},
    };
    ExpectVerdicts(filter, requests);
    EXPECT_EQ(filter.Match({"https://r.example/x.js", kPage, Type::kScript}).resource, "noop.js");
    EXPECT_EQ(filter.Match({"https://r.example/y.js", kPage, Type::kScript}).resource, "noop.txt");
}

TEST(NetworkFilterMatching, AnyAddressGetsAVerdict) {
    const NetworkFilter filter = FilterOf(
        "||ads.example^\n/banner/\n|https://x.\n/a\\d+$/\n*$script,domain=site.example\n"
        "@@||site.example^$document\n||ads.example^$script,redirect-rule=noopjs\n");
    std::string huge = "https://y.example/";
    for (int i = 0; huge.size() < (3 << 20); ++i) {
        huge += "seg" + std::to_string(i) + "/";
    }
    const std::string longHost = "https://" + std::string(300, 'a') + ".ads.example/";
    const std::string manyLabels = [] {
        std::string host = "https://";
        for (int i = 0; i < 200; ++i) {
            host += "a.";
        }
        return host + "ads.example/banner/";
    }();
    const std::pair<std::string, Action> cases[] = {
        {"", Action::kNone},
        {"ads.example", Action::kNone},
        {"https://", Action::kNone},
        {"https:///banner/", Action::kBlock},
        {"data:text/html,<a href=https://ads.example/>", Action::kNone},
        {"https://[::1]/banner/", Action::kBlock},
        // An address past 4 KiB is matched as its first 3 KiB and its last 1 KiB.
        {huge + "banner/", Action::kBlock},
        {"https://y.example/banner/" + huge, Action::kBlock},
        {huge, Action::kNone},
        {longHost, Action::kBlock},
        {manyLabels, Action::kBlock},
        {std::string("https://ads\0.example/", 21), Action::kNone},
        {"HTTPS://ADS.EXAMPLE/", Action::kBlock},
        {"https://ads.example./", Action::kBlock},
        // More empty labels than a name has: only the last ones are read.
        {"http://" + std::string(200, '.') + "x/banner/1.png", Action::kBlock},
        {"http://" + std::string(300, '.') + "ads.example/", Action::kBlock},
    };
    for (const auto& [url, action] : cases) {
        for (const std::string_view page : {std::string_view(), kPage, std::string_view(url)}) {
            for (const Type type : {Type::kDocument, Type::kScript, Type::kOther}) {
                filter.Match({url, page, type, "x"});
            }
        }
        EXPECT_EQ(filter.Match({url, "https://other.example/", Type::kImage}).action, action)
            << url.substr(0, 80);
    }
    // Request types out of range are read as "other".
    EXPECT_EQ(filter.Match({"https://ads.example/", "", static_cast<Type>(200)}).action,
              Action::kBlock);
    EXPECT_EQ(NetworkFilter().Match({"https://ads.example/", "", Type::kImage}).action,
              Action::kNone);
}

// A page can send thousands of addresses made of the words the lists' rules are filed under, over
// and over to the cut. Each rule is tried once however often its word stands, and its pattern is
// compared only where its word stands: no more places than the address has words.
TEST(NetworkFilterMatching, AnAddressRepeatingRuleWordsTriesEachRuleOnceWhereItsWordIs) {
    for (const int words : {20, 100}) {
        std::string rules;
        for (int i = 0; i < words; ++i) {
            rules += "/word" + std::to_string(i) + "/ad^\n";
        }
        const NetworkFilter filter = FilterOf(rules);
        for (const std::string_view last : {"word7/ad/", "word7/x/"}) {
            std::string url = "https://x.example/";
            std::size_t tokens = 2;  // x, example
            for (int i = 0; url.size() < 4000; i = (i + 1) % words) {
                url += "word" + std::to_string(i) + "/";
                ++tokens;
            }
            url += last;
            NetworkFilter::Work work;
            const Action action = filter.Match({url, kPage, Type::kScript}, work).action;
            EXPECT_EQ(action, last == "word7/ad/" ? Action::kBlock : Action::kNone) << words;
            EXPECT_LE(work.rules, static_cast<std::size_t>(words)) << words << " " << last;
            EXPECT_LE(work.places, tokens) << words << " " << last;
        }
    }
}

// A "||" rule whose first part matches at a label of the host and whose rest does not match after
// it cannot match from a label further right, which leaves the rest less room: the rest is looked
// for once, not once a label. The rule is filed under its page's host (it has no token to file it
// by), so it is tried for any address.
TEST(NetworkFilterMatching, AHostAnchorIsNotTriedAgainAtEveryLabel) {
    const NetworkFilter filter = FilterOf("||x*y^$domain=site.example\n");
    std::string url = "https://";
    for (int i = 0; i < 120; ++i) {
        url += "x.";
    }
    url += "example/";
    for (int i = 0; i < 1000; ++i) {
        url += "yz";
    }
    for (const std::string_view end : {"", "y"}) {
        const std::string address = url + std::string(end);
        NetworkFilter::Work work;
        EXPECT_EQ(filter.Match({address, kPage, Type::kScript}, work).action,
                  end.empty() ? Action::kNone : Action::kBlock);
        EXPECT_LE(work.places, address.size());
    }
}

// An address longer than is matched: its first 3 KiB and its last 1 KiB are, with the gap between
// them honest. Padding does not hide what stands at an address's end; the end of the bytes read
// from its start is no end for "|", a trailing '^' or a regular expression's '$'; and no pattern's
// text spans the gap, which only a '*' crosses.
TEST(NetworkFilterMatching, ALongAddressIsJudgedByItsStartAndItsEnd) {
    const std::string start = "https://x.example/";
    // The address with `at` ending `kept` bytes into it and `then` after.
    const auto ending = [&](std::size_t kept, std::string_view at, std::string_view then) {
        std::string url = start;
        url.resize(kept - at.size(), 'p');
        return url + std::string(at) + std::string(then);
    };
    const std::string after(2000, 'q');
    const std::string last(1020, 'z');
    const struct {
        std::string_view rules;
        std::string url;
        Action action;
    } cases[] = {
        {"/ads.js", start + std::string(5000, 'p') + "/ads.js", Action::kBlock},
        {"/ads.js|", start + std::string(5000, 'p') + "/ads.js", Action::kBlock},
        {"/ad/*.js|", start + "ad/" + std::string(5000, 'p') + ".js", Action::kBlock},
        // Where the first 4 KiB end, and where the first 3 KiB do: neither is the end.
        {"swf|", ending(4096, ".swf", "?" + after), Action::kNone},
        {"swf|", ending(3072, ".swf", "?" + after), Action::kNone},
        {"/ads^", ending(4096, "/ads", "x" + after), Action::kNone},
        {"/ads^", ending(3072, "/ads", "x" + after), Action::kNone},
        {"/\\/ads$/", ending(4096, "/ads", "x" + after), Action::kNone},
        {"/\\/ads$/", ending(3072, "/ads", "x" + after), Action::kNone},
        {"/\\/ads$/", start + std::string(5000, 'p') + "/ads", Action::kBlock},
        // Text on both sides of the gap is not side by side.
        {"/ads.js", ending(3072, "/ad", after + "s.js" + last), Action::kNone},
        {"/ad*s.js", ending(3072, "/ad", after + "s.js" + last), Action::kBlock},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NameOf(FilterOf(c.rules).Match({c.url, kPage, Type::kScript}).action),
                  NameOf(c.action))
            << c.rules << " " << c.url.size();
    }
}

TEST(NetworkFilterMatching, ThreadsMatchAtOnce) {
    const NetworkFilter filter =
        FilterOf("||ads.example^\n/ad\\d+/\n@@||ads.example/ok^\n||ads.example/r$redirect=noopjs");
    std::vector<std::thread> threads;
    std::vector<int> blocked(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 4000; ++i) {
                const std::string url = "https://" + std::string(i % 2 ? "ads" : "cdn") +
                                        ".example/ad" + std::to_string(i % 3 ? i : -1) +
                                        (i % 5 ? "" : "/ok");
                blocked[t] += filter.Match({url, kPage, Type::kScript}).action == Action::kBlock;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const int count : blocked) {
        EXPECT_EQ(count, blocked[0]);
        EXPECT_GT(count, 0);
    }
}

}  // namespace
}  // namespace lumaru

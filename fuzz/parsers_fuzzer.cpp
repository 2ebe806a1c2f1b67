// One libFuzzer target per parser of outside data, chosen at build time by LUMARU_FUZZ_TARGET:
// each turns fuzzed bytes into the empty or partial result its callers expect, never a crash
// or a read outside the input. Round trips are checked where they must hold.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/category_pages.h"
#include "config/kept_config.h"
#include "config/page_addresses.h"
#include "config/remote_config.h"
#include "filter/document_cache.h"
#include "filter/filter_line.h"
#include "filter/host_filter_builder.h"
#include "filter/host_of_url.h"
#include "filter/network_filter.h"
#include "filter/network_filter_builder.h"
#include "filter/network_rule.h"
#include "filter/public_suffix_list.h"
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

// A property that must hold; a finding names the line of the one that failed.
void CheckAt(bool holds, int line) {
    if (!holds) {
        std::fprintf(stderr, "property at parsers_fuzzer.cpp:%d does not hold\n", line);
        std::abort();
    }
}
#define Check(holds) CheckAt((holds), __LINE__)

// The lines of a filter list: the text after the last line break is one when it is not empty.
std::size_t LineCount(std::string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
           (!text.empty() && text.back() != '\n');
}

FUZZ_TARGET FuzzRemoteConfig(std::string_view input) {
    const RemoteConfig config = ParseRemoteConfig(input);
    Check(config.edition3.size() <= input.size() && config.explain.size() <= input.size() * 2);
}

// The program's own kept file: whatever the disk holds, a kept configuration read from it writes
// back to the same values, and the addresses it lays over the endpoints are web addresses.
FUZZ_TARGET FuzzKeptConfig(std::string_view input) {
    const std::optional<KeptConfig> kept = ParseKeptConfig(input);
    if (!kept) {
        return;
    }
    Check(HasRoute(kept->values) && kept->keptOn.size() == 10);
    const std::optional<KeptConfig> again =
        ParseKeptConfig(KeptConfigBytes(kept->values, kept->keptOn));
    Check(again && again->values.routes == kept->values.routes &&
          again->values.addresses == kept->values.addresses);
    Endpoints laid = WithPageAddresses(DefaultEndpoints(), kept->values.addresses);
    Endpoints defaults = DefaultEndpoints();
    for (const PageAddressKey& key : kPageAddressKeys) {
        Check(key.field(laid) == key.field(defaults) || IsWebAddress(key.field(laid)));
    }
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

FUZZ_TARGET FuzzFilterList(std::string_view input) {
    HostFilterBuilder builder;
    FilterListStats stats;
    builder.AddFilterList(input, &stats);
    builder.AddHostLines(input);
    const HostFilter filter = std::move(builder).Build();
    // Every line is counted once, whatever its kind.
    Check(stats.lines() == LineCount(input));
    // With nothing to take a block back, every block read is matched. A rule's options are read
    // in any letter case, "$badFilter" too.
    std::string lower(input);
    for (char& c : lower) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    const bool onlyBlocks = lower.find("@@") == std::string::npos &&
                            lower.find("badfilter") == std::string::npos &&
                            lower.find("!#") == std::string::npos;
    // Hosts taken from the input: the rules' own, each line as a whole, and out of an address.
    // Letter case and one trailing dot never change a verdict.
    std::size_t looked = 0;
    for (std::string_view rest = input; !rest.empty() && looked < 16; ++looked) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        line.remove_prefix(std::min(line.find_first_not_of(" \t\r"), line.size()));
        line = line.substr(0, line.find_last_not_of(" \t\r") + 1);
        const FilterLine read = ReadFilterLine(line);
        const bool blocks =
            read.kind == FilterLine::Kind::kBlock || read.kind == FilterLine::Kind::kPlainHost;
        if (onlyBlocks && blocks) {
            Check(filter.Blocks(read.host));
        }
        const std::string_view fromUrl = HostOfUrl(line);
        Check(fromUrl.empty() || (fromUrl.data() >= line.data() &&
                                  fromUrl.data() + fromUrl.size() <= line.data() + line.size()));
        for (const std::string_view host : {read.host, line, fromUrl}) {
            const HostFilter::Verdict verdict = filter.Match(host);
            std::string upper(host);
            for (char& c : upper) {
                c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            }
            Check(filter.Match(upper) == verdict);
            if (!host.ends_with('.')) {
                Check(filter.Match(std::string(host) + ".") == verdict);
            }
        }
    }
}

// The requests a network rule line is tried against: the line as an address, an address its
// pattern matches (wildcards filled in, separators made slashes), and a page of each.
std::vector<std::string> AddressesOf(std::string_view line) {
    const NetworkRuleLine read = ReadNetworkRule(line);
    std::string fromPattern;
    for (const char c : read.rule.pattern) {
        fromPattern += c == '*' ? 'x' : c == '^' ? '/' : c;
    }
    std::vector<std::string> addresses = {std::string(line), "https://" + std::string(line) + "/",
                                          "https://" + fromPattern,
                                          "https://x.example/" + fromPattern, fromPattern};
    return addresses;
}

// Pages and requests on the hosts a rule's "domain=" and "to=" lists name, where the rules that
// the index files under those hosts apply.
std::vector<std::string> ListedHostsOf(std::string_view line) {
    const NetworkRule rule = ReadNetworkRule(line).rule;
    std::vector<std::string> addresses;
    for (const std::string_view list : {rule.domains, rule.to}) {
        ForEachDomain(list, [&](std::string_view name, bool, bool entity) {
            addresses.push_back("https://sub." + std::string(name) + (entity ? ".com" : "") + "/");
        });
    }
    return addresses;
}

// An address a block rule's pattern surely matches, when one can be made without parsing the
// pattern's text as anything but its own: wildcards left out, separators made slashes, a host
// anchor as the start of a plain host. Empty where the text could read as another address part.
std::string AddressMatching(const NetworkRule& rule) {
    std::string text;
    for (const char c : rule.pattern) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_' || c == '/' ||
                           c == '=' || c == '&';
        if (c == '*') {
            continue;
        }
        if (c != '^' && !plain) {
            return {};
        }
        text += c == '^' ? '/' : c;
    }
    if (rule.hostAnchor) {
        // The host ends at the first slash: it must be a name, with a label after any dot.
        const std::string_view host = std::string_view(text).substr(0, text.find('/'));
        if (host.empty() || host.front() == '.' || host.back() == '.' ||
            host.find("..") != std::string_view::npos) {
            return {};
        }
        return "https://" + text +
               (text.find('/') == std::string::npos && !rule.endAnchor ? "/" : "");
    }
    if (rule.startAnchor) {
        return {};  // the pattern would have to be an address's start itself
    }
    return rule.endAnchor ? "https://x.example/" + text : "https://x.example/" + text + "/";
}

// The address with its host in upper case and, when it has none, a trailing dot after it.
std::string HostVariant(std::string_view address, bool upper) {
    const std::string_view host = HostOfUrl(address);
    if (host.empty()) {
        return std::string(address);
    }
    const std::size_t begin = static_cast<std::size_t>(host.data() - address.data());
    std::string variant(address);
    if (upper) {
        for (std::size_t i = begin; i < begin + host.size(); ++i) {
            if (variant[i] >= 'a' && variant[i] <= 'z') {
                variant[i] = static_cast<char>(variant[i] - 'a' + 'A');
            }
        }
    } else if (!host.ends_with('.') && !host.starts_with('[')) {
        variant.insert(begin + host.size(), ".");
    }
    return variant;
}

std::string Lowered(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lower;
}

// Calls read(line) for each line of the text without the blanks around it.
template <typename Read>
void ForEachTrimmedLine(std::string_view text, Read read) {
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        line.remove_prefix(std::min(line.find_first_not_of(" \t\r"), line.size()));
        read(line.substr(0, line.find_last_not_of(" \t\r") + 1));
    }
}

// A rule's options as another list may write the same ones: in the reverse order, each name by
// its other spelling ("3p" for "third-party", "~third-party" for "first-party"), in upper case.
std::string Respelled(std::string_view options) {
    constexpr std::pair<std::string_view, std::string_view> kSpellings[] = {
        {"3p", "third-party"}, {"1p", "first-party"},     {"~3p", "1p"},
        {"~1p", "3p"},         {"~third-party", "1p"},    {"~first-party", "3p"},
        {"css", "stylesheet"}, {"xhr", "xmlhttprequest"}, {"frame", "subdocument"},
        {"doc", "document"},   {"beacon", "ping"},        {"from", "domain"},
    };
    std::vector<std::string> items;
    while (!options.empty()) {
        const std::size_t comma = std::min(options.find(','), options.size());
        const std::string_view item = options.substr(0, comma);
        options.remove_prefix(std::min(comma + 1, options.size()));
        const std::size_t equals = std::min(item.find('='), item.size());
        std::string name(item.substr(0, equals));
        for (const auto& [one, another] : kSpellings) {
            if (Lowered(name) == one) {
                name = another;
                break;
            }
            if (Lowered(name) == another && one.front() != '~') {
                name = one;
                break;
            }
        }
        for (char& c : name) {
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        }
        items.push_back(name + std::string(item.substr(equals)));
    }
    std::string joined;
    for (auto item = items.rbegin(); item != items.rend(); ++item) {
        joined += (joined.empty() ? "" : ",") + *item;
    }
    return joined;
}

constexpr RequestType kTriedTypes[] = {
    RequestType::kDocument,    RequestType::kScript, RequestType::kImage,
    RequestType::kSubdocument, RequestType::kMedia,  RequestType::kXmlHttpRequest,
    RequestType::kOther,       RequestType::kPopup,  RequestType::kPopunder};

// Every line is counted once and every rule kept; any rule and any request give a verdict, the
// same as a plain scan of every rule gives, the same with its document read beforehand, in any
// letter case of the hosts and with a trailing dot after them; a block rule matches an address
// made from its own pattern; a rule's "$badfilter" cancels it however its options are written, and
// one of another rule does not; and a registrable domain is a public suffix and a label.
FUZZ_TARGET FuzzNetworkFilter(std::string_view input) {
    constexpr std::string_view kSuffixes = "com\nco.uk\n*.ck\n!www.ck\ngithub.io\n";
    const auto build = [&](bool indexed, FilterListStats* stats) {
        NetworkFilterBuilder builder;
        builder.SetIndexed(indexed);
        builder.SetPublicSuffixList(kSuffixes);
        builder.AddFilterList(input, stats);
        builder.AddHostLines(input);
        return std::move(builder).Build();
    };
    FilterListStats stats;
    const NetworkFilter filter = build(true, &stats);
    const NetworkFilter scan = build(false, nullptr);
    Check(stats.lines() == LineCount(input));
    // With nothing to cancel a rule, the filter keeps every rule the lines were counted as kept,
    // and the user's host lines the input holds.
    if (Lowered(input).find("badfilter") == std::string::npos) {
        std::size_t hostLines = 0;
        ForEachTrimmedLine(input, [&](std::string_view line) {
            const FilterLine::Kind kind = ReadUserHostLine(line).kind;
            hostLines += kind == FilterLine::Kind::kBlock || kind == FilterLine::Kind::kException;
        });
        Check(filter.RuleCount() == stats.blockRules + stats.exceptionRules + stats.redirectRules +
                                        stats.plainHosts + hostLines);
    }

    // The input read as a public suffix list, too: a host's registrable domain is its public
    // suffix and the label before it, and has the same public suffix itself.
    const PublicSuffixList suffixes = PublicSuffixList::Read(input);

    DocumentCache readDocuments;
    std::size_t tried = 0;
    for (std::string_view rest = input; !rest.empty() && tried < 8;) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        line.remove_prefix(std::min(line.find_first_not_of(" \t\r"), line.size()));
        line = line.substr(0, line.find_last_not_of(" \t\r") + 1);
        const NetworkRuleLine read = ReadNetworkRule(line);
        std::vector<std::string> addresses = AddressesOf(line);
        std::vector<std::string> documents = {std::string(), addresses[1], addresses[3]};
        for (std::string& listed : ListedHostsOf(line)) {
            addresses.push_back(listed);
            documents.push_back(std::move(listed));
        }
        for (const std::string& address : addresses) {
            std::string_view host = HostOfUrl(address);
            host.remove_suffix(host.ends_with('.'));
            const std::size_t suffix = suffixes.SuffixLength(host);
            const std::string_view domain = suffixes.RegistrableDomain(host);
            if (suffix == 0 || suffix >= host.size()) {
                Check(domain == host);
            } else {
                Check(host.ends_with(domain) && domain.size() > suffix + 1 &&
                      domain[domain.size() - suffix - 1] == '.' &&
                      domain.substr(0, domain.size() - suffix - 1).find('.') ==
                          std::string_view::npos &&
                      suffixes.SuffixLength(domain) == suffix);
            }
            const std::string upper = HostVariant(address, true);
            const std::string dotted = HostVariant(address, false);
            for (const RequestType type : kTriedTypes) {
                for (const std::string& document : documents) {
                    const FilterRequest request{address, document, type, "POST"};
                    const FilterVerdict verdict = filter.Match(request);
                    const FilterVerdict scanned = scan.Match(request);
                    Check(verdict.action == scanned.action && verdict.resource == scanned.resource);
                    // The same request with its document read once beforehand, as the
                    // interceptor reads it for a run of requests, gives the same verdict.
                    const FilterVerdict read = filter.Match({address, {}, type, "POST"},
                                                            readDocuments.Get(filter, document));
                    Check(read.action == verdict.action && read.resource == verdict.resource);
                    NetworkFilter::Document once;
                    for (const std::string& variant : {upper, dotted}) {
                        Check(filter.Match({variant, document, type, "POST"}).action ==
                              verdict.action);
                    }
                    const std::string upperDocument = HostVariant(document, true);
                    const std::string dottedDocument = HostVariant(document, false);
                    for (const std::string& variant : {upperDocument, dottedDocument}) {
                        Check(filter.Match({address, variant, type, "POST"}).action ==
                              verdict.action);
                        filter.ReadDocument(variant, once);
                        Check(filter.Match({address, {}, type, "POST"}, once).action ==
                              verdict.action);
                    }
                }
            }
        }
        if (read.kind != NetworkRuleLine::Kind::kRule &&
            read.kind != NetworkRuleLine::Kind::kPlainHost) {
            continue;
        }
        ++tried;

        // A block rule on its own matches an address its pattern makes, for a type it covers,
        // when nothing but its types narrows it (party holds for a request without a document
        // only for first-party rules).
        const NetworkRule& rule = read.rule;
        const std::string made = AddressMatching(rule);
        // An address longer than is read whole is matched as its start and its end, which a
        // pattern as long need not both match.
        if (made.size() <= 3072 && !rule.exception && !rule.regex &&
            rule.redirect != NetworkRule::Redirect::kRedirectOnly && rule.domains.empty() &&
            rule.to.empty() && rule.denyallow.empty() && rule.methods == kAllMethods &&
            !(rule.party & (kThirdParty | kStrictThirdParty)) && !made.empty()) {
            NetworkFilterBuilder alone;
            alone.AddFilterList(line);
            const NetworkFilter own = std::move(alone).Build();
            for (const RequestType type : kTriedTypes) {
                if (rule.types & TypeBit(type)) {
                    const FilterVerdict::Action action = own.Match({made, {}, type}).action;
                    Check(action == FilterVerdict::Action::kBlock ||
                          action == FilterVerdict::Action::kRedirect);
                }
            }
        }

        // The rule's "$badfilter" cancels it with its options in another order, spelled by their
        // other names and in upper case; with a domain list more it names another rule and
        // cancels nothing. A rule of another host stays beside them, so that the filter is not
        // empty and matches.
        const bool exception = line.starts_with("@@");
        const RuleOptions parts = SplitRuleOptions(exception ? line.substr(2) : line);
        const std::string respelled = Respelled(parts.options);
        const std::string cancelling = (exception ? "@@" : "") + std::string(parts.pattern) +
                                       "$BadFilter" + (respelled.empty() ? "" : "," + respelled);
        // Only where the "$" makes the line read as an HTML filter ("...$@$badfilter") is it
        // no badfilter.
        const NetworkRuleLine::Kind kind = ReadNetworkRule(cancelling).kind;
        Check(kind == NetworkRuleLine::Kind::kBadfilter ||
              kind == NetworkRuleLine::Kind::kCosmetic);
        if (kind != NetworkRuleLine::Kind::kBadfilter) {
            continue;
        }
        constexpr std::string_view kOther = "||other.invalid^\n/other-path/\n";
        const auto builtOf = [](const std::string& text) {
            NetworkFilterBuilder builder;
            builder.AddFilterList(text);
            return std::move(builder).Build();
        };
        const NetworkFilter other = builtOf(std::string(kOther));
        const NetworkFilter kept = builtOf(std::string(kOther) + std::string(line));
        const NetworkFilter cancelled =
            builtOf(std::string(kOther) + std::string(line) + "\n" + cancelling);
        const std::string another = cancelling + ",domain=badfilter.invalid";
        const bool anotherReads = rule.domains.empty() && ReadNetworkRule(another).kind ==
                                                              NetworkRuleLine::Kind::kBadfilter;
        const NetworkFilter notCancelled =
            builtOf(std::string(kOther) + std::string(line) + "\n" + another);
        Check(cancelled.RuleCount() == other.RuleCount());
        Check(!anotherReads || notCancelled.RuleCount() == kept.RuleCount());
        for (const std::string& address : addresses) {
            for (const RequestType type : kTriedTypes) {
                for (const std::string_view document :
                     {std::string_view(), std::string_view(address)}) {
                    Check(cancelled.Match({address, document, type}).action ==
                          other.Match({address, document, type}).action);
                    Check(!anotherReads || notCancelled.Match({address, document, type}).action ==
                                               kept.Match({address, document, type}).action);
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    LUMARU_FUZZ_TARGET(input);
    return 0;
}

#include "filter/network_rule.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "filter/filter_line.h"
#include "filter/filter_request.h"
#include "filter/host_hash.h"
#include "filter/host_name.h"
#include "filter/redirect_resources.h"

namespace lumaru {
namespace {

using Kind = NetworkRuleLine::Kind;

constexpr std::size_t npos = std::string_view::npos;
constexpr std::size_t kMaxPatternLength = 0xffff;

enum class What : std::uint8_t {
    kType,
    kAllTypes,
    kParty,
    kStrictParty,
    kImportant,
    kBadfilter,
    kMatchCase,
    kDomain,
    kTo,
    kDenyallow,
    kMethod,
    kRedirect,
    kRedirectRule,
    kEmpty,
    kMp4,
    kNothing,  // "reason=": a note for people
    kNotImplemented,
};

struct Option {
    std::string_view name;
    What what;
    std::uint16_t bits = 0;        // type bits, party bits
    std::string_view same = name;  // the name two spellings share, for the identity
};

constexpr Option kOptions[] = {
    {"script", What::kType, TypeBit(RequestType::kScript)},
    {"image", What::kType, TypeBit(RequestType::kImage)},
    {"stylesheet", What::kType, TypeBit(RequestType::kStylesheet)},
    {"css", What::kType, TypeBit(RequestType::kStylesheet), "stylesheet"},
    {"xmlhttprequest", What::kType, TypeBit(RequestType::kXmlHttpRequest)},
    {"xhr", What::kType, TypeBit(RequestType::kXmlHttpRequest), "xmlhttprequest"},
    {"subdocument", What::kType, TypeBit(RequestType::kSubdocument)},
    {"frame", What::kType, TypeBit(RequestType::kSubdocument), "subdocument"},
    {"media", What::kType, TypeBit(RequestType::kMedia)},
    {"font", What::kType, TypeBit(RequestType::kFont)},
    {"ping", What::kType, TypeBit(RequestType::kPing)},
    {"beacon", What::kType, TypeBit(RequestType::kPing), "ping"},
    {"websocket", What::kType, TypeBit(RequestType::kWebsocket)},
    {"object", What::kType, TypeBit(RequestType::kObject)},
    {"object-subrequest", What::kType, TypeBit(RequestType::kObject), "object"},
    {"other", What::kType, TypeBit(RequestType::kOther)},
    {"document", What::kType, TypeBit(RequestType::kDocument)},
    {"doc", What::kType, TypeBit(RequestType::kDocument), "document"},
    {"popup", What::kType, TypeBit(RequestType::kPopup)},
    {"popunder", What::kType, TypeBit(RequestType::kPopunder)},
    {"all", What::kAllTypes, kAllTypes},
    {"third-party", What::kParty, kThirdParty},
    {"3p", What::kParty, kThirdParty, "third-party"},
    {"first-party", What::kParty, kFirstParty},
    {"1p", What::kParty, kFirstParty, "first-party"},
    {"strict1p", What::kStrictParty, kStrictFirstParty},
    {"strict3p", What::kStrictParty, kStrictThirdParty},
    {"important", What::kImportant},
    {"badfilter", What::kBadfilter},
    {"match-case", What::kMatchCase},
    {"domain", What::kDomain},
    {"from", What::kDomain, 0, "domain"},
    {"to", What::kTo},
    {"denyallow", What::kDenyallow},
    {"method", What::kMethod},
    {"redirect", What::kRedirect},
    {"redirect-rule", What::kRedirectRule},
    {"empty", What::kEmpty},
    {"mp4", What::kMp4},
    {"reason", What::kNothing},
    // Options this engine does not implement: a rule with any of them is passed over whole.
    {"csp", What::kNotImplemented},
    {"removeparam", What::kNotImplemented},
    {"queryprune", What::kNotImplemented},
    {"header", What::kNotImplemented},
    {"permissions", What::kNotImplemented},
    {"replace", What::kNotImplemented},
    {"urlskip", What::kNotImplemented},
    {"uritransform", What::kNotImplemented},
    {"urltransform", What::kNotImplemented},
    {"rewrite", What::kNotImplemented},
    {"cname", What::kNotImplemented},
    {"ipaddress", What::kNotImplemented},
    {"genericblock", What::kNotImplemented},
    {"inline-script", What::kNotImplemented},
    {"inline-font", What::kNotImplemented},
    {"webrtc", What::kNotImplemented},
    {"sitekey", What::kNotImplemented},
    {"elemhide", What::kNotImplemented},
    {"ehide", What::kNotImplemented},
    {"generichide", What::kNotImplemented},
    {"ghide", What::kNotImplemented},
    {"specifichide", What::kNotImplemented},
    {"shide", What::kNotImplemented},
};

constexpr std::string_view kMethods[] = {"connect", "delete", "get",  "head",
                                         "options", "patch",  "post", "put"};

const Option* FindOption(std::string_view name) {
    for (const Option& option : kOptions) {
        if (EqualsIgnoringCase(name, option.name)) {
            return &option;
        }
    }
    return nullptr;
}

bool IsOptionStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '~' ||
           c == '_';
}

// FNV-1a, forward, over the lower-cased text or the text as it is.
std::uint64_t HashOn(std::uint64_t hash, std::string_view text, bool lower = true) {
    for (const char c : text) {
        hash = (hash ^ static_cast<unsigned char>(lower ? AsciiLower(c) : c)) * 0x100000001b3;
    }
    return hash;
}

// "name:priority" of a redirect; the name alone when what follows its last ':' is no number.
void SplitPriority(std::string_view value, std::string_view& name, std::int16_t& priority) {
    name = value;
    priority = 0;
    const std::size_t colon = value.rfind(':');
    if (colon == npos) {
        return;
    }
    const std::string_view digits = value.substr(colon + 1);
    int read = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), read);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return;
    }
    name = value.substr(0, colon);
    priority = static_cast<std::int16_t>(std::clamp<int>(read, std::numeric_limits<short>::min(),
                                                         std::numeric_limits<short>::max()));
}

// The options, read into the rule. Returns what makes the rule pass over, or an empty view.
struct OptionsRead {
    std::string_view problem;  // the option passed over for, or what is wrong
    bool badfilter = false;
    bool typed = false;          // a type option was given
    std::uint64_t identity = 0;  // the sum of each option's hash: any order gives the same
};

OptionsRead ReadOptions(std::string_view text, NetworkRule& rule) {
    OptionsRead read;
    std::uint16_t types = 0;
    std::uint16_t excludedTypes = 0;
    std::uint16_t methods = 0;
    std::uint16_t excludedMethods = 0;
    bool redirectNamed = false;
    for (;;) {
        const std::size_t comma = text.find(',');
        std::string_view option = text.substr(0, comma);
        const bool negated = option.starts_with('~');
        if (negated) {
            option.remove_prefix(1);
        }
        const std::size_t equals = option.find('=');
        const std::string_view name = option.substr(0, equals);
        const std::string_view value =
            equals == npos ? std::string_view() : option.substr(equals + 1);
        const bool hasValue = equals != npos;

        // uBlock's no-op option: any run of underscores.
        if (!name.empty() && name.find_first_not_of('_') == npos && !negated && !hasValue) {
            if (comma == npos) {
                break;
            }
            text.remove_prefix(comma + 1);
            continue;
        }
        const Option* known = FindOption(name);
        if (!known) {
            read.problem = name.empty() ? "empty option" : "unknown option";
            return read;
        }
        if (known->what == What::kNotImplemented) {
            read.problem = known->name;
            return read;
        }
        const bool mayNegate = known->what == What::kType || known->what == What::kParty;
        const bool wantsValue = known->what == What::kDomain || known->what == What::kTo ||
                                known->what == What::kDenyallow || known->what == What::kMethod ||
                                known->what == What::kNothing ||
                                (known->what == What::kRedirect && !rule.exception);
        const bool mayHaveValue =
            wantsValue || known->what == What::kRedirect || known->what == What::kRedirectRule;
        if ((negated && !mayNegate) || (hasValue && !mayHaveValue) ||
            (wantsValue && value.empty()) ||
            (known->what == What::kRedirectRule && !rule.exception && value.empty())) {
            read.problem = "malformed option";
            return read;
        }

        // The option's part of the identity: its shared name, negation and value.
        std::uint64_t hash = HashOn(kHostHashSeed, negated ? "~" : "");
        hash = HashOn(hash, known->same);
        switch (known->what) {
            case What::kType:
                (negated ? excludedTypes : types) |= known->bits;
                break;
            case What::kAllTypes:
                types |= kAllTypes;
                break;
            case What::kParty: {
                // "~third-party" is "first-party" and the other way round.
                const std::uint8_t bit =
                    negated ? static_cast<std::uint8_t>(known->bits ^ (kFirstParty | kThirdParty))
                            : static_cast<std::uint8_t>(known->bits);
                rule.party |= bit;
                hash = HashOn(kHostHashSeed, bit == kThirdParty ? "third-party" : "first-party");
                break;
            }
            case What::kStrictParty:
                rule.party |= static_cast<std::uint8_t>(known->bits);
                break;
            case What::kImportant:
                if (rule.exception) {
                    read.problem = "important exception";
                    return read;
                }
                rule.important = true;
                break;
            case What::kBadfilter:
                read.badfilter = true;
                hash = 0;
                break;
            case What::kMatchCase:
                rule.matchCase = true;
                break;
            case What::kDomain:
            case What::kTo:
            case What::kDenyallow: {
                const bool denyallow = known->what == What::kDenyallow;
                bool excludes = false;
                const bool valid = ForEachDomain(
                    value, [&](std::string_view, bool excluded, bool) { excludes |= excluded; });
                if (!valid || (denyallow && excludes)) {
                    read.problem = value.starts_with('/') || value.starts_with("~/")
                                       ? "domain list regular expression"
                                       : "malformed domain list";
                    return read;
                }
                std::string_view& list = known->what == What::kDomain ? rule.domains
                                         : known->what == What::kTo   ? rule.to
                                                                      : rule.denyallow;
                if (!list.empty()) {
                    read.problem = "repeated domain list";
                    return read;
                }
                list = value;
                hash = HashOn(HashOn(hash, "="), value);
                break;
            }
            case What::kMethod: {
                const bool valid =
                    ForEachListItem(value, '|', [&](std::string_view method, bool excluded) {
                        const std::uint16_t bit = MethodBit(method);
                        (excluded ? excludedMethods : methods) |= bit;
                        return bit != kOtherMethod;
                    });
                if (!valid) {
                    read.problem = "malformed method";
                    return read;
                }
                hash = HashOn(HashOn(hash, "="), value);
                break;
            }
            case What::kRedirect:
            case What::kRedirectRule:
            case What::kEmpty:
            case What::kMp4: {
                std::string_view resourceName = value;
                std::int16_t priority = 0;
                if (known->what == What::kEmpty) {
                    resourceName = "empty";
                } else if (known->what == What::kMp4) {
                    resourceName = "noop-1s.mp4";
                    types |= TypeBit(RequestType::kMedia);
                } else {
                    SplitPriority(value, resourceName, priority);
                }
                std::uint8_t resource = 0;
                if (resourceName.empty() && hasValue) {
                    read.problem = "malformed option";  // "redirect=:5"
                    return read;
                }
                if (resourceName == "none") {
                    resource = rule.exception ? 0 : kNoRedirect;
                } else if (!resourceName.empty()) {
                    resource = RedirectResourceOf(resourceName);
                    if (resource == 0) {
                        read.problem = "unknown redirect resource";
                        return read;
                    }
                }
                if (redirectNamed) {
                    read.problem = "repeated redirect";
                    return read;
                }
                redirectNamed = true;
                rule.resource = resource;
                rule.priority = priority;
                // On an exception any of them takes a redirect away and lets the block stand.
                rule.redirect = rule.exception || known->what == What::kRedirectRule
                                    ? NetworkRule::Redirect::kRedirectOnly
                                    : NetworkRule::Redirect::kBlockAndRedirect;
                hash = HashOn(kHostHashSeed, rule.redirect == NetworkRule::Redirect::kRedirectOnly
                                                 ? "redirect-rule="
                                                 : "redirect=");
                hash =
                    HashOn(hash, resource == kNoRedirect ? "none" : RedirectResourceFile(resource));
                hash = (hash ^ static_cast<std::uint16_t>(priority)) * 0x100000001b3;
                break;
            }
            case What::kNothing:
                hash = 0;
                break;
            case What::kNotImplemented:
                break;
        }
        if (hash != 0) {
            read.identity += MixHash(hash);
        }
        if (comma == npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    read.typed = types != 0 || excludedTypes != 0;
    if (types == 0) {
        // Excluded types are taken from the types a rule without type options covers.
        types = kDefaultTypes & ~excludedTypes;
    } else {
        types &= ~excludedTypes;
    }
    if (types == 0) {
        read.problem = "no request type left";
        return read;
    }
    rule.types = types;
    if (methods != 0 || excludedMethods != 0) {
        rule.methods = (methods != 0 ? methods : kAllMethods) & ~excludedMethods;
    }
    return read;
}

// Whether a pattern, without its anchors, matches every address: nothing but wildcards.
bool MatchesEverything(std::string_view pattern) {
    return pattern.find_first_not_of('*') == npos;
}

// A pattern (after "||") that names a whole host: "host^" or "host".
bool IsWholeHost(std::string_view pattern) {
    if (pattern.ends_with('^')) {
        pattern.remove_suffix(1);
    }
    return IsHostName(pattern);
}

// Takes the anchors off the pattern (not a regular expression).
void ReadAnchors(std::string_view pattern, NetworkRule& rule) {
    if (pattern.starts_with("||")) {
        rule.hostAnchor = true;
        pattern.remove_prefix(2);
    } else if (pattern.starts_with('|')) {
        rule.startAnchor = true;
        pattern.remove_prefix(1);
    }
    if (pattern.ends_with('|')) {
        rule.endAnchor = true;
        pattern.remove_suffix(1);
    }
    rule.pattern = pattern;
}

NetworkRuleLine Of(Kind kind, std::string_view option = {}) {
    NetworkRuleLine line;
    line.kind = kind;
    line.option = option;
    return line;
}

}  // namespace

std::uint16_t MethodBit(std::string_view method) noexcept {
    for (std::size_t i = 0; i < std::size(kMethods); ++i) {
        if (EqualsIgnoringCase(method, kMethods[i])) {
            return static_cast<std::uint16_t>(1u << i);
        }
    }
    return kOtherMethod;
}

bool IsDomainEntry(std::string_view name) noexcept {
    return IsHostName(name);
}

RuleOptions SplitRuleOptions(std::string_view rule) noexcept {
    // A rule between slashes is a regular expression, whose "$" ends a line, unless a known
    // option follows one ("/ads/$script,replace=/a/b/").
    const bool slashes = rule.size() >= 2 && rule.starts_with('/') && rule.ends_with('/');
    for (std::size_t dollar = rule.rfind('$'); dollar != npos;
         dollar = dollar == 0 ? npos : rule.rfind('$', dollar - 1)) {
        const std::string_view options = rule.substr(dollar + 1);
        if (slashes) {
            std::string_view first = options.substr(0, options.find_first_of(",="));
            if (first.starts_with('~')) {
                first.remove_prefix(1);
            }
            if (FindOption(first)) {
                return {rule.substr(0, dollar), options, true};
            }
        } else if (options.empty() || IsOptionStart(options.front())) {
            return {rule.substr(0, dollar), options, true};
        }
    }
    return {rule, {}, false};
}

NetworkRuleLine ReadNetworkRule(std::string_view line) noexcept {
    switch (ClassifyLine(line)) {
        case LineClass::kBlank:
            return Of(Kind::kBlank);
        case LineClass::kComment:
            return Of(Kind::kComment);
        case LineClass::kCosmetic:
            return Of(Kind::kCosmetic);
        case LineClass::kRule:
            break;
    }
    if (HasNonAscii(line)) {
        return Of(Kind::kOther);
    }
    NetworkRuleLine read;
    NetworkRule& rule = read.rule;
    rule.exception = line.starts_with("@@");
    const std::string_view text = rule.exception ? line.substr(2) : line;
    // A hosts file's line names its host alone; one for a name of this machine keeps nothing.
    const HostsFileLine hosts = rule.exception ? HostsFileLine() : ReadHostsFileLine(text);
    if (hosts.isHostsLine && hosts.host.empty()) {
        return Of(Kind::kOther);
    }
    const std::string_view host = hosts.isHostsLine ? hosts.host : text;
    if (!rule.exception && IsPlainHostLine(host)) {
        // A hosts list's line: the host and its subdomains, as "||host^" says.
        read.kind = Kind::kPlainHost;
        rule.hostAnchor = true;
        rule.pattern = host;
        rule.types = kPageTypes;
        rule.pagesToo = true;
        rule.identity = MixHash(HashOn(kHostHashSeed, host));
        rule.hostIdentity = MixHash(HashOn(HashOn(HashOn(kHostHashSeed, "||"), host), "^"));
        return read;
    }
    const RuleOptions parts = SplitRuleOptions(text);
    if (parts.pattern.size() > kMaxPatternLength) {
        return Of(Kind::kOther);
    }
    OptionsRead options;
    if (parts.hasOptions) {
        if (parts.options.empty()) {
            return Of(Kind::kOption, "empty option");
        }
        options = ReadOptions(parts.options, rule);
        if (!options.problem.empty()) {
            return Of(Kind::kOption, options.problem);
        }
    } else {
        rule.types = kDefaultTypes;
    }
    const std::string_view pattern = parts.pattern;
    if (pattern.size() > 2 && pattern.starts_with('/') && pattern.ends_with('/')) {
        rule.regex = true;
        rule.pattern = pattern.substr(1, pattern.size() - 2);
    } else {
        ReadAnchors(pattern, rule);
    }
    // As uBlock Origin does, a rule on a whole host without type options holds for the host's
    // pages too ("strict blocking"); a redirect does not, a page is never answered with one.
    if (!options.typed && rule.redirect == NetworkRule::Redirect::kNone && rule.hostAnchor &&
        IsWholeHost(rule.pattern)) {
        rule.types = kPageTypes;
        rule.pagesToo = true;
    }
    const bool narrowed = rule.types != kDefaultTypes || rule.party != 0 ||
                          rule.methods != kAllMethods || !rule.domains.empty() ||
                          !rule.to.empty() || !rule.denyallow.empty();
    if (!rule.regex && MatchesEverything(rule.pattern) && !narrowed) {
        return Of(Kind::kBadPattern);
    }
    const std::uint64_t patternHash =
        HashOn(HashOn(kHostHashSeed, rule.exception ? "@@" : ""), pattern, !rule.matchCase);
    rule.identity = MixHash(patternHash) + options.identity;
    read.kind = options.badfilter ? Kind::kBadfilter : Kind::kRule;
    return read;
}

}  // namespace lumaru

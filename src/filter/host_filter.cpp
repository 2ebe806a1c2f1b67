#include "filter/host_filter.h"

#include "filter/host_hash.h"
#include "filter/host_name.h"

namespace lumaru {

HostFilter::Verdict HostFilter::Match(std::string_view host) const noexcept {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    if (host.empty() || host.size() > kMaxHostLength || hosts_.size() == 0) {
        return Verdict::kNone;
    }
    const bool withParents = !IsAddressLiteral(host);
    std::uint8_t rules = 0;
    std::uint64_t hash = kHostHashSeed;
    for (std::size_t at = host.size(); at-- > 0;) {
        hash = HostHashStep(hash, host[at]);
        if (at == 0 || (withParents && host[at - 1] == '.')) {
            rules |= hosts_.Find(host.substr(at), hash);
            if (rules & kImportantBlock) {
                return Verdict::kBlocked;
            }
        }
    }
    if (rules & kAllow) {
        return Verdict::kAllowed;
    }
    return rules & kBlock ? Verdict::kBlocked : Verdict::kNone;
}

}  // namespace lumaru

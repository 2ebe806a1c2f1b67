#include "config/page_addresses.h"

#include "net/url_parts.h"

namespace lumaru {

namespace {

template <std::string Endpoints::*member>
std::string& Field(Endpoints& endpoints) {
    return endpoints.*member;
}

template <std::size_t site>
std::string& SiteSearch(Endpoints& endpoints) {
    return endpoints.siteSearchHosts[site];
}

template <std::size_t list>
std::string& FilterListHome(Endpoints& endpoints) {
    return endpoints.filterListHomes[list];
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

const std::array<PageAddressKey, kPageAddressCount> kPageAddressKeys = {{
    {"radio", &Field<&Endpoints::radio>, false},
    {"feedback", &Field<&Endpoints::feedback>, false},
    {"contact", &Field<&Endpoints::contact>, false},
    {"chatgroup", &Field<&Endpoints::chatGroup>, false},
    {"internetprobe", &Field<&Endpoints::internetProbe>, false},
    {"resourcesite", &Field<&Endpoints::resourceSiteBase>, true},
    {"bloglist", &Field<&Endpoints::blogListAddress>, false},
    {"videosearch", &Field<&Endpoints::videoSearchBase>, true},
    {"iqiyisearch", &SiteSearch<0>, true},
    {"qqsearch", &SiteSearch<1>, true},
    {"mgtvsearch", &SiteSearch<2>, true},
    {"lesearch", &SiteSearch<3>, true},
    {"sokusearch", &SiteSearch<4>, true},
    {"livesite", &Field<&Endpoints::liveSite>, true},
    // Without its room every room would play the same page.
    {"roomplayer", &Field<&Endpoints::roomPlayer>, false, "{room}"},
    // The filter lists' homes, in kMovableFilterLists' order.
    {"list-easylist", &FilterListHome<0>, false},
    {"list-easyprivacy", &FilterListHome<1>, false},
    {"list-ublock-filters", &FilterListHome<2>, false},
    {"list-ublock-badware", &FilterListHome<3>, false},
    {"list-ublock-privacy", &FilterListHome<4>, false},
    {"list-ublock-unbreak", &FilterListHome<5>, false},
    {"list-ublock-quick-fixes", &FilterListHome<6>, false},
    {"list-urlhaus-1", &FilterListHome<7>, false},
    {"list-chn-0", &FilterListHome<8>, false},
}};

std::string PageAddressValue(std::string_view value, bool isBase) {
    while (!value.empty() && IsBlank(value.front())) {
        value.remove_prefix(1);
    }
    while (!value.empty() && IsBlank(value.back())) {
        value.remove_suffix(1);
    }
    if (!IsPlainWebAddress(value)) {
        return {};
    }
    if (isBase) {
        const std::size_t hostStart = value.find("://") + 3;
        while (value.size() > hostStart + 1 && value.back() == '/') {
            value.remove_suffix(1);
        }
    }
    return std::string(value);
}

Endpoints WithPageAddresses(Endpoints endpoints, const PageAddresses& addresses) {
    for (std::size_t index = 0; index < kPageAddressCount; ++index) {
        const PageAddressKey& key = kPageAddressKeys[index];
        std::string address = PageAddressValue(addresses[index], key.isBase);
        if (!address.empty() && address.find(key.placeholder) != std::string::npos) {
            key.field(endpoints) = std::move(address);
        }
    }
    return endpoints;
}

}  // namespace lumaru

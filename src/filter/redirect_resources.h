#pragma once

// The resources a redirect rule answers a request with instead of what it asked for: the files of
// uBlock Origin's "web_accessible_resources" folder, named in rules by file name or by one of the
// older names the lists still use ("noopjs" for "noop.js").

#include <cstdint>
#include <string_view>

namespace lumaru {

// The resource a rule names, as a small number: 1 and up; 0 when no such resource is known.
// Letter case counts, as in the file names.
std::uint8_t RedirectResourceOf(std::string_view name) noexcept;

// The file name of a resource number; empty for 0 and for numbers no resource has.
std::string_view RedirectResourceFile(std::uint8_t resource) noexcept;

// How many resources there are; every number from 1 to this one names one.
std::uint8_t RedirectResourceCount() noexcept;

}  // namespace lumaru

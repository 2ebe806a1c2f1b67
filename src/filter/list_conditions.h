#pragma once

// The "!#if" / "!#else" / "!#endif" blocks of one filter list, which hold lines for some platforms
// only. This browser reads them as uBlock Origin on desktop Chromium does ("env_chromium" and
// "ext_ublock" hold, every other condition fails: Firefox, Safari, mobile, uBlock Lite, HTML
// filtering, IP filtering), so rules written for other platforms are left out rather than half
// understood. A condition with "&&" or "||" counts as failing.

#include <cstddef>
#include <string_view>
#include <vector>

namespace lumaru {

class ListConditions {
public:
    // Takes in a directive line and returns true; returns false for any other line. An "!#else" or
    // "!#endif" without its "!#if" changes nothing.
    bool Read(std::string_view line);

    // Whether the lines after the directives read so far apply.
    bool Active() const noexcept { return failing_ == 0; }

private:
    std::vector<bool> holds_;  // per open "!#if": whether its current branch applies
    std::size_t failing_ = 0;  // how many of them do not
};

}  // namespace lumaru

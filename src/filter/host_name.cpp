#include "filter/host_name.h"

namespace lumaru {
namespace {

constexpr std::size_t kMaxLabelLength = 63;

constexpr bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

constexpr bool IsAlnum(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

bool IsHostName(std::string_view host) noexcept {
    if (host.empty() || host.size() > kMaxHostLength) {
        return false;
    }
    std::size_t labelLength = 0;
    for (const char c : host) {
        if (c == '.') {
            if (labelLength == 0) {
                return false;
            }
            labelLength = 0;
            continue;
        }
        const bool inner = labelLength > 0 && (c == '-' || c == '_');
        if ((!IsAlnum(c) && !inner) || ++labelLength > kMaxLabelLength) {
            return false;
        }
    }
    return labelLength > 0;
}

bool IsIpv4Address(std::string_view host) noexcept {
    int parts = 0;
    int digits = 0;
    int value = 0;
    for (const char c : host) {
        if (c == '.') {
            if (digits == 0 || ++parts > 3) {
                return false;
            }
            digits = value = 0;
        } else if (IsDigit(c) && digits < 3) {
            ++digits;
            value = value * 10 + (c - '0');
            if (value > 255) {
                return false;
            }
        } else {
            return false;
        }
    }
    return parts == 3 && digits > 0;
}

bool IsAddressLiteral(std::string_view host) noexcept {
    if (host.starts_with('[')) {
        return true;
    }
    const std::size_t dot = host.rfind('.');
    const std::string_view last = dot == std::string_view::npos ? host : host.substr(dot + 1);
    if (last.empty()) {
        return false;
    }
    for (const char c : last) {
        if (!IsDigit(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace lumaru

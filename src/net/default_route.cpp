#include "net/default_route.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <fstream>
#include <string>

namespace lumaru {
namespace {

// Route flags of the kernel's tables (linux/route.h, linux/ipv6_route.h).
constexpr unsigned long kRouteUp = 0x0001;
constexpr unsigned long kRouteReject = 0x0200;

// Up to N fields of a line split on blanks and tabs; the count found, or N + 1 when it has more.
template <std::size_t N>
std::size_t Fields(std::string_view line, std::array<std::string_view, N>& fields) {
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        if (count == N) {
            return N + 1;
        }
        fields[count++] = line.substr(at, end - at);
        at = end;
    }
    return count;
}

bool AllZeros(std::string_view hex) {
    return !hex.empty() && hex.find_first_not_of('0') == std::string_view::npos;
}

// The value of a field of at most eight hexadecimal digits; false when it is none.
bool ParseHex(std::string_view hex, unsigned long& value) {
    if (hex.size() > 8) {
        return false;
    }
    const char* end = hex.data() + hex.size();
    const auto [stop, error] = std::from_chars(hex.data(), end, value, 16);
    return error == std::errc() && stop == end;
}

bool UsableDefault(std::string_view iface, std::string_view flagsHex) {
    unsigned long flags = 0;
    return iface != "lo" && ParseHex(flagsHex, flags) && (flags & kRouteUp) != 0 &&
           (flags & kRouteReject) == 0;
}

template <typename LineTest>
bool AnyLine(std::string_view table, LineTest isDefault) {
    while (!table.empty()) {
        const std::size_t end = std::min(table.find('\n'), table.size());
        if (isDefault(table.substr(0, end))) {
            return true;
        }
        table.remove_prefix(std::min(end + 1, table.size()));
    }
    return false;
}

// "Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT", after a heading line.
bool Ipv4Default(std::string_view line) {
    std::array<std::string_view, 11> fields;
    return Fields(line, fields) == fields.size() && AllZeros(fields[1]) && fields[1].size() == 8 &&
           AllZeros(fields[7]) && fields[7].size() == 8 && UsableDefault(fields[0], fields[3]);
}

// "destination prefix-length source prefix-length next-hop metric refcount use flags iface".
bool Ipv6Default(std::string_view line) {
    std::array<std::string_view, 10> fields;
    return Fields(line, fields) == fields.size() && AllZeros(fields[0]) && fields[0].size() == 32 &&
           fields[1] == "00" && UsableDefault(fields[9], fields[8]);
}

// The table's text, or at most its first kMaxTableBytes; `cut` tells which.
constexpr std::size_t kMaxTableBytes = std::size_t{1} << 20;

std::string ReadTable(const char* path, bool& cut) {
    std::ifstream file(path);
    std::string text;
    std::array<char, 4096> chunk;
    while (file && text.size() < kMaxTableBytes) {
        file.read(chunk.data(), chunk.size());
        text.append(chunk.data(), static_cast<std::size_t>(file.gcount()));
    }
    cut = file && file.peek() != std::ifstream::traits_type::eof();
    return text;
}

}  // namespace

RouteOut RouteOutIn(std::string_view ipv4Table, std::string_view ipv6Table) {
    if (ipv4Table.empty() && ipv6Table.empty()) {
        return RouteOut::kUnknown;
    }
    return AnyLine(ipv4Table, Ipv4Default) || AnyLine(ipv6Table, Ipv6Default) ? RouteOut::kDefault
                                                                              : RouteOut::kNone;
}

RouteOut SystemRouteOut() {
    // A desktop's tables are a few lines; a router's full table is not read whole at start, and
    // where its default route may lie past what was read, the probe decides.
    bool ipv4Cut = false;
    bool ipv6Cut = false;
    const std::string ipv4 = ReadTable("/proc/net/route", ipv4Cut);
    const std::string ipv6 = ReadTable("/proc/net/ipv6_route", ipv6Cut);
    const RouteOut answer = RouteOutIn(ipv4, ipv6);
    return answer == RouteOut::kNone && (ipv4Cut || ipv6Cut) ? RouteOut::kUnknown : answer;
}

}  // namespace lumaru

#pragma once

// Whether the system has a way out of this machine, as the kernel's routing tables say: the
// quick half of the internet check, asked before its probe so that a machine with no network
// gets its answer at once. Read from /proc with no library beyond the C++ one, where a desktop
// network monitor would load a D-Bus or GLib backend into the program for the same answer.

#include <string_view>

namespace lumaru {

enum class RouteOut {
    kDefault,  // a default route that is up, on an interface other than loopback
    kNone,     // the tables were read and hold no such route
    kUnknown,  // neither table could be read
};

// The answer for the texts of /proc/net/route (IPv4) and /proc/net/ipv6_route; an empty text is a
// table that could not be read. Lines that do not parse are passed over.
RouteOut RouteOutIn(std::string_view ipv4Table, std::string_view ipv6Table);

// The same for this machine's tables; kUnknown too where a table is longer than is read at start
// and what was read holds no default route.
RouteOut SystemRouteOut();

}  // namespace lumaru

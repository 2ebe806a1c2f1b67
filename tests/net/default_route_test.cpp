#include "net/default_route.h"

#include <gtest/gtest.h>

#include <string>

namespace lumaru {
namespace {

// Tables as the kernel prints them, heading and trailing blanks included.
const std::string kIpv4Heading =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT   \n";
const std::string kIpv4Default =
    "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0          \n";
const std::string kIpv4Subnet = "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
const std::string kIpv6Default =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "fd000000000000000000000000000001 00000400 00000003 00000000 00000003     eth0\n";
// The unreachable route the kernel keeps on loopback for IPv6.
const std::string kIpv6LoopbackReject =
    "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
const std::string kIpv6Link =
    "fe800000000000000000000000000000 40 00000000000000000000000000000000 00 "
    "00000000000000000000000000000000 00000100 00000002 00000000 00000001     eth0\n";

struct Case {
    const char* name;
    std::string ipv4;
    std::string ipv6;
    RouteOut expected;
};

TEST(RouteOutTest, DefaultRouteThatIsUpOffLoopback) {
    const Case cases[] = {
        {"IPv4 default", kIpv4Heading + kIpv4Subnet + kIpv4Default, kIpv6Link, RouteOut::kDefault},
        {"IPv6 default only", kIpv4Heading + kIpv4Subnet, kIpv6LoopbackReject + kIpv6Default,
         RouteOut::kDefault},
        {"no IPv4 table, IPv6 default", "", kIpv6Default, RouteOut::kDefault},
        {"only the subnet and link routes", kIpv4Heading + kIpv4Subnet,
         kIpv6Link + kIpv6LoopbackReject, RouteOut::kNone},
        {"default route down",
         kIpv4Heading + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n", "",
         RouteOut::kNone},
        {"default route on loopback",
         kIpv4Heading + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", "",
         RouteOut::kNone},
        {"a rejecting default",
         kIpv4Heading + "eth0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n", "",
         RouteOut::kNone},
        {"a mask that is not zero",
         kIpv4Heading + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t000000FF\t0\t0\t0\n", "",
         RouteOut::kNone},
        {"heading only", kIpv4Heading, "", RouteOut::kNone},
        {"neither table readable", "", "", RouteOut::kUnknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouteOutIn(c.ipv4, c.ipv6), c.expected) << c.name;
    }
}

TEST(RouteOutTest, LinesThatDoNotParseAreNoRoute) {
    const std::string cut = kIpv4Default.substr(0, 20);
    const Case cases[] = {
        {"cut line", kIpv4Heading + cut, "", RouteOut::kNone},
        {"extra field", kIpv4Heading + "eth0\t00000000\t0\t0003\t0\t0\t0\t00000000\t0\t0\t0\tx\n",
         "", RouteOut::kNone},
        {"flags not hexadecimal",
         kIpv4Heading + "eth0\t00000000\t010200C0\tzz03\t0\t0\t0\t00000000\t0\t0\t0\n", "",
         RouteOut::kNone},
        {"short destination", kIpv4Heading + "eth0\t0\t010200C0\t0003\t0\t0\t0\t0\t0\t0\t0\n", "",
         RouteOut::kNone},
        {"bytes", std::string("\0\xff\n\t\t\n", 6), std::string(300, '0'), RouteOut::kNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouteOutIn(c.ipv4, c.ipv6), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace lumaru

#include "config/kept_config.h"

#include <gtest/gtest.h>

#include <random>

namespace lumaru {
namespace {

RemoteConfig Sample() {
    RemoteConfig config;
    for (std::size_t route = 0; route < config.routes.size(); ++route) {
        config.routes[route] = "http://route" + std::to_string(route) + ".example/?url=";
    }
    config.routes[3].clear();
    config.edition10 = "http://tv.example/";
    config.edition12 = "Lumaru\xd3\xb0\xca\xd3";               // GBK caption
    config.edition13 = "line one\nline two\n[edition13]=end";  // line breaks and markup kept
    config.edition3 = "3.01";
    config.editionn3 = "3.00";
    config.downloadUrl = "http://download.example/";
    config.explain = "notice";
    config.addresses[13] = "http://live.example";
    return config;
}

TEST(KeptConfig, KeepsRoutesLinksCaptionSmallBrowserAndAddressesButNoVersionOrNotice) {
    const std::optional<KeptConfig> kept = ParseKeptConfig(KeptConfigBytes(Sample(), "2026-12-12"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->keptOn, "2026-12-12");
    const RemoteConfig& values = kept->values;
    EXPECT_EQ(values.routes, Sample().routes);
    EXPECT_EQ(values.edition10, Sample().edition10);
    EXPECT_EQ(values.edition11, "");
    EXPECT_EQ(values.edition12, Sample().edition12);
    EXPECT_EQ(values.edition13, Sample().edition13);
    EXPECT_EQ(values.addresses, Sample().addresses);
    EXPECT_EQ(values.edition3, "");
    EXPECT_EQ(values.editionn3, "");
    EXPECT_EQ(values.downloadUrl, "");
    EXPECT_EQ(values.explain, "");
}

// A file cut anywhere, by a crash or a full disk, is no kept configuration at all: never a part.
TEST(KeptConfig, EveryCutOfTheFileIsNone) {
    const std::string bytes = KeptConfigBytes(Sample(), "2026-12-12");
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_FALSE(ParseKeptConfig(std::string_view(bytes).substr(0, length))) << length;
    }
}

TEST(KeptConfig, ForeignOrDamagedBytesAreNone) {
    const std::string good = KeptConfigBytes(Sample(), "2026-12-12");
    std::string wrongLength = good;
    wrongLength.replace(wrongLength.find("edition111 ") + 11, 2, "99");
    std::string noRoute = KeptConfigBytes(RemoteConfig{}, "2026-12-12");
    std::mt19937 random(7);
    std::string noise(4096, '\0');
    for (char& byte : noise) {
        byte = static_cast<char>(random());
    }
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"random bytes", noise},
        {"another program's file", "[Settings]\nroute=http://x/\n"},
        {"a later format", "Lumaru kept configuration 2\n" + good.substr(good.find('\n') + 1)},
        {"a bad day", "Lumaru kept configuration 1\nkept 2026-1-12\nend\n"},
        {"a length past the end", wrongLength},
        {"a huge length",
         "Lumaru kept configuration 1\nkept 2026-12-12\nedition111 "
         "99999999999999999999999\nx\nend\n"},
        {"bytes after the end", good + "more"},
        {"no route", noRoute},
        {"too large", good + std::string(kMaxKeptConfigBytes, ' ')},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ParseKeptConfig(c.bytes)) << c.what;
    }
}

TEST(KeptConfig, KeysItDoesNotKnowAreSkipped) {
    const std::string bytes =
        "Lumaru kept configuration 1\nkept 2026-12-12\nnewkey 3\nabc\nedition3 4\n3.01\n"
        "edition9 8\nhttp://x\nend\n";
    const std::optional<KeptConfig> kept = ParseKeptConfig(bytes);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->values.routes[8], "http://x");
    EXPECT_EQ(kept->values.edition3, "");
}

TEST(KeptConfig, AStartOnKeptValuesKeepsThePagesVersionsAndNotice) {
    RemoteConfig page;
    page.edition3 = "3.00";
    page.editionn3 = "3.00";
    page.explain = "page notice";
    TakeKeptValues(Sample(), page);
    EXPECT_EQ(page.routes, Sample().routes);
    EXPECT_EQ(page.edition12, Sample().edition12);
    EXPECT_EQ(page.addresses, Sample().addresses);
    EXPECT_EQ(page.edition3, "3.00");
    EXPECT_EQ(page.editionn3, "3.00");
    EXPECT_EQ(page.downloadUrl, "");
    EXPECT_EQ(page.explain, "page notice");
}

}  // namespace
}  // namespace lumaru

#include "filter/document_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "filter/network_filter_builder.h"

namespace lumaru {
namespace {

NetworkFilter FilterOf(std::string_view suffixes) {
    NetworkFilterBuilder builder;
    builder.SetPublicSuffixList(suffixes);
    builder.AddFilterList("||ads.example^$domain=d1.example|d4.example\n||cdn.site.example^$3p\n");
    return std::move(builder).Build();
}

// Documents kept or read again, each verdict is the one Match gives reading the document itself:
// with more documents than are kept, in any order, and for two filters whose public suffixes
// differ (a document read for one is not taken for the other).
TEST(DocumentCache, GivesEveryRequestItsOwnDocument) {
    const NetworkFilter example = FilterOf("example\n");
    const NetworkFilter site = FilterOf("site.example\n");
    DocumentCache cache;
    const std::string order = "0123450110254321043";
    for (int round = 0; round < 2; ++round) {
        for (const char d : order) {
            const std::string document = "https://www.d" + std::string(1, d) + ".example";
            for (const NetworkFilter* filter : {&example, &site}) {
                for (const char* url : {"https://ads.example/a.js", "https://cdn.site.example/b.js",
                                        "https://x.site.example/c.js"}) {
                    const FilterRequest request{url, document, RequestType::kScript};
                    EXPECT_EQ(
                        filter->Match({url, {}, RequestType::kScript}, cache.Get(*filter, document))
                            .action,
                        filter->Match(request).action)
                        << url << " from " << document;
                }
            }
        }
        cache.Clear();
    }
    // An address too long to keep is read for each request.
    const std::string longDocument = "https://www.d1.example/" + std::string(400, 'x');
    EXPECT_EQ(example
                  .Match({"https://ads.example/a.js", {}, RequestType::kScript},
                         cache.Get(example, longDocument))
                  .action,
              FilterVerdict::Action::kBlock);
}

}  // namespace
}  // namespace lumaru

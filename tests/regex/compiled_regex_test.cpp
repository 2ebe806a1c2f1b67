#include "regex/compiled_regex.h"
#include "regex/lazy_regex.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace lumaru {
namespace {

TEST(CompiledRegex, MatchesManySubjectsWithOnePattern) {
    struct Case {
        std::string_view pattern;
        bool caseSensitive;
        std::string_view subject;
        bool matches;
    };
    const Case cases[] = {
        {R"(^https?:\/\/[a-z]{3}\.example\/ad\d+\.js$)", false, "https://cdn.example/ad12.js",
         true},
        {R"(^https?:\/\/[a-z]{3}\.example\/ad\d+\.js$)", false, "https://cdn.example/ad12.js?x",
         false},
        {"banner", false, "https://x.example/BANNER.gif", true},
        {"banner", true, "https://x.example/BANNER.gif", false},
        {"[^]x", false, "\nx", true},            // [^] matches any byte, a line feed too
        {"a.b", false, "a\nb", false},           // the dot does not
        {"\\w+$", false, "caf\xc3\xa9", false},  // \w is ASCII; bytes need not be UTF-8
        {"^$", false, "", true},
    };
    for (const bool jit : {false, true}) {
        for (const Case& c : cases) {
            CompiledRegex regex;
            ASSERT_TRUE(regex.Compile(c.pattern, c.caseSensitive, jit)) << c.pattern;
            EXPECT_EQ(regex.Matches(c.subject), c.matches) << c.pattern << " / " << c.subject;
            EXPECT_GT(regex.MemoryBytes(), 0u);
        }
    }
}

TEST(CompiledRegex, RejectedPatternsAndRunawayBacktrackingMatchNothing) {
    CompiledRegex regex;
    EXPECT_TRUE(regex.Compile("a"));
    EXPECT_FALSE(regex.Compile("(unclosed"));
    EXPECT_FALSE(regex.Compiled());
    EXPECT_FALSE(regex.Matches("(unclosed"));
    EXPECT_EQ(regex.MemoryBytes(), 0u);
    EXPECT_TRUE(CompiledRegex::Accepts("a+", true));
    EXPECT_FALSE(CompiledRegex::Accepts("(unclosed"));
    EXPECT_FALSE(CompiledRegex::Accepts("\\"));

    // Exponential backtracking ends at the limit instead of running for ever.
    ASSERT_TRUE(regex.Compile("^(a+)+$"));
    EXPECT_FALSE(regex.Matches(std::string(40, 'a') + "b"));
    EXPECT_TRUE(regex.Matches(std::string(40, 'a')));
}

TEST(CompiledRegex, ThreadsMatchTheSamePatternAtOnce) {
    CompiledRegex regex;
    ASSERT_TRUE(regex.Compile(R"(/ads?/[0-9]+\.js)", false, true));
    std::vector<std::thread> threads;
    std::vector<int> counts(4);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const std::string url = "https://x.example/" + std::string(i % 2 ? "ad" : "img") +
                                        "/" + std::to_string(i) + ".js";
                counts[t] += regex.Matches(url);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const int count : counts) {
        EXPECT_EQ(count, 1000);
    }
}

TEST(LazyRegex, CompilesOnItsFirstMatchOnly) {
    LazyRegex regex(R"(^https?:\/\/[a-z]+\.example\/ad\d+\.js$)", false);
    const std::size_t asText = regex.MemoryBytes();
    EXPECT_FALSE(regex.Compiled());
    EXPECT_TRUE(regex.Matches("HTTPS://cdn.example/ad7.js"));
    EXPECT_TRUE(regex.Compiled());
    EXPECT_GT(regex.MemoryBytes(), asText);
    EXPECT_FALSE(regex.Matches("https://cdn.example/img7.js"));

    LazyRegex caseSensitive("Banner", true);
    EXPECT_FALSE(caseSensitive.Matches("banner"));
    EXPECT_TRUE(caseSensitive.Matches("/Banner"));

    // Moved while building: the compiled code goes along.
    LazyRegex moved = std::move(regex);
    EXPECT_TRUE(moved.Compiled());
    EXPECT_TRUE(moved.Matches("https://cdn.example/ad1.js"));

    // A pattern that slipped past the check matches nothing, and is not compiled again.
    LazyRegex rejected("(unclosed", false);
    EXPECT_FALSE(rejected.Matches("(unclosed"));
    EXPECT_TRUE(rejected.Compiled());
    EXPECT_FALSE(rejected.Matches("(unclosed"));
}

TEST(LazyRegex, ThreadsRacingToTheFirstMatchAgree) {
    for (int round = 0; round < 20; ++round) {
        const LazyRegex regex(R"(/ads?/[0-9]+\.js)", false);
        std::vector<std::thread> threads;
        std::vector<int> counts(4);
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 50; ++i) {
                    counts[t] += regex.Matches("https://x.example/" +
                                               std::string(i % 2 ? "ad" : "img") + "/1.js");
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (const int count : counts) {
            EXPECT_EQ(count, 25);
        }
    }
}

}  // namespace
}  // namespace lumaru

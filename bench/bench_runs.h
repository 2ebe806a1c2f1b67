#pragma once

// What the window benchmarks share: the number of runs asked for, and the median of a figure.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumaru::bench {

// The value of "--runs N" among the arguments (at least 1), or `fallback`.
inline int RunsFromArguments(int argc, char** argv, int fallback) {
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0) {
            return std::max(1, std::atoi(argv[i + 1]));
        }
    }
    return fallback;
}

inline double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace lumaru::bench

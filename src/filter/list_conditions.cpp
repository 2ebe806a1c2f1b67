#include "filter/list_conditions.h"

namespace lumaru {
namespace {

bool Holds(std::string_view condition) {
    while (condition.starts_with(' ') || condition.starts_with('\t')) {
        condition.remove_prefix(1);
    }
    if (condition.find_first_of("&|()") != std::string_view::npos) {
        return false;
    }
    const bool negated = condition.starts_with('!');
    if (negated) {
        condition.remove_prefix(1);
    }
    if (condition.find_first_of("! \t") != std::string_view::npos) {
        return false;
    }
    const bool holds = condition == "env_chromium" || condition == "ext_ublock";
    return holds != negated;
}

}  // namespace

bool ListConditions::Read(std::string_view line) {
    if (line.starts_with("!#if ")) {
        holds_.push_back(Holds(line.substr(5)));
        if (!holds_.back()) {
            ++failing_;
        }
        return true;
    }
    if (line == "!#else") {
        if (!holds_.empty()) {
            holds_.back() = !holds_.back();
            if (holds_.back()) {
                --failing_;
            } else {
                ++failing_;
            }
        }
        return true;
    }
    if (line == "!#endif") {
        if (!holds_.empty()) {
            if (!holds_.back()) {
                --failing_;
            }
            holds_.pop_back();
        }
        return true;
    }
    return false;
}

}  // namespace lumaru

// NetworkFilterBuilder's last stage: what is kept packed into the filter's arrays, the texts
// each once in one arena, the rules renumbered in the order the index reads them.
#include <algorithm>
#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "filter/network_filter_builder.h"

namespace lumaru {
namespace {

// Texts laid side by side, each once: a flat table finds one placed already by its hash (8 bytes a
// text, where a node of std::unordered_map takes some 50).
class TextArena {
public:
    // Room for `texts` texts of `bytes` bytes in all, so that neither the arena nor its table
    // grows while it is within them.
    TextArena(std::size_t texts, std::size_t bytes) : slots_(std::bit_ceil(texts * 4 / 3 + 16)) {
        bytes_.reserve(bytes);
    }

    std::uint32_t Place(std::string_view text) {
        if (text.empty()) {
            return 0;
        }
        if ((placed_ + 1) * 4 > slots_.size() * 3) {
            Grow();
        }
        Slot& slot = SlotOf(text, slots_);
        if (slot.length == 0) {
            slot = {static_cast<std::uint32_t>(bytes_.size()),
                    static_cast<std::uint32_t>(text.size())};
            bytes_ += text;
            ++placed_;
        }
        return slot.offset;
    }

    std::string Bytes() && { return std::move(bytes_); }

private:
    struct Slot {
        std::uint32_t offset = 0;
        std::uint32_t length = 0;  // 0: empty
    };

    // The slot holding the text, or the empty one where it goes.
    Slot& SlotOf(std::string_view text, std::vector<Slot>& slots) const {
        const std::size_t mask = slots.size() - 1;
        for (std::size_t at = std::hash<std::string_view>{}(text)&mask;; at = (at + 1) & mask) {
            Slot& slot = slots[at];
            if (slot.length == 0 ||
                std::string_view(bytes_).substr(slot.offset, slot.length) == text) {
                return slot;
            }
        }
    }

    void Grow() {
        std::vector<Slot> grown(std::max<std::size_t>(1024, slots_.size() * 2));
        for (const Slot& slot : slots_) {
            if (slot.length != 0) {
                SlotOf(std::string_view(bytes_).substr(slot.offset, slot.length), grown) = slot;
            }
        }
        slots_ = std::move(grown);
    }

    std::string bytes_;
    std::vector<Slot> slots_;
    std::size_t placed_ = 0;
};

}  // namespace

void NetworkFilterBuilder::PackFilter(Filing& filing) {
    using Rule = NetworkFilter::Rule;
    NetworkFilter& filter = filter_;
    const auto nameOf = [&](const NetworkFilter::DomainEntry& entry) {
        return std::string_view(filter.bytes_).substr(entry.offset, entry.length);
    };

    // The texts the filter keeps, each once, in a new arena: the patterns as the rules are
    // numbered, then the hosts of the domain lists. Room for them all is taken at once.
    std::size_t texts = filter.entries_.size();
    std::size_t textBytes = 0;
    for (const NetworkFilter::DomainEntry& entry : filter.entries_) {
        textBytes += entry.length;
    }
    std::vector<bool> counted(pending_.size());
    const auto count = [&](std::uint32_t old) {
        const Pending& pending = pending_[old];
        if (!counted[old]) {
            counted[old] = true;
            ++texts;
            textBytes +=
                (pending.flags & NetworkFilter::kRegex)
                    ? filter.regexLiterals_[filter.conditions_[pending.conditions].regex].count
                    : pending.patternLength;
        }
    };
    for (const auto& [key, ref] : filing.keyed) {
        count(ref & NetworkFilter::kRuleMask);
    }
    for (const auto& types : filing.unkeyed) {
        for (const std::vector<std::uint32_t>& rules : types) {
            for (const std::uint32_t old : rules) {
                count(old);
            }
        }
    }
    counted = {};
    TextArena arena(texts, textBytes);
    const auto place = [&](std::string_view text) { return arena.Place(text); };

    // Rules are renumbered in the order their keys sort in, so that the rules a lookup tries lie
    // side by side; the dead ones, their regular expressions and their conditions go. The two
    // halves of a rule kept in two groups share their regular expression.
    constexpr std::uint32_t kUnnumbered = UINT32_MAX;
    std::vector<std::uint32_t> renumbered(pending_.size(), kUnnumbered);
    std::vector<std::uint32_t> regexNumbers(filter.regexLiterals_.size(), kUnnumbered);
    std::vector<std::uint32_t> conditionNumbers(filter.conditions_.size(), kUnnumbered);
    std::vector<Rule> rules;
    rules.reserve(filing.keyed.size());
    std::vector<Conditions> conditions;
    conditions.reserve(filter.conditions_.size() + 1);
    std::vector<LazyRegex> regexes;
    regexes.reserve(filter.regexLiterals_.size());
    std::vector<NetworkFilter::Range> regexLiterals;
    regexLiterals.reserve(filter.regexLiterals_.size());
    const auto renumber = [&](std::uint32_t old) {
        if (renumbered[old] != kUnnumbered) {
            return renumbered[old];
        }
        renumbered[old] = static_cast<std::uint32_t>(rules.size());
        const Pending& pending = pending_[old];
        Rule& rule = rules.emplace_back();
        rule.types = pending.types;
        rule.flags = pending.flags;
        rule.party = pending.party;
        rule.pairs = pending.pairs;
        rule.tokenAt = pending.tokenAt;
        if (!(pending.flags & NetworkFilter::kRegex)) {
            rule.pattern = place(PatternOf(pending));
            rule.patternLength = pending.patternLength;
        }
        std::uint32_t& number = conditionNumbers[pending.conditions];
        if (number == kUnnumbered) {
            number = static_cast<std::uint32_t>(conditions.size());
            Conditions kept = filter.conditions_[pending.conditions];
            if (pending.flags & NetworkFilter::kRegex) {
                std::uint32_t& regex = regexNumbers[kept.regex];
                if (regex == kUnnumbered) {
                    regex = static_cast<std::uint32_t>(regexes.size());
                    regexes.push_back(std::move(filter.regexes_[kept.regex]));
                    const NetworkFilter::Range literal = filter.regexLiterals_[kept.regex];
                    regexLiterals.push_back(
                        {place(
                             std::string_view(filter.bytes_).substr(literal.begin, literal.count)),
                         literal.count});
                }
                kept.regex = regex;
            }
            conditions.push_back(kept);
        }
        rule.conditions = static_cast<std::uint16_t>(number);
        return renumbered[old];
    };
    // Conditions number 0 stays the one with none.
    if (!conditionNumbers.empty()) {
        conditionNumbers[0] = 0;
    }
    conditions.push_back(NoConditions());

    // The index: keys whose buckets and low halves (but their bits naming groups) agree are one;
    // each bucket's keys side by side.
    std::sort(filing.keyed.begin(), filing.keyed.end());
    std::size_t keys = 0;
    for (std::size_t i = 0; i < filing.keyed.size(); ++i) {
        keys += i == 0 || filing.keyed[i].first != filing.keyed[i - 1].first;
    }
    filter.seen_.assign(std::bit_ceil(std::max<std::size_t>(keys * 16, 64)) / 64, 0);
    const std::size_t bucketCount = std::max<std::size_t>(keys / 4, 1);
    for (auto& [key, ref] : filing.keyed) {
        const std::size_t bit = (key >> 20) & (filter.seen_.size() * 64 - 1);
        filter.seen_[bit / 64] |= std::uint64_t{1} << (bit % 64);
        key = std::uint64_t{NetworkFilter::KeyBucketOf(key, bucketCount)} << 32 |
              (static_cast<std::uint32_t>(key) & ~NetworkFilter::kTagGroups);
    }
    std::sort(filing.keyed.begin(), filing.keyed.end());
    filing.keyed.erase(std::unique(filing.keyed.begin(), filing.keyed.end()), filing.keyed.end());
    filter.keyBuckets_.assign(bucketCount + 1, 0);
    filter.keys_.clear();
    filter.keys_.reserve(keys + 1);
    filter.refs_.clear();
    filter.refs_.reserve(filing.keyed.size());
    for (std::size_t i = 0; i < filing.keyed.size(); ++i) {
        const std::uint64_t key = filing.keyed[i].first;
        if (i == 0 || key != filing.keyed[i - 1].first) {
            filter.keys_.push_back(
                {static_cast<std::uint32_t>(key), static_cast<std::uint32_t>(filter.refs_.size())});
            ++filter.keyBuckets_[(key >> 32) + 1];
        }
        const std::uint32_t group = filing.keyed[i].second & ~NetworkFilter::kRuleMask;
        filter.keys_.back().tag |= 1u << (group >> NetworkFilter::kGroupShift);
        filter.refs_.push_back(group | renumber(filing.keyed[i].second & NetworkFilter::kRuleMask));
    }
    for (std::size_t b = 1; b <= bucketCount; ++b) {
        filter.keyBuckets_[b] += filter.keyBuckets_[b - 1];
    }
    filter.keys_.push_back({0, static_cast<std::uint32_t>(filter.refs_.size())});
    if (filing.keyed.empty()) {
        filter.keys_.clear();
        filter.keyBuckets_.clear();
        filter.seen_.clear();
    }
    for (std::size_t group = 0; group < NetworkFilter::kGroupCount; ++group) {
        for (std::size_t type = 0; type < kRequestTypeCount; ++type) {
            NetworkFilter::Range& range = filter.unkeyed_[group][type];
            range.begin = static_cast<std::uint32_t>(filter.refs_.size());
            for (const std::uint32_t old : filing.unkeyed[group][type]) {
                filter.refs_.push_back(renumber(old));
            }
            range.count = static_cast<std::uint32_t>(filter.refs_.size() - range.begin);
        }
    }
    for (NetworkFilter::DomainEntry& entry : filter.entries_) {
        entry.offset = place(nameOf(entry));
    }
    filter.rules_ = std::move(rules);
    filter.conditions_ = std::move(conditions);
    filter.regexes_ = std::move(regexes);
    filter.regexLiterals_ = std::move(regexLiterals);
    filter.bytes_ = std::move(arena).Bytes();

    filter.bytes_.shrink_to_fit();
    filter.rules_.shrink_to_fit();
    filter.conditions_.shrink_to_fit();
    filter.regexes_.shrink_to_fit();
    filter.regexLiterals_.shrink_to_fit();
    filter.entries_.shrink_to_fit();
    filter.lists_.shrink_to_fit();
    filter.keys_.shrink_to_fit();
    filter.refs_.shrink_to_fit();
}

}  // namespace lumaru

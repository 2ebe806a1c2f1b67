// libFuzzer targets for the filter lists' own parsers of outside data, chosen at build time by
// LUMARU_FUZZ_TARGET: the catalogue of lists (JSON), a kept copy read back from disk, and a
// downloaded text judged as a list. Each gives its empty or partial result for any bytes, never a
// crash or a read outside the input; round trips are checked where they must hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lists/kept_list.h"
#include "lists/list_catalogue.h"
#include "lists/list_plan.h"
#include "lists/list_text.h"

namespace {

using namespace lumaru;

// Only the chosen target's function is called in each build.
#define FUZZ_TARGET [[maybe_unused]] void

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

FUZZ_TARGET FuzzFilterCatalogue(std::string_view input) {
    for (const CatalogueList& list : ParseCatalogue(input)) {
        Check(!list.key.empty());
        DisplayTitle(list.title);
        for (const std::string& address : list.homes) {
            Check(IsListAddress(address));
        }
    }
    DisplayTitle(input);
}

FUZZ_TARGET FuzzKeptList(std::string_view input) {
    const std::optional<KeptListFile> kept = ParseKeptList(input);
    if (kept) {
        // What was read writes back to the same bytes' meaning.
        const std::string again = KeptListBytes(kept->info, kept->text);
        const std::optional<KeptListFile> reread = ParseKeptList(again);
        Check(reread && reread->text == kept->text && reread->info.etag == kept->info.etag);
    }
    // A check's file read back writes the same check again.
    if (const std::optional<KeptListCheck> check = ParseKeptCheck(input)) {
        const std::optional<KeptListCheck> again = ParseKeptCheck(KeptCheckBytes(*check));
        Check(again && again->checked == check->checked && again->address == check->address &&
              again->etag == check->etag && again->lastModified == check->lastModified);
    }
    // Any text and any field values are kept whole.
    KeptListInfo info;
    info.etag = std::string(input.substr(0, 64));
    const std::string bytes = KeptListBytes(info, input);
    const std::optional<KeptListFile> back = ParseKeptList(bytes);
    Check(back && back->text == input);
}

FUZZ_TARGET FuzzListText(std::string_view input) {
    ListLimits limits;
    limits.maxBytes = 1 << 16;
    limits.maxRules = 1000;
    const ListCheck check = CheckListText(
        input, CharsetOfContentType(input.substr(0, 80)), limits,
        {.rules = input.size() % 50, .header = ReadListHeader(input.substr(input.size() / 2))});
    Check(!check.Accepted() || check.count <= limits.maxRules);
    ReadListHeader(input);
    CountRules(input);
    ParseExpires(input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LUMARU_FUZZ_TARGET(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}

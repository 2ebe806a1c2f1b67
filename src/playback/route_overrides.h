#pragma once

#include <QString>
#include <optional>

#include "common/shared_state.h"

namespace lumaru {

// The routes of the user's own: a prefix per route that plays instead of the page's, kept in the
// user's settings. Only a web address counts: anything else read back is no override.
RouteTable LoadRouteOverrides();
void SaveRouteOverrides(const RouteTable& overrides);

// Reads the user's overrides into the shared state, where play, pop-up replay, the route test, the
// search window and the catalogue take them.
void ApplySavedRouteOverrides();

// What a typed override stands for: the text without surrounding blanks, empty for none (the
// page's prefix plays again), or nothing, with the reason in `problem`, when it is not an http
// or https address.
std::optional<std::string> RouteOverrideFromText(const QString& text, QString* problem);

}  // namespace lumaru

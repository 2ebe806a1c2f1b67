#pragma once

#include <QString>

#include "lists/list_update.h"

namespace lumaru {

// What the filter lists' dialog says about a list that could not be brought up to date: the
// reason, in words a user can act on.
QString DescribeListProblem(const ListProblem& problem, const ListLimits& limits = {});

// A count as the dialog writes it, with its thousands grouped ("12,345").
QString CountText(std::size_t count);

}  // namespace lumaru

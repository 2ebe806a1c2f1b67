#pragma once

#include "lists/list_plan.h"

namespace lumaru {

// Which filter lists the user switched off, the catalogue's lists they added and their own list
// addresses, kept in the user's settings (lumaru.conf, section [filterlists]). A damaged settings
// file gives no choices: every shipped list on.
ListChoices ReadListChoices();
void WriteListChoices(const ListChoices& choices);

}  // namespace lumaru

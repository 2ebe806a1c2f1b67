#pragma once

#include "instance/single_instance.h"

namespace lumaru {

// Requests from outside the running program: the address on its own command line, and what later
// starts hand over (come to the front, play an address). They are carried out by the main window
// once it has read the routes; until then they wait, and when the version check closed the main
// window they are dropped.
void TakeOutsideRequest(const InstanceRequest& request);

// Every later start's request goes to TakeOutsideRequest.
void TakeRequestsOf(SingleInstance* instance);

// The main window has loaded and read the routes: the waiting requests are carried out, and from
// now on each one as it comes.
void StartUpFinished();

// Back to a fresh start, for a process that starts the program more than once (tests).
void ResetOutsideRequests();

}  // namespace lumaru

#pragma once

#include <QString>

#include "config/remote_config.h"

namespace lumaru {

// The kept file of the last good configuration, in the user's data folder.
QString KeptConfigPath();

// The configuration this run starts with, read once while the program starts. The page at the
// endpoints' address is read; when it gave a route, its values are kept for later starts. When it
// gave none (unreachable, timed out, no article, an empty article), the routes, captions, links,
// small browser and addresses come from the last kept values, and the notice says so with the day
// they were kept. With neither, and no notice from the page either, the notice says that the page
// could not be read and where routes can be set. The values go into the shared state, and the
// page's addresses are laid over the endpoints, before any window that uses them can open. Hands
// back the whole set.
RemoteConfig ReadStartConfiguration();

}  // namespace lumaru

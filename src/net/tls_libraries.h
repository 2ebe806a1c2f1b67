#pragma once

namespace lumaru {

// Starts the TLS libraries that come with libcurl as lean as this program can use them. Called
// once, before libcurl's own global start.
void PrepareTlsLibraries();

}  // namespace lumaru

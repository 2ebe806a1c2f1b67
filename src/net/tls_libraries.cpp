#include "net/tls_libraries.h"

#include <openssl/ssl.h>

// libcurl speaks TLS through OpenSSL; GnuTLS comes into the process only with libcurl's LDAP and
// RTMP back ends, which call gnutls_global_init() themselves before they use it. Left alone,
// GnuTLS starts itself as it loads (its random generator, its crypto back end, p11-kit), about
// 0.8 MiB made resident for nothing. Defining this function in the program is GnuTLS's own way to
// skip that start (its GNUTLS_SKIP_GLOBAL_INIT); the linker exports it from the executable, since
// libgnutls asks for it by name.
extern "C" int _gnutls_global_init_skip(void) {  // NOLINT(bugprone-reserved-identifier)
    return 1;
}

namespace lumaru {

void PrepareTlsLibraries() {
    // OpenSSL's error texts serve only to word an error for a person, and this program never asks
    // libcurl for its words. libcurl's start loads libcrypto's texts (half a megabyte made
    // resident) and its first TLS connection libssl's. The first start decides: once OpenSSL has
    // started without them, neither loads them.
    OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_SSL_STRINGS | OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS,
                     nullptr);
}

}  // namespace lumaru

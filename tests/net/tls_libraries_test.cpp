// The TLS libraries that come with libcurl start lean once the program fetches: GnuTLS finds the
// program's request to skip its own start, and OpenSSL starts without its error texts.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include "loopback_http_server.h"
#include "net/fetch_page.h"

namespace lumaru {
namespace {

using test::LoopbackHttpServer;
using test::Reply;
using test::Request;

template <typename Function>
Function* Lookup(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_DEFAULT, name));
}

TEST(TlsLibraries, StartLeanWithTheFirstFetch) {
    LoopbackHttpServer server([](const Request&) { return Reply::Ok("page"); });
    EXPECT_EQ(FetchPage(server.Url("/")), "page");

    // libgnutls looks the skip up by name: unless the executable exports the program's
    // definition, it finds its own, which says "start".
    auto* skip = Lookup<int()>("_gnutls_global_init_skip");
    ASSERT_NE(skip, nullptr);
    EXPECT_EQ(skip(), 1);

    // libcurl's own start would have loaded libcrypto's texts.
    auto* reason = Lookup<const char*(unsigned long)>("ERR_reason_error_string");
    ASSERT_NE(reason, nullptr);
    EXPECT_EQ(reason(ERR_PACK(ERR_LIB_EVP, 0, EVP_R_BAD_DECRYPT)), nullptr);
}

}  // namespace
}  // namespace lumaru

#include "post/network_failure.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillmar::post {
namespace {

using namespace platform;

const platform::ca_certificates no_cas{};
const platform::ca_certificates given_cas{"private-ca.pem", "-----BEGIN CERTIFICATE-----\n"};

struct worded_case {
    network_fault fault;
    std::string host;
    const platform::ca_certificates* cas;
    std::string line;
};

TEST(NetworkFailure, EachKindIsWordedForTheServerAskedFor) {
    using enum network_fault_kind;
    const std::vector<worded_case> cases = {
        {{cannot_connect, network_reason::system, "Connection refused"}, "news.example", &no_cas,
         "cannot connect to news.example:563: Connection refused"},
        {{cannot_connect, network_reason::no_answer}, "2001:db8::1", &no_cas,
         "cannot connect to [2001:db8::1]:563: no answer within the time limit"},
        {{cannot_connect, network_reason::no_winsock}, "news.example", &no_cas,
         "cannot connect to news.example:563: Winsock cannot be started"},
        {{cannot_start_tls, network_reason::system, ""}, "news.example", &no_cas, "cannot start TLS: reason unknown"},
        {{system_cas_unreadable, network_reason::system, "no such file"}, "news.example", &no_cas,
         "cannot read the system's certificates: no such file"},
        {{ca_file_unreadable, network_reason::no_pem_certificate}, "news.example", &given_cas,
         "cannot read the CA file private-ca.pem: it holds no PEM certificate"},
        {{ca_file_unreadable, network_reason::unreadable_certificate, "bad base64 decode", certificate_fault::other, 2},
         "news.example", &given_cas,
         "cannot read the CA file private-ca.pem: its certificate number 2 cannot be read: bad base64 decode"},
        {{ca_file_unreadable, network_reason::unreadable_certificate, "", certificate_fault::other, 1}, "news.example",
         &given_cas, "cannot read the CA file private-ca.pem: its certificate number 1 cannot be read"},
        {{handshake_failed, network_reason::system, "wrong version number"}, "192.0.2.7", &no_cas,
         "the TLS handshake with 192.0.2.7:563 failed: wrong version number"},
        {{handshake_failed, network_reason::record_sizes_unknown}, "news.example", &no_cas,
         "the TLS handshake with news.example:563 failed: the record sizes are unknown"},
        {{cannot_send, network_reason::no_answer}, "news.example", &no_cas,
         "cannot send to news.example:563: no answer within the time limit"},
        {{cannot_read, network_reason::system, "Connection reset by peer"}, "news.example", &no_cas,
         "cannot read from news.example:563: Connection reset by peer"},
        {{closed}, "news.example", &no_cas, "news.example:563 closed the connection"},
        {{no_whole_line}, "news.example", &no_cas, "news.example:563 sent no whole line within the time limit"},
        {{line_too_long, network_reason::system, "", certificate_fault::other, 16384}, "news.example", &no_cas,
         "news.example:563 sent a line longer than 16384 bytes"},
        // What ended the handshake, after the handshake's words.
        {{cannot_read, network_reason::system, "reset", certificate_fault::other, 0, true}, "news.example", &no_cas,
         "the TLS handshake with news.example:563 failed: cannot read from news.example:563: reset"},
        {{not_tls_server, network_reason::system, "", certificate_fault::other, 0, true}, "news.example", &no_cas,
         "the TLS handshake with news.example:563 failed: the server did not answer as a TLS server does"},
    };
    for (const worded_case& c : cases) {
        const failure f = network_failure(c.fault, c.host, "563", *c.cas);
        EXPECT_EQ(f.line, c.line);
        EXPECT_EQ(f.cause, "");
    }
}

TEST(NetworkFailure, ACertificateIsRefusedWithItsFix) {
    using enum certificate_fault;
    constexpr network_fault_kind untrusted = network_fault_kind::untrusted_certificate;
    const std::string prefix = "the TLS certificate of news.example:563 is not trusted: ";
    const std::vector<worded_case> cases = {
        {{untrusted, network_reason::system, "", untrusted_issuer}, "news.example", &no_cas,
         "it was not issued by a certification authority this machine trusts; if a private CA issued it, give that "
         "CA's certificate with --cacert FILE"},
        {{untrusted, network_reason::system, "", untrusted_issuer}, "news.example", &given_cas,
         "it was issued neither by a certification authority this machine trusts nor by one in private-ca.pem; give "
         "the certificate of the CA that issued it with --cacert FILE"},
        {{untrusted, network_reason::system, "", not_for_host}, "news.example", &no_cas,
         "it is not for news.example; give --server a name or address the certificate is for"},
        {{untrusted, network_reason::system, "", bad_signature}, "news.example", &given_cas,
         "a signature on it does not verify with its issuer's key; give the certificate of the CA that issued it "
         "with --cacert FILE"},
        {{untrusted, network_reason::system, "certificate rejected", other}, "news.example", &no_cas,
         "certificate rejected; if a private CA issued it, give that CA's certificate with --cacert FILE"},
        {{untrusted, network_reason::chain_not_built, "out of memory (0x8007000E)", other}, "news.example", &no_cas,
         "its chain cannot be built: out of memory (0x8007000E); if a private CA issued it, give that CA's "
         "certificate with --cacert FILE"},
        {{untrusted, network_reason::policy_failed, "bad (0x1)", other}, "news.example", &no_cas,
         "the system's policy could not judge it: bad (0x1); if a private CA issued it, give that CA's certificate "
         "with --cacert FILE"},
        {{untrusted, network_reason::chain_faults, "00000040", other}, "news.example", &no_cas,
         "its chain has faults (status 0x00000040); if a private CA issued it, give that CA's certificate with "
         "--cacert FILE"},
        {{untrusted, network_reason::no_server_certificate}, "news.example", &no_cas, "the server sent none"},
    };
    for (const worded_case& c : cases) EXPECT_EQ(network_failure(c.fault, c.host, "563", *c.cas).line, prefix + c.line);
}

}  // namespace
}  // namespace quillmar::post

#include "post/network_failure.h"

#include <cstddef>
#include <string_view>

#include "common/messages.h"

namespace quillmar::post {

namespace {

using platform::certificate_fault;
using platform::network_fault;
using platform::network_fault_kind;
using platform::network_reason;

static_assert(static_cast<std::size_t>(certificate_fault::other) + 1 == messages::certificate::faults.size(),
              "a certificate fault without its words");
static_assert(static_cast<std::size_t>(network_reason::chain_faults) == messages::network::reasons.size(),
              "a reason without its words");

// The words of why: the system's, or the reason's.
std::string reason_words(const network_fault& fault) {
    if (fault.reason == network_reason::system)
        return fault.detail.empty() ? std::string(messages::network::reason_unknown) : fault.detail;
    const std::string_view words = messages::network::reasons[static_cast<std::size_t>(fault.reason) - 1];
    switch (fault.reason) {
    case network_reason::unreadable_certificate:
        return messages::fill(words, {std::to_string(fault.number)}) +
               (fault.detail.empty() ? "" : ": " + fault.detail);
    case network_reason::chain_not_built:
    case network_reason::policy_failed:
    case network_reason::chain_faults: return messages::fill(words, {fault.detail});
    default: return std::string(words);
    }
}

// What is wrong with the server's certificate, and what mends it.
std::string certificate_words(const network_fault& fault, const std::string& host,
                              const platform::ca_certificates& cas) {
    namespace words = messages::certificate;
    if (fault.reason == network_reason::no_server_certificate) return reason_words(fault);
    const bool given = !cas.pem.empty();
    const std::string_view fix = words::ca_fixes[given ? 1 : 0];
    const std::string_view said = words::faults[static_cast<std::size_t>(fault.certificate)];
    switch (fault.certificate) {
    case certificate_fault::untrusted_issuer:
        return given ? messages::fill(words::untrusted_nor_given, {cas.name, fix}) : messages::fill(said, {fix});
    case certificate_fault::not_for_host: return messages::fill(said, {host});
    case certificate_fault::other: return messages::fill(said, {reason_words(fault), fix});
    default: return messages::fill(said, {fix});
    }
}

}  // namespace

std::string server_words(const std::string& host, const std::string& port) {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + port;
}

failure network_failure(const network_fault& fault, const std::string& host, const std::string& port,
                        const platform::ca_certificates& cas) {
    namespace words = messages::network;
    using enum network_fault_kind;
    using messages::fill;
    const std::string server = server_words(host, port), why = reason_words(fault);
    std::string line;
    switch (fault.kind) {
    case cannot_connect: line = fill(words::cannot_connect, {server, why}); break;
    case cannot_start_tls: line = fill(words::cannot_start_tls, {why}); break;
    case system_cas_unreadable: line = fill(words::system_cas_unreadable, {why}); break;
    case ca_file_unreadable: line = fill(words::ca_file_unreadable, {cas.name, why}); break;
    case untrusted_certificate:
        line = fill(words::untrusted_certificate, {server, certificate_words(fault, host, cas)});
        break;
    case handshake_failed: line = fill(words::handshake_failed, {server, why}); break;
    case not_tls_server: line = words::not_tls_server; break;
    case cannot_send: line = fill(words::cannot_send, {server, why}); break;
    case cannot_read: line = fill(words::cannot_read, {server, why}); break;
    case closed: line = fill(words::closed, {server}); break;
    case no_whole_line: line = fill(words::no_whole_line, {server}); break;
    case line_too_long: line = fill(words::line_too_long, {server, std::to_string(fault.number)}); break;
    }
    if (fault.in_handshake) line = fill(words::handshake_failed, {server, line});
    return {line, {}};
}

}  // namespace quillmar::post

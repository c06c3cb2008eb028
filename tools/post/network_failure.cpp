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

std::string reason_words(const network_fault& fault) {
    if (fault.reason == network_reason::system)
        return fault.detail.empty() ? std::string(messages::network::reason_unknown) : fault.detail;
    const std::string_view words = messages::network::reasons[static_cast<std::size_t>(fault.reason) - 1];
    switch (fault.reason) {
    case network_reason::unreadable_certificate:
        return messages::fill(words, {std::to_string(fault.number)}) + (fault.detail.empty() ? "" : ": " + fault.detail);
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
    const std::string server = server_words(host, port);
    std::string line;
    switch (fault.kind) {
    case network_fault_kind::cannot_connect: line = messages::fill(words::cannot_connect, {server, reason_words(fault)}); break;
    case network_fault_kind::cannot_start_tls: line = messages::fill(words::cannot_start_tls, {reason_words(fault)}); break;
    case network_fault_kind::system_cas_unreadable:
        line = messages::fill(words::system_cas_unreadable, {reason_words(fault)});
        break;
    case network_fault_kind::ca_file_unreadable:
        line = messages::fill(words::ca_file_unreadable, {cas.name, reason_words(fault)});
        break;
    case network_fault_kind::untrusted_certificate:
        line = messages::fill(words::untrusted_certificate, {server, certificate_words(fault, host, cas)});
        break;
    case network_fault_kind::handshake_failed:
        line = messages::fill(words::handshake_failed, {server, reason_words(fault)});
        break;
    case network_fault_kind::not_tls_server: line = words::not_tls_server; break;
    case network_fault_kind::cannot_send: line = messages::fill(words::cannot_send, {server, reason_words(fault)}); break;
    case network_fault_kind::cannot_read: line = messages::fill(words::cannot_read, {server, reason_words(fault)}); break;
    case network_fault_kind::closed: line = messages::fill(words::closed, {server}); break;
    case network_fault_kind::no_whole_line: line = messages::fill(words::no_whole_line, {server}); break;
    case network_fault_kind::line_too_long:
        line = messages::fill(words::line_too_long, {server, std::to_string(fault.number)});
        break;
    }
    if (fault.in_handshake) line = messages::fill(words::handshake_failed, {server, line});
    return {line, {}};
}

}  // namespace quillmar::post

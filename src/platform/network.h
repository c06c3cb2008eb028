// A connection to a server over TCP, with TLS where it is asked for: the
// server's certificate is checked against the system's store of
// certification authorities (and one more CA file, where given) and against
// the host name or IP address that was asked for; there is no way to turn
// the checks off. Every wait (connecting, the handshake, each write) ends
// after the time limit, and a line read must be whole by its deadline, so
// that a silent or a slow server never holds the program up.
// POSIX: OpenSSL. Bytes pass unchanged in both directions. What fails is
// told by its kind, with the system's own words where it gives some; the
// program words it.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/outcome.h"

namespace quillmar::platform {

// CA certificates to trust besides the system's: the PEM text of a file
// already read (the file is never opened again by its name), and the
// file's name for the messages.
struct ca_certificates {
    std::string name;
    std::string pem; // empty: none
};

// What is wrong with a server's certificate, as either platform's checks
// find it.
enum class certificate_fault {
    untrusted_issuer,   // no chain to a certification authority that is trusted
    not_for_host,       // it names neither the host's name nor its address
    expired,
    not_yet_valid,
    out_of_date,        // expired or not yet valid, the platform does not tell which
    revoked,
    not_for_tls_server, // its usage excludes a TLS server
    bad_signature,      // a signature on it does not verify with its issuer's key
    other,              // the platform's own words say it
};

// What went wrong with a connection, by kind; quillmar-post words it. The
// server is the one the connection was opened to.
enum class network_fault_kind {
    cannot_connect,        // the name, or every address, could not be connected to
    cannot_start_tls,      // the system's TLS would not start
    system_cas_unreadable, // the system's store of certification authorities
    ca_file_unreadable,    // the CA certificates given
    untrusted_certificate, // `certificate` says why
    handshake_failed,
    not_tls_server,        // the server's first bytes begin no TLS record
    cannot_send,
    cannot_read,
    closed,                // by the server
    no_whole_line,         // part of a line, and no more by the deadline
    line_too_long,         // longer than `number` bytes
};

// Why, where the system's own words (`detail`) do not say it all.
enum class network_reason {
    system,                 // `detail`: the system's words; empty when it gave none
    no_answer,              // nothing within the time limit
    no_winsock,             // Winsock cannot be started
    no_pem_certificate,     // the CA file holds none
    unreadable_certificate, // the CA file's certificate `number` (from 1); `detail`, if any
    record_sizes_unknown,   // the TLS record sizes could not be asked for
    no_server_certificate,  // the server sent none
    chain_not_built,        // the certificate's chain; `detail`
    policy_failed,          // the system's policy could not judge it; `detail`
    chain_faults,           // the chain engine's status, `detail` in hexadecimal
};

struct network_fault {
    network_fault_kind kind = network_fault_kind::cannot_connect;
    network_reason reason = network_reason::system;
    std::string detail = {};
    certificate_fault certificate = certificate_fault::other;
    std::size_t number = 0;
    bool in_handshake = false; // it ended the TLS handshake
};

template <class T>
using network_result = outcome<T, network_fault>;

// Whether `host` is an IPv4 address or an IPv6 address without brackets
// (not a name). (network.cpp)
bool is_ip_address(const std::string& host);

class network_connection {
public:
    using clock = std::chrono::steady_clock;

    // Connects to `host` (a name, an IPv4 address, or an IPv6 address
    // without brackets) at `port`; a cannot_connect fault says why, and
    // `refused` tells the caller that nothing listens there.
    struct open_failure {
        network_fault what;
        bool refused = false;
    };
    static std::unique_ptr<network_connection> open(const std::string& host, const std::string& port,
                                                    std::chrono::seconds time_limit, open_failure& failed);
    virtual ~network_connection() = default;

    // Begins TLS on the connection (at once for implicit TLS, after the
    // server's go-ahead for STARTTLS), trusting `cas` as well. `not_tls`
    // is set when the server did not answer as a TLS server does.
    virtual network_result<void> start_tls(const ca_certificates& cas, bool& not_tls) = 0;
    virtual bool is_tls() const = 0;
    // Whether the server has sent bytes that no read_line has taken yet
    // (kept here, or waiting in the system's buffer), without waiting.
    virtual bool has_unread() = 0;

    virtual network_result<void> send(std::string_view bytes) = 0;
    // The next line, its line end included; at most `limit` bytes. A
    // fault when the line is not whole by `deadline`, the server closes
    // the connection or the line is longer.
    virtual network_result<std::string> read_line(std::size_t limit, clock::time_point deadline) = 0;

protected:
    explicit network_connection(std::string host) : host_(std::move(host)) {}

    // The host that was asked for, as it was given: the server's
    // certificate must name it.
    const std::string host_;

    // A fault of `kind` for the system's words `detail` (none: the reason
    // is unknown).
    static network_fault fault(network_fault_kind kind, std::string detail) {
        return {kind, network_reason::system, std::move(detail)};
    }
    static network_fault fault(network_fault_kind kind, network_reason reason) { return {kind, reason, {}}; }
    // The milliseconds left until `deadline`, 0 once it has passed.
    static int milliseconds_left(clock::time_point deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
        return left <= 0 ? 0 : left > 1 << 30 ? 1 << 30 : static_cast<int>(left);
    }
    // The deadline of a read passed: with nothing of the line yet, or with
    // part of it.
    network_fault read_too_late() const {
        if (received_.empty()) return fault(network_fault_kind::cannot_read, network_reason::no_answer);
        return fault(network_fault_kind::no_whole_line, network_reason::system);
    }

    // What connecting to each address of a host gave.
    struct attempts {
        int last_error = 0;      // the system's code for the last address; 0 once one connected
        bool all_refused = true; // every address refused the connection (`refused`)
    };
    // Tries the addresses from `first` on (a getaddrinfo list) in turn, until
    // `attempt(address)` returns 0, which it does once it has connected, or
    // the last; it returns the system's error code for an address that fails.
    template <class Address, class Attempt>
    static attempts connect_first(const Address* first, int refused, Attempt attempt) {
        attempts tried;
        for (const Address* to = first; to; to = to->ai_next) {
            tried.last_error = attempt(*to);
            if (tried.last_error == 0) break;
            if (tried.last_error != refused) tried.all_refused = false;
        }
        return tried;
    }

    // The next whole line of what has been read and not yet taken
    // (`received_`), taken from it; nothing while it holds no line end yet;
    // a failure once it holds more than `limit` bytes without one.
    // Each byte is looked at once, however thinly the line comes.
    std::optional<network_result<std::string>> received_line(std::size_t limit) {
        if (const std::size_t end = received_.find('\n', scanned_); end != std::string::npos) {
            std::string line = received_.substr(0, end + 1);
            received_.erase(0, end + 1);
            scanned_ = 0;
            return line;
        }
        scanned_ = received_.size();
        if (received_.size() > limit)
            return network_fault{network_fault_kind::line_too_long, network_reason::system, {}, certificate_fault::other, limit};
        return std::nullopt;
    }
    std::string received_;
    std::size_t scanned_ = 0; // the bytes of received_ known to hold no line end
};

}  // namespace quillmar::platform

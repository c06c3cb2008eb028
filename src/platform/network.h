// A connection to a server over TCP, with TLS where it is asked for: the
// server's certificate is checked against the system's store of
// certification authorities (and one more CA file, where given) and against
// the host name or IP address that was asked for; there is no way to turn
// the checks off. Every wait (connecting, the handshake, each write) ends
// after the time limit, and a line read must be whole by its deadline, so
// that a silent or a slow server never holds the program up.
// POSIX: OpenSSL. Bytes pass unchanged in both directions.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/messages.h"
#include "common/result.h"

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

static_assert(static_cast<std::size_t>(certificate_fault::other) + 1 == messages::certificate::faults.size(),
              "a certificate fault without its words");

class network_connection {
public:
    using clock = std::chrono::steady_clock;

    // Connects to `host` (a name, an IPv4 address, or an IPv6 address
    // without brackets) at `port`. The failure's line says why, as
    // "cannot connect to HOST:PORT: REASON"; `refused` tells the caller
    // that nothing listens there.
    struct open_failure {
        failure what;
        bool refused = false;
    };
    static std::unique_ptr<network_connection> open(const std::string& host, const std::string& port,
                                                    std::chrono::seconds time_limit, open_failure& failed);
    virtual ~network_connection() = default;

    // Begins TLS on the connection (at once for implicit TLS, after the
    // server's go-ahead for STARTTLS), trusting `cas` as well. `not_tls`
    // is set when the server did not answer as a TLS server does.
    virtual result<void> start_tls(const ca_certificates& cas, bool& not_tls) = 0;
    virtual bool is_tls() const = 0;
    // Whether the server has sent bytes that no read_line has taken yet
    // (kept here, or waiting in the system's buffer), without waiting.
    virtual bool has_unread() = 0;

    virtual result<void> send(std::string_view bytes) = 0;
    // The next line, its line end included; at most `limit` bytes. A
    // failure when the line is not whole by `deadline`, the server closes
    // the connection or the line is longer.
    virtual result<std::string> read_line(std::size_t limit, clock::time_point deadline) = 0;

protected:
    // The server as the messages name it: "HOST:PORT", "[IPV6]:PORT".
    static std::string server_name(const std::string& host, const std::string& port) {
        return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + port;
    }
    static failure cannot_connect(const std::string& where, const std::string& reason) {
        return {"cannot connect to " + where + ": " + reason, {}};
    }
    // "the TLS certificate of HOST:PORT is not trusted: WHAT; FIX": the
    // certificate's `fault` in words (`detail`: the platform's words for
    // `other`), and what mends it; `host` as it was asked for, `cas` the CA
    // file given.
    static failure untrusted_certificate(const std::string& where, certificate_fault fault, const std::string& host,
                                         const ca_certificates& cas, const std::string& detail = {}) {
        namespace words = messages::certificate;
        const bool given = !cas.pem.empty();
        const std::string_view fix = words::ca_fixes[given ? 1 : 0];
        std::string what;
        if (fault == certificate_fault::untrusted_issuer && given)
            what = messages::fill(words::untrusted_nor_given, {cas.name, fix});
        else if (fault == certificate_fault::not_for_host)
            what = messages::fill(words::faults[static_cast<std::size_t>(fault)], {host});
        else if (fault == certificate_fault::other)
            what = messages::fill(words::faults[static_cast<std::size_t>(fault)], {detail, fix});
        else
            what = messages::fill(words::faults[static_cast<std::size_t>(fault)], {fix});
        return {"the TLS certificate of " + where + " is not trusted: " + what, {}};
    }
    // The milliseconds left until `deadline`, 0 once it has passed.
    static int milliseconds_left(clock::time_point deadline) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
        return left <= 0 ? 0 : left > 1 << 30 ? 1 << 30 : static_cast<int>(left);
    }
    // The deadline of a read passed: with nothing of the line yet, or with
    // part of it.
    failure read_too_late(const std::string& where) const {
        if (received_.empty()) return {"cannot read from " + where + ": no answer within the time limit", {}};
        return {where + " sent no whole line within the time limit", {}};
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
    std::optional<result<std::string>> received_line(std::size_t limit, const std::string& where) {
        if (const std::size_t end = received_.find('\n', scanned_); end != std::string::npos) {
            std::string line = received_.substr(0, end + 1);
            received_.erase(0, end + 1);
            scanned_ = 0;
            return line;
        }
        scanned_ = received_.size();
        if (received_.size() > limit)
            return failure{where + " sent a line longer than " + std::to_string(limit) + " bytes", {}};
        return std::nullopt;
    }
    std::string received_;
    std::size_t scanned_ = 0; // the bytes of received_ known to hold no line end
};

}  // namespace quillmar::platform

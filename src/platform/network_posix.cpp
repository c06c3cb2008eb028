#include "platform/network.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace quillmar::platform {

namespace {

std::string system_words(int error) { return std::strerror(error); }

// The last error OpenSSL recorded, in its words (none when it recorded
// none), and the queue emptied.
std::string openssl_words() {
    unsigned long code = 0, last = 0;
    while ((code = ERR_get_error()) != 0) last = code;
    if (last == 0) return {};
    char text[256];
    ERR_error_string_n(last, text, sizeof text);
    return text;
}

// What OpenSSL's verification result `verified` says of the certificate.
certificate_fault fault_of(long verified) {
    switch (verified) {
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
    case X509_V_ERR_CERT_UNTRUSTED: return certificate_fault::untrusted_issuer;
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH: return certificate_fault::not_for_host;
    case X509_V_ERR_CERT_HAS_EXPIRED: return certificate_fault::expired;
    case X509_V_ERR_CERT_NOT_YET_VALID: return certificate_fault::not_yet_valid;
    case X509_V_ERR_CERT_REVOKED: return certificate_fault::revoked;
    case X509_V_ERR_INVALID_PURPOSE: return certificate_fault::not_for_tls_server;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE: return certificate_fault::bad_signature;
    default: return certificate_fault::other;
    }
}

// Adds every certificate of the PEM text `pem` to `store`; nothing, or why
// the text cannot be read.
std::optional<network_fault> add_cas(X509_STORE* store, const std::string& pem) {
    constexpr network_fault_kind unreadable = network_fault_kind::ca_file_unreadable;
    BIO* text = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!text) return network_fault{unreadable, network_reason::system, openssl_words()};
    std::size_t count = 0;
    std::optional<network_fault> problem;
    for (;;) {
        ERR_clear_error();
        X509* certificate = PEM_read_bio_X509(text, nullptr, nullptr, nullptr);
        if (!certificate) {
            const unsigned long last = ERR_peek_last_error();
            const bool at_end = ERR_GET_LIB(last) == ERR_LIB_PEM && ERR_GET_REASON(last) == PEM_R_NO_START_LINE;
            if (!at_end)
                problem = network_fault{unreadable, network_reason::unreadable_certificate, openssl_words(),
                                        certificate_fault::other, count + 1};
            else if (count == 0) problem = network_fault{unreadable, network_reason::no_pem_certificate, {}};
            ERR_clear_error();
            break;
        }
        const bool added = X509_STORE_add_cert(store, certificate) == 1;
        X509_free(certificate);
        if (!added) {
            problem = network_fault{unreadable, network_reason::system, openssl_words()};
            break;
        }
        ++count;
    }
    BIO_free(text);
    return problem;
}

// Connects the socket within the time limit: a non-blocking connect, then a
// wait for it to finish.
int connect_within(int fd, const addrinfo& to, int time_limit_ms) {
    // The old flags are put back once the connect has finished, because the timeouts set in open
    // work only on a blocking socket. The early returns leave the socket non-blocking; the caller
    // closes it then.
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int error = 0;
    if (connect(fd, to.ai_addr, to.ai_addrlen) != 0) {
        if (errno != EINPROGRESS) return errno;
        pollfd wait{fd, POLLOUT, 0};
        const int ready = poll(&wait, 1, time_limit_ms);
        if (ready == 0) return ETIMEDOUT;
        if (ready < 0) return errno;
        socklen_t size = sizeof error;
        // A socket turns writable when the connect fails as well as when it succeeds; only
        // SO_ERROR tells which, with 0 for connected.
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    }
    fcntl(fd, F_SETFL, flags);
    return error;
}

class posix_connection final : public network_connection {
public:
    posix_connection(int fd, std::string host) : network_connection(std::move(host)), fd_(fd) {}
    ~posix_connection() override;

    network_result<void> start_tls(const ca_certificates& cas, bool& not_tls) override {
        using enum network_fault_kind;
        not_tls = false;
        context_ = SSL_CTX_new(TLS_client_method());
        if (!context_) return fault(cannot_start_tls, openssl_words());
        SSL_CTX_set_min_proto_version(context_, TLS1_2_VERSION);
        SSL_CTX_set_verify(context_, SSL_VERIFY_PEER, nullptr);
        if (SSL_CTX_set_default_verify_paths(context_) != 1)
            return fault(system_cas_unreadable, openssl_words());
        if (!cas.pem.empty())
            if (std::optional<network_fault> problem = add_cas(SSL_CTX_get_cert_store(context_), cas.pem))
                return std::move(*problem);
        ssl_ = SSL_new(context_);
        if (!ssl_) return fault(cannot_start_tls, openssl_words());
        // The certificate must name the host that was asked for: its name, or
        // its address.
        if (is_ip_address(host_)) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host_.c_str());
        } else {
            SSL_set_tlsext_host_name(ssl_, host_.c_str());
            SSL_set1_host(ssl_, host_.c_str());
        }
        SSL_set_fd(ssl_, fd_);
        errno = 0;
        if (SSL_connect(ssl_) != 1) {
            const long verified = SSL_get_verify_result(ssl_);
            if (verified != X509_V_OK)
                return network_fault{untrusted_certificate, network_reason::system,
                                     X509_verify_cert_error_string(verified), fault_of(verified)};
            const int error = errno;
            const std::string words = openssl_words();
            not_tls = words.find("wrong version number") != std::string::npos ||
                      words.find("packet length too long") != std::string::npos;
            return words.empty() && error != 0 ? timeout_or(handshake_failed, error) : fault(handshake_failed, words);
        }
        return {};
    }

    // ssl_ exists before the handshake is done, so the pointer alone is not enough.
    bool is_tls() const override { return ssl_ != nullptr && SSL_is_init_finished(ssl_); }

    network_result<void> send(std::string_view bytes) override {
        while (!bytes.empty()) {
            errno = 0;
            long sent = 0;
            if (ssl_) {
                const int n = SSL_write(ssl_, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)));
                if (n <= 0) return lost(network_fault_kind::cannot_send, errno);
                sent = n;
            } else {
                sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                if (sent < 0) {
                    if (errno == EINTR) continue;
                    return lost(network_fault_kind::cannot_send, errno);
                }
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return {};
    }

    bool has_unread() override {
        if (!received_.empty() || (ssl_ && SSL_pending(ssl_) > 0)) return true;
        char byte;
        return recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }

    network_result<std::string> read_line(std::size_t limit, clock::time_point deadline) override {
        for (;;) {
            if (std::optional<network_result<std::string>> line = received_line(limit)) return std::move(*line);
            if (network_result<void> got = receive(deadline); !got) return got.error();
        }
    }

private:
    // Appends what the server sends next to `received_`, waiting until
    // `deadline` at most: the socket does not block while it is read, so
    // that a TLS record that trickles in cannot hold the read up either.
    network_result<void> receive(clock::time_point deadline) {
        const int flags = fcntl(fd_, F_GETFL);
        fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
        network_result<void> got = receive_nonblocking(deadline);
        fcntl(fd_, F_SETFL, flags);
        return got;
    }

    network_result<void> receive_nonblocking(clock::time_point deadline) {
        using enum network_fault_kind;
        char chunk[16384];
        for (;;) {
            short wait_for = POLLIN;
            errno = 0;
            if (ssl_) {
                ERR_clear_error();
                const int n = SSL_read(ssl_, chunk, sizeof chunk);
                if (n > 0) {
                    received_.append(chunk, static_cast<std::size_t>(n));
                    return {};
                }
                const int error = errno, why = SSL_get_error(ssl_, n);
                if (why == SSL_ERROR_WANT_WRITE) wait_for = POLLOUT;
                else if (why == SSL_ERROR_ZERO_RETURN || (error == 0 && n == 0))
                    return fault(closed, network_reason::system);
                else if (why != SSL_ERROR_WANT_READ)
                    return lost(cannot_read, error);
            } else {
                const long got = recv(fd_, chunk, sizeof chunk, 0);
                if (got > 0) {
                    received_.append(chunk, static_cast<std::size_t>(got));
                    return {};
                }
                if (got == 0) return fault(closed, network_reason::system);
                if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) return lost(cannot_read, errno);
            }
            const int left = milliseconds_left(deadline);
            if (left == 0) return read_too_late();
            pollfd wait{fd_, wait_for, 0};
            if (poll(&wait, 1, left) < 0 && errno != EINTR) return fault(cannot_read, system_words(errno));
        }
    }

    // A socket's timeout shows as EAGAIN.
    static network_fault timeout_or(network_fault_kind kind, int error) {
        if (error == EAGAIN || error == EWOULDBLOCK) return fault(kind, network_reason::no_answer);
        return fault(kind, system_words(error));
    }
    network_fault lost(network_fault_kind kind, int error) const {
        if (error != 0) return timeout_or(kind, error);
        return fault(kind, ssl_ ? openssl_words() : std::string());
    }

    int fd_;
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
};

// The TLS session is ended (close_notify where it was started) and freed
// before the context it was made from, and both before the socket closes.
posix_connection::~posix_connection() {
    if (ssl_) {
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
    }
    if (context_) SSL_CTX_free(context_);
    close(fd_);
}

}  // namespace

std::unique_ptr<network_connection> network_connection::open(const std::string& host, const std::string& port,
                                                              std::chrono::seconds time_limit, open_failure& failed) {
    // OpenSSL writes to the socket with write(): a server that has closed
    // the connection must give a failure to report, not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int error = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); error != 0) {
        failed.what = fault(network_fault_kind::cannot_connect, gai_strerror(error));
        return nullptr;
    }
    const int limit_ms = static_cast<int>(std::chrono::milliseconds(time_limit).count());
    std::unique_ptr<network_connection> made;
    const attempts tried = connect_first(found, ECONNREFUSED, [&](const addrinfo& to) {
        const int fd = socket(to.ai_family, to.ai_socktype | SOCK_CLOEXEC, to.ai_protocol);
        if (fd < 0) return errno;
        if (const int error = connect_within(fd, to, limit_ms); error != 0) {
            close(fd);
            return error;
        }
        // Each write, and each read of the handshake, waits for the time
        // limit at most; a line read has its own deadline.
        timeval wait{static_cast<time_t>(time_limit.count()), 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
        made = std::make_unique<posix_connection>(fd, host);
        return 0;
    });
    freeaddrinfo(found);
    if (made) return made;
    failed.refused = tried.all_refused && tried.last_error == ECONNREFUSED;
    failed.what = tried.last_error == ETIMEDOUT ? fault(network_fault_kind::cannot_connect, network_reason::no_answer)
                                                : fault(network_fault_kind::cannot_connect, system_words(tried.last_error));
    return nullptr;
}

}  // namespace quillmar::platform

// The connection on Windows: Winsock, with TLS by Schannel, which is part of
// the system (no DLL comes with the program). Schannel is told not to judge
// the server's certificate itself; it is judged here, after the handshake
// and before any byte is sent, by the system's chain engine and its SSL
// policy with the host name or address asked for, and with the CAs of
// --cacert (every certificate of the PEM file) trusted as roots for this
// connection alone.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <sspi.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/network.h"
#include "platform/platform_windows.h"

namespace quillmar::platform {

namespace {

std::string system_words(DWORD error) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(error));
    return system_message(error, "") + " (" + code + ")";
}

// A fault of `kind` for the Winsock error `error`.
network_fault socket_fault(network_fault_kind kind, int error) {
    if (error == WSAETIMEDOUT) return {kind, network_reason::no_answer, {}};
    return {kind, network_reason::system, system_message(static_cast<DWORD>(error), "")};
}

// A fault of `kind` for the system's error code `error`.
network_fault system_fault(network_fault_kind kind, DWORD error) {
    return {kind, network_reason::system, system_words(error)};
}

// Winsock, started once for the process.
bool winsock_started() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// Connects the socket within the time limit: a non-blocking connect, then a
// wait for it to finish. 0, or the Winsock error.
int connect_within(SOCKET s, const addrinfo& to, int time_limit_ms) {
    u_long on = 1, off = 0;
    ioctlsocket(s, FIONBIO, &on);
    if (connect(s, to.ai_addr, static_cast<int>(to.ai_addrlen)) != 0) {
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) return error;
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        timeval wait{time_limit_ms / 1000, (time_limit_ms % 1000) * 1000};
        const int ready = select(0, nullptr, &writable, &failed, &wait);
        if (ready == 0) return WSAETIMEDOUT;
        if (ready == SOCKET_ERROR) return WSAGetLastError();
        int so_error = 0;
        int size = sizeof so_error;
        if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&so_error), &size) != 0)
            return WSAGetLastError();
        if (so_error != 0) return so_error;
        if (!FD_ISSET(s, &writable)) return WSAECONNREFUSED;
    }
    ioctlsocket(s, FIONBIO, &off);
    return 0;
}

// Every certificate of the PEM text `text`, in a store in memory, or null
// with the reason in `problem`.
HCERTSTORE read_cas(const std::string& text, network_fault& problem) {
    constexpr network_fault_kind unreadable = network_fault_kind::ca_file_unreadable;
    HCERTSTORE cas = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
    if (!cas) {
        problem = system_fault(unreadable, GetLastError());
        return nullptr;
    }
    constexpr std::string_view begin_line = "-----BEGIN CERTIFICATE-----", end_line = "-----END CERTIFICATE-----";
    std::size_t count = 0;
    for (std::size_t begin = 0; (begin = text.find(begin_line, begin)) != std::string::npos;) {
        const std::size_t end = text.find(end_line, begin);
        if (end == std::string::npos) break;
        const std::string_view pem(text.data() + begin, end + end_line.size() - begin);
        begin = end + end_line.size();
        DWORD size = 0;
        std::vector<BYTE> der;
        if (CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, nullptr,
                                 &size, nullptr, nullptr)) {
            der.resize(size);
            CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER, der.data(),
                                 &size, nullptr, nullptr);
        }
        if (der.empty() || !CertAddEncodedCertificateToStore(cas, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING,
                                                             der.data(), size, CERT_STORE_ADD_ALWAYS, nullptr)) {
            problem = {unreadable, network_reason::unreadable_certificate, {}, certificate_fault::other, count + 1};
            CertCloseStore(cas, 0);
            return nullptr;
        }
        ++count;
    }
    if (count == 0) {
        problem = {unreadable, network_reason::no_pem_certificate, {}};
        CertCloseStore(cas, 0);
        return nullptr;
    }
    return cas;
}

// What is wrong with a certificate; for `other`, why, and the system's words.
struct certificate_problem {
    certificate_fault fault;
    network_reason reason = network_reason::system;
    std::string detail = {};
};

// What the policy refused a certificate for.
certificate_problem policy_problem(DWORD error) {
    switch (error) {
    case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
    case static_cast<DWORD>(CERT_E_UNTRUSTEDCA):
    case static_cast<DWORD>(CERT_E_CHAINING): return {certificate_fault::untrusted_issuer, {}};
    case static_cast<DWORD>(CERT_E_CN_NO_MATCH): return {certificate_fault::not_for_host, {}};
    case static_cast<DWORD>(CERT_E_EXPIRED): return {certificate_fault::out_of_date, {}};
    case static_cast<DWORD>(CERT_E_WRONG_USAGE): return {certificate_fault::not_for_tls_server, {}};
    case static_cast<DWORD>(CRYPT_E_REVOKED): return {certificate_fault::revoked, {}};
    case static_cast<DWORD>(TRUST_E_CERT_SIGNATURE): return {certificate_fault::bad_signature, {}};
    default: return {certificate_fault::other, network_reason::system, system_words(error)};
    }
}

// What the chain engine found wanting in the chain.
certificate_problem chain_problem(DWORD status) {
    if (status & (CERT_TRUST_IS_PARTIAL_CHAIN | CERT_TRUST_IS_UNTRUSTED_ROOT))
        return {certificate_fault::untrusted_issuer, {}};
    if (status & CERT_TRUST_IS_NOT_TIME_VALID) return {certificate_fault::out_of_date, {}};
    if (status & CERT_TRUST_IS_REVOKED) return {certificate_fault::revoked, {}};
    if (status & (CERT_TRUST_IS_NOT_VALID_FOR_USAGE | CERT_TRUST_CTL_IS_NOT_VALID_FOR_USAGE))
        return {certificate_fault::not_for_tls_server, {}};
    if (status & CERT_TRUST_IS_NOT_SIGNATURE_VALID) return {certificate_fault::bad_signature, {}};
    char code[16];
    std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(status));
    return {certificate_fault::other, network_reason::chain_faults, code};
}

// Whether the certificate names the IP address `host` among its subject's
// other names. The system's SSL policy matches names; an address is matched
// here, byte for byte, as RFC 6125 asks (never against the common name).
bool names_address(PCCERT_CONTEXT cert, const std::string& host) {
    unsigned char address[16];
    DWORD size = 0;
    if (inet_pton(AF_INET, host.c_str(), address) == 1) size = 4;
    else if (inet_pton(AF_INET6, host.c_str(), address) == 1) size = 16;
    else return false;
    const CERT_EXTENSION* extension = CertFindExtension(szOID_SUBJECT_ALT_NAME2, cert->pCertInfo->cExtension,
                                                        cert->pCertInfo->rgExtension);
    if (!extension) return false;
    CERT_ALT_NAME_INFO* names = nullptr;
    DWORD names_size = 0;
    if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData, extension->Value.cbData,
                             CRYPT_DECODE_ALLOC_FLAG, nullptr, &names, &names_size))
        return false;
    bool found = false;
    for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
        const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
        found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS && entry.IPAddress.cbData == size &&
                std::memcmp(entry.IPAddress.pbData, address, size) == 0;
    }
    LocalFree(names);
    return found;
}

// Whether the chain's root is one of `cas` (the same encoded certificate).
bool chain_ends_at(PCCERT_CHAIN_CONTEXT chain, HCERTSTORE cas) {
    if (!cas || chain->cChain == 0) return false;
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    if (simple->cElement == 0) return false;
    PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
    PCCERT_CONTEXT found =
        CertFindCertificateInStore(cas, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, CERT_FIND_EXISTING, root, nullptr);
    if (!found) return false;
    CertFreeCertificateContext(found);
    return true;
}

// Judges the server's certificate: a chain to a root of the system's store
// or to one of `cas` (null: none), valid now, for a TLS server, naming
// `host`. Nothing when it may be trusted, else what is wrong.
std::optional<certificate_problem> judge_certificate(PCCERT_CONTEXT server, HCERTSTORE cas, const std::string& host) {
    // The certificates the server sent, and the CAs, may be used to build
    // the chain; only the system's roots, and the CAs, end one that is trusted.
    HCERTSTORE extra = CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, 0, nullptr);
    if (!extra)
        return certificate_problem{certificate_fault::other, network_reason::chain_not_built, system_words(GetLastError())};
    if (server->hCertStore) CertAddStoreToCollection(extra, server->hCertStore, 0, 0);
    if (cas) CertAddStoreToCollection(extra, cas, 0, 0);
    LPSTR server_auth = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = &server_auth;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    std::optional<certificate_problem> problem;
    if (!CertGetCertificateChain(nullptr, server, nullptr, extra, &para, 0, nullptr, &chain)) {
        problem = {certificate_fault::other, network_reason::chain_not_built, system_words(GetLastError())};
    } else {
        // The CAs of --cacert are roots for this connection: a chain that
        // ends at one is judged as if the system knew its root, by the
        // policy's other checks (the name among them) and by what else the
        // chain engine found wrong, such as an expired certificate.
        const bool ends_at_ca = chain_ends_at(chain, cas);
        const DWORD wrong = chain->TrustStatus.dwErrorStatus & ~(ends_at_ca ? CERT_TRUST_IS_UNTRUSTED_ROOT : 0);
        std::wstring name = wide(host);
        SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
        ssl.cbSize = sizeof ssl;
        ssl.dwAuthType = AUTHTYPE_SERVER;
        // An address is matched below, not by the policy, which matches
        // names.
        const bool address = is_ip_address(host);
        constexpr DWORD ignore_name = 0x00001000; // SECURITY_FLAG_IGNORE_CERT_CN_INVALID (wininet.h)
        if (address) ssl.fdwChecks = ignore_name;
        else ssl.pwszServerName = name.data();
        CERT_CHAIN_POLICY_PARA policy{};
        policy.cbSize = sizeof policy;
        policy.dwFlags = ends_at_ca ? CERT_CHAIN_POLICY_ALLOW_UNKNOWN_CA_FLAG : 0;
        policy.pvExtraPolicyPara = &ssl;
        CERT_CHAIN_POLICY_STATUS status{};
        status.cbSize = sizeof status;
        if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &status))
            problem = {certificate_fault::other, network_reason::policy_failed, system_words(GetLastError())};
        else if (status.dwError != 0)
            problem = policy_problem(status.dwError);
        else if (wrong != 0)
            // A chain the engine found faults in is refused, whatever the
            // policy said (Wine's passes a chain that leads to no root).
            problem = chain_problem(wrong);
        else if (address && !names_address(server, host))
            problem = {certificate_fault::not_for_host};
        CertFreeCertificateChain(chain);
    }
    CertCloseStore(extra, 0);
    return problem;
}

class windows_connection final : public network_connection {
public:
    windows_connection(SOCKET s, std::string host) : network_connection(std::move(host)), socket_(s) {}
    ~windows_connection() override {
        if (has_context_) {
            close_notify();
            DeleteSecurityContext(&context_);
        }
        if (has_credentials_) FreeCredentialsHandle(&credentials_);
        closesocket(socket_);
    }

    network_result<void> start_tls(const ca_certificates& given, bool& not_tls) override {
        using enum network_fault_kind;
        not_tls = false;
        HCERTSTORE cas = nullptr;
        if (!given.pem.empty()) {
            network_fault problem;
            cas = read_cas(given.pem, problem);
            if (!cas) return problem;
        }
        network_result<void> done = handshake(not_tls);
        if (done) {
            PCCERT_CONTEXT server = nullptr;
            if (QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &server) != SEC_E_OK || !server) {
                done = fault(untrusted_certificate, network_reason::no_server_certificate);
            } else {
                if (const std::optional<certificate_problem> problem = judge_certificate(server, cas, host_))
                    done = network_fault{untrusted_certificate, problem->reason, problem->detail, problem->fault};
                CertFreeCertificateContext(server);
            }
        }
        if (cas) CertCloseStore(cas, 0);
        if (!done) return done;
        if (QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK)
            return fault(handshake_failed, network_reason::record_sizes_unknown);
        tls_ = true;
        return {};
    }

    bool is_tls() const override { return tls_; }

    network_result<void> send(std::string_view bytes) override {
        if (!tls_) return send_raw(bytes);
        while (!bytes.empty()) {
            const std::size_t part = std::min<std::size_t>(bytes.size(), sizes_.cbMaximumMessage);
            std::vector<char> record(sizes_.cbHeader + part + sizes_.cbTrailer);
            std::memcpy(record.data() + sizes_.cbHeader, bytes.data(), part);
            SecBuffer buffers[4] = {
                {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                {static_cast<unsigned long>(part), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
                {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + part},
                {0, SECBUFFER_EMPTY, nullptr},
            };
            SecBufferDesc message{SECBUFFER_VERSION, 4, buffers};
            if (const SECURITY_STATUS status = EncryptMessage(&context_, 0, &message, 0); status != SEC_E_OK)
                return system_fault(network_fault_kind::cannot_send, static_cast<DWORD>(status));
            if (network_result<void> sent = send_raw(std::string_view(
                    record.data(), buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer));
                !sent)
                return sent;
            bytes.remove_prefix(part);
        }
        return {};
    }

    bool has_unread() override {
        u_long waiting = 0;
        return !received_.empty() || !incoming_.empty() ||
               (ioctlsocket(socket_, FIONREAD, &waiting) == 0 && waiting > 0);
    }

    network_result<std::string> read_line(std::size_t limit, clock::time_point deadline) override {
        for (;;) {
            if (std::optional<network_result<std::string>> line = received_line(limit)) return std::move(*line);
            if (network_result<void> got = tls_ ? decrypt_more(deadline) : receive_by(received_, deadline); !got)
                return got.error();
        }
    }

private:
    network_result<void> send_raw(std::string_view bytes) {
        while (!bytes.empty()) {
            const int sent = ::send(socket_, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)), 0);
            if (sent == SOCKET_ERROR)
                return socket_fault(network_fault_kind::cannot_send, WSAGetLastError());
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return {};
    }

    // As receive_raw, once the server has sent something by `deadline`.
    network_result<void> receive_by(std::string& into, clock::time_point deadline) {
        const int left = milliseconds_left(deadline);
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(socket_, &readable);
        timeval wait{left / 1000, (left % 1000) * 1000};
        const int ready = left == 0 ? 0 : select(0, &readable, nullptr, nullptr, &wait);
        if (ready == 0) return read_too_late();
        if (ready == SOCKET_ERROR) return socket_fault(network_fault_kind::cannot_read, WSAGetLastError());
        return receive_raw(into);
    }

    // Appends what the server sends next to `into`.
    network_result<void> receive_raw(std::string& into) {
        char chunk[16384];
        const int got = recv(socket_, chunk, sizeof chunk, 0);
        if (got == SOCKET_ERROR) return socket_fault(network_fault_kind::cannot_read, WSAGetLastError());
        if (got == 0) return fault(network_fault_kind::closed, network_reason::system);
        into.append(chunk, static_cast<std::size_t>(got));
        return {};
    }

    network_result<void> handshake(bool& not_tls) {
        SCHANNEL_CRED settings{};
        settings.dwVersion = SCHANNEL_CRED_VERSION;
        // TLS 1.2 at least, as on POSIX; the certificate is judged here.
        settings.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT | 0x00002000 /* SP_PROT_TLS1_3_CLIENT */;
        settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
        TimeStamp expiry;
        SECURITY_STATUS status =
            AcquireCredentialsHandleW(nullptr, const_cast<LPWSTR>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr,
                                      &settings, nullptr, nullptr, &credentials_, &expiry);
        if (status != SEC_E_OK) {
            // A system without TLS 1.3 refuses to be asked for it.
            settings.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
            status = AcquireCredentialsHandleW(nullptr, const_cast<LPWSTR>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                               nullptr, &settings, nullptr, nullptr, &credentials_, &expiry);
        }
        if (status != SEC_E_OK)
            return system_fault(network_fault_kind::cannot_start_tls, static_cast<DWORD>(status));
        has_credentials_ = true;
        // The name is sent (SNI) where it is a name, not an address.
        std::wstring target = is_ip_address(host_) ? std::wstring() : wide(host_);
        return continue_handshake(target, not_tls);
    }

    // The handshake from where it stands: `incoming_` holds what the server
    // sent that was not yet used.
    network_result<void> continue_handshake(std::wstring& target, bool& not_tls) {
        constexpr DWORD wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                 ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_EXTENDED_ERROR;
        // A fault of the connection that ended the handshake.
        const auto ended = [](network_fault f) {
            f.in_handshake = true;
            return f;
        };
        bool first = !has_context_;
        for (;;) {
            SecBuffer in_buffers[2] = {
                {static_cast<unsigned long>(incoming_.size()), SECBUFFER_TOKEN, incoming_.data()},
                {0, SECBUFFER_EMPTY, nullptr},
            };
            SecBufferDesc in{SECBUFFER_VERSION, 2, in_buffers};
            SecBuffer out_buffers[1] = {{0, SECBUFFER_TOKEN, nullptr}};
            SecBufferDesc out{SECBUFFER_VERSION, 1, out_buffers};
            DWORD got = 0;
            TimeStamp expiry;
            SECURITY_STATUS status = InitializeSecurityContextW(
                &credentials_, first ? nullptr : &context_, target.empty() ? nullptr : target.data(), wanted, 0, 0,
                first ? nullptr : &in, 0, first ? &context_ : nullptr, &out, &got, &expiry);
            if (first && (status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK || status == SEC_E_INCOMPLETE_MESSAGE))
                has_context_ = true;
            first = false;
            if (out_buffers[0].pvBuffer) {
                const std::string_view token(static_cast<const char*>(out_buffers[0].pvBuffer), out_buffers[0].cbBuffer);
                network_result<void> sent = token.empty() ? network_result<void>() : send_raw(token);
                FreeContextBuffer(out_buffers[0].pvBuffer);
                if (!sent) return ended(sent.error());
            }
            if (status == SEC_E_INCOMPLETE_MESSAGE) {
                if (network_result<void> more = receive_handshake(not_tls); !more) return ended(more.error());
                continue;
            }
            if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED) {
                if (!incoming_.empty() && incoming_[0] != 0x16 && incoming_[0] != 0x15) not_tls = true;
                return system_fault(network_fault_kind::handshake_failed, static_cast<DWORD>(status));
            }
            // What the server sent beyond the handshake's last message
            // stays for the next step, or for the first record read.
            if (in_buffers[1].BufferType == SECBUFFER_EXTRA && in_buffers[1].cbBuffer > 0)
                incoming_.erase(0, incoming_.size() - in_buffers[1].cbBuffer);
            else if (!incoming_.empty() || status == SEC_E_OK)
                incoming_.clear();
            if (status == SEC_E_OK) return {};
            if (incoming_.empty())
                if (network_result<void> more = receive_handshake(not_tls); !more) return ended(more.error());
        }
    }

    // Reads on during the handshake; a server whose first byte begins no TLS
    // record is not a TLS server.
    network_result<void> receive_handshake(bool& not_tls) {
        network_result<void> got = receive_raw(incoming_);
        if (got && !incoming_.empty() && incoming_[0] != 0x16 && incoming_[0] != 0x15) {
            not_tls = true;
            return fault(network_fault_kind::not_tls_server, network_reason::system);
        }
        return got;
    }

    // Decrypts the next record into `received_`, reading from the socket as
    // needed until `deadline`.
    network_result<void> decrypt_more(clock::time_point deadline) {
        for (;;) {
            if (!incoming_.empty()) {
                SecBuffer buffers[4] = {
                    {static_cast<unsigned long>(incoming_.size()), SECBUFFER_DATA, incoming_.data()},
                    {0, SECBUFFER_EMPTY, nullptr},
                    {0, SECBUFFER_EMPTY, nullptr},
                    {0, SECBUFFER_EMPTY, nullptr},
                };
                SecBufferDesc message{SECBUFFER_VERSION, 4, buffers};
                const SECURITY_STATUS status = DecryptMessage(&context_, &message, 0, nullptr);
                if (status == SEC_E_OK || status == SEC_I_RENEGOTIATE || status == SEC_I_CONTEXT_EXPIRED) {
                    std::string extra;
                    for (const SecBuffer& b : buffers) {
                        if (b.BufferType == SECBUFFER_DATA && b.cbBuffer > 0)
                            received_.append(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
                        if (b.BufferType == SECBUFFER_EXTRA && b.cbBuffer > 0)
                            extra.assign(static_cast<const char*>(b.pvBuffer), b.cbBuffer);
                    }
                    incoming_ = std::move(extra);
                    if (status == SEC_I_CONTEXT_EXPIRED) return fault(network_fault_kind::closed, network_reason::system);
                    if (status == SEC_I_RENEGOTIATE) {
                        // TLS 1.3 sends tickets and key updates after the
                        // handshake; Schannel takes them through the
                        // handshake's call.
                        std::wstring target = is_ip_address(host_) ? std::wstring() : wide(host_);
                        bool not_tls = false;
                        if (network_result<void> again = continue_handshake(target, not_tls); !again) return again.error();
                    }
                    return {};
                }
                if (status != SEC_E_INCOMPLETE_MESSAGE)
                    return system_fault(network_fault_kind::cannot_read, static_cast<DWORD>(status));
            }
            if (network_result<void> got = receive_by(incoming_, deadline); !got) return got.error();
        }
    }

    // Tells the server that the connection ends, as TLS asks; whatever
    // fails here is of no consequence.
    void close_notify() {
        DWORD type = SCHANNEL_SHUTDOWN;
        SecBuffer shutdown_buffer{sizeof type, SECBUFFER_TOKEN, &type};
        SecBufferDesc shutdown{SECBUFFER_VERSION, 1, &shutdown_buffer};
        if (ApplyControlToken(&context_, &shutdown) != SEC_E_OK) return;
        SecBuffer out_buffers[1] = {{0, SECBUFFER_TOKEN, nullptr}};
        SecBufferDesc out{SECBUFFER_VERSION, 1, out_buffers};
        DWORD got = 0;
        TimeStamp expiry;
        constexpr DWORD wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                 ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM;
        InitializeSecurityContextW(&credentials_, &context_, nullptr, wanted, 0, 0, nullptr, 0, nullptr, &out, &got,
                                   &expiry);
        if (out_buffers[0].pvBuffer) {
            ::send(socket_, static_cast<const char*>(out_buffers[0].pvBuffer), static_cast<int>(out_buffers[0].cbBuffer), 0);
            FreeContextBuffer(out_buffers[0].pvBuffer);
        }
    }

    SOCKET socket_;
    CredHandle credentials_{};
    CtxtHandle context_{};
    bool has_credentials_ = false, has_context_ = false, tls_ = false;
    SecPkgContext_StreamSizes sizes_{};
    std::string incoming_; // bytes from the server not yet decrypted
};

}  // namespace

std::unique_ptr<network_connection> network_connection::open(const std::string& host, const std::string& port,
                                                              std::chrono::seconds time_limit, open_failure& failed) {
    if (!winsock_started()) {
        failed.what = fault(network_fault_kind::cannot_connect, network_reason::no_winsock);
        return nullptr;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int error = getaddrinfo(host.c_str(), port.c_str(), &hints, &found); error != 0) {
        failed.what = socket_fault(network_fault_kind::cannot_connect, error);
        return nullptr;
    }
    const int limit_ms = static_cast<int>(std::chrono::milliseconds(time_limit).count());
    std::unique_ptr<network_connection> made;
    const attempts tried = connect_first(found, WSAECONNREFUSED, [&](const addrinfo& to) {
        const SOCKET s = socket(to.ai_family, to.ai_socktype, to.ai_protocol);
        if (s == INVALID_SOCKET) return WSAGetLastError();
        // Not handed on to the programs this one runs.
        SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
        if (const int error = connect_within(s, to, limit_ms); error != 0) {
            closesocket(s);
            return error;
        }
        // Each write, and each read of the handshake, waits for the time
        // limit at most; a line read has its own deadline.
        const DWORD wait = static_cast<DWORD>(limit_ms);
        setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
        setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&wait), sizeof wait);
        made = std::make_unique<windows_connection>(s, host);
        return 0;
    });
    freeaddrinfo(found);
    if (made) return made;
    failed.refused = tried.all_refused && tried.last_error == WSAECONNREFUSED;
    failed.what = socket_fault(network_fault_kind::cannot_connect, tried.last_error);
    return nullptr;
}

}  // namespace quillmar::platform

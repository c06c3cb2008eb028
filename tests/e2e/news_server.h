// Cyrus nntpd on 127.0.0.1 for the posting tests: started by
// tests/post/cyrus_server.sh (as root, which the server's master needs) in a
// private directory under /tmp, with a certificate made on the spot (ca.pem
// for --cacert, other-ca.pem from another CA, both copied beside it) and the login
// news_poster with news_password; a GnuPG home beside it with the admin's signing key. Stopped,
// by its process id, and removed with the object.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/temporary.h"
#include "sandbox.h"

namespace e2e {

inline const std::string news_admin = "admin@larkspur.test";
inline const std::string news_poster = "poster", news_password = "s3cret-pass";

class news_server {
public:
    // Why the server cannot run here, or empty.
    static std::string unavailable() {
        if (geteuid() != 0) return "the news server's master must be started as root";
        if (!std::filesystem::exists("/usr/lib/cyrus/bin/nntpd") || !std::filesystem::exists("/usr/sbin/saslpasswd2"))
            return "Cyrus nntpd is not installed (cyrus-nntpd, cyrus-imapd, sasl2-bin)";
        return {};
    }

    // Starts the server with `groups` besides the control mailboxes, and
    // makes the admin's key in GNUPGHOME (set for the whole test program).
    // What went wrong, or empty.
    std::string start(const std::vector<std::string>& groups) {
        namespace fs = std::filesystem;
        top_ = std::make_unique<quillmar::platform::temporary_directory>("qmp.", "/tmp");
        if (!top_->made()) return "cannot make a directory in /tmp";
        dir_ = top_->path() / "server";
        std::vector<std::string> command = {CYRUS_SERVER, "start", dir_.string(), news_poster, news_password};
        command.insert(command.end(), groups.begin(), groups.end());
        const run_result started = box_.run_command(command);
        if (started.status != 0) {
            dir_.clear();
            return "the server did not start: " + started.out + started.err;
        }
        std::ifstream ports(dir_ / "ports");
        ports >> plain_port_ >> tls_port_;
        if (tls_port_.empty()) return "the server wrote no ports";
        for (const char* ca : {"ca.pem", "other-ca.pem"}) fs::copy_file(dir_ / ca, top_->path() / ca);

        const fs::path home = top_->path() / "home";
        fs::create_directory(home);
        fs::permissions(home, fs::perms::owner_all);
        setenv("GNUPGHOME", home.c_str(), 1);
        const run_result key = box_.run_command({"gpg", "--batch", "--passphrase", "", "--quick-gen-key",
                                                 "Larkspur Admin <" + news_admin + ">", "ed25519", "sign", "never"});
        return key.status == 0 ? std::string() : "gpg made no key: " + key.err;
    }

    ~news_server() {
        if (!dir_.empty()) box_.run_command({CYRUS_SERVER, "stop", dir_.string()});
        if (top_) {
            box_.run_command({"gpgconf", "--kill", "gpg-agent"});
            std::error_code ec;
            std::filesystem::remove_all(top_->path(), ec);
        }
    }

    const std::filesystem::path& top() const { return top_->path(); }
    const std::filesystem::path& dir() const { return dir_; }
    // The CA file `name` ("ca.pem", "other-ca.pem"), for --cacert.
    std::filesystem::path ca_file(const std::string& name = "ca.pem") const { return top_->path() / name; }
    std::string tls_server() const { return "127.0.0.1:" + tls_port_; }
    std::string plain_server() const { return "127.0.0.1:" + plain_port_; }
    // gpg, in the server's GnuPG home.
    run_result gpg(std::vector<std::string> args) const {
        args.insert(args.begin(), "gpg");
        return box_.run_command(args);
    }

private:
    sandbox box_;
    std::unique_ptr<quillmar::platform::temporary_directory> top_;
    std::filesystem::path dir_;
    std::string plain_port_, tls_port_;
};

}  // namespace e2e

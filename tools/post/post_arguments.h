// quillmar-post's command line, past the standard options:
//     [--server SERVER] [--starttls | --plain] [--cacert FILE] [--user NAME]
//     [--netrc FILE | --netrc none] [--keyring FILE] [--fetch [--keep DIR]]
//     [--timeout SECONDS] [--in-order] ARTICLE...
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace quillmar::post {

enum class tls_mode { implicit, starttls, plain };

struct server_address {
    std::string host; // an IPv6 address without its brackets
    std::string port;
};

struct post_arguments {
    server_address server;
    tls_mode tls = tls_mode::implicit;
    std::string cacert;         // empty when not given
    std::string user;           // empty when not given
    std::optional<std::string> netrc; // not given: the default file; "none": no file
    std::string keyring;        // empty when not given
    bool fetch = false;
    bool in_order = false; // stop at the first article not posted; one the server has counts as posted
    std::string keep;           // empty when not given
    int timeout_seconds = 60;
    std::vector<std::string> articles;
};

// SERVER as HOST, HOST:PORT or [IPv6]:PORT ([IPv6] alone too); the port is
// `default_port` when none is given. Nothing when it is none of these.
std::optional<server_address> read_server_address(const std::string& text, const std::string& default_port);

// The arguments, or why they are a usage error (the failure's line). The
// server comes from --server, else from `nntpserver` (the NNTPSERVER
// environment variable, empty when unset). Only words that begin with "--"
// are options, "--name=value" is "--name value", and "--" ends the options.
result<post_arguments> parse_post_arguments(const std::vector<std::string>& args, const std::string& nntpserver);

}  // namespace quillmar::post

// The words of what failed on the connection to a news server: the
// connection tells the fault by its kind, and this is the one place that
// words each kind.
#pragma once

#include <string>

#include "common/result.h"
#include "platform/network.h"

namespace quillmar::post {

// The server as the messages name it: "HOST:PORT", "[IPV6]:PORT".
std::string server_words(const std::string& host, const std::string& port);

// The failure for `fault` on the connection to `host` (as it was asked
// for) at `port`, with `cas` the CA certificates given by --cacert.
failure network_failure(const platform::network_fault& fault, const std::string& host, const std::string& port,
                        const platform::ca_certificates& cas);

}  // namespace quillmar::post

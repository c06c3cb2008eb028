#include "control/compose.h"

#include "control/control_messages.h"

#include <algorithm>
#include <numeric>

#include "control/message_fields.h"
#include "control/newsgroup_names.h"

namespace quillmar::control {

namespace {

// The names of a Newsgroups list, written with commas and no blanks.
std::string newsgroups_header(std::string_view list) {
    std::string written;
    bool first = true;
    for (std::string_view name : newsgroups_names(list)) {
        if (!first) written += ',';
        written += name;
        first = false;
    }
    return written;
}

}  // namespace

std::string request_problem(const request& r) {
    if (r.description.find_first_of("\r\n") != std::string::npos)
        return std::string(control_messages::description_lines);
    return {};
}

composition compose(const request& r, std::chrono::system_clock::time_point now, std::string_view unique) {
    std::string control = r.verb;
    std::string body;
    std::vector<std::size_t> body_sources;
    if (r.verb == "checkgroups") {
        for (const std::string& word : r.scope) control += " " + word;
        control += " #" + (r.serial.empty() ? serial_digits(now) : r.serial);
        std::vector<std::size_t> order(r.list.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return r.list[a] < r.list[b]; });
        for (std::size_t i : order) {
            body += r.list[i] + "\n";
            body_sources.push_back(i < r.list_lines.size() ? r.list_lines[i] : 0);
        }
    } else {
        control += " " + r.group;
        if (r.verb == "newgroup") {
            if (r.moderated) control += " moderated";
            body = (r.news.empty() ? r.group + " is a new " + (r.moderated ? "moderated" : "unmoderated") +
                                         " newsgroup. Please create it."
                                   : r.news) +
                   "\n\nFor your newsgroups file:\n" + r.group + "\t" +
                   r.description + (r.moderated ? std::string(moderated_marker) : "") + "\n";
        } else {
            body = "Please remove the newsgroup " + r.group + ".\n";
        }
    }
    const std::string domain = r.address.substr(r.address.rfind('@') + 1);
    const bool beyond_ascii = std::any_of(body.begin(), body.end(), [](char c) { return (c & 0x80) != 0; });
    const std::string headers =
        "Path: not-for-mail\n"
        "From: " + r.from + "\n"
        "Newsgroups: " + newsgroups_header(r.newsgroups.empty() ? r.group : r.newsgroups) + "\n"
        "Subject: cmsg " + control + "\n"
        "Control: " + control + "\n"
        "Approved: " + r.address + "\n"
        "Message-ID: <" + r.verb + "." + serial_digits(now) + "." + std::string(unique) + "@" + domain + ">\n"
        "Date: " + format_date(now) + "\n"
        "Sender: " + r.address + "\n" +
        (beyond_ascii && is_utf8(body) ? "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n" : "");
    composition c;
    c.text = headers + "\n" + body;
    const std::size_t header_lines = static_cast<std::size_t>(std::count(headers.begin(), headers.end(), '\n'));
    c.source_line.assign(header_lines + 2, 0);
    c.source_line.insert(c.source_line.end(), body_sources.begin(), body_sources.end());
    return c;
}

void take_list(request& r, const std::vector<listed_group>& groups) {
    for (const listed_group& g : groups) {
        r.list.emplace_back(g.line);
        r.list_lines.push_back(g.number);
    }
}

}  // namespace quillmar::control

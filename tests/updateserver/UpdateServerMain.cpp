// The loopback update server as a program, for end-to-end runs of the real tool: plays a built-in exchange,
// writes where it listens and what it received, and serves until its standard input closes.
//
//   vucan-update-server SCENARIO FOLDER [PAGE.html]
//     SCENARIO  update: a check answered with the offer page, then the update: the controller is told to start
//                       its bootloader, gets a 2000-byte image and a datapack, and the exchange ends
//               recovery: a check answered with the offer page, then the update: the image at once
//               error: a check answered with an error reply
//     FOLDER    gets url (the address to give the tool in VUCAN_UPDATE_URL), ca.pem (for VUCAN_UPDATE_CA) and
//               requests.log (one line per request received, written as it arrives)
//     PAGE      the offer page's HTML (default: a short page with a link to "appevt:fwupdate")
#include "tests/updateserver/LoopbackUpdateServer.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

using updatetest::LoopbackUpdateServer;
using updatetest::RecordedRequest;
using updatetest::ScriptedReply;
using updatetest::pattern;

namespace {

const char* const defaultPage = "<html><body><p>A firmware update is available for your vuCAN.</p>"
                                "<p><a href=\"appevt:fwupdate\">Update now</a></p></body></html>";

qorcode::pbResponse reply(const std::string& status = "")
{
    qorcode::pbResponse made;
    made.set_type(qorcode::pbResponse::OK);
    if (!status.empty())
        made.set_status_text(status);
    return made;
}

std::vector<ScriptedReply> scenario(const std::string& name, const std::string& page)
{
    qorcode::pbResponse offer = reply();
    offer.mutable_update_response()->set_page_html(page);
    offer.mutable_update_response()->set_update_available(true);
    const ScriptedReply check = ScriptedReply::message(offer, "VUCANSESSION=e2e; Path=/vucan");

    if (name == "error") {
        qorcode::pbResponse error;
        error.set_type(qorcode::pbResponse::ERROR);
        error.set_error_text("The update server cannot serve this controller.");
        return {ScriptedReply::message(error)};
    }
    if (name == "recovery")
        return {check, ScriptedReply::message(reply("Recovering the controller...")),
                ScriptedReply::file("image.bin", pattern(2000)), ScriptedReply::message(reply("Recovery complete."))};
    if (name == "update") {
        qorcode::pbResponse start = reply("Starting the bootloader...");
        qor::pbIFCommand* command = start.add_commands();
        command->set_frame_type(0x53);
        command->set_frame_data(std::string(1, '\x06'));
        return {check, ScriptedReply::message(start), ScriptedReply::file("image.bin", pattern(2000)),
                ScriptedReply::file("pack.bin", pattern(600)), ScriptedReply::message(reply("Update complete."))};
    }
    return {};
}

std::string hex(const std::string& bytes)
{
    std::string text;
    char digits[4];
    for (unsigned char b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text;
}

std::string describe(size_t index, const RecordedRequest& r)
{
    std::ostringstream line;
    line << index << ' ' << r.method << ' ' << r.path;
    if (!r.decoded) {
        line << " undecoded";
        return line.str();
    }
    const qorcode::pbRequest& q = r.request;
    line << " type=" << q.type();
    if (q.has_update_request()) {
        const qorcode::pbUpdateRequest& u = q.update_request();
        if (u.has_serial_number())
            line << " serial=" << hex(u.serial_number());
        if (u.serial_unavailable())
            line << " serial=unavailable";
    }
    if (q.has_app_info())
        line << " platform=" << q.app_info().platform();
    if (q.has_command_results())
        line << " results=" << q.command_results().responses_size();
    line << " cookie=" << (r.hasHeader("Cookie") ? r.header("Cookie") : "-");
    return line.str();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: " << argv[0] << " update|recovery|error FOLDER [PAGE.html]\n";
        return 2;
    }
    const std::string folder = argv[2];
    std::string page = defaultPage;
    if (argc == 4) {
        std::ifstream file(argv[3], std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        page = text.str();
    }
    const std::vector<ScriptedReply> replies = scenario(argv[1], page);
    if (replies.empty()) {
        std::cerr << "unknown scenario " << argv[1] << "\n";
        return 2;
    }

    LoopbackUpdateServer server;
    server.script(replies);
    {
        std::ifstream ca(server.caFile(), std::ios::binary);
        std::ofstream copy(folder + "/ca.pem", std::ios::binary);
        copy << ca.rdbuf();
        std::ofstream(folder + "/url") << server.url() << "\n";
    }

    // Standard input closing is the signal to stop; meanwhile requests are logged as they come.
    std::atomic<bool> closed{false};
    std::thread stdinWatch([&closed] {
        char c;
        while (::read(0, &c, 1) > 0) {
        }
        closed = true;
    });
    std::ofstream log(folder + "/requests.log");
    size_t logged = 0;
    for (;;) {
        const bool last = closed;
        const std::vector<RecordedRequest> seen = server.requests();
        for (; logged < seen.size(); ++logged)
            log << describe(logged, seen[logged]) << std::endl;
        if (last)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stdinWatch.join();
    return 0;
}

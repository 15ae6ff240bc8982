// The loopback HTTPS update server as a program, for the end-to-end runs of an update: offers firmware to the
// check, then has the bootloader started (not in the recovery of a controller already in its bootloader), sends
// an image and ends the update. Writes its address and CA file to the ready file, and the type of every request
// it receives to the requests file, one a line, as they come; exits on SIGTERM or SIGINT.
#include "tests/updateserver/LoopbackUpdateServer.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <pthread.h>
#include <string>
#include <vector>

using updatetest::ScriptedReply;

namespace {

// A page that offers firmware, its content followed by a blue rule that tells the script the page is on the screen.
qorcode::pbResponse offerPage(const std::string& content)
{
    qorcode::pbResponse reply;
    reply.set_type(qorcode::pbResponse::OK);
    qorcode::pbUpdateResponse* update = reply.mutable_update_response();
    update->set_update_available(true);
    update->set_page_html("<html><body>" + content +
                          "<table width='100%' cellpadding=0 cellspacing=0><tr><td bgcolor='#1A73E8'><font size=1>"
                          "&nbsp;</font></td></tr></table></body></html>");
    return reply;
}

qorcode::pbResponse offer()
{
    return offerPage("<h3>vuCAN firmware 0.36</h3><p>A new firmware is available for your vuCAN. It improves the "
                     "brake light's flashing and the fuse handling.</p><p><mybutton id='2000' name='Update now'>"
                     "</mybutton>&nbsp;<mybutton id='0' name='Not now'></mybutton></p>");
}

// The recovery's page starts with its button, so that a click finds it at the page's corner whatever the fonts.
qorcode::pbResponse recoveryOffer()
{
    return offerPage("<mybutton id='2000' name='Recover now'></mybutton><p>Your vuCAN has no working firmware. "
                     "Firmware 0.36 will be installed.</p>");
}

qorcode::pbResponse startBootloader()
{
    qorcode::pbResponse reply;
    reply.set_type(qorcode::pbResponse::OK);
    reply.set_status_text("Installing vuCAN firmware 0.36");
    qor::pbIFCommand* command = reply.add_commands();
    command->set_frame_type(0x53);
    command->set_frame_data(std::string("\x06", 1));
    return reply;
}

qorcode::pbResponse done()
{
    qorcode::pbResponse reply;
    reply.set_type(qorcode::pbResponse::OK);
    return reply;
}

} // namespace

int main(int argc, char** argv)
{
    const bool recovery = argc == 5 && std::string(argv[4]) == "recovery";
    if (argc != 4 && !recovery) {
        std::cerr << "usage: " << argv[0] << " IMAGE_BYTES READY_FILE REQUESTS_FILE [recovery]\n";
        return 2;
    }
    // Blocked before the server's threads start, so only sigwait below takes them.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop, nullptr);

    std::string image(std::strtoul(argv[1], nullptr, 10), '\0');
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 31 + 7);

    updatetest::LoopbackUpdateServer server;
    if (recovery)
        server.script({ScriptedReply::message(recoveryOffer())});
    else
        server.script({ScriptedReply::message(offer()), ScriptedReply::message(startBootloader())});
    server.script({ScriptedReply::file("image.bin", image), ScriptedReply::message(done())});
    {
        std::ofstream ready(std::string(argv[2]) + ".part");
        ready << server.url() << "\n" << server.caFile() << "\n";
    }
    std::rename((std::string(argv[2]) + ".part").c_str(), argv[2]);

    const timespec poll{0, 50'000'000};
    size_t written = 0;
    while (sigtimedwait(&stop, nullptr, &poll) < 0) {
        const std::vector<updatetest::RecordedRequest> received = server.requests();
        if (received.size() == written)
            continue;
        std::ofstream requests(std::string(argv[3]) + ".part");
        for (const updatetest::RecordedRequest& request : received)
            requests << (request.decoded ? qorcode::pbRequest::Type_Name(request.request.type()) : "undecoded")
                     << "\n";
        requests.close();
        std::rename((std::string(argv[3]) + ".part").c_str(), argv[3]);
        written = received.size();
    }
    return 0;
}

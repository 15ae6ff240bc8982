// The exchange the update server drives: relayed commands, firmware image, device files, reconnection.
#include "link/CXModem.h"
#include "link/CommandCodes.h"
#include "link/vuCANSecureInterface.h"
#include "update/CRPCFuture.h"
#include "update/ServerText.h"
#include "update/WaitForReconnect.h"
#include "util/IOException.h"
#include "util/SystemUtils.h"

#include <algorithm>
#include <wx/intl.h>
#include <wx/log.h>

namespace {

// Relayed 'S' commands after which the controller restarts.
const uint8_t kResetCodes[] = {qorcode::cmd::kReset, qorcode::cmd::kStartBootloader};

// The sender waits this long for each byte from the bootloader. The drain before it takes no longer in all: a
// bootloader whose start requests come faster than the drain's reads would otherwise hold the update for ever.
const int kXModemWaitMillis = 3000;

uint32_t now32()
{
    return static_cast<uint32_t>(zelutil::currentMillis());
}

// A negative pause is none; long ones are slept in pieces the microsecond sleep can hold.
void pauseMillis(int32_t millis)
{
    for (int64_t left = millis; left > 0; left -= 1000000)
        zelutil::sleepMicroseconds(static_cast<unsigned int>(std::min<int64_t>(left, 1000000) * 1000));
}

zelutil::MPort& portOf(qorcode::vuCANSecureInterface& device)
{
    zelutil::MPort* port = device.getPort();
    if (!port)
        throw zelutil::IOException("Port not initialized", -1);
    return *port;
}

const uint8_t* bytesOf(wxMemoryOutputStream& stream)
{
    return static_cast<const uint8_t*>(stream.GetOutputStreamBuffer()->GetBufferStart());
}

} // namespace

void CRPCFuture::RunSession(qorcode::vuCANSecureInterface& device, qorcode::pbRequest& request,
                            qorcode::pbResponse& reply)
{
    for (;;) {
        reply.Clear();
        wxMemoryOutputStream body;
        SendRequest(request, reply, body);
        if (!AnswerReply(device, reply, body, request))
            return;
    }
}

bool CRPCFuture::AnswerReply(qorcode::vuCANSecureInterface& device, const qorcode::pbResponse& reply,
                             wxMemoryOutputStream& body, qorcode::pbRequest& request)
{
    request.Clear();
    request.set_type(qorcode::pbRequest::CONTINUE);
    for (const qor::pbIFCommand& command : reply.commands())
        ExecuteCommand(device, command, request);

    if (reply.has_status_text()) {
        m_statusText = update::ServerText(reply.status_text());
        PostProgress(m_statusText, 0, 0);
    }
    if (reply.has_pause_ms())
        pauseMillis(reply.pause_ms());

    const wxString file = m_curl.getResponseHeader("fn");
    if (file == "image.bin") {
        if (!SendFirmwareImage(portOf(device), body))
            throw zelutil::IOException(_("Failed to update firmware"), -1);
        request.set_type(qorcode::pbRequest::IMAGE_SENT);
        PostProgress(m_statusText + "<br>" + _("Activating update, do not disconnect the device..."), 0, 0);
        WaitForReconnect(portOf(device));
    } else if (file == "pack.bin") {
        WriteDeviceFile(device, wxString::Format("/%u.bin", 5u), body, _("Writing Datapack..."));
        request.set_type(qorcode::pbRequest::DATAPACK_SENT);
    } else if (!file.empty()) {
        WriteDeviceFile(device, file, body, _("Writing Data..."));
        request.set_type(qorcode::pbRequest::FILE_SENT);
    }
    return !file.empty() || reply.commands_size() != 0;
}

void CRPCFuture::WriteDeviceFile(qorcode::vuCANSecureInterface& device, const wxString& name,
                                 wxMemoryOutputStream& body, const wxString& caption)
{
    const size_t length = body.GetLength();
    const wxString text = caption + " ";
    PostProgress(text, 0, static_cast<long>(length));
    uint32_t last = now32();
    device.storeDeviceFile(name.utf8_string(), bytesOf(body), length, [&](size_t written) {
        const uint32_t now = now32();
        if (now - last < 2001)
            return;
        PostProgress(text, static_cast<int>(written), static_cast<long>(length));
        last = now;
    });
}

void CRPCFuture::ExecuteCommand(qorcode::vuCANSecureInterface& device, const qor::pbIFCommand& command,
                                qorcode::pbRequest& request)
{
    if (!command.has_frame_data())
        return;
    const std::string& data = command.frame_data();
    // Only the low byte goes on the wire, so the controller answers that byte's frame: the reply is read under
    // it. Only the whole number 0x53 with code 1 or 6 restarts the controller: 0x153 with code 1 is not waited for.
    const int32_t frameType = command.frame_type();
    const uint8_t type = static_cast<uint8_t>(frameType & 0xFF);
    qorcode::Response answer;
    try {
        if (data.size() > 0xFFFF)
            throw zelutil::IOException("Command too long to relay", -1);
        device.sendFrame(type, reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint16_t>(data.size()));
        answer = device.receiveFrame(type);
    } catch (const zelutil::IOException& failure) {
        // The server learns of it from the empty result and decides what follows.
        wxLogMessage("%s", wxString::FromUTF8(failure.what()));
        request.mutable_command_results()->add_responses();
        return;
    }

    // An empty command has no code, so it cannot be one that restarts the controller.
    if (frameType == qorcode::LinkProtocol::kTypeCommand && !data.empty()) {
        const uint8_t code = static_cast<uint8_t>(data[0]);
        for (uint8_t reset : kResetCodes)
            if (code == reset)
                WaitForReconnect(portOf(device));
    }

    const size_t payload = answer.payload.getLength();
    std::string result;
    result.reserve(payload + 3);
    result += static_cast<char>(type);
    result += static_cast<char>((payload + 4) & 0xFF);
    result += static_cast<char>(answer.code);
    if (payload)
        result.append(reinterpret_cast<const char*>(answer.payload.getData()), payload);
    request.mutable_command_results()->add_responses()->set_response_data(result);
}

bool CRPCFuture::SendFirmwareImage(zelutil::MPort& port, wxMemoryOutputStream& image)
{
    const size_t length = image.GetLength();
    PostProgress(m_statusText + " ", 0, static_cast<long>(length));

    // Whatever the bootloader said before it waits for the image would be taken for its start request.
    port.setTimeouts(10, 10);
    unsigned char discarded = 0;
    const int64_t drainStart = zelutil::currentMillis();
    while (port.Read(&discarded, 1) == 1 && zelutil::currentMillis() - drainStart < kXModemWaitMillis) {
    }
    port.setTimeouts(kXModemWaitMillis, kXModemWaitMillis);

    qorcode::CXModem sender;
    m_position = 0;
    m_lastPost = now32();
    m_maximum = static_cast<uint32_t>(length);
    sender.setNotifier(this);
    sender.stopOnGarbage = true;

    int32_t result = 0;
    try {
        result = sender.send(&port, bytesOf(image), static_cast<int32_t>(length), false);
    } catch (const zelutil::IOException& failure) {
        wxLogMessage("Xfer error: %s", wxString::FromUTF8(failure.what()));
        result = sender.getPosition();
    }
    if (result < 0) {
        wxLogMessage("Xfer returned error: %d", result);
        return false;
    }
    if (static_cast<int64_t>(result) < static_cast<int64_t>(length)) {
        wxLogMessage("Xfer sent: %d, expected: %lld", result, static_cast<long long>(length));
        return false;
    }
    return true;
}

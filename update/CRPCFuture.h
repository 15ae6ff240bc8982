#pragma once
// Base of the update jobs: the HTTPS request to the update server, the server-driven exchange and its progress.

#include "rpc/updaterpc.pb.h"
#include "util/CCURLHelper.h"
#include "util/MFunctionPointer.h"
#include "util/MIONotifier.h"
#include "util/MProgressNotifier.h"

#include <cstdint>
#include <wx/defs.h>
#include <wx/event.h>
#include <wx/mstream.h>
#include <wx/string.h>

namespace zelutil {
class MPort;
}
namespace qorcode {
class vuCANSecureInterface;
}

/// A job that talks to the update server; the check and update jobs implement Call.
class CRPCFuture : public MFunctionPointer, public zelutil::MIONotifier, public MProgressNotifier {
public:
    /// Sets up the HTTP client: user agent, verified TLS with the configured extra CA, the server's URL.
    CRPCFuture();
    /// Frees the extra CA certificate.
    ~CRPCFuture() override;
    CRPCFuture(const CRPCFuture&) = delete;
    CRPCFuture& operator=(const CRPCFuture&) = delete;

    /// One byte went to the controller: counts it and posts the bar at most every 11 ms.
    void byteTxed() override;
    /// New maximum; the position restarts at 0 and the throttle interval starts now.
    void setRange(int maximum) override;
    /// New position; nothing is posted.
    void setValue(int position) override;
    /// Nothing.
    void setPulse(bool pulse) override;
    /// Posts the status text with this line under it, at most once a second.
    void setMessage(const wxString& text) override;

    /// One request and reply: the reply is parsed into `reply` unless it is a file; the body lands in `body`.
    /// Throws zelutil::IOException with the user's text on every failure.
    void SendRequest(const qorcode::pbRequest& request, qorcode::pbResponse& reply, wxMemoryOutputStream& body);
    /// Sends `request` and answers the server until a reply brings neither commands nor a file; `reply` keeps
    /// the last parsed reply. Throws zelutil::IOException on failure.
    void RunSession(qorcode::vuCANSecureInterface& device, qorcode::pbRequest& request, qorcode::pbResponse& reply);
    /// Acts on one parsed reply (headers from the last transfer): relays its commands, writes its file, and sets
    /// `request` to the next request; false when the exchange ends there. Throws zelutil::IOException.
    bool AnswerReply(qorcode::vuCANSecureInterface& device, const qorcode::pbResponse& reply,
                     wxMemoryOutputStream& body, qorcode::pbRequest& request);
    /// Relays one server command to the controller and appends its result (an empty one on a link failure).
    void ExecuteCommand(qorcode::vuCANSecureInterface& device, const qor::pbIFCommand& command,
                        qorcode::pbRequest& request);
    /// Sends the image to the controller's bootloader by XMODEM; true when the whole image was acknowledged.
    bool SendFirmwareImage(zelutil::MPort& port, wxMemoryOutputStream& image);

    /// The server's session cookie, shared by every job; the update job's failure clears it.
    static wxString s_sessionCookie;

    /// Most bytes a reply body may hold. Firmware images and datapacks are tens of KiB and pages a few; 16 MiB
    /// leaves room for any controller's storage many times over, while a hostile or broken server cannot make
    /// the tool hold what it sends without end.
    static constexpr uint64_t kMaxReplyBody = 16u * 1024 * 1024;

    wxEvtHandler* m_progressTarget = nullptr; ///< receives the progress events (not owned); none: not posted
    int m_progressId = wxID_ANY;              ///< id of the progress events (the main window's progress id)
    bool m_failed = true;                     ///< outcome of the last run, set by the check job
    wxString m_errorText;                     ///< the last failure's message, for the user
    zelutil::CCURLHelper m_curl;              ///< this job's HTTP client
    uint32_t m_position = 0;                  ///< progress position (bytes)
    uint32_t m_maximum = 0;                   ///< progress maximum (bytes)
    uint32_t m_lastPost = 0;                  ///< low 32 bits of the clock at the last progress event
    wxString m_url;                           ///< the update server's address
    wxString m_statusText;                    ///< the server's latest status text, heading the progress texts
    long m_connectTimeoutMs = 5000;           ///< connect limit of every request
    long m_stallTimeoutSeconds = 30;          ///< a reply that brings no byte for this long is given up

protected:
    /// Queues one progress event (text, bar position, bar maximum; 0: text only) to the progress target.
    void PostProgress(const wxString& text, int position, long maximum);
    /// Writes the body as the named device file, in pieces the controller takes; throws zelutil::IOException.
    void WriteDeviceFile(qorcode::vuCANSecureInterface& device, const wxString& name, wxMemoryOutputStream& body,
                         const wxString& caption);

    /// Checks one received reply (HTTP status, headers from the last transfer) and parses its body into `reply`
    /// unless it is a file; throws zelutil::IOException with the user's text when it is refused.
    void AcceptReply(long status, qorcode::pbResponse& reply, wxMemoryOutputStream& body);

private:
    X509* m_extraCA = nullptr; // owned; handed to m_curl
};

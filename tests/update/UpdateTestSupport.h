#pragma once
// A job of the update exchange against the loopback HTTPS server and the simulated controller.
#include "link/CHIDPort.h"
#include "link/CXModem.h"
#include "link/vuCANSecureInterface.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/Failures.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/SimulatorTest.h"
#include "tests/updateserver/LoopbackUpdateServer.h"
#include "update/CRPCFuture.h"
#include "util/IOException.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <wx/event.h>

namespace updatetest {

/// A progress event as the updater would receive it.
struct Progress {
    int id;
    std::string text;
    int position;
    long maximum;
};

/// Keeps every event queued on it, from any thread, in order.
class ProgressSink : public wxEvtHandler {
public:
    void QueueEvent(wxEvent* event) override
    {
        auto* command = static_cast<wxCommandEvent*>(event);
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back({command->GetId(), command->GetString().utf8_string(), command->GetInt(),
                          command->GetExtraLong()});
        delete event;
    }
    /// The events so far.
    std::vector<Progress> received()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

private:
    std::mutex mutex;
    std::vector<Progress> events;
};

/// The job base with nothing of its own to do.
class ExchangeJob : public CRPCFuture {
public:
    bool Call() override { return true; }
};

using testsupport::messageOf;

/// A fresh simulator on virtual time, a loopback server the job is configured for (through the environment, as
/// staging does), a job whose progress lands in `progress`, and the controller behind the update jobs' port.
class ExchangeTest : public testsupport::SimulatorTest {
protected:
    ExchangeTest()
    {
        environment.unset("http_proxy");
        environment.unset("HTTP_PROXY");
        environment.set("VUCAN_UPDATE_URL", server.url());
        environment.set("VUCAN_UPDATE_CA", server.caFile());
    }

    void SetUp() override
    {
        testsupport::SimulatorTest::SetUp();
        qorcode::CXModem::forgetAbandonedTransfer(); // an earlier test's, not this controller's
        CRPCFuture::s_sessionCookie.clear();
        job = std::make_unique<ExchangeJob>();
        job->m_progressTarget = &progress;
        job->m_progressId = 4242;
    }

    void TearDown() override
    {
        port.Close();
        CRPCFuture::s_sessionCookie.clear();
        testsupport::SimulatorTest::TearDown();
    }

    /// Opens the update jobs' port to the simulated controller and binds the interface to it.
    void connect()
    {
        port.vendorId = 0x1C40;
        port.productId = 0x044A;
        port.Open();
        device.setPort(&port);
        device.setFrameLogging(false);
        sim().clearRecords();
    }

    /// One request and reply; the reply and the body stay for the test.
    void send(const qorcode::pbRequest& request)
    {
        reply.Clear();
        body = std::make_unique<wxMemoryOutputStream>();
        job->SendRequest(request, reply, *body);
    }

    /// A request of this type and nothing else.
    static qorcode::pbRequest request(qorcode::pbRequest::Type type)
    {
        qorcode::pbRequest made;
        made.set_type(type);
        return made;
    }

    testsupport::ScopedEnvironment environment;
    LoopbackUpdateServer server;
    ProgressSink progress;
    testsupport::CapturingLog log;
    std::unique_ptr<ExchangeJob> job;
    qor::CHIDPort port;
    qorcode::vuCANSecureInterface device;
    qorcode::pbResponse reply;
    std::unique_ptr<wxMemoryOutputStream> body;
};

/// A device command of this frame type with these bytes (code, then payload).
inline qor::pbIFCommand command(int type, const std::string& data)
{
    qor::pbIFCommand made;
    made.set_frame_type(type);
    made.set_frame_data(data);
    return made;
}

/// A reply of this type with nothing else.
inline qorcode::pbResponse replyOf(qorcode::pbResponse::Type type)
{
    qorcode::pbResponse made;
    made.set_type(type);
    return made;
}

/// A reply that carries these commands.
inline qorcode::pbResponse withCommands(std::initializer_list<qor::pbIFCommand> commands)
{
    qorcode::pbResponse made = replyOf(qorcode::pbResponse::OK);
    for (const qor::pbIFCommand& c : commands)
        *made.add_commands() = c;
    return made;
}

/// The requests' types in order.
inline std::vector<int> typesOf(const std::vector<RecordedRequest>& requests)
{
    std::vector<int> types;
    for (const RecordedRequest& r : requests)
        types.push_back(r.decoded ? r.request.type() : -1);
    return types;
}

} // namespace updatetest

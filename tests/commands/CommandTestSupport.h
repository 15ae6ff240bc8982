#pragma once
// The command sets against the simulated controller, through the real HID port, on virtual time.
#include "link/CHIDPort.h"
#include "link/CLinkException.h"
#include "link/vuCANInterface.h"
#include "tests/sim/Simulator.h"
#include "tests/sim/controller/Controller.h"
#include "tests/support/VirtualClock.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/log.h>

namespace cmdtest {

using Bytes = std::vector<uint8_t>;

/// Keeps every log record (level and text) instead of printing it.
class RecordingLog : public wxLog {
public:
    RecordingLog() : previous_(wxLog::SetActiveTarget(this)) {}
    ~RecordingLog() override { wxLog::SetActiveTarget(previous_); }

    struct Record {
        wxLogLevel level;
        std::string text;
    };
    std::vector<Record> records;

    /// Records whose text equals the given one.
    int count(const std::string& text) const
    {
        int n = 0;
        for (const Record& r : records)
            n += r.text == text;
        return n;
    }
    /// Records at the given level.
    std::vector<std::string> at(wxLogLevel level) const
    {
        std::vector<std::string> out;
        for (const Record& r : records)
            if (r.level == level)
                out.push_back(r.text);
        return out;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        records.push_back({level, msg.ToStdString(wxConvUTF8)});
    }

private:
    wxLog* previous_;
};

/// A fresh standard controller (product id 0) behind an opened port with the main window's 500 ms time-out.
class CommandTest : public ::testing::Test {
protected:
    static constexpr int kReadTimeoutMs = 500;

    void SetUp() override
    {
        sim().reset(); // attaches the application-mode controller: standard product, no injections
        controller().clearInjections();
        port.vendorId = 0x1C40;
        port.productId = 0x044A;
        port.setTimeouts(kReadTimeoutMs, kReadTimeoutMs);
        port.Open();
        link.setPort(&port);
        sim().clearRecords();
    }

    void TearDown() override
    {
        port.Close();
        for (const std::string& v : sim().violations())
            ADD_FAILURE() << "protocol violation: " << v;
    }

    static vucansim::Simulator& sim() { return vucansim::Simulator::instance(); }
    static vucansim::Controller& controller() { return vucansim::Controller::instance(); }

    /// The frames the host wrote since SetUp, as bytes.
    static std::vector<Bytes> sentFrames()
    {
        std::vector<Bytes> out;
        for (const auto& f : sim().hostFrames())
            out.push_back(f.bytes);
        return out;
    }
    /// The command codes the host sent since SetUp, in order.
    static Bytes sentCodes()
    {
        Bytes out;
        for (const auto& f : sim().hostFrames())
            out.push_back(f.frame.code);
        return out;
    }
    /// Changes the controller's state in place.
    static void state(const std::function<void(vucansim::ControllerState&)>& change)
    {
        controller().update(change);
    }

    testsupport::ScopedVirtualClock clock_;
    RecordingLog log;
    qor::CHIDPort port;
    qorcode::vuCANInterface link;
};

/// Runs the call and returns the link exception it throws; fails the test when it throws none.
template <typename Fn>
qorcode::CLinkException linkFailure(Fn&& fn)
{
    try {
        fn();
    } catch (const qorcode::CLinkException& e) {
        return e;
    }
    ADD_FAILURE() << "no CLinkException thrown";
    return qorcode::CLinkException("none", -2);
}

/// Bytes of a buffer.
inline Bytes bytesOf(const zelutil::CBuffer& buffer)
{
    return Bytes(buffer.getData(), buffer.getData() + buffer.getLength());
}

} // namespace cmdtest

#pragma once
// Helpers shared by the window tests: a log target that keeps records, a hook that answers message boxes, and the
// simulated controller behind the real HID port and command set in virtual time.
#include "app/config/ConnectedDevice.h"
#include "link/CHIDPort.h"
#include "link/vuCANInterface.h"
#include "tests/sim/Simulator.h"
#include "tests/sim/controller/Controller.h"
#include "tests/support/VirtualClock.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/window.h>

namespace uiwtest {

using Bytes = std::vector<uint8_t>;

/// Keeps every log record (level and text) instead of printing it.
class CapturingLog : public wxLog {
public:
    CapturingLog() : previous_(wxLog::SetActiveTarget(this)) {}
    ~CapturingLog() override { wxLog::SetActiveTarget(previous_); }

    struct Record {
        wxLogLevel level;
        std::string text;
    };
    std::vector<Record> records;

    /// The texts of all records, in order.
    std::vector<std::string> texts() const
    {
        std::vector<std::string> out;
        for (const Record& r : records)
            out.push_back(r.text);
        return out;
    }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        records.push_back({level, msg.utf8_string()});
    }

private:
    wxLog* previous_;
};

/// Answers every modal dialog with OK instead of showing it, and keeps the message boxes' texts.
class BoxCatcher : public wxModalDialogHook {
public:
    struct Box {
        std::string message;
        std::string caption;
        long style;
    };
    std::vector<Box> boxes;

    BoxCatcher() { Register(); }
    ~BoxCatcher() override { Unregister(); }

protected:
    int Enter(wxDialog* dialog) override
    {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            boxes.push_back({box->GetMessage().utf8_string(), box->GetTitle().utf8_string(),
                             box->GetMessageDialogStyle()});
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

/// The window called name below parent (or anywhere when parent is null), or null.
inline wxWindow* Named(const char* name, wxWindow* parent)
{
    return wxWindow::FindWindowByName(wxString::FromUTF8(name), parent);
}

/// The simulated controller of a product behind the real HID port and command set, in virtual time.
class SimulatedController : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim().reset();
        useProduct(0);
        port = qorcode::vuCANInterface::createPort();
        port->setTimeouts(500, 100);
        port->Open();
        link.setPort(port.get());
        device.SetInterface(&link);
        device.ReadProductId();
        sim().clearRecords();
    }

    void TearDown() override
    {
        port->Close();
        const auto violations = sim().violations();
        EXPECT_TRUE(violations.empty()) << (violations.empty() ? "" : violations.front());
    }

    static vucansim::Simulator& sim() { return vucansim::Simulator::instance(); }
    static vucansim::Controller& controller() { return vucansim::Controller::instance(); }

    /// Puts the factory state of a product in the controller and lets the record read its id.
    void useProduct(uint32_t productId)
    {
        controller().setState(vucansim::ControllerState::forProduct(productId));
    }

    /// Sets the controller's measurements.
    void setMeasurements(uint32_t batteryMv, uint32_t canbusMv, uint32_t hornMv, int16_t temperature)
    {
        controller().update([&](vucansim::ControllerState& s) {
            s.adcMv[0] = batteryMv;
            s.adcMv[4] = canbusMv;
            s.adcMv[7] = hornMv;
            s.temperature = temperature;
        });
    }

    /// Sets one channel's fuse readings.
    void setFuse(int channel, uint8_t state, uint32_t averageMa, uint32_t peakMa)
    {
        controller().update([&](vucansim::ControllerState& s) {
            s.fuses[channel].state = state;
            s.fuses[channel].averageMa = averageMa;
            s.fuses[channel].peakMa = peakMa;
        });
    }

    /// The commands received since the last clear as (code, payload) pairs.
    std::vector<std::pair<uint8_t, Bytes>> sequence() const
    {
        std::vector<std::pair<uint8_t, Bytes>> out;
        for (const vucansim::HostFrame& f : sim().hostFrames())
            out.emplace_back(f.frame.code, f.frame.payload);
        return out;
    }

    testsupport::ScopedVirtualClock clock;
    std::unique_ptr<qor::CHIDPort> port;
    qorcode::vuCANInterface link;
    ConnectedDevice device;
};

} // namespace uiwtest

#pragma once
// Helpers shared by the window tests: a log target that keeps records, a hook that answers message boxes, and the
// simulated controller behind the real HID port and command set in virtual time.
#include "app/config/ConnectedDevice.h"
#include "tests/support/BoxCatcher.h"
#include "tests/support/Bytes.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/ControllerTest.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/window.h>

namespace windowtest {

using testsupport::Bytes;

using testsupport::CapturingLog;

/// Answers every modal dialog with OK instead of showing it, Yes/No boxes too, and keeps the message boxes' texts.
class ConfirmingBoxCatcher : public testsupport::ScopedBoxCatcher<> {
public:
    ConfirmingBoxCatcher() : ScopedBoxCatcher(testsupport::OtherDialogs::Confirm, wxID_OK) {}
};

/// The window called name below parent (or anywhere when parent is null), or null.
inline wxWindow* Named(const char* name, wxWindow* parent)
{
    return wxWindow::FindWindowByName(wxString::FromUTF8(name), parent);
}

/// Copies what the window shows on the screen, its whole client area, into shot; fails the test when it cannot.
inline void grabWindow(wxWindow& window, wxBitmap& shot)
{
    const wxSize size = window.GetClientSize();
    shot = wxBitmap(size);
    wxClientDC screen(&window);
    wxMemoryDC memory(shot);
    ASSERT_TRUE(memory.Blit(0, 0, size.x, size.y, &screen, 0, 0));
}

/// Saves the shot as a PNG of that name in the artifact folder, for a person to look at.
inline void saveArtifact(const wxBitmap& shot, const wxString& name)
{
    wxFileName::Mkdir(WINDOW_ARTIFACT_DIR, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    ASSERT_TRUE(shot.SaveFile(wxString(WINDOW_ARTIFACT_DIR) + "/" + name, wxBITMAP_TYPE_PNG));
}

/// The simulated controller of a product behind the real HID port and command set, in virtual time, and the
/// connected-device record on it with the product id read.
class WindowControllerTest : public testsupport::ControllerTest {
protected:
    WindowControllerTest() : ControllerTest(500, 100) {}

    void SetUp() override
    {
        ControllerTest::SetUp();
        device.SetInterface(&link);
        device.ReadProductId();
        sim().clearRecords();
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

    ConnectedDevice device;
};

} // namespace windowtest

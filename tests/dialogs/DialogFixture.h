#pragma once
// The main window with its two settings dialogs: the channel-mapping dialog runs its real modal loop, driven by a
// script once it is up; the extra-settings dialog is driven through its controls' events.
#include "tests/frame/FrameFixture.h"
#include "tests/support/Bytes.h"

#include <functional>
#include <vector>
#include <wx/modalhook.h>

class OutputMapping;
class Advanced;

namespace dialogtest {

/// Lets the channel-mapping dialog's modal loop run and hands the dialog to a script once the loop has started.
/// A dialog the script leaves open is cancelled, so a test never hangs.
class MappingDriver : public wxModalDialogHook {
public:
    /// What the user does in the dialog.
    std::function<void(OutputMapping&)> script;
    /// Channel-mapping dialogs that were shown.
    int shown = 0;
    /// Whether the main window's timer ran while the dialog was up.
    bool timerRanInside = false;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

/// A connected main window with both dialogs at hand.
class DialogTest : public frametest::FrameTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Chooses "Channel Configuration" from the menu; the script acts in the dialog while it is up. Exceptions
    /// take the toolkit's road to the application's main-loop handling.
    void ChannelConfiguration(const std::function<void(OutputMapping&)>& script);
    /// Chooses "Extra settings" from the menu.
    void ExtraSettings();

    /// Releases the left button over an alternative's row.
    static void ClickRow(OutputMapping& dialog, int value);
    /// Moves the pointer into or out of an alternative's row.
    static void PointAtRow(OutputMapping& dialog, int value, bool enter);
    /// Releases the left button over the button with this label ("OK", "CANCEL").
    static void PressButton(wxWindow& dialog, const wxString& label);

    /// Runs whatever is queued and returns how many settings-changed events the main window handled.
    int HandleSettingsPosts();

    /// Moves an extra-settings slider ("ID_SLIDER1" to "ID_SLIDER3") to a position, as the user would.
    void MoveSlider(const char* name, int position);
    /// Presses "Restore factory defaults".
    void PressRestore();

    /// How many frames the controller received so far.
    size_t FrameMark() const;
    /// The bytes of the frames received since the mark.
    std::vector<testsupport::Bytes> FramesSince(size_t mark) const;
    /// The codes of the 'S' frames received since the mark.
    std::vector<uint8_t> CodesSince(size_t mark) const;
    /// Ends the connection and connects again, so that the model is read afresh from the controller.
    void Reconnect();
    /// Puts a channel's wiring to three-wire in the controller's hardware block.
    void WireThreeWire(unsigned channel);

    MappingDriver driver;
    int settingsPosts = 0;
};

} // namespace dialogtest

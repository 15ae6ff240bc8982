#pragma once
// The main window connected to the simulated controller, with helpers that drive the channel panels' controls
// the way the toolkit does and read back what reached the controller.
#include "app/config/DeviceConfiguration.h"
#include "panels/AccessoryPanel.h"
#include "panels/AuxLightsPanel.h"
#include "panels/BrakePanel.h"
#include "panels/HornPanel.h"
#include "tests/frame/FrameFixture.h"

#include <cstdint>
#include <vector>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace paneltest {

/// Stored filter values of the simulated controller.
using Filter = vucansim::ControllerState::Filter;

/// Main-window fixture with panels: connect, move controls, read frames and the controller's table.
class PanelTest : public frametest::FrameTest {
protected:
    /// Sets the controller's stored table so that the next load reads this output assignment.
    static void StoreAssignment(vucansim::ControllerState& s, int assignment);
    /// Connects a standard controller (product 0) whose table holds this assignment.
    void ConnectWithAssignment(int assignment);
    /// The current configuration of the main window.
    DevConfig::DeviceConfiguration& Config();
    /// Changes the current configuration, writes it to the controller and builds the panels again.
    void Reconfigure(const std::function<void(DevConfig::DeviceConfiguration&)>& change);

    /// Moves a slider to a position and sends its event, as a drag would.
    static void Slide(wxSlider* slider, int position);
    /// Sets a toggle and sends its event, as a click would.
    static void Toggle(wxBitmapToggleButton* toggle, bool pressed);
    /// The pointer enters the panel's fuse button and the left button is released there.
    static void ReleaseOverFuseButton(PanelBase* panel);
    /// Sends a menu choice to a panel, as its popup menu would.
    static void ChooseMenuItem(PanelBase* panel, long id);

    /// Frame bytes of the commands with this code the host sent since the last MarkFrames.
    std::vector<std::vector<uint8_t>> FramesSinceMark(uint8_t code) const;
    /// Forgets the frames so far for FramesSinceMark.
    void MarkFrames();
    /// Runs the settings-changed events; returns how many filter-write commands they sent.
    unsigned ApplyPosted();
    /// The controller's stored filter.
    static Filter Stored(unsigned filter);
    /// Checks rear and brake percent in the model, on the sliders and labels, and in filters 33 and 35 (D).
    void ExpectBrakeLevels(LevelRow& tail, LevelRow& brake, int tailPercent, int brakePercent);
    /// Whether modes 1 to 4 are offered; fails the test where a button's state disagrees.
    static bool ModesOffered(BrakeModes& modes);
    /// The one selected mode, -1 for none; fails the test when two are selected.
    static int SelectedMode(BrakeModes& modes);
    /// Stores brake levels apart (20 and 80 %), so that the brake modes are offered, and builds the panels again.
    void SetBrakeLevelsApart();
    /// Shows the window, presses Space on toggle with real keys and checks that the switch changed, shows its new
    /// state and that stored (read from the configuration) holds it.
    void ExpectSpaceToggles(wxBitmapToggleButton* toggle,
                            const std::function<bool(DevConfig::DeviceConfiguration&)>& stored);
    /// Moves a row's slider to its end and checks that the value label shows text whole (its unit included).
    static void ExpectWholeValueAtTheEnd(LevelRow& row, const wxString& text);
    /// Whether a static bitmap shows the built-in image called name.
    static bool ShowsImage(wxStaticBitmap* bitmap, const char* name);

    /// Settings-changed events the main window handled since the test began.
    int Posts() const { return posts_; }

    void SetUp() override;

    size_t frameMark_ = 0;
    int posts_ = 0;
};

} // namespace paneltest

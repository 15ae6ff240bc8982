#pragma once
// The main window connected to the simulated controller as a reseller product, with its four panels found.
#include "tests/frame/VandorFrameProbe.h"
#include "tests/panels/PanelFixture.h"
#include "variant/VestorAuxLights1Panel.h"
#include "variant/VestorAuxLights2Panel.h"
#include "variant/VestorBrakePanel.h"
#include "variant/VestorHornPanel.h"

#include <functional>
#include <ostream>
#include <wx/scrolwin.h>

namespace varianttest {

/// The reseller products (product ids).
constexpr uint32_t kResellerProducts[] = {4, 5, 7, 8};

/// Panel fixture of a reseller product.
class ResellerTest : public paneltest::PanelTest {
public:
    /// The light-set body of panel one (set 0) or two (set 1).
    LightSet& Lights(int set);
    /// The brake panel.
    VestorBrakePanel& Brake() { return *Find<VestorBrakePanel>(); }
    /// The horn panel.
    VestorHornPanel& Horn() { return *Find<VestorHornPanel>(); }

protected:
    /// Connects a controller of this reseller product in its factory state.
    void ConnectReseller(uint32_t product);
    /// The panel of this class in the main window's list, or null.
    template <class Panel> Panel* Find() const
    {
        Panel* found = nullptr;
        for (wxWindow* child : VandorFrameProbe(frame).GetPanelList()->GetChildren())
            if (auto* panel = dynamic_cast<Panel*>(child)) {
                EXPECT_EQ(found, nullptr) << "two panels of one class";
                found = panel;
            }
        return found;
    }
    /// Sets and sends the over-ride of a channel from the model, as a former session would have left it.
    void StoreOverride(int channel, bool on);
    /// How many of the named windows below panel are enabled; fails the test for a name that is not there.
    static int EnabledCount(wxWindow* panel, std::initializer_list<const char*> names);
    /// Presses or releases the left mouse button on the display (XTest).
    static void HoldLeftButton(bool down);
};

/// A switch of the reseller panels in a table of cases: its name and where a test finds it.
struct ResellerSwitch {
    const char* name;                                         ///< the case's name
    std::function<wxBitmapToggleButton*(ResellerTest&)> find; ///< the switch in the connected main window
};
/// Prints a switch by its name in the test's report.
void PrintTo(const ResellerSwitch& which, std::ostream* out);

/// The twenty controls the light-set over-ride greys.
extern const std::initializer_list<const char*> kLightCircuitControls;
/// The sixteen controls the brake over-ride greys.
extern const std::initializer_list<const char*> kBrakeCircuitControls;

} // namespace varianttest

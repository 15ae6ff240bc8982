// The reseller fixture: connection as a reseller product and the panels found in the main window.
#include "tests/variant/ResellerFixture.h"

#include "tests/support/XInput.h"

namespace varianttest {

// Sets the product before connecting so the simulated controller reports it during the connect.
// ASSERT_TRUE only returns from this helper, so a caller keeps running after a failed variant
// check.
void ResellerTest::ConnectReseller(uint32_t product)
{
    UseProduct(product);
    Connect();
    ASSERT_TRUE(frame->IsVestorVariant());
}

// Any value other than 0 selects the second light panel.
LightSet& ResellerTest::Lights(int set)
{
    if (set == 0)
        return Find<VestorAuxLights1Panel>()->GetLightSet();
    return Find<VestorAuxLights2Panel>()->GetLightSet();
}

void ResellerTest::StoreOverride(int channel, bool on)
{
    // The lambda captures channel and on by reference, so it must run within this call.
    Reconfigure([&](DevConfig::DeviceConfiguration& c) { c.SetCircuitOverride(channel, on); });
}

int ResellerTest::EnabledCount(wxWindow* panel, std::initializer_list<const char*> names)
{
    int enabled = 0;
    for (const char* name : names) {
        wxWindow* window = panel->FindWindow(name);
        EXPECT_NE(window, nullptr) << name;
        // A missing name counts as disabled, and the EXPECT above records it without ending the
        // loop. With three names, two enabled and one missing, the result is 2.
        enabled += window && window->IsEnabled() ? 1 : 0;
    }
    return enabled;
}

void ResellerTest::HoldLeftButton(bool down)
{
    // Static, so one XInput serves every call in the process and is created on the first press or
    // release.
    static testsupport::XInput input;
    ASSERT_TRUE(input.Ok());
    input.LeftButton(down);
}

// Placed in the namespace of ResellerSwitch so googletest finds it by argument-dependent lookup
// and names each case in its report.
void PrintTo(const ResellerSwitch& which, std::ostream* out)
{
    *out << which.name;
}

const std::initializer_list<const char*> kLightCircuitControls = {
    "ID_SLIDER1",       "ID_SLIDER2",       "ID_SLIDER3",       "ID_SLIDER4",      "ID_TOGGLEBUTTON1",
    "ID_TOGGLEBUTTON2", "ID_TOGGLEBUTTON3", "ID_TOGGLEBUTTON4", "ID_STATICTEXT55", "ID_STATICTEXT56",
    "ID_STATICTEXT57",  "ID_STATICTEXT58",  "ID_STATICTEXT21",  "ID_STATICTEXT22", "ID_STATICTEXT23",
    "ID_STATICTEXT24",  "ID_STATICTEXT43",  "ID_STATICTEXT48",  "ID_STATICTEXT49", "ID_STATICTEXT50"};

const std::initializer_list<const char*> kBrakeCircuitControls = {
    "ID_SLIDER5",      "ID_SLIDER6",      "ID_CUSTOMRADIO4", "ID_CUSTOMRADIO1", "ID_CUSTOMRADIO2", "ID_CUSTOMRADIO3",
    "ID_CUSTOMRADIO5", "ID_STATICTEXT63", "ID_STATICTEXT41", "ID_STATICTEXT42", "ID_STATICTEXT61", "ID_STATICTEXT6",
    "ID_STATICTEXT29", "ID_STATICTEXT30", "ID_STATICTEXT59", "ID_STATICTEXT60"};

} // namespace varianttest

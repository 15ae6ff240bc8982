// The extra-settings dialog: captions and values per product, the three sliders on each hardware scale, and the
// restore of factory defaults with its product-dependent three-wire commands.
#include "tests/dialogs/DialogFixture.h"
#include "tests/frame/VandorFrameProbe.h"

#include "app/config/DeviceConfiguration.h"
#include "link/CommandCodes.h"
#include "panels/Advanced.h"
#include "panels/BrakePanel.h"

#include <wx/slider.h>
#include <wx/stattext.h>

namespace dialogtest {
namespace {

using testsupport::Bytes;
using vucansim::Controller;
using vucansim::ControllerState;

using qorcode::cmd::kSetFilters;

// Fixture over the connected frame and its extra-settings dialog. Model is the configuration the
// frame currently holds and Stored is a copy of the simulated controller's state, so a test can
// compare what the dialog wrote with what was kept.
class AdvancedTest : public DialogTest {
protected:
    std::shared_ptr<DevConfig::DeviceConfiguration> Model() { return frame->connectedDevice.GetCurrentConfiguration(); }
    static ControllerState Stored() { return Controller::instance().state(); }
};

TEST_F(AdvancedTest, CaptionsFollowTheProduct)
{
    struct Case {
        uint32_t product;
        const char* captions[3];
    };
    const Case cases[] = {
        {0,
         {"Adjust left/right LED Flashing Intensity", "Adjust brake nuisance flashing threshold",
          "Adjust Emergency Stop Signal deceleration sensitivity"}},
        {3,
         {"Adjust left/right LED Flashing Intensity", "Adjust brake nuisance flashing threshold",
          "Adjust Emergency Stop Signal deceleration sensitivity"}},
        {7,
         {"Adjust Auxiliary Light Flashing Intensity", "Adjust Brake Flashing Travel Speed Threshold",
          "Adjust Auto-Flash Deceleration Sensitivity"}},
        {4,
         {"Adjust Auxiliary Light Flashing Intensity", "Adjust Brake Flashing Travel Speed Threshold",
          "Adjust Auto-Flash Deceleration Sensitivity"}},
    };
    // Before any showing the construction's captions stand.
    EXPECT_EQ(advancedDialog->GetCaption(0), "Adjust left/right LED flashing intensity");
    EXPECT_FALSE(advancedDialog->IsShown());
    // Each product needs a fresh connection so that the dialog, shown by ExtraSettings, takes its
    // captions from that product. Products 0 and 3 share one caption set, and 4 and 7 share the
    // other.
    for (const Case& c : cases) {
        SCOPED_TRACE("product " + std::to_string(c.product));
        UseProduct(c.product);
        Reconnect();
        ExtraSettings();
        EXPECT_TRUE(advancedDialog->IsShown());
        for (int box = 0; box < 3; ++box)
            EXPECT_EQ(advancedDialog->GetCaption(box), c.captions[box]) << "box " << box;
        // OK hides the dialog without destroying it; the same object is shown again for the next
        // product.
        PressButton(*advancedDialog, "OK");
        EXPECT_FALSE(advancedDialog->IsShown()) << "OK hides the dialog";
    }
    EXPECT_NE(advancedDialog, nullptr) << "the dialog stays for the next showing";
}

TEST_F(AdvancedTest, LoadSettingsShowsTheStoredValues)
{
    Connect();
    struct Case {
        unsigned intensity;
        int threshold;
        int deceleration;
        int positions[3];
        const char* labels[2];
        const char* icon;
    };
    // Slider positions follow from the stored values: intensity / 10 (55 gives 5), speed threshold
    // / 5 (17 gives 3, 30 gives 6) and deceleration + 21 (-20 gives 1). The labels show the stored
    // values, not the positions, and the icon is off only at intensity 0.
    const Case cases[] = {
        {55, 17, -20, {5, 3, 1}, {"55", "17"}, "tail_on_bitmap"},
        {0, 15, -21, {0, 3, 0}, {"0", "15"}, "tail_off_bitmap"},
        {100, 30, -19, {10, 6, 2}, {"100", "30"}, "tail_on_bitmap"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels[0]);
        Model()->SetBrightness(0, BRIGHTNESS_FLASHING_INTENSITY, c.intensity);
        Model()->SetBrakeFlashSpeedThreshold(c.threshold);
        Model()->SetDecelerationThreshold(c.deceleration);
        advancedDialog->LoadSettings();
        EXPECT_EQ(advancedDialog->GetIntensitySlider()->GetValue(), c.positions[0]);
        EXPECT_EQ(advancedDialog->GetThresholdSlider()->GetValue(), c.positions[1]);
        EXPECT_EQ(advancedDialog->GetDecelerationSlider()->GetValue(), c.positions[2]);
        EXPECT_EQ(advancedDialog->GetIntensityLabel()->GetLabel(), c.labels[0]);
        EXPECT_EQ(advancedDialog->GetThresholdLabel()->GetLabel(), c.labels[1]);
        EXPECT_EQ(advancedDialog->GetIconName(), c.icon);
    }
}

TEST_F(AdvancedTest, SlidersWriteOnTheProductsScale)
{
    // Speed in filter 32: km/h x 100 on new-scale hardware, x 15 otherwise. Deceleration in filter 30: low half
    // (v x 256) / 10 or (v x 3840) / 1000, high half 100.
    struct Case {
        uint32_t product;
        int32_t speedRecord;        // 20 km/h
        int32_t decelerationRecord; // -19
    };
    // Traced for -19: 256 x -19 = -4864, / 10 = -486 = 0xFE1A; 3840 x -19 = -72960, / 1000 = -72 =
    // 0xFFB8; 0x64 is the high half, 100. Products 0 and 4 use the first scale, 3 and 7 the
    // second, and 20 km/h gives 2000 or 300.
    const Case cases[] = {
        {0, 2000, 0x0064FE1A}, // -486
        {3, 300, 0x0064FFB8},  // -72
        {4, 2000, 0x0064FE1A},
        {7, 300, 0x0064FFB8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("product " + std::to_string(c.product));
        UseProduct(c.product);
        Reconnect();
        ExtraSettings();
        // The positions map to an intensity of 7 x 10 = 70, a speed of 4 x 5 = 20 km/h and a
        // deceleration of 2 - 21 = -19.
        MoveSlider("ID_SLIDER1", 7);
        MoveSlider("ID_SLIDER2", 4);
        MoveSlider("ID_SLIDER3", 2);
        EXPECT_EQ(advancedDialog->GetIntensityLabel()->GetLabel(), "70");
        EXPECT_EQ(advancedDialog->GetThresholdLabel()->GetLabel(), "20");
        EXPECT_EQ(HandleSettingsPosts(), 3) << "one post per write";
        EXPECT_EQ(Model()->FirstDirtyFlag(), -1);
        EXPECT_EQ(Stored().filters[32].c, c.speedRecord);
        EXPECT_EQ(Stored().filters[30].c, c.decelerationRecord);

        // Reconnecting reads the values back from the controller, showing they were stored and not
        // just held by the model.
        Reconnect();
        EXPECT_EQ(Model()->GetFlashingIntensity(0), 70u);
        EXPECT_EQ(Model()->GetBrakeFlashSpeedThreshold(), 20);
        EXPECT_EQ(Model()->GetDecelerationThreshold(), -19);
        PressButton(*advancedDialog, "OK");
    }
}

TEST_F(AdvancedTest, EverySliderShowsAMarkAtEachStep)
{
    struct Case {
        const char* name;
        int steps;
    };
    // The ranges start at 0: eleven intensity positions (0 to 100 in tens), seven speed positions
    // (0 to 30) and three deceleration positions (-21 to -19).
    const Case cases[] = {{"ID_SLIDER1", 11}, {"ID_SLIDER2", 7}, {"ID_SLIDER3", 3}};
    for (const Case& c : cases) {
        auto* slider = dynamic_cast<wxSlider*>(wxWindow::FindWindowByName(c.name, advancedDialog));
        ASSERT_NE(slider, nullptr) << c.name;
        EXPECT_EQ(slider->GetMax() - slider->GetMin() + 1, c.steps) << c.name;
        EXPECT_EQ(slider->GetTickFreq(), 1) << c.name << ": a mark at every step";
    }
}

TEST_F(AdvancedTest, SliderAtTheStoredValueWritesAndPostsNothing)
{
    Connect();
    ExtraSettings();
    const unsigned before = Requests(kSetFilters);
    // Moving each slider to its current position marks nothing dirty, posts nothing and sends no
    // filter command.
    MoveSlider("ID_SLIDER1", advancedDialog->GetIntensitySlider()->GetValue());
    MoveSlider("ID_SLIDER2", advancedDialog->GetThresholdSlider()->GetValue());
    MoveSlider("ID_SLIDER3", advancedDialog->GetDecelerationSlider()->GetValue());
    EXPECT_EQ(Model()->FirstDirtyFlag(), -1);
    EXPECT_EQ(HandleSettingsPosts(), 0) << "nothing posted";
    EXPECT_EQ(Requests(kSetFilters), before);

    // The decelerations at both ends.
    MoveSlider("ID_SLIDER3", 2);
    // The deceleration slider's ends are -21 at position 0 and -19 at position 2, and the speed
    // slider's position 0 stores a threshold of 0.
    EXPECT_EQ(Model()->GetDecelerationThreshold(), -19);
    MoveSlider("ID_SLIDER3", 0);
    EXPECT_EQ(Model()->GetDecelerationThreshold(), -21);
    MoveSlider("ID_SLIDER2", 0);
    EXPECT_EQ(Model()->GetBrakeFlashSpeedThreshold(), 0);
    EXPECT_EQ(advancedDialog->GetThresholdLabel()->GetLabel(), "0");
}

TEST_F(AdvancedTest, SpeedThresholdRefreshesTheBrakePanelsHint)
{
    Connect();
    ASSERT_NE(VandorFrameProbe(frame).GetBrakePanel(), nullptr);
    ExtraSettings();
    struct Case {
        BrakeFlashingMode mode;
        int position;
        bool shown;
        const char* hint;
    };
    // The casts pick brake modes by value. Modes 1 and 2 show no hint at speed 0, mode 4 shows the
    // California text at speed 0, and mode 1 at position 4 (20 km/h) shows the speed hint.
    const Case cases[] = {
        {static_cast<BrakeFlashingMode>(1), 0, false, ""},
        {static_cast<BrakeFlashingMode>(2), 0, false, ""},
        {static_cast<BrakeFlashingMode>(4), 0, true, "California legal flashing with flashing on harsh deceleration"},
        {static_cast<BrakeFlashingMode>(1), 4, true, "Brake light will only flash above 20 km/h"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        Model()->SetBrakeFlashingMode(c.mode);
        advancedDialog->LoadSettings();
        // The first move goes to another position, because moving to the current one changes
        // nothing. The second move then lands on the case's position as a real change, which
        // refreshes the hint.
        MoveSlider("ID_SLIDER2", c.position == 0 ? 1 : 0);
        MoveSlider("ID_SLIDER2", c.position);
        wxStaticText* hint = VandorFrameProbe(frame).GetBrakePanel()->GetHint();
        EXPECT_EQ(hint->IsShown(), c.shown);
        if (c.shown) {
            EXPECT_EQ(hint->GetLabel(), c.hint);
        }
    }
}

TEST_F(AdvancedTest, IntensityIconFollowsTheOldAndNewLevel)
{
    Connect();
    Model()->SetBrightness(0, BRIGHTNESS_FLASHING_INTENSITY, 0);
    ExtraSettings();
    ASSERT_EQ(advancedDialog->GetIconName(), "tail_off_bitmap");
    MoveSlider("ID_SLIDER1", 3);
    // The icon follows the new level, not the old one: going from 0 to 3 lights it, and going back
    // to 0 turns it off.
    EXPECT_EQ(advancedDialog->GetIconName(), "tail_on_bitmap") << "lit when the old level was 0";
    MoveSlider("ID_SLIDER1", 0);
    EXPECT_EQ(advancedDialog->GetIconName(), "tail_off_bitmap");
    EXPECT_EQ(advancedDialog->GetIntensityLabel()->GetLabel(), "0");
    EXPECT_EQ(Model()->GetFlashingIntensity(0), 0u);
}

// The restore's frames, by hand: 'S', length payload + 4, code, payload, XOR of the bytes before.
const Bytes kRestoreFrame = {0x53, 0x04, 0x4D, 0x1A};
// Checksums traced: for the restore frame, 0x53 ^ 0x04 ^ 0x4D = 0x1A, with length 0 + 4 because it
// has no payload. Each disable frame has two payload bytes (length 6), the first being 3 to 6; for
// the first frame, 0x53 ^ 0x06 ^ 0x13 ^ 0x03 ^ 0x00 = 0x45.
const Bytes kDisableFrames[4] = {
    {0x53, 0x06, 0x13, 0x03, 0x00, 0x45},
    {0x53, 0x06, 0x13, 0x04, 0x00, 0x42},
    {0x53, 0x06, 0x13, 0x05, 0x00, 0x43},
    {0x53, 0x06, 0x13, 0x06, 0x00, 0x40},
};

TEST_F(AdvancedTest, RestoreSendsTheProductsThreeWireCommandsThenDisablesThenRestores)
{
    struct Case {
        uint32_t product;
        std::vector<Bytes> threeWire;
    };
    // Product 0 sends no three-wire frames, product 3 sends four and product 4 sends two, each
    // with a three-byte payload (length 7). Product 3's first frame checks as 0x53 ^ 0x07 ^ 0xAD ^
    // 0x00 ^ 0x02 ^ 0x01 = 0xFA.
    const Case cases[] = {
        {0, {}},
        {3,
         {{0x53, 0x07, 0xAD, 0x00, 0x02, 0x01, 0xFA},
          {0x53, 0x07, 0xAD, 0x01, 0x02, 0x05, 0xFF},
          {0x53, 0x07, 0xAD, 0x02, 0x02, 0x04, 0xFD},
          {0x53, 0x07, 0xAD, 0x03, 0x02, 0x03, 0xFB}}},
        {4, {{0x53, 0x07, 0xAD, 0x00, 0x03, 0x01, 0xFB}, {0x53, 0x07, 0xAD, 0x03, 0x03, 0x02, 0xFB}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("product " + std::to_string(c.product));
        UseProduct(c.product);
        Reconnect();
        ExtraSettings();
        const unsigned factoryIntensity = Model()->GetFlashingIntensity(0);
        // The position is chosen to differ from the factory intensity (4 when that is 70,
        // otherwise 7), so the stored filters change and the restore has something to undo.
        MoveSlider("ID_SLIDER1", factoryIntensity == 70 ? 4 : 7);
        ProcessPending();
        ASSERT_NE(Stored().filters, ControllerState::forProduct(c.product).filters);

        // Frames sent before the mark are ignored. Only the restore's leading frames are compared,
        // and any frames after the expected ones are allowed.
        const size_t mark = FrameMark();
        PressRestore();
        std::vector<Bytes> expected = c.threeWire;
        expected.insert(expected.end(), std::begin(kDisableFrames), std::end(kDisableFrames));
        expected.push_back(kRestoreFrame);
        const auto frames = FramesSince(mark);
        ASSERT_GE(frames.size(), expected.size());
        EXPECT_EQ(std::vector<Bytes>(frames.begin(), frames.begin() + expected.size()), expected);

        // The model, the panels and the dialog are read back from the factory settings; nothing is posted.
        EXPECT_EQ(Stored().filters, ControllerState::forProduct(c.product).filters);
        // After the restore the controller holds the product's factory filters again. The model,
        // the slider (factory intensity / 10) and the flags are read back without a post, the
        // connection is kept and polling has resumed.
        EXPECT_EQ(Model()->GetFlashingIntensity(0), factoryIntensity);
        EXPECT_EQ(advancedDialog->GetIntensitySlider()->GetValue(), static_cast<int>(factoryIntensity / 10));
        EXPECT_EQ(Model()->FirstDirtyFlag(), -1);
        EXPECT_EQ(HandleSettingsPosts(), 0) << "nothing posted";
        EXPECT_TRUE(frame->IsConnected());
        EXPECT_FALSE(VandorFrameProbe(frame).IsPollingPaused());
        EXPECT_TRUE(Boxes().empty());
        PressButton(*advancedDialog, "OK");
    }
}

TEST_F(AdvancedTest, RestoreKeepsTheHardwareBlockAndTheWiringItWrote)
{
    UseProduct(3);
    WireThreeWire(0);
    Connect();
    ASSERT_TRUE(Model()->GetThreeWireMode(0));
    ExtraSettings();
    PressRestore();
    // Channel 0 was set to two-wire by the restore's own command; the controller's restore left block 31 alone.
    const ControllerState s = Stored();
    // Wiring 2 and code 1 match the payload 0x00, 0x02, 0x01 of product 3's first three-wire frame
    // above. The product id is kept, and the controller counts one default restore.
    EXPECT_EQ(s.wiring[0].wiring, 2);
    EXPECT_EQ(s.wiring[0].code, 1);
    EXPECT_EQ(s.productId, 3u);
    EXPECT_FALSE(Model()->GetThreeWireMode(0));
    EXPECT_EQ(s.defaultRestores, 1u);
}

} // namespace
} // namespace dialogtest

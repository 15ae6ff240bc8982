// The status banner's texts, thresholds and hysteresis.
#include "tests/frame/FrameFixture.h"
#include "tests/frame/VandorFrameProbe.h"

namespace frametest {
namespace {

using vucansim::ControllerState;

const std::string kCanbus = "No CANBUS connection detected. Please turn on ignition or check the connection";
const std::string kNoBattery = "Device not connected to battery. Please check connection and physical fuse.";
const std::string kNotConnected = "Device not connected. Please connect the USB cable. ";

/// One measurement and the banner it must give (shown with the text, or hidden).
struct BannerStep {
    uint32_t canbusMv;
    uint32_t batteryMv;
    bool shown;
    std::string text;
};

class BannerTest : public FrameTest {
protected:
    /// Measures the voltages, then lets the next tick's banner update read them.
    void Measure(uint32_t canbus, uint32_t battery)
    {
        Device([&](ControllerState& s) {
            s.adcMv[4] = canbus;
            s.adcMv[0] = battery;
        });
        Ticks(2);
    }
};

TEST_F(BannerTest, FollowsTheThresholdsWithHysteresis)
{
    Connect();
    const BannerStep steps[] = {
        {2500, 12600, false, kNotConnected}, // hidden before the first show: the text of the tick before stays
        {2500, 10999, true, "Low battery voltage detected. (11.0V)"},
        {2500, 11000, true, "Low battery voltage detected. (11.0V)"},
        {2500, 11500, true, "Low battery voltage detected. (11.0V)"},
        {2500, 11501, false, "Low battery voltage detected. (11.0V)"},
        {2500, 11000, false, "Low battery voltage detected. (11.0V)"},
        {2500, 10500, true, "Low battery voltage detected. (10.5V)"},
        {2500, 999, true, kNoBattery},
        {2500, 1000, true, "Low battery voltage detected. (1.0V)"},
        {999, 12600, true, kCanbus},
        {1000, 12600, false, kCanbus},
        {0, 0, true, kCanbus},
    };
    for (const BannerStep& step : steps) {
        SCOPED_TRACE(::testing::Message() << step.canbusMv << " mV CAN bus, " << step.batteryMv << " mV battery");
        Measure(step.canbusMv, step.batteryMv);
        EXPECT_EQ(!VandorFrameProbe(frame).IsBannerHidden(), step.shown);
        EXPECT_EQ(VandorFrameProbe(frame).GetStatusText().ToStdString(), step.text);
    }
}

TEST_F(BannerTest, NotConnectedWinsWhateverTheVoltages)
{
    Connect();
    Measure(2500, 12600);
    ASSERT_TRUE(VandorFrameProbe(frame).IsBannerHidden());
    vucansim::Simulator::instance().unplug();
    Ticks(2);
    EXPECT_FALSE(VandorFrameProbe(frame).IsBannerHidden());
    EXPECT_EQ(VandorFrameProbe(frame).GetStatusText(), "Device not connected. Please connect the USB cable. ");
}

TEST_F(BannerTest, ReflectsThePreviousTicksReadings)
{
    Connect();
    Measure(2500, 12600);
    ASSERT_TRUE(VandorFrameProbe(frame).IsBannerHidden());
    Device([](ControllerState& s) { s.adcMv[0] = 9000; });
    Tick(); // the banner still uses the old reading, then the refresh stores the new one
    EXPECT_TRUE(VandorFrameProbe(frame).IsBannerHidden());
    Tick();
    EXPECT_EQ(VandorFrameProbe(frame).GetStatusText(), "Low battery voltage detected. (9.0V)");
}

TEST_F(BannerTest, IsTallEnoughForItsText)
{
    Device([](ControllerState& s) { s.adcMv[0] = 10500; });
    Connect();
    Ticks(3);
    ASSERT_EQ(VandorFrameProbe(frame).GetStatusText(), "Low battery voltage detected. (10.5V)");
    const wxWindow* text = VandorFrameProbe(frame).GetStatusBanner()->GetChildren().front();
    EXPECT_GE(VandorFrameProbe(frame).GetStatusBanner()->GetSize().y, text->GetBestSize().y + 10) << "5 pixels above and below";
    EXPECT_EQ(text->GetSize().y, text->GetBestSize().y);
}


/// The banner as it was when the main window first showed, and everything it showed after that.
struct BannerWatch {
    bool shown = false;
    bool bannerShown = false;
    std::string text;
    int height = 0;
};

// The window appears with the banner of the controller's own readings, taken before the first show, and keeps its
// height: no disconnected or CAN-bus alarm on the way, whatever the controller measures.
TEST_F(BannerTest, FirstShowCarriesTheControllersOwnBanner)
{
    const BannerStep cases[] = {
        {2500, 12600, false, ""},
        {2500, 11501, false, ""},
        {2500, 10500, true, "Low battery voltage detected. (10.5V)"},
        {2500, 999, true, kNoBattery},
        {999, 12600, true, kCanbus},
        {0, 0, true, kCanbus},
    };
    for (const BannerStep& step : cases) {
        SCOPED_TRACE(::testing::Message() << step.canbusMv << " mV CAN bus, " << step.batteryMv << " mV battery");
        TearDown();
        SetUp();
        Device([&](ControllerState& s) {
            s.adcMv[4] = step.canbusMv;
            s.adcMv[0] = step.batteryMv;
        });
        BannerWatch first;
        frame->Bind(wxEVT_SHOW, [&](wxShowEvent& event) {
            event.Skip();
            if (!event.IsShown() || first.shown)
                return;
            VandorFrameProbe probe(frame);
            first = {true, !probe.IsBannerHidden(), probe.GetStatusText().ToStdString(), frame->GetSize().y};
        });
        Connect();
        ASSERT_TRUE(first.shown);
        EXPECT_EQ(first.bannerShown, step.shown);
        if (step.shown) {
            EXPECT_EQ(first.text, step.text);
        }
        for (int tick = 0; tick < 5; ++tick) {
            Tick();
            wxTheApp->Yield(true);
            VandorFrameProbe probe(frame);
            EXPECT_EQ(!probe.IsBannerHidden(), step.shown) << "tick " << tick;
            if (step.shown) {
                EXPECT_EQ(probe.GetStatusText().ToStdString(), step.text) << "tick " << tick;
            }
            EXPECT_EQ(frame->GetSize().y, first.height) << "tick " << tick;
        }
    }
}

} // namespace
} // namespace frametest

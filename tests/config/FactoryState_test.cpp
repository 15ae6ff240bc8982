// A controller fresh from the factory must load as the tool's default settings: for every product that has a
// configuration class, the simulated controller's factory filter table is read through the real connection
// record and model and compared getter by getter with a model that has only been constructed.
#include "app/config/ConnectedDevice.h"
#include "app/config/DeviceConfiguration.h"
#include "app/config/VestorDeviceConfiguration.h"
#include "tests/config/ConfigTestSupport.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

using DevConfig::DeviceConfiguration;
using namespace configtest;

namespace {

using Snapshot = std::vector<std::pair<std::string, long long>>;

/// Every getter of the model, for both light sets and all four channels, by name.
Snapshot snapshot(DeviceConfiguration& c)
{
    Snapshot s;
    auto add = [&s](std::string name, long long value) { s.emplace_back(std::move(name), value); };
    for (int set : {0, 1}) {
        const std::string n = "(" + std::to_string(set) + ")";
        add("GetThreeWireMode" + n, c.GetThreeWireMode(set));
        add("GetOffWithTurnSignal" + n, c.GetOffWithTurnSignal(set));
        add("GetStrobeWithHorn" + n, c.GetStrobeWithHorn(set));
        add("GetStrobeOnFlashToPass" + n, c.GetStrobeOnFlashToPass(set));
        add("GetInverseHazardFlashing" + n, c.GetInverseHazardFlashing(set));
        add("GetLowBeamDayBrightness" + n, c.GetLowBeamDayBrightness(set));
        add("GetLowBeamNightBrightness" + n, c.GetLowBeamNightBrightness(set));
        add("GetHighBeamDayBrightness" + n, c.GetHighBeamDayBrightness(set));
        add("GetHighBeamNightBrightness" + n, c.GetHighBeamNightBrightness(set));
        add("GetFlashingIntensity" + n, c.GetFlashingIntensity(set));
    }
    for (int channel = 0; channel < 4; ++channel)
        add("GetCircuitOverride(" + std::to_string(channel) + ")", c.GetCircuitOverride(channel));
    add("GetAccessoryEnabled", c.GetAccessoryEnabled());
    add("GetHornEnabled", c.GetHornEnabled());
    add("GetTailBrightness", c.GetTailBrightness());
    add("GetBrakeBrightness", c.GetBrakeBrightness());
    add("GetSpareBrightness", c.GetSpareBrightness());
    add("GetAccessoryTimeout", c.GetAccessoryTimeout());
    add("GetBrakeFlashSpeedThreshold", c.GetBrakeFlashSpeedThreshold());
    add("GetDecelerationThreshold", c.GetDecelerationThreshold());
    add("GetBrakeFlashingMode", c.GetBrakeFlashingMode());
    add("GetOutputAssignment", c.GetOutputAssignment());
    add("FirstDirtyFlag", c.FirstDirtyFlag());
    return s;
}

class FactoryState : public ConfigControllerTest {};

TEST_F(FactoryState, EveryProductsFactoryTableLoadsAsTheDefaults)
{
    int compared = 0;
    for (uint32_t id = 0; id <= 10; ++id) {
        SCOPED_TRACE("product " + std::to_string(id));
        useProduct(id);
        ConnectedDevice device;
        device.SetInterface(&link);
        device.ReadProductId();
        try {
            device.CreateConfiguration();
        } catch (const zelutil::Exception&) {
            continue; // no configuration class for this product
        }
        const std::shared_ptr<DeviceConfiguration> loaded = device.GetCurrentConfiguration();
        ASSERT_NE(loaded, nullptr);
        loaded->LoadFromDevice();
        EXPECT_EQ(loaded->GetHardwareDefinition(), id);

        const bool reseller = dynamic_cast<VestorDeviceConfiguration*>(loaded.get()) != nullptr;
        std::unique_ptr<DeviceConfiguration> fresh;
        if (reseller)
            fresh = std::make_unique<VestorDeviceConfiguration>(&link);
        else
            fresh = std::make_unique<DeviceConfiguration>(&link);

        const Snapshot expected = snapshot(*fresh);
        const Snapshot actual = snapshot(*loaded);
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(actual[i].second, expected[i].second) << expected[i].first;
        ++compared;
    }
    // Every id from 0 to 10 but 1 has a configuration class.
    EXPECT_EQ(compared, 10);
}

} // namespace

// The connected-device record: product table, configuration lifetime across connections and updates, faults.
#include "app/config/ConnectedDevice.h"
#include "app/config/DeviceConfiguration.h"
#include "app/config/VestorDeviceConfiguration.h"
#include "link/CLinkException.h"
#include "link/CommandCodes.h"
#include "tests/config/ConfigTestSupport.h"
#include "tests/support/Failures.h"
#include "util/Exception.h"

#include <gtest/gtest.h>

using namespace configtest;
using vucansim::ControllerState;

namespace {

using qorcode::cmd::kConfigurationFault;
using qorcode::cmd::kLastEepromError;
using qorcode::cmd::kReadMemoryBlock;
using qorcode::cmd::kSetFilters;
using qorcode::cmd::kUntriggeredFilters;

class ConnectedDeviceTest : public SimulatedController {
protected:
    void SetUp() override
    {
        SimulatedController::SetUp();
        // The device is given the fixture's link only after the base fixture's SetUp, so every
        // read and write a test makes through the device reaches the simulated controller.
        device.SetInterface(&link);
    }

    /// What the connection state machine does at every connection.
    void connect(uint32_t productId)
    {
        // The product id goes into the controller first because ReadProductId fetches it and
        // CreateConfiguration picks the configuration class from the id read. LoadFromDevice comes
        // last because it works on the object CreateConfiguration has just made.
        controller().update([&](ControllerState& s) { s.setProductId(productId); });
        device.ReadProductId();
        device.CreateConfiguration();
        device.GetCurrentConfiguration()->LoadFromDevice();
    }

    // This is the device under test. A test that needs an instance that was never connected builds
    // its own, as StartsEmpty does.
    ConnectedDevice device;
};

TEST_F(ConnectedDeviceTest, ProductQueries)
{
    // Each row pairs a product id with its expected model name and its three-wire and horn-input
    // answers. Ids 0, 1 and 4 share one name. Id 11 and an id near the top of the range give an
    // empty name with both flags false.
    const struct {
        uint32_t id;
        const char* name;
        bool threeWire;
        bool hornInput;
    } cases[] = {
        {0, "BMW R1200 Liquid Cooled", false, false},
        {1, "BMW R1200 Liquid Cooled", false, false},
        {2, "BMW K1600", false, false},
        {3, "BMW R1200 (3-Wire)", true, true},
        {4, "BMW R1200 Liquid Cooled", false, false},
        {5, "BMW R1200", false, true},
        {6, "BMW F800 (3-Wire)", true, true},
        {7, "BMW F800", false, true},
        {8, "BMW K1600", false, false},
        {9, "BMW R1200 Liquid Cooled (3-Wire)", true, false},
        {10, "BMW K1600 (3-Wire)", true, false},
        {11, "", false, false},
        {0xFFFFFFFE, "", false, false},
    };
    // Every row reads the id through the link again, so each answer comes from the id the
    // controller reports now and not from an earlier row.
    for (const auto& test : cases) {
        controller().update([&](ControllerState& s) { s.setProductId(test.id); });
        device.ReadProductId();
        EXPECT_EQ(device.GetProductId(), test.id);
        EXPECT_EQ(device.GetVehicleModelName(), wxString(test.name)) << test.id;
        EXPECT_EQ(device.IsThreeWireModel(), test.threeWire) << test.id;
        EXPECT_EQ(device.HasHornInput(), test.hornInput) << test.id;
    }
}

TEST_F(ConnectedDeviceTest, StartsEmpty)
{
    ConnectedDevice fresh;
    EXPECT_EQ(fresh.GetProductId(), 0u);
    EXPECT_EQ(fresh.GetCurrentConfiguration(), nullptr);
    EXPECT_EQ(fresh.GetPreviousConfiguration(), nullptr);
    EXPECT_EQ(fresh.GetUntriggeredFilterCount(), 0u);
}

TEST_F(ConnectedDeviceTest, ConfigurationClassPerProduct)
{
    // Id 1 is left out because CreateConfiguration rejects it, even though ProductQueries gives it
    // a model name.
    for (uint32_t id : {0u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u}) {
        connect(id);
        auto config = device.GetCurrentConfiguration();
        ASSERT_NE(config, nullptr) << id;
        // Products 4, 5, 7 and 8 get the Vestor class and every other id in the list gets the
        // standard class. In both cases the hardware definition read back equals the product id.
        const bool vestor = id == 4 || id == 5 || id == 7 || id == 8;
        EXPECT_EQ(dynamic_cast<VestorDeviceConfiguration*>(config.get()) != nullptr, vestor) << id;
        EXPECT_EQ(config->GetHardwareDefinition(), id);
    }
}

TEST_F(ConnectedDeviceTest, UnsupportedProductLeavesNoConfiguration)
{
    // A working configuration exists first, so the test shows that a rejected id clears it rather
    // than leaving the old object in place.
    connect(0);
    ASSERT_NE(device.GetCurrentConfiguration(), nullptr);
    for (uint32_t id : {1u, 11u, 200u}) {
        controller().update([&](ControllerState& s) { s.setProductId(id); });
        device.ReadProductId();
        try {
            device.CreateConfiguration();
            FAIL() << "no exception for " << id;
        } catch (const zelutil::Exception& e) {
            // The message carries the id; for id 11 it reads "Unsupported product ID 11." with
            // code -1.
            EXPECT_EQ(std::string(e.what()), "Unsupported product ID " + std::to_string(id) + ".");
            EXPECT_EQ(e.getCode(), -1);
        }
        EXPECT_EQ(device.GetCurrentConfiguration(), nullptr) << id;
    }
}

TEST_F(ConnectedDeviceTest, ReadProductIdFailure)
{
    // The memory-block read that fetches the product id gets an error reply. The device reports
    // its own message with code -1, not the link's.
    controller().inject(vucansim::CommandInjection::errorReply(kReadMemoryBlock, 5, 1, 0));
    const auto e = testsupport::plainFailure<zelutil::Exception>([&] { device.ReadProductId(); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Unable to read product ID.");
    EXPECT_EQ(e->getCode(), -1);
}

TEST_F(ConnectedDeviceTest, HardwareDefinitionFailureKeepsTheNewObject)
{
    connect(0);
    // The object from the first connection is kept so the test can show that CreateConfiguration
    // replaces it before the hardware-definition read fails.
    auto old = device.GetCurrentConfiguration();
    controller().inject(vucansim::CommandInjection::errorReply(kReadMemoryBlock, 5, 1, 0));
    EXPECT_THROW(device.CreateConfiguration(), zelutil::Exception);
    EXPECT_NE(device.GetCurrentConfiguration(), nullptr);
    // Even though its hardware definition could not be read, the new object stays current instead
    // of the old one being put back.
    EXPECT_NE(device.GetCurrentConfiguration(), old);
}

TEST_F(ConnectedDeviceTest, RestoreWithoutSavedConfiguration)
{
    connect(0);
    // SavePreviousConfiguration was never called, so there is nothing to restore and the call
    // fails with code -1.
    const auto e = testsupport::failure<zelutil::Exception>([&] { device.RestorePreviousConfiguration(); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Unable to restore previous configuration.");
    EXPECT_EQ(e->getCode(), -1);
}

TEST_F(ConnectedDeviceTest, TwoConnectionsAndTwoUpdates)
{
    // First connection: the user changes a setting.
    connect(0);
    // The handle taken here is checked again at the end of the test, after the device has switched
    // objects several times.
    auto panelView = device.GetCurrentConfiguration(); // a panel holding on to what it edits
    panelView->SetBrightness(0, BRIGHTNESS_TAIL, 45);
    panelView->ApplyChanges();

    // First update accepted: previous and current are the same object.
    device.SavePreviousConfiguration();
    // After a save, previous and current are one object, not two equal ones.
    EXPECT_EQ(device.GetPreviousConfiguration(), device.GetCurrentConfiguration());

    // The controller comes back with factory settings and new firmware.
    useProduct(0);
    connect(0);
    // The reconnection makes a new current object with factory values, distinct from the saved
    // one.
    EXPECT_NE(device.GetCurrentConfiguration(), device.GetPreviousConfiguration());
    // The restore makes the saved object current again and writes it out, so the low byte of
    // filter 33's d, the tail level, reads 45 at the controller.
    device.RestorePreviousConfiguration();
    EXPECT_EQ(device.GetCurrentConfiguration(), device.GetPreviousConfiguration());
    EXPECT_EQ(filter(33).d & 0xFF, 45);

    // Second update in the same run, without a new connection in between: the saved object is also the current
    // one and must survive being saved over itself.
    device.SavePreviousConfiguration();
    auto saved = device.GetPreviousConfiguration();
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetTailBrightness(), 45u);

    useProduct(0);
    connect(0);
    // This brake change on the fresh object is lost, because the restore replaces that object with
    // the saved one, whose tail level is 45.
    device.GetCurrentConfiguration()->SetBrightness(0, BRIGHTNESS_BRAKE, 10);
    device.RestorePreviousConfiguration();
    EXPECT_EQ(device.GetCurrentConfiguration()->GetTailBrightness(), 45u);
    EXPECT_EQ(filter(33).d & 0xFF, 45);

    // Save and restore without a new object in between keep both pointers on one object.
    device.SavePreviousConfiguration();
    device.RestorePreviousConfiguration();
    EXPECT_EQ(device.GetCurrentConfiguration(), device.GetPreviousConfiguration());

    // The panel's reference from the first connection is still a valid object.
    EXPECT_EQ(panelView->GetTailBrightness(), 45u);
}

TEST_F(ConnectedDeviceTest, RestoreFailurePassesUnchanged)
{
    connect(0);
    device.SavePreviousConfiguration();
    // The first filter write of the restore gets an error reply. The link's message and code 1
    // reach the caller as they are, not wrapped in the -1 restore message.
    controller().inject(vucansim::CommandInjection::errorReply(kSetFilters, 5, 1, 0));
    const auto e = testsupport::failure<zelutil::Exception>([&] { device.RestorePreviousConfiguration(); });
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->what(), "Invalid response received from interface");
    EXPECT_EQ(e->getCode(), 1);
}

TEST_F(ConnectedDeviceTest, FaultCodeEightFillsTheList)
{
    // Fault code 8 makes CheckConfigurationFault also fetch the untriggered-filter list, which
    // here holds the single entry 43.
    controller().update([](ControllerState& s) {
        s.faultCode = 8;
        s.untriggeredFilters = {43};
    });
    EXPECT_EQ(device.CheckConfigurationFault(), 8u);
    EXPECT_EQ(device.GetUntriggeredFilterCount(), 1u);
    EXPECT_EQ(device.GetUntriggeredFilters()[0], 43);

    // When the code returns to 0, the list is emptied: the count becomes 0 and the first entry is
    // zeroed.
    controller().update([](ControllerState& s) { s.faultCode = 0; });
    EXPECT_EQ(device.CheckConfigurationFault(), 0u);
    EXPECT_EQ(device.GetUntriggeredFilterCount(), 0u);
    EXPECT_EQ(device.GetUntriggeredFilters()[0], 0);
}

TEST_F(ConnectedDeviceTest, LongUntriggeredListIsBounded)
{
    CapturingLog log;
    // The controller holds 70 entries, the values 1 to 70.
    controller().update([](ControllerState& s) {
        s.faultCode = 8;
        s.untriggeredFilters.clear();
        for (uint8_t f = 0; f < 70; ++f)
            s.untriggeredFilters.push_back(static_cast<uint8_t>(f + 1));
    });
    EXPECT_EQ(device.CheckConfigurationFault(), 8u);
    // Only 64 entries are kept. Entry 63 holds 64, the 64th value sent, and the full count of 70
    // appears in a log line.
    EXPECT_EQ(device.GetUntriggeredFilterCount(), 64u);
    EXPECT_EQ(device.GetUntriggeredFilters()[63], 64);
    bool logged = false;
    for (const std::string& text : log.texts())
        logged = logged || text.find("70") != std::string::npos;
    EXPECT_TRUE(logged) << "the real count is logged";
}

TEST_F(ConnectedDeviceTest, ShortUntriggeredListIsAnInvalidResponse)
{
    controller().update([](ControllerState& s) {
        s.faultCode = 8;
        s.untriggeredFilters = {11, 12, 13, 14, 15};
    });
    ASSERT_EQ(device.CheckConfigurationFault(), 8u);
    ASSERT_EQ(device.GetUntriggeredFilterCount(), 5u);
    // The controller now holds five different values, so any entry from the broken reply that
    // reached the list would be visible.
    controller().update([](ControllerState& s) { s.untriggeredFilters = {31, 32, 33, 34, 35}; });
    // Count 5 but only two entries: nothing of the short reply may reach the list.
    controller().inject(vucansim::CommandInjection::shortPayload(kUntriggeredFilters, 3));
    // The reply carries three bytes: a count of 5 and two entries. The query throws a link
    // exception, and the list still holds 11 to 15 from the previous call.
    EXPECT_THROW(device.CheckConfigurationFault(), qorcode::CLinkException);
    ASSERT_EQ(device.GetUntriggeredFilterCount(), 5u);
    const uint8_t* list = device.GetUntriggeredFilters();
    EXPECT_EQ(std::vector<uint8_t>(list, list + 5), (std::vector<uint8_t>{11, 12, 13, 14, 15}));
}

TEST_F(ConnectedDeviceTest, FaultCodesOneToSixFetchTheEepromError)
{
    // Codes 1 and 6 each make the call send one request for the last EEPROM error, while code 7
    // sends none. No code here fills the untriggered list, so its count stays 0.
    for (uint8_t code : {1, 6, 7}) {
        controller().update([&](ControllerState& s) { s.faultCode = code; });
        const unsigned before = controller().requests('S', kLastEepromError);
        EXPECT_EQ(device.CheckConfigurationFault(), code);
        EXPECT_EQ(controller().requests('S', kLastEepromError) - before, code <= 6 ? 1u : 0u) << int(code);
        EXPECT_EQ(device.GetUntriggeredFilterCount(), 0u);
    }
}

TEST_F(ConnectedDeviceTest, FailedFaultQueryKeepsTheList)
{
    controller().update([](ControllerState& s) {
        s.faultCode = 8;
        s.untriggeredFilters = {20, 21};
    });
    // This first call fills the list with the two entries 20 and 21.
    device.CheckConfigurationFault();
    controller().inject(vucansim::CommandInjection::errorReply(kConfigurationFault, 5, 1, 0));
    // The fault query itself now gets an error reply, and the list from the previous call keeps
    // its two entries.
    EXPECT_THROW(device.CheckConfigurationFault(), qorcode::CLinkException);
    EXPECT_EQ(device.GetUntriggeredFilterCount(), 2u);
}

} // namespace

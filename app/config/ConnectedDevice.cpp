/*
 * Tracks the connected controller by its product id, which indexes a fixed table of model name,
 * configuration class, three-wire flag and horn-input flag; ids past the table count as unknown.
 * ReadProductId has to run before CreateConfiguration and the feature queries, because each of
 * them looks the id up again. CreateConfiguration picks the standard or reseller configuration
 * class for the id and reads its hardware definition. The save and restore pair shares one
 * configuration object through shared pointers. CheckConfigurationFault also refreshes the kept
 * list of untriggered filters.
 */
#include "app/config/ConnectedDevice.h"

#include "app/config/DeviceConfiguration.h"
#include "app/config/VestorDeviceConfiguration.h"
#include "link/vuCANInterface.h"
#include "util/Exception.h"

#include <algorithm>
#include <cstring>
#include <wx/log.h>

namespace {

enum class ConfigurationClass { None, Standard, Vestor };

// One row per product id. A None class marks an id that has a model name but cannot be configured,
// as id 1 has.
struct ProductInfo {
    const char* modelName;
    ConfigurationClass configuration;
    bool threeWire;
    bool hornInput;
};

const ProductInfo kProducts[] = {
    {"BMW R1200 Liquid Cooled", ConfigurationClass::Standard, false, false},
    {"BMW R1200 Liquid Cooled", ConfigurationClass::None, false, false},
    {"BMW K1600", ConfigurationClass::Standard, false, false},
    {"BMW R1200 (3-Wire)", ConfigurationClass::Standard, true, true},
    {"BMW R1200 Liquid Cooled", ConfigurationClass::Vestor, false, false},
    {"BMW R1200", ConfigurationClass::Vestor, false, true},
    {"BMW F800 (3-Wire)", ConfigurationClass::Standard, true, true},
    {"BMW F800", ConfigurationClass::Vestor, false, true},
    {"BMW K1600", ConfigurationClass::Vestor, false, false},
    {"BMW R1200 Liquid Cooled (3-Wire)", ConfigurationClass::Standard, true, false},
    {"BMW K1600 (3-Wire)", ConfigurationClass::Standard, true, false},
};

const ProductInfo* findProduct(uint32_t productId)
{
    // An id equal to or above the row count of 11 gives null, and every caller treats null as an
    // unknown product.
    return productId < sizeof(kProducts) / sizeof(kProducts[0]) ? &kProducts[productId] : nullptr;
}

} // namespace

ConnectedDevice::ConnectedDevice() = default;

ConnectedDevice::~ConnectedDevice() = default;

void ConnectedDevice::SetInterface(qorcode::vuCANInterface* linkInterface)
{
    this->linkInterface = linkInterface;
}

void ConnectedDevice::ReadProductId()
{
    try {
        // Any library exception becomes this one fixed message, so the caller never sees the
        // link's own text.
        productId = linkInterface->getProductId();
    } catch (const zelutil::Exception&) {
        throw zelutil::Exception("Unable to read product ID.", -1);
    }
}

void ConnectedDevice::CreateConfiguration()
{
    const ProductInfo* product = findProduct(productId);
    const ConfigurationClass kind = product ? product->configuration : ConfigurationClass::None;
    // Both ids past the table and id 1 reach this branch.
    if (kind == ConfigurationClass::None) {
        // Never go on with another controller's settings.
        currentConfiguration.reset();
        throw zelutil::Exception(wxString::Format("Unsupported product ID %u.", static_cast<unsigned>(productId)),
                                 -1);
    }
    if (kind == ConfigurationClass::Vestor)
        currentConfiguration = std::make_shared<VestorDeviceConfiguration>(linkInterface);
    else
        currentConfiguration = std::make_shared<DevConfig::DeviceConfiguration>(linkInterface);
    // If this read throws, the new configuration has already replaced the old one as current.
    currentConfiguration->ReadHardwareDefinition();
}

void ConnectedDevice::SavePreviousConfiguration()
{
    // Only the pointer is copied. Changes made through the current configuration therefore show in
    // the kept one until CreateConfiguration creates a new object.
    previousConfiguration = currentConfiguration;
}

void ConnectedDevice::RestorePreviousConfiguration()
{
    if (!previousConfiguration)
        throw zelutil::Exception("Unable to restore previous configuration.", -1);
    currentConfiguration = previousConfiguration;
    // The kept object becomes current before the write, so it stays current even when
    // RestoreToDevice throws.
    currentConfiguration->RestoreToDevice();
}

void ConnectedDevice::ClearUntriggeredFilters()
{
    std::memset(untriggeredFilters, 0, sizeof(untriggeredFilters));
    untriggeredFilterCount = 0;
}

uint32_t ConnectedDevice::CheckConfigurationFault()
{
    const uint32_t code = linkInterface->checkConfigurationFault();
    // Code 8 is the only one that fills the list. The first payload byte, when there is one, is
    // used only for the log line. The copy uses the count the call filled in, capped at 64, so a
    // count of 70 keeps 64 entries.
    if (code == 8) {
        uint8_t list[kMaxUntriggeredFilters] = {};
        uint8_t count = 0;
        const qorcode::Response reply = linkInterface->getUntriggeredFilters(count, list);
        const unsigned reported = reply.payload.getLength() > 0 ? reply.at(0) : count;
        if (reported > kMaxUntriggeredFilters)
            wxLogMessage("Controller reported %u untriggered filters; keeping the first %u.", reported,
                         kMaxUntriggeredFilters);
        const unsigned kept = std::min<unsigned>(count, kMaxUntriggeredFilters);
        std::memcpy(untriggeredFilters, list, kept);
        untriggeredFilterCount = static_cast<uint8_t>(kept);
        return code;
    }
    // For codes 1 to 6 the last EEPROM error is requested and its result dropped. Every code
    // except 8 ends with an empty list.
    if (code >= 1 && code <= 6)
        linkInterface->getLastEepromError();
    ClearUntriggeredFilters();
    return code;
}

wxString ConnectedDevice::GetVehicleModelName() const
{
    const ProductInfo* product = findProduct(productId);
    return product ? wxString(product->modelName) : wxString();
}

bool ConnectedDevice::IsThreeWireModel() const
{
    const ProductInfo* product = findProduct(productId);
    return product && product->threeWire;
}

bool ConnectedDevice::HasHornInput() const
{
    const ProductInfo* product = findProduct(productId);
    return product && product->hornInput;
}

bool ConnectedDevice::IsVestorProduct() const
{
    const ProductInfo* product = findProduct(productId);
    return product && product->configuration == ConfigurationClass::Vestor;
}

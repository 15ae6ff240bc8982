#pragma once
#include <cstdint>
#include <memory>
#include <wx/string.h>

namespace qorcode {
class vuCANInterface;
}
namespace DevConfig {
class DeviceConfiguration;
}

/// The main window's record of the connected controller: product id, current configuration, the configuration
/// kept across a firmware update, and the filters the controller reported as never triggered.
class ConnectedDevice {
public:
    /// Entries the untriggered-filter list holds.
    static constexpr unsigned kMaxUntriggeredFilters = 64;

    /// No configurations, product id 0, an empty list.
    ConnectedDevice();
    /// Releases its hold on both configurations.
    ~ConnectedDevice();

    ConnectedDevice(const ConnectedDevice&) = delete;
    ConnectedDevice& operator=(const ConnectedDevice&) = delete;

    /// The interface through which the record and its configurations talk to the controller (not owned).
    void SetInterface(qorcode::vuCANInterface* linkInterface);
    /// Reads the product id; any failure becomes "Unable to read product ID.".
    void ReadProductId();
    /// The product id read last.
    uint32_t GetProductId() const { return productId; }
    /// Creates the configuration for the product id and reads its hardware definition; throws for a product
    /// without a configuration class, leaving no current configuration.
    void CreateConfiguration();
    /// Keeps the current configuration as the one to restore after a firmware update.
    void SavePreviousConfiguration();
    /// Makes the kept configuration current and writes it to the controller.
    void RestorePreviousConfiguration();
    /// The controller's configuration fault code; fills the untriggered list for code 8.
    uint32_t CheckConfigurationFault();
    /// Valid entries of the untriggered-filter list.
    unsigned GetUntriggeredFilterCount() const { return untriggeredFilterCount; }
    /// The untriggered-filter list (kMaxUntriggeredFilters entries).
    const uint8_t* GetUntriggeredFilters() const { return untriggeredFilters; }
    /// The vehicle model of the product id; empty for unknown ids.
    wxString GetVehicleModelName() const;
    /// True for the three-wire products (3, 6, 9, 10).
    bool IsThreeWireModel() const;
    /// True for the products with a horn input (3, 5, 6, 7).
    bool HasHornInput() const;
    /// True for the reseller's products (4, 5, 7, 8), which have the reseller's configuration.
    bool IsVestorProduct() const;

    /// The configuration of the connected controller; fetch it afresh at each use. May be null.
    std::shared_ptr<DevConfig::DeviceConfiguration> GetCurrentConfiguration() const { return currentConfiguration; }
    /// The configuration kept across a firmware update. May be null.
    std::shared_ptr<DevConfig::DeviceConfiguration> GetPreviousConfiguration() const
    {
        return previousConfiguration;
    }

private:
    void ClearUntriggeredFilters();

    // Shared: after a save or a restore both refer to the same object, which lives while either does.
    std::shared_ptr<DevConfig::DeviceConfiguration> previousConfiguration;
    std::shared_ptr<DevConfig::DeviceConfiguration> currentConfiguration;
    qorcode::vuCANInterface* linkInterface = nullptr;
    uint32_t productId = 0;
    uint8_t untriggeredFilters[kMaxUntriggeredFilters] = {};
    uint8_t untriggeredFilterCount = 0;
};

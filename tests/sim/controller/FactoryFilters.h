#pragma once
#include "tests/sim/controller/ControllerState.h"

#include <array>
#include <cstdint>

namespace vucansim {

/// The filter tables a controller leaves the factory with: they load as the tool's default settings.
class FactoryFilters {
public:
    using Table = std::array<ControllerState::Filter, ControllerState::kFilters>;

    /// The factory table of a product: the reseller layout for ids 4, 5, 7 and 8, the standard one otherwise.
    static Table forProduct(uint32_t productId);
    /// True for the hardware that uses the newer scale of speed, deceleration and on values.
    static bool isNewScale(uint32_t productId);
    /// True for the reseller's products.
    static bool isReseller(uint32_t productId);

private:
    static Table standard(bool newScale);
    static Table reseller(bool newScale);
    static void setCommon(Table& t, bool newScale);
};

} // namespace vucansim

#pragma once
#include <cstdint>

/// The brake light's flashing mode.
enum BrakeFlashingMode : int32_t {
    BRAKE_FLASH_NONE = 0,
    BRAKE_FLASH_ON_BRAKING = 1,
    BRAKE_FLASH_CALIFORNIA = 2,
    /// Emergency Stop Signal: flashing on harsh deceleration.
    BRAKE_FLASH_EMERGENCY_STOP = 3,
    BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP = 4
};

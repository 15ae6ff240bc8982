#pragma once
#include <cstdint>

/// The function of each of the four outputs (output N is device channel N-1), named in output order.
enum OutputAssignment : int32_t {
    ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY = 0,
    ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS = 1,
    ASSIGN_HORN_LIGHTS_BRAKE_ACCESSORY = 2,
    ASSIGN_LIGHTS_HORN_BRAKE_ACCESSORY = 3
};

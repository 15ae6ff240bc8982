#pragma once
#include <cstdint>

/// Which brightness level a value sets; the kind argument of SetBrightness.
enum BrightnessKind : int32_t {
    BRIGHTNESS_LOW_BEAM_DAY = 0,
    BRIGHTNESS_LOW_BEAM_NIGHT = 1,
    BRIGHTNESS_HIGH_BEAM_DAY = 2,
    BRIGHTNESS_HIGH_BEAM_NIGHT = 3,
    BRIGHTNESS_TAIL = 4,
    BRIGHTNESS_BRAKE = 5,
    BRIGHTNESS_FLASHING_INTENSITY = 6,
    /// Stored and read back, never sent to the controller.
    BRIGHTNESS_SPARE = 7
};

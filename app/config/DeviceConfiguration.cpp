/*
 * Holds the standard controller's settings in memory. LoadFromDevice fills them from numbered
 * filter records of the controller, and the setters change them and mark dirty flags. The storage
 * keeps two light sets, but the getters and most setters read or write index 0 whatever set they
 * are given; SetThreeWireMode is the exception. The link interface is not owned and must stay
 * valid while the object is used. The hardware definition, read separately, decides how the
 * thresholds are scaled on load.
 */
#include "app/config/DeviceConfiguration.h"

#include "link/vuCANInterface.h"
#include "util/Exception.h"

#include <stdexcept>

namespace DevConfig {
namespace {

// Index counts bytes from the least significant end: byteOf(0x00001E32, 1) is 0x1E.
uint8_t byteOf(int32_t value, int index)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * index));
}

bool isHornOrStrobeOn(uint8_t value)
{
    // Both generations' on values are accepted whatever the hardware.
    return value == 1 || value == 22;
}

} // namespace

DeviceConfiguration::DeviceConfiguration(qorcode::vuCANInterface* linkInterface) : linkInterface(linkInterface)
{
    SetBaseDefaults();
}

DeviceConfiguration::~DeviceConfiguration() = default;

// Serves both construction and ResetToDefaults and leaves nothing dirty. Among the numbers, speed
// 15 and deceleration -21 are the only non-zero defaults. The hardware definition is left as it
// was.
void DeviceConfiguration::SetBaseDefaults()
{
    for (int set = 0; set < 2; ++set) {
        threeWireMode[set] = false;
        offWithTurnSignal[set] = false;
        strobeWithHorn[set] = false;
        strobeOnFlashToPass[set] = false;
        inverseHazardFlashing[set] = false;
        lowBeamDay[set] = 0;
        lowBeamNight[set] = 0;
        highBeamDay[set] = 0;
        highBeamNight[set] = 0;
        flashingIntensity[set] = 0;
    }
    for (bool& flag : circuitOverride)
        flag = false;
    accessoryEnabled = false;
    hornEnabled = false;
    tailLevel = 0;
    brakeLevel = 0;
    spareLevel = 0;
    accessoryTimeout = 0;
    speedThreshold = 15;
    decelerationThreshold = -21;
    brakeFlashingMode = BRAKE_FLASH_NONE;
    outputAssignment = ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY;
    ClearAllDirty();
    reEnableThreeWire = false;
}

void DeviceConfiguration::ResetToDefaults()
{
    SetBaseDefaults();
}

void DeviceConfiguration::ClearAllDirty()
{
    for (bool& flag : dirtyFlags)
        flag = false;
}

void DeviceConfiguration::MarkAllDirty()
{
    for (bool& flag : dirtyFlags)
        flag = true;
}

bool DeviceConfiguration::IsDirty(int position) const
{
    // A position outside the flag array reads as clean instead of failing.
    return position >= 0 && position < DIRTY_FLAG_COUNT && dirtyFlags[position];
}

int DeviceConfiguration::FirstDirtyFlag() const
{
    for (int position = 0; position < DIRTY_FLAG_COUNT; ++position) {
        if (dirtyFlags[position])
            return position;
    }
    // -1 means no flag is dirty.
    return -1;
}

void DeviceConfiguration::CheckPercent(unsigned int percent)
{
    // The parameter is unsigned, so a negative int converts to a huge value and also throws here.
    if (percent > 100)
        throw std::out_of_range("Brightness out of range");
}

// --- setters ---

void DeviceConfiguration::SetCircuitOverride(int channel, bool on)
{
    // A channel that fails IsValidChannel is ignored without error.
    if (IsValidChannel(channel) && circuitOverride[channel] != on)
        circuitOverride[channel] = on;
}

void DeviceConfiguration::SetOffWithTurnSignal(int, bool on)
{
    // The set argument is ignored and only light set 0 is written; the same holds for the next
    // three setters.
    offWithTurnSignal[0] = on;
    Mark(DIRTY_OFF_WITH_TURN_SIGNAL);
}

void DeviceConfiguration::SetStrobeWithHorn(int, bool on)
{
    strobeWithHorn[0] = on;
    Mark(DIRTY_STROBE_WITH_HORN);
}

void DeviceConfiguration::SetStrobeOnFlashToPass(int, bool on)
{
    strobeOnFlashToPass[0] = on;
    Mark(DIRTY_STROBE_ON_FLASH_TO_PASS);
}

void DeviceConfiguration::SetInverseHazardFlashing(int, bool on)
{
    inverseHazardFlashing[0] = on;
    Mark(DIRTY_INVERSE_HAZARD);
}

void DeviceConfiguration::SetAccessoryEnabled(bool on)
{
    accessoryEnabled = on;
    Mark(DIRTY_ACCESSORY_ENABLED);
}

void DeviceConfiguration::SetHornEnabled(bool on)
{
    hornEnabled = on;
    Mark(DIRTY_HORN_ENABLED);
}

void DeviceConfiguration::SetBrightness(int, BrightnessKind kind, unsigned int percent)
{
    // The check runs before the switch, so an out-of-range percent changes nothing. A kind with no
    // case passes the check and is ignored.
    CheckPercent(percent);
    switch (kind) {
    case BRIGHTNESS_LOW_BEAM_DAY:
        lowBeamDay[0] = percent;
        Mark(DIRTY_LOW_BEAM_DAY_1);
        break;
    case BRIGHTNESS_LOW_BEAM_NIGHT:
        lowBeamNight[0] = percent;
        Mark(DIRTY_LOW_BEAM_NIGHT_1);
        break;
    case BRIGHTNESS_HIGH_BEAM_DAY:
        highBeamDay[0] = percent;
        Mark(DIRTY_HIGH_BEAM_DAY_1);
        break;
    case BRIGHTNESS_HIGH_BEAM_NIGHT:
        highBeamNight[0] = percent;
        Mark(DIRTY_HIGH_BEAM_NIGHT_1);
        break;
    case BRIGHTNESS_TAIL:
        tailLevel = percent;
        Mark(DIRTY_TAIL);
        break;
    case BRIGHTNESS_BRAKE:
        brakeLevel = percent;
        Mark(DIRTY_BRAKE);
        Mark(DIRTY_BRAKE_FLASH);
        break;
    case BRIGHTNESS_FLASHING_INTENSITY:
        flashingIntensity[0] = percent;
        Mark(DIRTY_FLASHING_INTENSITY);
        break;
    case BRIGHTNESS_SPARE:
        // The spare level is never sent; it re-sends the brake-flash records as a change of the brake level would.
        spareLevel = percent;
        Mark(DIRTY_BRAKE_FLASH);
        break;
    default:
        break;
    }
}

void DeviceConfiguration::SetAccessoryTimeout(int seconds)
{
    accessoryTimeout = seconds;
    Mark(DIRTY_ACCESSORY_TIMEOUT);
}

void DeviceConfiguration::SetBrakeFlashSpeedThreshold(int kmh)
{
    speedThreshold = kmh;
    Mark(DIRTY_SPEED_THRESHOLD);
}

void DeviceConfiguration::SetDecelerationThreshold(int value)
{
    // Only the low 16 bits are kept, read as signed: 65515 stores -21, and 70000 wraps to 4464.
    decelerationThreshold = static_cast<int16_t>(static_cast<uint16_t>(value));
    Mark(DIRTY_DECELERATION);
}

void DeviceConfiguration::SetBrakeFlashingMode(BrakeFlashingMode mode)
{
    brakeFlashingMode = mode;
    Mark(DIRTY_BRAKE_MODE);
}

bool DeviceConfiguration::SetOutputAssignment(OutputAssignment value)
{
    // The range test uses the first and last enumerators, so it depends on their declared order.
    if (value < ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY || value > ASSIGN_LIGHTS_HORN_BRAKE_ACCESSORY)
        throw std::out_of_range("Output assignment out of range");

    reEnableThreeWire = false;
    if (threeWireMode[0]) {
        // The controller must see three-wire mode switched off for the outputs of the old assignment before
        // the new table is written; the mode itself stays on in memory and is written again afterwards.
        reEnableThreeWire = true;
        threeWireMode[0] = false;
        Mark(DIRTY_THREE_WIRE_1);
        // On a failed write the in-memory mode and the re-enable flag return to their earlier
        // values and the error propagates. The assignment is then left unchanged.
        try {
            WriteThreeWireConfiguration();
        } catch (...) {
            threeWireMode[0] = true;
            reEnableThreeWire = false;
            throw;
        }
        threeWireMode[0] = true;
    }
    // The return value tells the caller whether the new assignment enables the horn. Every
    // assignment except the first does, which matches the panels, where only assignment 0 gets no
    // horn panel.
    outputAssignment = value;
    Mark(DIRTY_OUTPUT_ASSIGNMENT);
    hornEnabled = value != ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY;
    return hornEnabled;
}

void DeviceConfiguration::SetThreeWireMode(int set, bool on)
{
    // Only set 1 reaches the second slot; any other value, including an invalid one, writes set 0.
    if (set == 1) {
        threeWireMode[1] = on;
        Mark(DIRTY_THREE_WIRE_2);
    } else {
        threeWireMode[0] = on;
        Mark(DIRTY_THREE_WIRE_1);
    }
}

// --- getters ---

bool DeviceConfiguration::GetThreeWireMode(int)
{
    return threeWireMode[0];
}

bool DeviceConfiguration::GetCircuitOverride(int)
{
    return false;
}

bool DeviceConfiguration::GetOffWithTurnSignal(int)
{
    return offWithTurnSignal[0];
}

bool DeviceConfiguration::GetStrobeWithHorn(int)
{
    return strobeWithHorn[0];
}

bool DeviceConfiguration::GetStrobeOnFlashToPass(int)
{
    return strobeOnFlashToPass[0];
}

bool DeviceConfiguration::GetInverseHazardFlashing(int)
{
    return inverseHazardFlashing[0];
}

bool DeviceConfiguration::GetAccessoryEnabled()
{
    return accessoryEnabled;
}

bool DeviceConfiguration::GetHornEnabled()
{
    return hornEnabled;
}

unsigned int DeviceConfiguration::GetLowBeamDayBrightness(int)
{
    return lowBeamDay[0];
}

unsigned int DeviceConfiguration::GetLowBeamNightBrightness(int)
{
    return lowBeamNight[0];
}

unsigned int DeviceConfiguration::GetHighBeamDayBrightness(int)
{
    return highBeamDay[0];
}

unsigned int DeviceConfiguration::GetHighBeamNightBrightness(int)
{
    return highBeamNight[0];
}

unsigned int DeviceConfiguration::GetTailBrightness()
{
    return tailLevel;
}

unsigned int DeviceConfiguration::GetBrakeBrightness()
{
    return brakeLevel;
}

unsigned int DeviceConfiguration::GetFlashingIntensity(int)
{
    return flashingIntensity[0];
}

unsigned int DeviceConfiguration::GetSpareBrightness()
{
    return spareLevel;
}

int DeviceConfiguration::GetAccessoryTimeout()
{
    return accessoryTimeout;
}

int DeviceConfiguration::GetBrakeFlashSpeedThreshold()
{
    return speedThreshold;
}

int DeviceConfiguration::GetDecelerationThreshold()
{
    return decelerationThreshold;
}

BrakeFlashingMode DeviceConfiguration::GetBrakeFlashingMode()
{
    return brakeFlashingMode;
}

OutputAssignment DeviceConfiguration::GetOutputAssignment()
{
    return outputAssignment;
}

// --- hardware ---

void DeviceConfiguration::ReadHardwareDefinition()
{
    try {
        // Uses the same product-id request as ConnectedDevice::ReadProductId, with its own failure
        // message.
        hardwareDefinition = linkInterface->getProductId();
    } catch (const zelutil::Exception&) {
        throw zelutil::Exception("Unable to read hardware definition.", -1);
    }
}

bool DeviceConfiguration::IsNewScaleHardware() const
{
    // Ids above 10 are never new-scale; lower ids select one bit of the mask.
    return hardwareDefinition <= 10 && ((0x717u >> hardwareDefinition) & 1u) != 0;
}

// --- load ---

void DeviceConfiguration::LoadThresholds()
{
    qorcode::FilterParameters record;
    linkInterface->getFilterParameters(30, record);
    // Only the low 16 bits of valueC count, read as signed. They are scaled by 10 or by 1000/15
    // and then divided by 256. For new-scale c = -538: x = -5380, (5380 + 128) / 256 = 21, stored
    // as -21.
    const int32_t c = static_cast<int16_t>(static_cast<uint32_t>(record.valueC) & 0xFFFF);
    const int32_t x = IsNewScaleHardware() ? c * 10 : (c * 1000) / 15;
    // Nearest integer, halves away from zero.
    const int32_t rounded = x >= 0 ? (x + 128) / 256 : -((-x + 128) / 256);
    decelerationThreshold = static_cast<int16_t>(rounded);

    linkInterface->getFilterParameters(32, record);
    const uint32_t scaled = static_cast<uint32_t>(record.valueC);
    // Unsigned division truncates: new-scale 1550 gives 15, and the older scale's 230 also gives
    // 15.
    speedThreshold = static_cast<int32_t>(IsNewScaleHardware() ? scaled / 100 : scaled / 15);
}

void DeviceConfiguration::LoadBrakeFlashingMode()
{
    qorcode::FilterParameters f38;
    linkInterface->getFilterParameters(38, f38);
    // Any combination not matched below leaves the mode at none. When record 38's valueA is
    // non-zero, its valueB decides: 8 consults record 40 (15 for California with emergency stop, 0
    // for California), and 6 gives flashing on braking. When record 38's valueA is zero, record 40
    // with value 15 alone means emergency stop.
    brakeFlashingMode = BRAKE_FLASH_NONE;
    if (f38.valueA != 0) {
        if (f38.valueB == 8) {
            qorcode::FilterParameters f40;
            linkInterface->getFilterParameters(40, f40);
            if (f40.valueA == 15)
                brakeFlashingMode = BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP;
            else if (f40.valueA == 0)
                brakeFlashingMode = BRAKE_FLASH_CALIFORNIA;
        } else if (f38.valueB == 6) {
            brakeFlashingMode = BRAKE_FLASH_ON_BRAKING;
        }
    } else {
        qorcode::FilterParameters f40;
        linkInterface->getFilterParameters(40, f40);
        if (f40.valueA == 15)
            brakeFlashingMode = BRAKE_FLASH_EMERGENCY_STOP;
    }
}

void DeviceConfiguration::LoadFromDevice()
{
    // Resetting first makes every field not read below keep its default and clears the dirty
    // flags. A throwing read leaves the fields loaded so far in place.
    ResetToDefaults();
    qorcode::vuCANInterface& link = *linkInterface;
    qorcode::FilterParameters record;

    link.getFilterParameters(11, record);
    offWithTurnSignal[0] = record.valueA == 1;

    link.getFilterParameters(17, record);
    // The flashing intensity sits in the top byte of valueD, and the on test for record 17 uses
    // record 17's valueA.
    flashingIntensity[0] = byteOf(record.valueD, 3);
    strobeWithHorn[0] = isHornOrStrobeOn(record.valueA);

    link.getFilterParameters(19, record);
    strobeOnFlashToPass[0] = record.valueA == 5;

    link.getFilterParameters(20, record);
    inverseHazardFlashing[0] = record.valueA == 1;

    // The timeout is read only for an enabled accessory and is stored as valueD / 1000, so 30000
    // gives 30.
    link.getFilterParameters(3, record);
    if (record.valueA == 1) {
        accessoryEnabled = true;
        link.getFilterParameters(5, record);
        accessoryTimeout = static_cast<int32_t>(static_cast<uint32_t>(record.valueD) / 1000);
    }

    link.getFilterParameters(43, record);
    hornEnabled = isHornOrStrobeOn(record.valueA);

    // The low byte holds the day level and the next byte the night level. Loaded bytes skip
    // CheckPercent, so values up to 255 can appear.
    link.getFilterParameters(9, record);
    lowBeamDay[0] = byteOf(record.valueD, 0);
    lowBeamNight[0] = byteOf(record.valueD, 1);

    link.getFilterParameters(10, record);
    highBeamDay[0] = byteOf(record.valueD, 0);
    highBeamNight[0] = byteOf(record.valueD, 1);

    link.getFilterParameters(33, record);
    tailLevel = byteOf(record.valueD, 0);

    link.getFilterParameters(35, record);
    brakeLevel = byteOf(record.valueD, 0);

    LoadThresholds();
    LoadBrakeFlashingMode();

    // The records are tried in order. Record 44 with valueA 0 gives the first assignment. Next,
    // record 3 with valueE 2 and record 43 with valueE 1 pick the next two, and anything else
    // gives the last. Three-wire mode comes from channel 0 or 2 depending on the result, and stays
    // false for ASSIGN_HORN_LIGHTS_BRAKE_ACCESSORY.
    link.getFilterParameters(44, record);
    if (record.valueA == 0) {
        outputAssignment = ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY;
        threeWireMode[0] = link.isThreeWireChannel(0);
        return;
    }
    link.getFilterParameters(3, record);
    if (record.valueE == 2) {
        outputAssignment = ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS;
        threeWireMode[0] = link.isThreeWireChannel(2);
        return;
    }
    link.getFilterParameters(43, record);
    if (record.valueE == 1) {
        outputAssignment = ASSIGN_HORN_LIGHTS_BRAKE_ACCESSORY;
        return;
    }
    outputAssignment = ASSIGN_LIGHTS_HORN_BRAKE_ACCESSORY;
    threeWireMode[0] = link.isThreeWireChannel(0);
}

} // namespace DevConfig

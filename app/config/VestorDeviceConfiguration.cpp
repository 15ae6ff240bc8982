/*
 * Reseller variant of the device configuration that handles the two light sets, on channels 0 and
 * 3, separately and adds a circuit over-ride per channel. Setters store values and mark dirty
 * flags. ApplyChanges writes three-wire commands first, then over-ride records, then the remaining
 * dirty settings. The three-wire and over-ride steps mark further settings dirty, so later steps
 * in the same call rewrite them. LoadFromDevice starts from the defaults and skips reading any
 * setting whose channel the controller reports as over-ridden.
 */
#include "app/config/VestorDeviceConfiguration.h"

#include "app/config/FilterRecordBatch.h"
#include "link/vuCANInterface.h"

#include <stdexcept>

using DevConfig::FilterRecordBatch;

namespace {

constexpr uint32_t kPresentFlag = 0x01000000;
// Channel numbers passed to the link and used to index circuitOverride and the over-ride dirty
// flags.
constexpr int kLightSetOneChannel = 0;
constexpr int kHornChannel = 1;
constexpr int kBrakeChannel = 2;
constexpr int kLightSetTwoChannel = 3;

// Index 0 is the lowest byte, e.g. 0x2850 with index 1 gives 0x28.
uint8_t byteOf(int32_t value, int index)
{
    return static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * index));
}

// Bit 0x01 is light set one and 0x08 is light set two, the same layout OptionBits writes; other
// bits are ignored.
void setBits(bool (&option)[2], uint8_t bits)
{
    option[0] = (bits & 0x01) != 0;
    option[1] = (bits & 0x08) != 0;
}

} // namespace

VestorDeviceConfiguration::VestorDeviceConfiguration(qorcode::vuCANInterface* linkInterface)
    : DevConfig::DeviceConfiguration(linkInterface)
{
}

VestorDeviceConfiguration::~VestorDeviceConfiguration() = default;

void VestorDeviceConfiguration::ResetToDefaults()
{
    // The base defaults already clear both light sets and the over-rides.
    DevConfig::DeviceConfiguration::ResetToDefaults();
}

// --- setters ---

void VestorDeviceConfiguration::SetCircuitOverride(int channel, bool on)
{
    // Does nothing for channels outside 0 to 3 or for an unchanged value. The flag position is 23
    // plus the channel, e.g. channel 3 marks 26.
    if (!IsValidChannel(channel) || circuitOverride[channel] == on)
        return;
    circuitOverride[channel] = on;
    Mark(DIRTY_OVERRIDE_0 + channel);
}

void VestorDeviceConfiguration::SetOffWithTurnSignal(int set, bool on)
{
    // Unlike the over-ride setter, this marks the flag even for an unknown set or an unchanged
    // value.
    if (set == 0 || set == 1)
        offWithTurnSignal[set] = on;
    Mark(DIRTY_OFF_WITH_TURN_SIGNAL);
}

void VestorDeviceConfiguration::SetStrobeWithHorn(int set, bool on)
{
    if (set == 0 || set == 1)
        strobeWithHorn[set] = on;
    Mark(DIRTY_STROBE_WITH_HORN);
}

void VestorDeviceConfiguration::SetStrobeOnFlashToPass(int set, bool on)
{
    if (set == 0 || set == 1)
        strobeOnFlashToPass[set] = on;
    Mark(DIRTY_STROBE_ON_FLASH_TO_PASS);
}

void VestorDeviceConfiguration::SetInverseHazardFlashing(int set, bool on)
{
    if (set == 0 || set == 1)
        inverseHazardFlashing[set] = on;
    Mark(DIRTY_INVERSE_HAZARD);
}

void VestorDeviceConfiguration::SetAccessoryEnabled(bool on)
{
    DevConfig::DeviceConfiguration::SetAccessoryEnabled(on);
}

void VestorDeviceConfiguration::SetHornEnabled(bool on)
{
    DevConfig::DeviceConfiguration::SetHornEnabled(on);
}

void VestorDeviceConfiguration::SetBrightness(int set, BrightnessKind kind, unsigned int percent)
{
    // A percent above 100 throws before anything is stored.
    CheckPercent(percent);
    const bool knownSet = set == 0 || set == 1;
    // Set one's flags are 0, 2, 4, 6; set two's follow each of them.
    switch (kind) {
    case BRIGHTNESS_LOW_BEAM_DAY:
        if (knownSet) {
            lowBeamDay[set] = percent;
            // Example: set 1 with low beam by day marks position 0 + 1, DIRTY_LOW_BEAM_DAY_2.
            Mark(DIRTY_LOW_BEAM_DAY_1 + set);
        }
        break;
    case BRIGHTNESS_LOW_BEAM_NIGHT:
        if (knownSet) {
            lowBeamNight[set] = percent;
            Mark(DIRTY_LOW_BEAM_NIGHT_1 + set);
        }
        break;
    case BRIGHTNESS_HIGH_BEAM_DAY:
        if (knownSet) {
            highBeamDay[set] = percent;
            Mark(DIRTY_HIGH_BEAM_DAY_1 + set);
        }
        break;
    case BRIGHTNESS_HIGH_BEAM_NIGHT:
        if (knownSet) {
            highBeamNight[set] = percent;
            Mark(DIRTY_HIGH_BEAM_NIGHT_1 + set);
        }
        break;
    case BRIGHTNESS_FLASHING_INTENSITY:
        if (knownSet) {
            // Both entries take the new value whichever set is named. The flag is marked even for
            // an unknown set.
            flashingIntensity[0] = percent;
            flashingIntensity[1] = percent;
        }
        Mark(DIRTY_FLASHING_INTENSITY);
        break;
    default:
        // Every other kind, such as tail, brake or spare, is handled by the base class.
        DevConfig::DeviceConfiguration::SetBrightness(set, kind, percent);
        break;
    }
}

void VestorDeviceConfiguration::SetAccessoryTimeout(int seconds)
{
    DevConfig::DeviceConfiguration::SetAccessoryTimeout(seconds);
}

void VestorDeviceConfiguration::SetBrakeFlashSpeedThreshold(int kmh)
{
    DevConfig::DeviceConfiguration::SetBrakeFlashSpeedThreshold(kmh);
}

void VestorDeviceConfiguration::SetDecelerationThreshold(int value)
{
    DevConfig::DeviceConfiguration::SetDecelerationThreshold(value);
}

void VestorDeviceConfiguration::SetBrakeFlashingMode(BrakeFlashingMode mode)
{
    DevConfig::DeviceConfiguration::SetBrakeFlashingMode(mode);
}

bool VestorDeviceConfiguration::SetOutputAssignment(OutputAssignment value)
{
    // Only 0 to 3 are accepted; any other value throws and stores nothing.
    if (value < ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY || value > ASSIGN_LIGHTS_HORN_BRAKE_ACCESSORY)
        throw std::out_of_range("Output assignment out of range");
    outputAssignment = value;
    Mark(DIRTY_OUTPUT_ASSIGNMENT);
    // True only for assignments 1 and 2, the ones whose output 1 is the horn.
    hornEnabled = value == ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS || value == ASSIGN_HORN_LIGHTS_BRAKE_ACCESSORY;
    return hornEnabled;
}

// --- getters ---

bool VestorDeviceConfiguration::GetThreeWireMode(int set)
{
    return threeWireMode[SetIndex(set)];
}

bool VestorDeviceConfiguration::GetCircuitOverride(int channel)
{
    // Channels outside 0 to 3 read as false.
    return IsValidChannel(channel) && circuitOverride[channel];
}

bool VestorDeviceConfiguration::GetOffWithTurnSignal(int set)
{
    return offWithTurnSignal[SetIndex(set)];
}

bool VestorDeviceConfiguration::GetStrobeWithHorn(int set)
{
    return strobeWithHorn[SetIndex(set)];
}

bool VestorDeviceConfiguration::GetStrobeOnFlashToPass(int set)
{
    return strobeOnFlashToPass[SetIndex(set)];
}

bool VestorDeviceConfiguration::GetInverseHazardFlashing(int set)
{
    return inverseHazardFlashing[SetIndex(set)];
}

bool VestorDeviceConfiguration::GetAccessoryEnabled()
{
    return accessoryEnabled;
}

bool VestorDeviceConfiguration::GetHornEnabled()
{
    return hornEnabled;
}

unsigned int VestorDeviceConfiguration::GetLowBeamDayBrightness(int set)
{
    return lowBeamDay[SetIndex(set)];
}

unsigned int VestorDeviceConfiguration::GetLowBeamNightBrightness(int set)
{
    return lowBeamNight[SetIndex(set)];
}

unsigned int VestorDeviceConfiguration::GetHighBeamDayBrightness(int set)
{
    return highBeamDay[SetIndex(set)];
}

unsigned int VestorDeviceConfiguration::GetHighBeamNightBrightness(int set)
{
    return highBeamNight[SetIndex(set)];
}

unsigned int VestorDeviceConfiguration::GetTailBrightness()
{
    return tailLevel;
}

unsigned int VestorDeviceConfiguration::GetBrakeBrightness()
{
    return brakeLevel;
}

unsigned int VestorDeviceConfiguration::GetFlashingIntensity(int set)
{
    return flashingIntensity[SetIndex(set)];
}

unsigned int VestorDeviceConfiguration::GetSpareBrightness()
{
    return spareLevel;
}

int VestorDeviceConfiguration::GetAccessoryTimeout()
{
    return accessoryTimeout;
}

int VestorDeviceConfiguration::GetBrakeFlashSpeedThreshold()
{
    return speedThreshold;
}

int VestorDeviceConfiguration::GetDecelerationThreshold()
{
    return decelerationThreshold;
}

BrakeFlashingMode VestorDeviceConfiguration::GetBrakeFlashingMode()
{
    return brakeFlashingMode;
}

OutputAssignment VestorDeviceConfiguration::GetOutputAssignment()
{
    return outputAssignment;
}

// --- load ---

void VestorDeviceConfiguration::LoadFromDevice()
{
    // Settings skipped below because their channel is over-ridden keep the default values set
    // here.
    ResetToDefaults();
    qorcode::vuCANInterface& link = *linkInterface;
    qorcode::FilterParameters record;

    // Filter 53's E holds the over-ride mask with bit n for channel n, the layout OverrideMask
    // writes; e.g. E = 9 means channels 0 and 3.
    link.getFilterParameters(53, record);
    for (int channel = 0; channel < 4; ++channel)
        circuitOverride[channel] = ((record.valueE >> channel) & 1) != 0;

    // The light options are read unless both light channels are over-ridden.
    if (!(circuitOverride[kLightSetOneChannel] && circuitOverride[kLightSetTwoChannel])) {
        link.getFilterParameters(11, record);
        setBits(offWithTurnSignal, record.valueE);
        link.getFilterParameters(17, record);
        // Only set one's intensity is loaded, from byte 3 of filter 17's D, where the write-out
        // stores it.
        flashingIntensity[0] = byteOf(record.valueD, 3);
        // The strobe option counts only when A holds one of the two values OnValue writes, 1 or
        // 22.
        if (record.valueA == 1 || record.valueA == 22)
            setBits(strobeWithHorn, record.valueE);
        link.getFilterParameters(19, record);
        if (record.valueA == 5)
            setBits(strobeOnFlashToPass, record.valueE);
        link.getFilterParameters(20, record);
        if (record.valueA == 1)
            setBits(inverseHazardFlashing, record.valueE);
    }

    if (!circuitOverride[kHornChannel]) {
        link.getFilterParameters(41, record);
        hornEnabled = record.valueA == 1 || record.valueA == 22;
    }

    // Set one's levels come from filters 7 and 8 and set two's from 9 and 10, with day in byte 0
    // and night in byte 1, as the write-out stores them.
    link.getFilterParameters(7, record);
    lowBeamDay[0] = byteOf(record.valueD, 0);
    lowBeamNight[0] = byteOf(record.valueD, 1);
    link.getFilterParameters(8, record);
    highBeamDay[0] = byteOf(record.valueD, 0);
    highBeamNight[0] = byteOf(record.valueD, 1);
    link.getFilterParameters(9, record);
    lowBeamDay[1] = byteOf(record.valueD, 0);
    lowBeamNight[1] = byteOf(record.valueD, 1);
    link.getFilterParameters(10, record);
    highBeamDay[1] = byteOf(record.valueD, 0);
    highBeamNight[1] = byteOf(record.valueD, 1);

    link.getFilterParameters(33, record);
    tailLevel = byteOf(record.valueD, 0);
    link.getFilterParameters(35, record);
    brakeLevel = byteOf(record.valueD, 0);
    LoadThresholds();

    if (!circuitOverride[kBrakeChannel])
        LoadBrakeFlashingMode();

    threeWireMode[0] = link.isThreeWireChannel(kLightSetOneChannel);
    threeWireMode[1] = link.isThreeWireChannel(kLightSetTwoChannel);
    // The assignment is not read from the controller; it is always loaded as assignment 0.
    outputAssignment = ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY;
}

// --- write-out ---

uint8_t VestorDeviceConfiguration::OptionBits(const bool (&option)[2]) const
{
    // An over-ridden light set keeps the over-ride's records, whatever its hidden options say.
    uint8_t bits = 0;
    // Example: both sets on with channel 3 over-ridden gives 0x01.
    if (option[0] && !circuitOverride[kLightSetOneChannel])
        bits |= 0x01;
    if (option[1] && !circuitOverride[kLightSetTwoChannel])
        bits |= 0x08;
    return bits;
}

uint8_t VestorDeviceConfiguration::OverrideMask() const
{
    // Bit n is set for each over-ridden channel n, e.g. channels 1 and 2 give 6.
    uint8_t mask = 0;
    for (int channel = 0; channel < 4; ++channel) {
        if (circuitOverride[channel])
            mask |= static_cast<uint8_t>(1u << channel);
    }
    return mask;
}

void VestorDeviceConfiguration::ClearOptions(int index)
{
    offWithTurnSignal[index] = false;
    strobeWithHorn[index] = false;
    strobeOnFlashToPass[index] = false;
    inverseHazardFlashing[index] = false;
}

void VestorDeviceConfiguration::WriteThreeWire()
{
    // Each set is handled on its own flag. The flags stay set, so ApplyChanges still resets fuses
    // afterwards.
    const bool setOne = dirtyFlags[DIRTY_THREE_WIRE_1];
    const bool setTwo = dirtyFlags[DIRTY_THREE_WIRE_2];
    if (!setOne && !setTwo)
        return;
    // Only set one's level flags are marked, so the light steps rewrite filters 7 and 8 but not 9
    // and 10.
    Mark(DIRTY_LOW_BEAM_DAY_1);
    Mark(DIRTY_LOW_BEAM_NIGHT_1);
    Mark(DIRTY_HIGH_BEAM_DAY_1);
    Mark(DIRTY_HIGH_BEAM_NIGHT_1);
    if (setOne)
        linkInterface->setThreeWireConfiguration(0, threeWireMode[0] ? 3 : 2, 1);
    if (setTwo) {
        if (threeWireMode[1])
            linkInterface->setThreeWireConfiguration(3, 3, 2);
        else
            linkInterface->setThreeWireConfiguration(3, 2, 3);
    }
}

void VestorDeviceConfiguration::WriteLightOverride(int channel)
{
    const bool setOne = channel == kLightSetOneChannel;
    const int index = setOne ? 0 : 1;
    const bool on = circuitOverride[channel];
    // Switching the over-ride on clears that set's four options first, so the values computed
    // below and the later option steps see them off.
    if (on)
        ClearOptions(index);
    const bool s1 = offWithTurnSignal[0];
    const bool s2 = offWithTurnSignal[1];
    const bool newScale = IsNewScaleHardware();
    // Bits 0 and 3 are kept for light channels that are not over-ridden, e.g. a mask of 1 gives 8.
    const uint8_t inverted = static_cast<uint8_t>(~OverrideMask() & 0x09);

    uint8_t e1112;
    // E of filters 11 and 12 is built from both sets' turn-signal options. Example for set one
    // with the over-ride off: s2 on gives 9, s2 off and s1 on gives 1, neither gives 0.
    if (setOne)
        e1112 = on ? (s2 ? 8 : 0) : (s2 ? 9 : (s1 ? 1 : 0));
    else
        e1112 = on ? (s1 ? 1 : 0) : (s1 ? 9 : (s2 ? 8 : 0));

    FilterRecordBatch batch;
    // Set one uses filters 1, 7, 8, 47 or 49, 58 and 62; set two uses 4, 9, 10, 48 or 50, 60 and
    // 63. Old-scale hardware writes filter 51 for either set.
    batch.add(setOne ? 1 : 4).d(on ? 0 : kPresentFlag);
    batch.add(setOne ? 7 : 9).a(on ? 0 : 2);
    batch.add(setOne ? 8 : 10).a(on ? 0 : 1);
    if (newScale)
        batch.add(setOne ? 47 : 48).a(on ? 0 : 3);
    else
        batch.add(setOne ? 49 : 50).e(on ? 0 : (setOne ? 1 : 8));
    batch.add(setOne ? 58 : 60).d(on ? 0 : kPresentFlag);
    batch.add(11).e(e1112);
    batch.add(12).e(e1112);
    if (newScale)
        batch.add(setOne ? 62 : 63).a(on ? 0 : 3);
    else
        batch.add(51).e(inverted);
    batch.send(*linkInterface);

    // Marks these options so ApplyChanges rewrites filters 17, 19, 20 and 21 through OptionBits,
    // which drops the over-ridden set. Filters 11 and 12 were already written above.
    Mark(DIRTY_STROBE_WITH_HORN);
    Mark(DIRTY_STROBE_ON_FLASH_TO_PASS);
    Mark(DIRTY_INVERSE_HAZARD);
}

void VestorDeviceConfiguration::WriteOverrides()
{
    qorcode::vuCANInterface& link = *linkInterface;
    const bool newScale = IsNewScaleHardware();
    bool any = false;

    // Channels are handled in order 0, 1, 2, 3, each only when its own over-ride flag is set.
    if (dirtyFlags[DIRTY_OVERRIDE_0 + kLightSetOneChannel]) {
        WriteLightOverride(kLightSetOneChannel);
        any = true;
    }
    if (dirtyFlags[DIRTY_OVERRIDE_0 + kHornChannel]) {
        const bool on = circuitOverride[kHornChannel];
        // The horn over-ride on writes 0 to A of filters 41 and 42; off writes the hardware's two
        // values.
        const uint8_t a41 = on ? 0 : (newScale ? 1 : 22);
        const uint8_t a42 = on ? 0 : (newScale ? 2 : 23);
        FilterRecordBatch().add(41).a(a41).add(42).a(a42).send(link);
        // The over-ride's records switch the horn on; the horn step puts the user's setting back.
        if (!on)
            Mark(DIRTY_HORN_ENABLED);
        any = true;
    }
    if (dirtyFlags[DIRTY_OVERRIDE_0 + kBrakeChannel]) {
        const bool on = circuitOverride[kBrakeChannel];
        const uint32_t d = on ? 0 : kPresentFlag;
        // The second filter is 16 on new-scale hardware and 62 on old-scale hardware.
        FilterRecordBatch().add(3).d(d).add(newScale ? 16 : 62).d(d).send(link);
        FilterRecordBatch brake;
        if (on) {
            for (uint8_t f = 33; f <= 40; ++f)
                brake.add(f).a(0);
        } else {
            // Switching the brake over-ride off writes A values 18, 18 and 17 and marks the brake
            // mode, so the five mode records are rewritten later in the same call.
            brake.add(33).a(18).add(34).a(18).add(35).a(17);
            Mark(DIRTY_BRAKE_MODE);
        }
        brake.send(link);
        any = true;
    }
    if (dirtyFlags[DIRTY_OVERRIDE_0 + kLightSetTwoChannel]) {
        WriteLightOverride(kLightSetTwoChannel);
        any = true;
    }
    if (any) {
        // Filters 53 to 56 are rewritten from the whole mask whenever any over-ride changed, not
        // only the changed channel's bit.
        const uint8_t mask = OverrideMask();
        // Bits 0, 2 and 3 are kept for channels not over-ridden, e.g. mask 1 gives 12. Filter 55
        // gets mask + 16, e.g. 17.
        const uint8_t inverted = static_cast<uint8_t>(~mask & 0x0D);
        FilterRecordBatch()
            .add(53).a(1).e(mask)
            .add(54).e(inverted)
            .add(55).e(static_cast<uint8_t>(mask + 16))
            .add(56).e(inverted)
            .send(link);
    }
}

void VestorDeviceConfiguration::ApplyChanges()
{
    qorcode::vuCANInterface& link = *linkInterface;
    const bool* dirty = dirtyFlags;

    // The three-wire step runs first and the over-ride step second, because the dirty flags they
    // mark decide which of the steps below run.
    WriteThreeWire();
    WriteOverrides();

    if (dirty[DIRTY_OFF_WITH_TURN_SIGNAL]) {
        const uint8_t e = OptionBits(offWithTurnSignal);
        FilterRecordBatch().add(11).e(e).add(12).e(e).send(link);
    }
    if (dirty[DIRTY_STROBE_WITH_HORN]) {
        const uint8_t e = OptionBits(strobeWithHorn);
        // A gets the on value only when at least one set's bit survives OptionBits.
        FilterRecordBatch().add(17).a(e != 0 ? OnValue() : 0).e(e).send(link);
    }
    if (dirty[DIRTY_STROBE_ON_FLASH_TO_PASS]) {
        const uint8_t e = OptionBits(strobeOnFlashToPass);
        FilterRecordBatch().add(19).a(e != 0 ? 5 : 0).e(e).send(link);
    }
    if (dirty[DIRTY_INVERSE_HAZARD]) {
        const uint8_t e = OptionBits(inverseHazardFlashing);
        const uint8_t a = e != 0 ? 1 : 0;
        FilterRecordBatch().add(20).a(a).e(e).add(21).a(a).e(e).send(link);
    }
    // Under the horn over-ride its records stay as the over-ride wrote them.
    if (dirty[DIRTY_HORN_ENABLED] && !circuitOverride[kHornChannel])
        FilterRecordBatch().add(41).a(hornEnabled ? OnValue() : 0).send(link);

    if (dirty[DIRTY_LOW_BEAM_DAY_1] || dirty[DIRTY_LOW_BEAM_NIGHT_1]) {
        FilterRecordBatch()
            .add(7).d(FilterRecordBatch::bytes(static_cast<uint8_t>(lowBeamDay[0]),
                                                static_cast<uint8_t>(lowBeamNight[0]), 0, 0))
            .send(link);
    }
    if (dirty[DIRTY_LOW_BEAM_DAY_2] || dirty[DIRTY_LOW_BEAM_NIGHT_2]) {
        FilterRecordBatch()
            .add(9).d(FilterRecordBatch::bytes(static_cast<uint8_t>(lowBeamDay[1]),
                                                static_cast<uint8_t>(lowBeamNight[1]), 0, 0))
            .send(link);
    }
    if (dirty[DIRTY_HIGH_BEAM_DAY_1] || dirty[DIRTY_HIGH_BEAM_NIGHT_1]) {
        FilterRecordBatch()
            .add(8).d(FilterRecordBatch::bytes(static_cast<uint8_t>(highBeamDay[0]),
                                                static_cast<uint8_t>(highBeamNight[0]), 0, 0))
            .send(link);
    }
    if (dirty[DIRTY_HIGH_BEAM_DAY_2] || dirty[DIRTY_HIGH_BEAM_NIGHT_2]) {
        FilterRecordBatch()
            .add(10).d(FilterRecordBatch::bytes(static_cast<uint8_t>(highBeamDay[1]),
                                                 static_cast<uint8_t>(highBeamNight[1]), 0, 0))
            .send(link);
    }
    if (dirty[DIRTY_TAIL]) {
        const uint8_t tail = static_cast<uint8_t>(tailLevel);
        FilterRecordBatch().add(33).d(FilterRecordBatch::bytes(tail, tail, 0, 0)).send(link);
    }
    if (dirty[DIRTY_BRAKE]) {
        const uint8_t brake = static_cast<uint8_t>(brakeLevel);
        FilterRecordBatch().add(35).d(FilterRecordBatch::bytes(brake, brake, 0, 0)).send(link);
    }
    if (dirty[DIRTY_FLASHING_INTENSITY]) {
        const uint8_t i = static_cast<uint8_t>(flashingIntensity[0]);
        FilterRecordBatch()
            .add(17).d(FilterRecordBatch::bytes(32, 0, 0, i))
            .add(19).d(FilterRecordBatch::bytes(32, 8, 3, i))
            .add(20).d(FilterRecordBatch::bytes(0, 0, 0, i))
            .send(link);
    }
    if (dirty[DIRTY_BRAKE_FLASH]) {
        const uint32_t d = FilterRecordBatch::bytes(8, 5, 1, static_cast<uint8_t>(brakeLevel));
        FilterRecordBatch().add(38).d(d).add(39).d(d).add(40).d(d).send(link);
    }
    // Only this step clears its flag as it goes. Every other flag stays set until the final clear,
    // so a throw leaves them all set.
    if (dirty[DIRTY_SPEED_THRESHOLD]) {
        WriteSpeedThreshold();
        Mark(DIRTY_SPEED_THRESHOLD, false);
    }
    if (dirty[DIRTY_DECELERATION])
        WriteDecelerationThreshold();
    // Under the brake over-ride its records stay as the over-ride wrote them.
    if (dirty[DIRTY_BRAKE_MODE] && !circuitOverride[kBrakeChannel])
        WriteBrakeModeRecords(hardwareDefinition == 8 ? 0 : 15);
    // Fuses are reset once after a three-wire change of either set.
    if (dirty[DIRTY_THREE_WIRE_1] || dirty[DIRTY_THREE_WIRE_2])
        ResetAllFuses();
    if (dirty[DIRTY_OUTPUT_ASSIGNMENT])
        link.resetFilters();
    ClearAllDirty();
}

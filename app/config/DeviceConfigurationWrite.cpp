// Write-out of DevConfig::DeviceConfiguration: the dirty settings as filter records, in a fixed order.
#include "app/config/DeviceConfiguration.h"

#include "app/config/FilterRecordBatch.h"
#include "link/vuCANInterface.h"
#include "util/Exception.h"
#include "util/MClock.h"

#include <wx/log.h>

namespace DevConfig {
namespace {

// Written as value D where the path stays in use (three-wire off here, over-ride off in the
// reseller variant); the opposite state writes 0 instead.
constexpr uint32_t kPresentFlag = 0x01000000;

// Outputs as a bit set per assignment 0 to 3 (bit 0 is output 1).
constexpr uint8_t kAllOutputs[4] = {15, 15, 15, 15};
// Each table is indexed by OutputAssignment and holds a bit set of outputs; kAllButAccessory is 15
// without kAccessory, e.g. assignment 1 gives 15 - 2 = 13.
constexpr uint8_t kAllButAccessory[4] = {7, 13, 7, 7};
constexpr uint8_t kAccessory[4] = {8, 2, 8, 8};
// Example: kLights[1] = 12 = bits 2 and 3, i.e. outputs 3 and 4, which matches
// ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS.
constexpr uint8_t kLights[4] = {3, 12, 2, 1};
constexpr uint8_t kFirstLight[4] = {1, 4, 2, 1};
constexpr uint8_t kSecondLight[4] = {2, 8, 2, 1};
// Assignment 1 has no brake output, so its entry is 0.
constexpr uint8_t kBrakeLight[4] = {4, 0, 4, 4};
// Assignment 0 has no horn, so its entry is 0; assignment 3 gives 2, which is output 2.
constexpr uint8_t kHorn[4] = {0, 1, 1, 2};
// Each entry is kLights | kBrakeLight, e.g. assignment 2 gives 2 | 4 = 6.
constexpr uint8_t kLightsAndBrake[4] = {7, 12, 6, 5};

// Keeps the low 8 bits; a level of 0 to 100, as the percent check allows, passes through
// unchanged.
uint8_t level(uint32_t percent)
{
    return static_cast<uint8_t>(percent);
}

} // namespace

void DeviceConfiguration::WriteThreeWireConfiguration()
{
    // Only set one's flag and mode are read here, and the flag is left set, so ApplyChanges still
    // resets fuses after this write.
    if (!dirtyFlags[DIRTY_THREE_WIRE_1])
        return;
    qorcode::vuCANInterface& link = *linkInterface;
    const int assignment = outputAssignment;
    const bool on = threeWireMode[0];

    static constexpr uint8_t kOnE[4] = {3, 12, 0, 1};
    static constexpr uint8_t kOffE11[4] = {1, 4, 0, 1};
    static constexpr uint8_t kOffE12[4] = {2, 8, 0, 1};
    // Example: assignment 0 with three-wire on gives e11 = e12 = 3 (both light outputs); with it
    // off, e11 = 1 and e12 = 2, one output each. Assignment 2 gives 0 in every case.
    const uint8_t e11 = on ? kOnE[assignment] : kOffE11[assignment];
    const uint8_t e12 = on ? kOnE[assignment] : kOffE12[assignment];
    // Filters 13 and 14 get the same A and D: A is 0 when three-wire is on or under assignment 3,
    // otherwise 4.
    const uint8_t a13 = on || assignment == ASSIGN_LIGHTS_HORN_BRAKE_ACCESSORY ? 0 : 4;
    const uint32_t d13 = on ? 0 : kPresentFlag;
    FilterRecordBatch()
        .add(11).e(e11)
        .add(12).e(e12)
        .add(13).a(a13).d(d13)
        .add(14).a(a13).d(d13)
        .add(16).a(3)
        .send(link);

    // The set-one level flags are set so that a later light step in ApplyChanges writes those
    // levels again.
    Mark(DIRTY_LOW_BEAM_DAY_1);
    Mark(DIRTY_LOW_BEAM_NIGHT_1);
    Mark(DIRTY_HIGH_BEAM_DAY_1);
    Mark(DIRTY_HIGH_BEAM_NIGHT_1);

    // Assignments 0 and 1 send two commands each and assignment 3 sends one. Assignment 2 and any
    // other value send none.
    switch (assignment) {
    case ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY:
        if (on) {
            link.setThreeWireConfiguration(0, 3, 1);
            link.setThreeWireConfiguration(1, 4, 1);
        } else {
            link.setThreeWireConfiguration(0, 2, 1);
            link.setThreeWireConfiguration(1, 2, 5);
        }
        break;
    case ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS:
        if (on) {
            link.setThreeWireConfiguration(2, 3, 2);
            link.setThreeWireConfiguration(3, 4, 2);
        } else {
            link.setThreeWireConfiguration(2, 2, 4);
            link.setThreeWireConfiguration(3, 2, 3);
        }
        break;
    case ASSIGN_LIGHTS_HORN_BRAKE_ACCESSORY:
        link.setThreeWireConfiguration(0, on ? 3 : 2, 1);
        break;
    default:
        break;
    }
}

// The records are split into seven batches of at most eight records, because
// FilterRecordBatch::send throws when a batch exceeds one command's limit.
void DeviceConfiguration::WriteAssignmentTable()
{
    qorcode::vuCANInterface& link = *linkInterface;
    // Used unchecked as an index into the four-entry tables, so outputAssignment must be 0 to 3.
    const int n = outputAssignment;
    const bool newScale = IsNewScaleHardware();

    FilterRecordBatch first;
    first.add(0).e(kAllOutputs[n]);
    first.add(1).e(kAllButAccessory[n]).add(2).e(kAllButAccessory[n]);
    for (uint8_t f = 3; f <= 5; ++f)
        first.add(f).e(kAccessory[n]);
    first.add(6).e(kLights[n]).add(7).e(kLights[n]);
    first.send(link);

    // Assignments 0 and 1 put 4 in value A of filters 13 and 14; assignments 2 and 3 put 0.
    const uint8_t a1314 = n <= ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS ? 4 : 0;
    FilterRecordBatch second;
    for (uint8_t f = 8; f <= 10; ++f)
        second.add(f).e(kLights[n]);
    second.add(11).e(kFirstLight[n]);
    second.add(12).e(kSecondLight[n]);
    second.add(13).e(kFirstLight[n]).a(a1314);
    second.add(14).e(kSecondLight[n]).a(a1314);
    second.add(15).e(kLights[n]);
    second.send(link);

    FilterRecordBatch third;
    third.add(16).e(kLights[n]);
    // Only old-scale hardware gets value A on filter 16: 0 for assignments 0 and 1, 3 for
    // assignments 2 and 3.
    if (!newScale)
        third.a(n <= ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS ? 0 : 3);
    for (uint8_t f = 17; f <= 23; ++f)
        third.add(f).e(kLights[n]);
    third.send(link);

    FilterRecordBatch brake;
    for (uint8_t f = 33; f <= 40; ++f)
        brake.add(f).e(kBrakeLight[n]);
    brake.send(link);

    // Every assignment except 0 has a horn. Filters 43 and 44 get the hardware's two values (1 and
    // 2 on new scale, 22 and 23 on old), or 0 when there is no horn.
    const bool horn = n != ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY;
    const uint8_t a43 = horn ? (newScale ? 1 : 22) : 0;
    const uint8_t a44 = horn ? (newScale ? 2 : 23) : 0;
    FilterRecordBatch hornBatch;
    hornBatch.add(41).e(kBrakeLight[n]).add(42).e(kBrakeLight[n]);
    hornBatch.add(43).e(kHorn[n]).a(a43).add(44).e(kHorn[n]).a(a44);
    hornBatch.send(link);

    // New-scale hardware uses filters 45, 46 and 53 to 56; old-scale hardware uses 47, 48 and 50
    // to 52.
    if (newScale) {
        FilterRecordBatch().add(45).e(kLights[n]).add(46).e(kLights[n]).send(link);
        FilterRecordBatch()
            .add(53).e(kLightsAndBrake[n])
            .add(54).e(kBrakeLight[n])
            .add(55).e(kLights[n])
            .add(56).e(kLights[n])
            .send(link);
    } else {
        FilterRecordBatch().add(47).e(kLights[n]).add(48).e(kLights[n]).send(link);
        FilterRecordBatch()
            .add(50).e(kLightsAndBrake[n])
            .add(51).e(kBrakeLight[n])
            .add(52).e(kLights[n])
            .send(link);
    }
}

void DeviceConfiguration::WriteSpeedThreshold()
{
    qorcode::vuCANInterface& link = *linkInterface;
    const uint32_t kmh = static_cast<uint32_t>(speedThreshold);
    // Example: 20 km/h writes C = 2000 on new-scale hardware and 300 on old-scale hardware.
    FilterRecordBatch().add(32).c(IsNewScaleHardware() ? kmh * 100 : kmh * 15).send(link);
    qorcode::FilterParameters readBack;
    readBack.filterNumber = 32;
    link.getFilterParameters(32, readBack);
    // A threshold of 0 gives filter 38 the bytes 35, 255, 255, 255; any other threshold gives 32,
    // 35, 255, 255.
    const uint32_t c38 = speedThreshold == 0 ? FilterRecordBatch::bytes(35, 255, 255, 255)
                                             : FilterRecordBatch::bytes(32, 35, 255, 255);
    FilterRecordBatch().add(38).c(c38).send(link);
}

void DeviceConfiguration::WriteDecelerationThreshold()
{
    const int32_t v = decelerationThreshold;
    // Integer division truncates toward zero. For the default -21, new scale gives -5376 / 10 =
    // -537 and old scale gives -80640 / 1000 = -80.
    const int32_t scaled = IsNewScaleHardware() ? (v * 256) / 10 : (v * 3840) / 1000;
    // The high half is 100 and the low half is the scaled value's 16 bits, e.g. -537 gives C =
    // 0x0064FDE7.
    const uint32_t c = (100u << 16) | (static_cast<uint32_t>(scaled) & 0xFFFFu);
    FilterRecordBatch().add(30).c(c).send(*linkInterface);
}

void DeviceConfiguration::WriteBrakeModeRecords(uint8_t ess39)
{
    FilterRecordBatch batch;
    // Every mode writes the same five filters, 36 to 40, in one batch, so the records of a
    // previous mode never survive.
    switch (brakeFlashingMode) {
    case BRAKE_FLASH_ON_BRAKING:
        batch.add(36).a(0);
        batch.add(37).a(20).b(7).c(FilterRecordBatch::bytes(32, 255, 255, 255));
        batch.add(38).a(15).b(6);
        batch.add(39).a(0);
        batch.add(40).a(0);
        break;
    case BRAKE_FLASH_CALIFORNIA:
        batch.add(36).a(0);
        batch.add(37).a(0);
        batch.add(38).a(15).b(8);
        batch.add(39).a(0);
        batch.add(40).a(0);
        break;
    case BRAKE_FLASH_EMERGENCY_STOP:
        batch.add(36).a(7);
        batch.add(37).a(20).b(19).c(FilterRecordBatch::bytes(31, 255, 255, 255));
        batch.add(38).a(0);
        batch.add(39).a(ess39);
        batch.add(40).a(15);
        break;
    case BRAKE_FLASH_CALIFORNIA_EMERGENCY_STOP:
        batch.add(36).a(7);
        batch.add(37).a(20).b(19).c(FilterRecordBatch::bytes(31, 255, 255, 255));
        batch.add(38).a(15).b(8);
        batch.add(39).a(ess39);
        batch.add(40).a(15);
        break;
    default: // no flashing, and any value that is not a mode
        for (uint8_t f = 36; f <= 40; ++f)
            batch.add(f).a(0);
        break;
    }
    batch.send(*linkInterface);
}

void DeviceConfiguration::ResetAllFuses()
{
    // The controller needs a moment after a wiring change before its fuses are re-armed.
    zelutil::getClock().sleepMicroseconds(50000);
    // One command per channel, for channels 0 to 3.
    for (uint8_t channel = 0; channel < 4; ++channel)
        linkInterface->resetFuses(channel);
}

// Each step clears its own flag only after its send has returned. If a send throws, that step's
// flag and every later step's flag stay set, and FirstDirtyFlag names where the write stopped.
// RestoreToDevice relies on this.
void DeviceConfiguration::ApplyChanges()
{
    qorcode::vuCANInterface& link = *linkInterface;
    bool* dirty = dirtyFlags;

    // Runs first because it marks set one's levels dirty, and the light steps below then write
    // them in the same call.
    if (dirty[DIRTY_THREE_WIRE_1])
        WriteThreeWireConfiguration();

    // Filters 11 and 12 get A = 1 when the option is on. Filters 13 and 14 get A = 4 only when it
    // is on, the assignment is 0 or 1, and three-wire is off.
    if (dirty[DIRTY_OFF_WITH_TURN_SIGNAL]) {
        const uint8_t a = offWithTurnSignal[0] ? 1 : 0;
        const bool dimmed = offWithTurnSignal[0] && outputAssignment <= ASSIGN_HORN_ACCESSORY_LIGHTS_LIGHTS &&
                            !threeWireMode[0];
        const uint8_t a1314 = dimmed ? 4 : 0;
        FilterRecordBatch().add(11).a(a).add(12).a(a).add(13).a(a1314).add(14).a(a1314).send(link);
        Mark(DIRTY_OFF_WITH_TURN_SIGNAL, false);
    }
    if (dirty[DIRTY_STROBE_WITH_HORN]) {
        FilterRecordBatch().add(17).a(strobeWithHorn[0] ? OnValue() : 0).send(link);
        Mark(DIRTY_STROBE_WITH_HORN, false);
    }
    if (dirty[DIRTY_STROBE_ON_FLASH_TO_PASS]) {
        FilterRecordBatch().add(19).a(strobeOnFlashToPass[0] ? 5 : 0).send(link);
        Mark(DIRTY_STROBE_ON_FLASH_TO_PASS, false);
    }
    if (dirty[DIRTY_INVERSE_HAZARD]) {
        const uint8_t a = inverseHazardFlashing[0] ? 1 : 0;
        FilterRecordBatch().add(20).a(a).add(21).a(a).send(link);
        Mark(DIRTY_INVERSE_HAZARD, false);
    }
    if (dirty[DIRTY_ACCESSORY_ENABLED]) {
        // Seconds are multiplied by 1000, e.g. 30 s writes 30000 to filter 5's D. A disabled
        // accessory writes 0.
        const uint32_t timeout = accessoryEnabled ? static_cast<uint32_t>(accessoryTimeout) * 1000 : 0;
        FilterRecordBatch()
            .add(3).a(accessoryEnabled ? 1 : 0)
            .add(4).b(accessoryEnabled ? 3 : 4)
            .add(5).d(timeout)
            .send(link);
        Mark(DIRTY_ACCESSORY_ENABLED, false);
    }
    if (dirty[DIRTY_HORN_ENABLED]) {
        FilterRecordBatch().add(43).a(hornEnabled ? OnValue() : 0).send(link);
        Mark(DIRTY_HORN_ENABLED, false);
    }
    // Light set two has no records of its own here; its flags are cleared with set one's so that the first flag
    // still set always names the step that failed.
    if (dirty[DIRTY_LOW_BEAM_DAY_1] || dirty[DIRTY_LOW_BEAM_NIGHT_1]) {
        // Day goes in byte 0 and night in byte 1, e.g. day 80 and night 40 give D = 0x2850.
        FilterRecordBatch().add(9).d(FilterRecordBatch::bytes(level(lowBeamDay[0]), level(lowBeamNight[0]), 0, 0))
            .send(link);
    }
    for (int flag : {DIRTY_LOW_BEAM_DAY_1, DIRTY_LOW_BEAM_DAY_2, DIRTY_LOW_BEAM_NIGHT_1, DIRTY_LOW_BEAM_NIGHT_2})
        Mark(flag, false);
    if (dirty[DIRTY_HIGH_BEAM_DAY_1] || dirty[DIRTY_HIGH_BEAM_NIGHT_1]) {
        FilterRecordBatch()
            .add(10).d(FilterRecordBatch::bytes(level(highBeamDay[0]), level(highBeamNight[0]), 0, 0))
            .send(link);
    }
    for (int flag : {DIRTY_HIGH_BEAM_DAY_1, DIRTY_HIGH_BEAM_DAY_2, DIRTY_HIGH_BEAM_NIGHT_1, DIRTY_HIGH_BEAM_NIGHT_2})
        Mark(flag, false);
    if (dirty[DIRTY_TAIL]) {
        // The same level goes into both low bytes.
        FilterRecordBatch().add(33).d(FilterRecordBatch::bytes(level(tailLevel), level(tailLevel), 0, 0)).send(link);
        Mark(DIRTY_TAIL, false);
    }
    if (dirty[DIRTY_BRAKE]) {
        FilterRecordBatch().add(35).d(FilterRecordBatch::bytes(level(brakeLevel), level(brakeLevel), 0, 0))
            .send(link);
        Mark(DIRTY_BRAKE, false);
    }
    if (dirty[DIRTY_FLASHING_INTENSITY]) {
        // The intensity goes in byte 3 of filters 17, 19 and 20, e.g. 50 gives filter 17 the value
        // 0x32000020.
        const uint8_t i = level(flashingIntensity[0]);
        FilterRecordBatch()
            .add(17).d(FilterRecordBatch::bytes(32, 0, 0, i))
            .add(19).d(FilterRecordBatch::bytes(32, 8, 3, i))
            .add(20).d(FilterRecordBatch::bytes(0, 0, 0, i))
            .send(link);
        Mark(DIRTY_FLASHING_INTENSITY, false);
    }
    if (dirty[DIRTY_BRAKE_FLASH]) {
        // Filters 38 to 40 get the same D: bytes 8, 5 and 1, then the brake level.
        const uint32_t d = FilterRecordBatch::bytes(8, 5, 1, level(brakeLevel));
        FilterRecordBatch().add(38).d(d).add(39).d(d).add(40).d(d).send(link);
        Mark(DIRTY_BRAKE_FLASH, false);
    }
    if (dirty[DIRTY_ACCESSORY_TIMEOUT]) {
        FilterRecordBatch().add(5).d(static_cast<uint32_t>(accessoryTimeout) * 1000).send(link);
        Mark(DIRTY_ACCESSORY_TIMEOUT, false);
    }
    if (dirty[DIRTY_SPEED_THRESHOLD]) {
        WriteSpeedThreshold();
        Mark(DIRTY_SPEED_THRESHOLD, false);
    }
    if (dirty[DIRTY_DECELERATION]) {
        WriteDecelerationThreshold();
        Mark(DIRTY_DECELERATION, false);
    }
    if (dirty[DIRTY_BRAKE_MODE]) {
        // Hardware definitions 2 and 10 pass 0 as filter 39's A for the two emergency-stop modes;
        // every other definition passes 15.
        WriteBrakeModeRecords(hardwareDefinition == 2 || hardwareDefinition == 10 ? 0 : 15);
        Mark(DIRTY_BRAKE_MODE, false);
    }
    if (dirty[DIRTY_OUTPUT_ASSIGNMENT]) {
        WriteAssignmentTable();
        // The table overwrites the light records, so three-wire mode is written again for the new outputs
        // whenever it is on, whoever switched it on.
        reEnableThreeWire = false;
        if (threeWireMode[0]) {
            // WriteThreeWireConfiguration returns early without this flag. Setting it here also
            // triggers the fuse reset below.
            Mark(DIRTY_THREE_WIRE_1);
            WriteThreeWireConfiguration();
        }
    }
    if (dirty[DIRTY_THREE_WIRE_1])
        ResetAllFuses();
    // Filters are reset only after an output-assignment change.
    if (dirty[DIRTY_OUTPUT_ASSIGNMENT])
        link.resetFilters();
    ClearAllDirty();
}

void DeviceConfiguration::RestoreToDevice()
{
    // Marks everything dirty so the first attempt writes every step.
    MarkAllDirty();
    try {
        // There is one attempt and then up to five retries. A retry starts at the first step still
        // dirty, because completed steps have already cleared their flags. Only zelutil::Exception
        // is caught, so a std::logic_error from a send propagates at once.
        ApplyChanges();
        return;
    } catch (const zelutil::Exception& first) {
        wxLogMessage("Restore failed: %s", wxString::FromUTF8(first.what()));
        wxLogMessage("Retrying restore update. Failed at %d", FirstDirtyFlag());
        // The first failure's message and code are kept so that, after every retry has failed, the
        // exception thrown is rebuilt from them.
        const wxString firstMessage = wxString::FromUTF8(first.what());
        const int firstCode = first.getCode();
        for (int attempt = 0; attempt < 5; ++attempt) {
            try {
                ApplyChanges();
                return;
            } catch (const zelutil::Exception& again) {
                wxLogMessage("Restore retry failed (%d): %s", attempt, wxString::FromUTF8(again.what()));
                wxLogMessage("Restore update failed at %d", FirstDirtyFlag());
            }
        }
        throw zelutil::Exception(firstMessage, firstCode);
    }
}

void DeviceConfiguration::DisableFilter26()
{
    // A single record in a single command, with A = 0.
    FilterRecordBatch().add(26).a(0).send(*linkInterface);
}

} // namespace DevConfig

#pragma once
#include "app/config/BrakeFlashingMode.h"
#include "app/config/BrightnessKind.h"
#include "app/config/OutputAssignment.h"

#include <cstdint>

namespace qorcode {
class vuCANInterface;
}

namespace DevConfig {

/// The controller's settings for one connection: loaded from its filter records, changed by setters that only
/// mark what changed, and written back by ApplyChanges.
class DeviceConfiguration {
public:
    /// Positions of the dirty flags; RestoreToDevice logs these numbers.
    enum DirtyFlag {
        DIRTY_LOW_BEAM_DAY_1 = 0,
        DIRTY_LOW_BEAM_DAY_2 = 1,
        DIRTY_LOW_BEAM_NIGHT_1 = 2,
        DIRTY_LOW_BEAM_NIGHT_2 = 3,
        DIRTY_HIGH_BEAM_DAY_1 = 4,
        DIRTY_HIGH_BEAM_DAY_2 = 5,
        DIRTY_HIGH_BEAM_NIGHT_1 = 6,
        DIRTY_HIGH_BEAM_NIGHT_2 = 7,
        DIRTY_TAIL = 8,
        DIRTY_BRAKE = 9,
        DIRTY_BRAKE_FLASH = 10,
        DIRTY_FLASHING_INTENSITY = 11,
        DIRTY_OFF_WITH_TURN_SIGNAL = 12,
        DIRTY_STROBE_WITH_HORN = 13,
        DIRTY_STROBE_ON_FLASH_TO_PASS = 14,
        DIRTY_INVERSE_HAZARD = 15,
        DIRTY_ACCESSORY_ENABLED = 16,
        DIRTY_HORN_ENABLED = 17,
        DIRTY_ACCESSORY_TIMEOUT = 18,
        DIRTY_SPEED_THRESHOLD = 19,
        DIRTY_DECELERATION = 20,
        DIRTY_BRAKE_MODE = 21,
        DIRTY_OUTPUT_ASSIGNMENT = 22,
        DIRTY_OVERRIDE_0 = 23, ///< Channels 1 to 3 follow at 24 to 26.
        DIRTY_THREE_WIRE_1 = 27,
        DIRTY_THREE_WIRE_2 = 28,
        DIRTY_FLAG_COUNT = 29
    };

    /// Default settings and hardware definition 0; the interface is not owned.
    explicit DeviceConfiguration(qorcode::vuCANInterface* linkInterface);
    /// Virtual: the reseller variant is deleted through a pointer to this class.
    virtual ~DeviceConfiguration();

    DeviceConfiguration(const DeviceConfiguration&) = delete;
    DeviceConfiguration& operator=(const DeviceConfiguration&) = delete;

    /// Reads every setting from the controller; marks nothing dirty.
    virtual void LoadFromDevice();
    /// Stores a channel's circuit over-ride (channels 0 to 3; others are ignored); marks nothing here.
    virtual void SetCircuitOverride(int channel, bool on);
    /// Light option: off while the turn signal is active.
    virtual void SetOffWithTurnSignal(int set, bool on);
    /// Light option: strobe while the horn is active.
    virtual void SetStrobeWithHorn(int set, bool on);
    /// Light option: strobe on flash to pass.
    virtual void SetStrobeOnFlashToPass(int set, bool on);
    /// Light option: inverse flashing while the hazard lights are active.
    virtual void SetInverseHazardFlashing(int set, bool on);
    /// Switches the accessory output.
    virtual void SetAccessoryEnabled(bool on);
    /// Switches the horn output.
    virtual void SetHornEnabled(bool on);
    /// Stores a level in percent; above 100 throws std::out_of_range and stores nothing.
    virtual void SetBrightness(int set, BrightnessKind kind, unsigned int percent);
    /// Accessory time-out in seconds.
    virtual void SetAccessoryTimeout(int seconds);
    /// Speed above which the brake light flashes, km/h.
    virtual void SetBrakeFlashSpeedThreshold(int kmh);
    /// Deceleration threshold in the controller's units; the low 16 bits are kept.
    virtual void SetDecelerationThreshold(int value);
    /// Brake light flashing mode.
    virtual void SetBrakeFlashingMode(BrakeFlashingMode mode);
    /// Stores the output assignment (may write the three-wire configuration at once); returns horn enabled.
    virtual bool SetOutputAssignment(OutputAssignment value);
    /// Three-wire mode of a light set.
    virtual bool GetThreeWireMode(int set);
    /// Circuit over-ride of a channel.
    virtual bool GetCircuitOverride(int channel);
    /// Light option: off while the turn signal is active.
    virtual bool GetOffWithTurnSignal(int set);
    /// Light option: strobe while the horn is active.
    virtual bool GetStrobeWithHorn(int set);
    /// Light option: strobe on flash to pass.
    virtual bool GetStrobeOnFlashToPass(int set);
    /// Light option: inverse flashing while the hazard lights are active.
    virtual bool GetInverseHazardFlashing(int set);
    /// Accessory output switch.
    virtual bool GetAccessoryEnabled();
    /// Horn output switch.
    virtual bool GetHornEnabled();
    /// Low beam level by day, percent.
    virtual unsigned int GetLowBeamDayBrightness(int set);
    /// Low beam level by night, percent.
    virtual unsigned int GetLowBeamNightBrightness(int set);
    /// High beam level by day, percent.
    virtual unsigned int GetHighBeamDayBrightness(int set);
    /// High beam level by night, percent.
    virtual unsigned int GetHighBeamNightBrightness(int set);
    /// Rear running light level, percent.
    virtual unsigned int GetTailBrightness();
    /// Brake light level, percent.
    virtual unsigned int GetBrakeBrightness();
    /// Flashing intensity, percent.
    virtual unsigned int GetFlashingIntensity(int set);
    /// Spare level, percent.
    virtual unsigned int GetSpareBrightness();
    /// Accessory time-out, seconds.
    virtual int GetAccessoryTimeout();
    /// Brake flash speed threshold, km/h.
    virtual int GetBrakeFlashSpeedThreshold();
    /// Deceleration threshold, sign-extended from 16 bits.
    virtual int GetDecelerationThreshold();
    /// Brake light flashing mode.
    virtual BrakeFlashingMode GetBrakeFlashingMode();
    /// Output assignment.
    virtual OutputAssignment GetOutputAssignment();
    /// Writes the dirty settings to the controller, then clears every dirty flag.
    virtual void ApplyChanges();
    /// Default settings; keeps the hardware definition and the interface.
    virtual void ResetToDefaults();

    /// Three-wire mode of light set two for set 1, of light set one for any other set.
    void SetThreeWireMode(int set, bool on);
    /// Reads the product id from the controller as the hardware definition.
    void ReadHardwareDefinition();
    /// True for the hardware definitions that use the new value scales.
    bool IsNewScaleHardware() const;
    /// Writes the three-wire records and commands for the current assignment when its flag is set.
    void WriteThreeWireConfiguration();
    /// Marks every setting dirty and writes it, retrying; throws the first failure when every attempt fails.
    void RestoreToDevice();
    /// Writes one record that disables filter 26.
    void DisableFilter26();

    /// The hardware definition read from the controller.
    uint32_t GetHardwareDefinition() const { return hardwareDefinition; }
    /// Whether the dirty flag at a position (0 to 28) is set; false for other positions.
    bool IsDirty(int position) const;
    /// The position of the first dirty flag still set, or -1.
    int FirstDirtyFlag() const;

protected:
    /// True for channels 0 to 3.
    static bool IsValidChannel(int channel) { return channel >= 0 && channel < 4; }
    /// Throws std::out_of_range for a percent above 100.
    static void CheckPercent(unsigned int percent);
    /// Sets or clears one dirty flag.
    void Mark(int position, bool dirty = true) { dirtyFlags[position] = dirty; }
    /// Clears every dirty flag.
    void ClearAllDirty();
    /// Sets every dirty flag.
    void MarkAllDirty();
    /// The on value of the horn and strobe records for this hardware.
    uint8_t OnValue() const { return IsNewScaleHardware() ? 1 : 22; }
    /// Reads the filters that give the speed and deceleration thresholds.
    void LoadThresholds();
    /// Reads the brake flashing mode from filters 38 and 40.
    void LoadBrakeFlashingMode();
    /// Writes the three records of the speed threshold step.
    void WriteSpeedThreshold();
    /// Writes filter 30 with the deceleration threshold.
    void WriteDecelerationThreshold();
    /// Writes the five brake-mode records; filter 39's A in modes 3 and 4 is ess39.
    void WriteBrakeModeRecords(uint8_t ess39);
    /// Waits 50 ms and resets the fuses of the four channels.
    void ResetAllFuses();

    uint32_t hardwareDefinition = 0;
    bool threeWireMode[2] = {};
    bool offWithTurnSignal[2] = {};
    bool strobeWithHorn[2] = {};
    bool strobeOnFlashToPass[2] = {};
    bool inverseHazardFlashing[2] = {};
    bool accessoryEnabled = false;
    bool hornEnabled = false;
    bool circuitOverride[4] = {};
    uint32_t lowBeamDay[2] = {};
    uint32_t lowBeamNight[2] = {};
    uint32_t highBeamDay[2] = {};
    uint32_t highBeamNight[2] = {};
    uint32_t tailLevel = 0;
    uint32_t brakeLevel = 0;
    uint32_t flashingIntensity[2] = {};
    uint32_t spareLevel = 0;
    int32_t accessoryTimeout = 0;
    int32_t speedThreshold = 15;
    int16_t decelerationThreshold = -21;
    BrakeFlashingMode brakeFlashingMode = BRAKE_FLASH_NONE;
    OutputAssignment outputAssignment = ASSIGN_LIGHTS_LIGHTS_BRAKE_ACCESSORY;
    bool dirtyFlags[DIRTY_FLAG_COUNT] = {};
    /// Set by SetOutputAssignment while three-wire mode was on; cleared once the new table is written.
    bool reEnableThreeWire = false;
    qorcode::vuCANInterface* linkInterface;

private:
    /// Defaults of the fields of this class.
    void SetBaseDefaults();
    /// Writes the 57-record output-assignment table in seven commands.
    void WriteAssignmentTable();
};

} // namespace DevConfig

#pragma once
#include "app/config/DeviceConfiguration.h"

/// Configuration model of the reseller products: fixed outputs (light set one, horn, brake light, light set two),
/// two light sets with their own levels, options and three-wire modes, and a circuit over-ride per channel.
class VestorDeviceConfiguration : public DevConfig::DeviceConfiguration {
public:
    /// Default settings and hardware definition 0; the interface is not owned.
    explicit VestorDeviceConfiguration(qorcode::vuCANInterface* linkInterface);
    /// Owns nothing; deleted through the base class.
    ~VestorDeviceConfiguration() override;

    /// Reads the over-rides, both light sets and the shared settings.
    void LoadFromDevice() override;
    /// Stores a channel's over-ride and marks it dirty when it changes (channels 0 to 3 only).
    void SetCircuitOverride(int channel, bool on) override;
    /// Light option of set 0 or 1.
    void SetOffWithTurnSignal(int set, bool on) override;
    /// Light option of set 0 or 1.
    void SetStrobeWithHorn(int set, bool on) override;
    /// Light option of set 0 or 1.
    void SetStrobeOnFlashToPass(int set, bool on) override;
    /// Light option of set 0 or 1.
    void SetInverseHazardFlashing(int set, bool on) override;
    /// Stored and marked; no accessory output on these products.
    void SetAccessoryEnabled(bool on) override;
    /// Switches the horn output.
    void SetHornEnabled(bool on) override;
    /// Beam levels per set 0 or 1; the flashing intensity is shared by both sets.
    void SetBrightness(int set, BrightnessKind kind, unsigned int percent) override;
    /// Stored and marked; never sent on these products.
    void SetAccessoryTimeout(int seconds) override;
    /// Speed above which the brake light flashes, km/h.
    void SetBrakeFlashSpeedThreshold(int kmh) override;
    /// Deceleration threshold in the controller's units.
    void SetDecelerationThreshold(int value) override;
    /// Brake light flashing mode.
    void SetBrakeFlashingMode(BrakeFlashingMode mode) override;
    /// Stores the assignment; returns horn enabled (true for 1 and 2).
    bool SetOutputAssignment(OutputAssignment value) override;
    /// Three-wire mode of set 1, or of set one for any other set.
    bool GetThreeWireMode(int set) override;
    /// The channel's over-ride; false for channels outside 0 to 3.
    bool GetCircuitOverride(int channel) override;
    /// Light option of set 1, or of set one for any other set.
    bool GetOffWithTurnSignal(int set) override;
    /// Light option of set 1, or of set one for any other set.
    bool GetStrobeWithHorn(int set) override;
    /// Light option of set 1, or of set one for any other set.
    bool GetStrobeOnFlashToPass(int set) override;
    /// Light option of set 1, or of set one for any other set.
    bool GetInverseHazardFlashing(int set) override;
    /// Accessory switch as stored.
    bool GetAccessoryEnabled() override;
    /// Horn output switch.
    bool GetHornEnabled() override;
    /// Level of set 1, or of set one for any other set.
    unsigned int GetLowBeamDayBrightness(int set) override;
    /// Level of set 1, or of set one for any other set.
    unsigned int GetLowBeamNightBrightness(int set) override;
    /// Level of set 1, or of set one for any other set.
    unsigned int GetHighBeamDayBrightness(int set) override;
    /// Level of set 1, or of set one for any other set.
    unsigned int GetHighBeamNightBrightness(int set) override;
    /// Rear running light level.
    unsigned int GetTailBrightness() override;
    /// Brake light level.
    unsigned int GetBrakeBrightness() override;
    /// Flashing intensity of set 1 (its copy), or of set one.
    unsigned int GetFlashingIntensity(int set) override;
    /// Spare level.
    unsigned int GetSpareBrightness() override;
    /// Accessory time-out as stored.
    int GetAccessoryTimeout() override;
    /// Brake flash speed threshold, km/h.
    int GetBrakeFlashSpeedThreshold() override;
    /// Deceleration threshold.
    int GetDecelerationThreshold() override;
    /// Brake light flashing mode.
    BrakeFlashingMode GetBrakeFlashingMode() override;
    /// Output assignment as stored.
    OutputAssignment GetOutputAssignment() override;
    /// Writes every marked setting; flags stay set until the whole write has succeeded.
    void ApplyChanges() override;
    /// The base defaults, both light sets and the over-rides cleared.
    void ResetToDefaults() override;

private:
    /// Index of a light set's fields: 1 for set 1, 0 for any other set.
    static int SetIndex(int set) { return set == 1 ? 1 : 0; }
    /// Option bits of both sets: bit 0 set one, bit 3 set two; a set under a light over-ride contributes none.
    uint8_t OptionBits(const bool (&option)[2]) const;
    /// The four over-ride flags as bits 0 to 3.
    uint8_t OverrideMask() const;
    /// Clears the four options of one light set in memory.
    void ClearOptions(int index);
    /// Three-wire commands of the sets whose flag is set.
    void WriteThreeWire();
    /// Records of every over-ride whose flag is set.
    void WriteOverrides();
    /// Records of a light set's over-ride (channel 0 for set one, channel 3 for set two).
    void WriteLightOverride(int channel);
};

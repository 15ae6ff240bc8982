// The one name of every code the interface, the controller and the device-file channel answer to.
#pragma once

#include <cstdint>

namespace qorcode::cmd {

// ---- 'S' frames: the application of the interface and of the controller ----

/// Resets the device: the interface acknowledges; the controller fails only with reply code 0.
constexpr uint8_t kReset = 0x01;
/// Firmware version of the interface: major, minor, letter.
constexpr uint8_t kVersion = 0x02;
/// The interface's status byte.
constexpr uint8_t kStatusByte = 0x03;
/// The 8 serial-number bytes.
constexpr uint8_t kSerialNumber = 0x04;
/// Starts the bootloader.
constexpr uint8_t kStartBootloader = 0x06;
/// Writes 32 bytes to one memory block of the interface.
constexpr uint8_t kWriteDeviceMemory = 0x08;
/// The payload of one info block.
constexpr uint8_t kReadInfoBlock = 0x09;
/// The controller's status word (last reset cause).
constexpr uint8_t kStatus = 0x0C;
/// An input's value: the interface's voltage, the controller's ADC input in millivolts.
constexpr uint8_t kReadVoltage = 0x12;
/// Switches one of the controller's outputs off.
constexpr uint8_t kDisableOutput = 0x13;
/// The controller's firmware version record.
constexpr uint8_t kVersions = 0x14;
/// The two encrypted 32-bit values.
constexpr uint8_t kReadEncryptedValues = 0x18;
/// Writes one encrypted 32-bit value.
constexpr uint8_t kWriteEncryptedValue = 0x19;
/// Reads one 32-byte memory block.
constexpr uint8_t kReadMemoryBlock = 0x1A;
/// Writes one 32-byte memory block.
constexpr uint8_t kWriteMemoryBlock = 0x1B;
/// The controller's temperature in hundredths of a degree.
constexpr uint8_t kTemperature = 0x1E;
/// The interface's two K-line states.
constexpr uint8_t kKLineStates = 0x30;
/// Diagnostic-bus command 0x31: sends data with an addressing header.
constexpr uint8_t kDiagBus31 = 0x31;
/// Diagnostic-bus command 0x32.
constexpr uint8_t kDiagBus32 = 0x32;
/// Diagnostic-bus command 0x33.
constexpr uint8_t kDiagBus33 = 0x33;
/// Diagnostic-bus command 0x35: sends data.
constexpr uint8_t kDiagBus35 = 0x35;
/// Diagnostic-bus command 0x36.
constexpr uint8_t kDiagBus36 = 0x36;
/// Diagnostic-bus command 0x3A.
constexpr uint8_t kDiagBus3A = 0x3A;
/// Diagnostic-bus command 0x3B.
constexpr uint8_t kDiagBus3B = 0x3B;
/// Diagnostic-bus command 0x3C: a 16-bit value.
constexpr uint8_t kDiagBus3C = 0x3C;
/// Diagnostic-bus command 0x3D, sent in place of 0x3A when asked.
constexpr uint8_t kDiagBus3D = 0x3D;
/// Diagnostic-bus command 0x3E.
constexpr uint8_t kDiagBus3E = 0x3E;
/// The interface's blink code status byte.
constexpr uint8_t kBlinkCodeStatus = 0x3F;
/// Re-arms the controller's filters.
constexpr uint8_t kResetFilters = 0x49;
/// Reads one filter's parameters.
constexpr uint8_t kGetFilter = 0x4B;
/// Writes up to eight filter records.
constexpr uint8_t kSetFilters = 0x4C;
/// Restores the controller's factory configuration.
constexpr uint8_t kRestoreDefaults = 0x4D;
/// Selects vehicle and datapack.
constexpr uint8_t kSetVehicle = 0x4E;
/// The twelve bytes of datapack information.
constexpr uint8_t kDatapackInfo = 0x4F;
/// The K-line states as every interface reports them.
constexpr uint8_t kDiagnoseKLine = 0x82;
/// The interface's self test.
constexpr uint8_t kSelfTest = 0x90;
/// The filters that saw no CAN traffic.
constexpr uint8_t kUntriggeredFilters = 0x91;
/// The controller's configuration fault code.
constexpr uint8_t kConfigurationFault = 0x92;
/// Resets a channel's fuse.
constexpr uint8_t kResetFuses = 0xA0;
/// Sets a channel's maximum current.
constexpr uint8_t kSetFuseMaxCurrent = 0xA1;
/// Sets a channel's slow-blow lower threshold.
constexpr uint8_t kSetFuseLower = 0xA2;
/// Sets a channel's slow-blow upper threshold.
constexpr uint8_t kSetFuseUpper = 0xA3;
/// A channel's average current.
constexpr uint8_t kFuseAverage = 0xA4;
/// A channel's fuse state.
constexpr uint8_t kFuseState = 0xA5;
/// A channel's peak current.
constexpr uint8_t kFusePeak = 0xA6;
/// The slow-blow accumulator's maximum.
constexpr uint8_t kFuseAccumulated = 0xA7;
/// A channel's three fuse parameters.
constexpr uint8_t kFuseParameters = 0xA8;
/// A channel's wiring and its code.
constexpr uint8_t kThreeWire = 0xAD;
/// An input's 16-bit value as every interface reports it.
constexpr uint8_t kLinkVoltage = 0xC8;
/// The controller's last EEPROM error code.
constexpr uint8_t kLastEepromError = 0xF8;

// ---- 'T' frames: the bootloader ----

/// Resets the bootloader.
constexpr uint8_t kBootReset = 0x01;
/// The bootloader's version: major, minor, letter.
constexpr uint8_t kBootVersion = 0x02;
/// Hands bytes to the bootloader and returns its answer.
constexpr uint8_t kBootTransfer = 0x08;
/// The bootloader's state byte.
constexpr uint8_t kBootStatus = 0x09;
/// The fifty bytes of the controller's function stack.
constexpr uint8_t kFunctionStack = 0x0A;
/// The processor's exception registers.
constexpr uint8_t kConfigurationRegisters = 0x0B;

// ---- raw channel 4: files on the controller (first byte of the frame's data) ----

/// Opens a file by name.
constexpr uint8_t kFileOpen = 0x02;
/// Closes the open file.
constexpr uint8_t kFileClose = 0x03;
/// Writes up to 250 bytes to the open file.
constexpr uint8_t kFileWrite = 0x04;

// ---- reply codes common to every command set ----

/// A plain acknowledgement.
constexpr uint8_t kAckReply = 0xFE;
/// An error reply; its payload byte 1 holds the link error code.
constexpr uint8_t kErrorReply = 0xFF;

} // namespace qorcode::cmd

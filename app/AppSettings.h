#pragma once

/// Texts the program carries as settings: who makes it and where users reach it. The support contact users send
/// their log files to is a build setting, kSupportContact (SupportContact.h).
namespace appsettings {

/// The title shown to the user (looked up in the message catalog where it is shown).
constexpr const char* kTitle = "QOR vuCAN Configuration Tool";
/// The maker's copyright line.
constexpr const char* kCopyright = "Copyright \u00A9 2019 QOR Ventora. All rights reserved.";
/// The maker's web address.
constexpr const char* kWebAddress = "www.qorventora.com/vucan";
/// The reseller's web address for its products.
constexpr const char* kResellerWebAddress = "www.vestor-moto.com/torvik";

} // namespace appsettings

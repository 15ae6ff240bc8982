#pragma once

/// Texts the program carries as settings: who makes it and where users and support are reached.
namespace appsettings {

/// The title shown to the user (looked up in the message catalog where it is shown).
constexpr const char* kTitle = "QOR vuCAN Configuration Tool";
/// The maker's copyright line.
constexpr const char* kCopyright = "Copyright \u00A9 2019 QOR Ventora. All rights reserved.";
/// The maker's web address.
constexpr const char* kWebAddress = "www.qorventora.com/vucan";
/// The reseller's web address for its products.
constexpr const char* kResellerWebAddress = "www.vestor-moto.com/torvik";
// Where users send their log files is the build setting kSupportContact (SupportContact.h), which the update
// server's failure texts name too.

} // namespace appsettings

#pragma once
// Where the update server is and whom it trusts: built-in values, overridden by the environment for tests and
// staging (VUCAN_UPDATE_URL, VUCAN_UPDATE_CA), and whom users are told to contact.

#include <wx/string.h>

namespace update {

/// The URL of every request: VUCAN_UPDATE_URL when set and not empty, else the built-in address.
wxString ServerURL();
/// A PEM file with one extra CA certificate trusted beside the system's: VUCAN_UPDATE_CA when set, else the
/// built-in one (none by default). Empty: the system store alone.
wxString ExtraCAFile();
/// Whom users are told to contact when the server fails them (the support contact users send their logs to),
/// written for the failure texts, which are shown as pages: "<", ">", "&" and '"' as HTML entities.
wxString ContactAddress();

} // namespace update

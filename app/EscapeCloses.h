#pragma once
// Escape in a dialog without a Cancel button.
class wxDialog;

/// Escape (without modifiers) closes dialog as its close box does; other keys go on as before.
void CloseOnEscape(wxDialog& dialog);

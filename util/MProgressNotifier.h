#pragma once

#include <wx/string.h>

/// Progress reports: range, position, indeterminate mode and status text.
class MProgressNotifier {
public:
    /// The progress range.
    virtual void setRange(int range) = 0;
    /// The progress position.
    virtual void setValue(int value) = 0;
    /// Indeterminate progress on or off.
    virtual void setPulse(bool pulse) = 0;
    /// The status text.
    virtual void setMessage(const wxString& text) = 0;

protected:
    // Never deleted through this interface.
    ~MProgressNotifier() = default;
};

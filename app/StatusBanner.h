// The yellow (or orange) banner under the header that tells the user what keeps the controller from working.
#pragma once
#include <cstdint>
#include <functional>
#include <wx/string.h>

class wxPanel;
class wxStaticText;
class wxWindow;

/// The status banner: a panel with one centred line of text, shown or hidden from the connection and the last
/// measured voltages. The toolkit owns its windows; this object only drives them.
class StatusBanner {
public:
    /// Builds the banner panel (id panelId, text id textId) in parent; relayout fits the window around it.
    StatusBanner(wxWindow* parent, long panelId, long textId, std::function<void()> relayout);

    /// Sets text and visibility for a connection state and the last CAN-bus and battery voltages (mV).
    void Update(bool connected, uint32_t canbusMv, uint32_t batteryMv);
    /// Shows or hides the banner; the window is fitted again only when that changes.
    void SetShown(bool shown);
    /// Yellow with black text for the reseller's products, orange with white text for the others.
    void ShowProductLook(bool reseller);
    /// Whether the banner is shown.
    bool IsShown() const;
    /// The banner's text.
    wxString GetText() const;
    /// The banner panel.
    wxPanel* GetPanel() const { return panel; }

private:
    void SetText(const wxString& text);
    void HoldTextHeight();

    wxPanel* panel = nullptr;
    wxStaticText* text = nullptr;
    std::function<void()> relayout;
};

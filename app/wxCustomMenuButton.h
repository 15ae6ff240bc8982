#pragma once
#include <wx/colour.h>
#include <wx/validate.h>
#include <wx/window.h>

class wxDC;

/// Flat grey 150 x 30 push button with a centred white label that lightens while the pointer is over it. It sends
/// no command event: its users bind its mouse events.
class wxCustomMenuButton : public wxWindow {
public:
    /// Creates the button and draws it at once; the validator is not used.
    wxCustomMenuButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                       const wxSize& size = wxDefaultSize, long style = 0,
                       const wxValidator& validator = wxDefaultValidator,
                       const wxString& name = wxT("wxCustomMenuButton"));
    /// The toolkit destroys the window with its parent.
    ~wxCustomMenuButton() override;

    /// True between a mouse-enter and the next mouse-leave event.
    bool IsMouseOver();
    /// Draws the idle look at once; the mouse-over flag is left as it is.
    void RedrawNormal();

    /// The button never takes the keyboard focus.
    bool AcceptsFocus() const override { return false; }
    /// Not even from the keyboard.
    bool AcceptsFocusFromKeyboard() const override { return false; }

protected:
    /// Draws the button again in the look of its new state.
    void DoEnable(bool enable) override;
    /// The idle look: grey area, white label (a faint one while disabled).
    void DrawNormal(wxDC& dc);
    /// The look under the pointer: light grey area, white label.
    void DrawHover(wxDC& dc);

private:
    // Draws a look at once through a client context, only while the window is on the screen.
    void DrawNow(bool hover);
    void DrawLook(wxDC& dc, const wxColour& fill);
    void DrawLabel(wxDC& dc);

    void OnPaint(wxPaintEvent& event);
    void OnMouseEnter(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);

    wxColour idleColour;
    bool mouseOver = false;
    bool painted = false; // painted once: it has a surface of its own on the screen

    wxDECLARE_EVENT_TABLE();
};

#pragma once
// The horizontal bar gauge that the PROGRESS tag puts into a page.
#include <wx/panel.h>

class wxDC;

/// A flat bar: white ground, green bar up to the value, optional range markers, black border.
class CTPSWidget : public wxPanel {
public:
    /// For dynamic creation; Create makes the window.
    CTPSWidget();
    /// Init, then Create with the same arguments.
    CTPSWidget(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    /// The toolkit destroys the window with its parent.
    ~CTPSWidget() override;

    /// Makes the panel (blocking command events towards the parent) and centres it in the parent.
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL);
    /// Stores the value and repaints the whole widget.
    void SetValue(int value);
    /// Stores both ends of the range; no repaint.
    void SetRange(int low, int high);
    /// The bar's value.
    int GetValue() const { return m_value; }

    /// The bar's value.
    int m_value;
    /// Low end of the range; only the markers use it.
    int m_rangeMin;
    /// High end of the range.
    int m_rangeMax;
    /// Factor on the range's high end that gives the full width.
    float m_scale;
    /// Whether the range markers are drawn.
    bool m_showMarkers;

protected:
    /// Draws the whole look into dc for a widget of w x h pixels.
    void Draw(wxDC& dc, int w, int h);

private:
    int BarWidth(int w) const;
    void Init();
    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);

    wxDECLARE_DYNAMIC_CLASS(CTPSWidget);
    wxDECLARE_EVENT_TABLE();
};

// The bar gauge of the PROGRESS tag.
#include "update/ui/CTPSWidget.h"

#include <cmath>
#include <limits>
#include <wx/brush.h>
#include <wx/dcbuffer.h>
#include <wx/pen.h>

wxIMPLEMENT_DYNAMIC_CLASS(CTPSWidget, wxPanel);

wxBEGIN_EVENT_TABLE(CTPSWidget, wxPanel)
    EVT_SIZE(CTPSWidget::OnSize)
    EVT_PAINT(CTPSWidget::OnPaint)
wxEND_EVENT_TABLE()

namespace {
// Narrowest bar, so that an empty or undefined bar still shows.
constexpr int kMinimumBar = 5;

// Truncates towards zero; false for a value that is no pixel count (a zero range gives infinity or NaN).
bool toPixel(float value, int& pixel)
{
    // Rejects infinity, NaN and anything outside int's range, so the cast below is always defined.
    // For example, a range maximum of 0 makes the scale infinite, and the product is then infinite
    // or NaN.
    if (!std::isfinite(value) || value <= static_cast<float>(std::numeric_limits<int>::min()) ||
        value >= static_cast<float>(std::numeric_limits<int>::max()))
        return false;
    pixel = static_cast<int>(value);
    return true;
}
} // namespace

CTPSWidget::CTPSWidget()
{
    Init();
}

CTPSWidget::CTPSWidget(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Init();
    Create(parent, id, pos, size, style);
}

CTPSWidget::~CTPSWidget() = default;

void CTPSWidget::Init()
{
    m_value = 0;
    // With these defaults the full width stands for 20 × 2 = 40 units. On a 400-pixel widget the
    // markers fall at 160 and 200, with the middle tick at 180.
    m_rangeMin = 16;
    m_rangeMax = 20;
    m_scale = 2.0f;
    m_showMarkers = true;
}

bool CTPSWidget::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Command events from this panel stop here instead of travelling up to the parent.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxPanel::Create(parent, id, pos, size, style, wxT("panel"));
    // Paint-only background: there is no erase step, and OnPaint covers every pixel itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Centre(wxBOTH);
    return true;
}

void CTPSWidget::SetValue(int value)
{
    m_value = value;
    Refresh();
}

void CTPSWidget::SetRange(int low, int high)
{
    m_rangeMin = low;
    // No refresh here, so a caller sets the range before SetValue, which repaints.
    m_rangeMax = high;
}

int CTPSWidget::BarWidth(int w) const
{
    // t is pixels per unit, where the full width w is m_rangeMax × m_scale units. For example, w =
    // 450, max 10 and scale 1 give t = 45, so a value of 3 draws 135 pixels. Negative, tiny or
    // unconvertible results fall back to 5 pixels.
    const float t = static_cast<float>(w) / (static_cast<float>(m_rangeMax) * m_scale);
    int b = 0;
    if (!toPixel(static_cast<float>(m_value) * t, b) || b < kMinimumBar)
        return kMinimumBar;
    return b;
}

void CTPSWidget::OnSize(wxSizeEvent&)
{
    // The drawing depends on the width, so the whole widget is repainted, not just the area that
    // was uncovered.
    Refresh();
}

void CTPSWidget::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    const wxSize size = GetSize();
    Draw(dc, size.x, size.y);
}

void CTPSWidget::Draw(wxDC& dc, int w, int h)
{
    const float t = static_cast<float>(w) / (static_cast<float>(m_rangeMax) * m_scale);

    dc.SetPen(*wxWHITE_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    // The ground is painted again each time, because the background style skips erasing.
    dc.DrawRectangle(0, 0, w, h);

    dc.SetPen(wxPen(wxColour(150, 210, 50), 1, wxPENSTYLE_SOLID));
    dc.SetBrush(wxBrush(wxColour(150, 200, 50), wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, BarWidth(w), h);

    int x1 = 0;
    int x2 = 0;
    // The markers are drawn only when both ends convert to pixels.
    if (m_showMarkers && toPixel(static_cast<float>(m_rangeMin) * t, x1) &&
        toPixel(static_cast<float>(m_rangeMax) * t, x2)) {
        dc.SetPen(wxPen(wxColour(90, 80, 60), 1, wxPENSTYLE_SOLID));
        // The midpoint tick is 6 pixels tall; ends at 160 and 200 put it at 180.
        const int m = x1 + (x2 - x1) / 2;
        dc.DrawLine(x1, 0, x1, h);
        dc.DrawLine(m, 0, m, 6);
        dc.DrawLine(x2, 0, x2, h);
    }

    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // The border goes last with a transparent brush, so it frames the bar without covering it.
    dc.DrawRectangle(0, 0, w, h);
}

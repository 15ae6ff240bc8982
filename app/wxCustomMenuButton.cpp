#include "app/wxCustomMenuButton.h"

#include <wx/brush.h>
#include <wx/dcclient.h>
#include <wx/pen.h>

namespace {
// The drawn area, whatever size the sizer gives the window.
constexpr int kWidth = 150;
constexpr int kHeight = 30;

const wxColour kHoverColour(204, 204, 204);
const wxColour kDisabledLabelColour(200, 200, 200);
} // namespace

wxBEGIN_EVENT_TABLE(wxCustomMenuButton, wxWindow)
    EVT_PAINT(wxCustomMenuButton::OnPaint)
    EVT_ENTER_WINDOW(wxCustomMenuButton::OnMouseEnter)
    EVT_MOTION(wxCustomMenuButton::OnMouseMove)
    EVT_LEAVE_WINDOW(wxCustomMenuButton::OnMouseLeave)
    EVT_LEFT_DOWN(wxCustomMenuButton::OnLeftDown)
    EVT_LEFT_UP(wxCustomMenuButton::OnLeftUp)
    EVT_RIGHT_DOWN(wxCustomMenuButton::OnRightDown)
    EVT_KEY_DOWN(wxCustomMenuButton::OnKey)
    EVT_KEY_UP(wxCustomMenuButton::OnKey)
wxEND_EVENT_TABLE()

wxCustomMenuButton::wxCustomMenuButton(wxWindow* parent, int id, const wxString& label, const wxPoint& pos,
                                       const wxSize& size, long style, const wxValidator& /*validator*/,
                                       const wxString& name)
    : wxWindow(parent, id, pos, size, style, name)
{
    SetMinSize(wxSize(kWidth, kHeight));
    mouseOver = false;
    SetCursor(wxCursor(wxCURSOR_HAND));
    idleColour = wxColour(164, 164, 164, wxALPHA_OPAQUE);
    SetCanFocus(false);
    SetLabel(label);
    RedrawNormal();
}

wxCustomMenuButton::~wxCustomMenuButton() = default;

bool wxCustomMenuButton::IsMouseOver()
{
    return mouseOver;
}

void wxCustomMenuButton::RedrawNormal()
{
    DrawNow(false);
}

void wxCustomMenuButton::DrawNow(bool hover)
{
    // Until its first paint a window has no surface of its own, also one shown before a window manager has put it
    // on the screen: the toolkit's client drawing context would paint on the screen's top-left corner instead.
    // That paint draws it.
    if (!painted || !IsShownOnScreen())
        return;
    wxClientDC dc(this);
    if (hover)
        DrawHover(dc);
    else
        DrawNormal(dc);
}

void wxCustomMenuButton::DoEnable(bool enable)
{
    wxWindow::DoEnable(enable);
    Refresh();
}

void wxCustomMenuButton::DrawNormal(wxDC& dc)
{
    DrawLook(dc, idleColour);
}

void wxCustomMenuButton::DrawHover(wxDC& dc)
{
    DrawLook(dc, kHoverColour);
}

void wxCustomMenuButton::DrawLook(wxDC& dc, const wxColour& fill)
{
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill, wxBRUSHSTYLE_SOLID));
    dc.DrawRectangle(0, 0, kWidth, kHeight);
    dc.SetTextForeground(IsEnabled() ? *wxWHITE : kDisabledLabelColour);
    DrawLabel(dc);
}

void wxCustomMenuButton::DrawLabel(wxDC& dc)
{
    dc.SetFont(GetFont());
    const wxString label = GetLabel();
    wxCoord w = 0;
    wxCoord h = 0;
    dc.GetTextExtent(label, &w, &h);
    // A label wider than the button starts left of it and is clipped on both sides.
    dc.DrawText(label, (kWidth - w) / 2, (kHeight - h) / 2);
}

void wxCustomMenuButton::OnPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    painted = true;
    DrawNormal(dc);
}

void wxCustomMenuButton::OnMouseEnter(wxMouseEvent& /*event*/)
{
    DrawNow(true);
    mouseOver = true;
}

void wxCustomMenuButton::OnMouseMove(wxMouseEvent& /*event*/)
{
    DrawNow(true);
}

void wxCustomMenuButton::OnMouseLeave(wxMouseEvent& /*event*/)
{
    DrawNow(false);
    mouseOver = false;
}

void wxCustomMenuButton::OnLeftDown(wxMouseEvent& /*event*/)
{
    RedrawNormal();
}

void wxCustomMenuButton::OnLeftUp(wxMouseEvent& /*event*/)
{
    RedrawNormal();
}

void wxCustomMenuButton::OnRightDown(wxMouseEvent& /*event*/)
{
}

void wxCustomMenuButton::OnKey(wxKeyEvent& /*event*/)
{
}

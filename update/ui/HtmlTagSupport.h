#pragma once
// What the custom page tags read from their tag and their parser.
#include <wx/html/htmltag.h>
#include <wx/html/htmlwin.h>
#include <wx/html/winpars.h>

/// The attribute read as by "%i" (sign, decimal, 0x hex or leading-0 octal; trailing text ignored), or fallback
/// when it is missing or yields no number.
inline int HtmlTagInt(const wxHtmlTag& tag, const wxString& name, int fallback)
{
    int value = fallback;
    if (!tag.HasParam(name) || tag.ScanParam(name, "%i", &value) != 1)
        return fallback;
    return value;
}

/// The "ID" attribute as a window id: wxID_ANY when it is missing or outside the ids the toolkit accepts from a
/// caller (0 to 32766), so that a page cannot give a window an invalid id.
inline int HtmlTagWindowId(const wxHtmlTag& tag)
{
    const int id = HtmlTagInt(tag, wxT("ID"), wxID_ANY);
    return id >= 0 && id < 32767 ? id : wxID_ANY;
}

/// The window that shows the parser's page; null for off-screen layouts (printing, measuring).
inline wxWindow* HtmlTagWindow(wxHtmlWinParser& parser)
{
    wxHtmlWindowInterface* window = parser.GetWindowInterface();
    return window ? window->GetHTMLWindow() : nullptr;
}

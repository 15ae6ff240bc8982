// The PROGRESS page tag.
#include "update/ui/wxHTML_Handler_Progress.h"
#include "update/ui/CTPSWidget.h"
#include "update/ui/HtmlTagSupport.h"

#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/toplevel.h>

wxHTML_Handler_Progress::~wxHTML_Handler_Progress() = default;

wxString wxHTML_Handler_Progress::GetSupportedTags()
{
    return wxT("PROGRESS");
}

bool wxHTML_Handler_Progress::HandleTag(const wxHtmlTag& tag)
{
    // A bar without an id gets one of its own rather than an undefined one.
    const int id = HtmlTagWindowId(tag);
    // A missing or unparsable MAX gives 10, and POS gives 0.
    const int max = HtmlTagInt(tag, wxT("MAX"), 10);
    const int pos = HtmlTagInt(tag, wxT("POS"), 0);

    wxWindow* html = HtmlTagWindow(*m_WParser);
    if (!html)
        return false;

    // The bar takes the window's client width at parse time.
    const int width = html->GetClientSize().x;
    auto* bar = new CTPSWidget(html, id, wxDefaultPosition, wxSize(width, 20),
                               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL);
    // A scale of 1 makes the full width equal MAX. For example, width 450, MAX 200 and POS 50 give
    // t = 2.25 and a 112-pixel bar.
    bar->m_scale = 1.0f;
    // The range is set first, because only SetValue repaints.
    bar->SetRange(0, max);
    bar->SetValue(pos);
    bar->m_showMarkers = false;

    m_WParser->GetContainer()->InsertCell(new wxHtmlWidgetCell(bar, 0));
    // False lets the parser go on with the tag's content.
    return false;
}

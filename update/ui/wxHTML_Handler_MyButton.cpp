// The MYBUTTON page tag.
#include "update/ui/wxHTML_Handler_MyButton.h"
#include "update/ui/HtmlTagSupport.h"

#include <wx/button.h>
#include <wx/clntdata.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>

wxHTML_Handler_MyButton::~wxHTML_Handler_MyButton() = default;

wxString wxHTML_Handler_MyButton::GetSupportedTags()
{
    return wxT("MYBUTTON");
}

bool wxHTML_Handler_MyButton::HandleTag(const wxHtmlTag& tag)
{
    // A button without an id gets one of its own rather than an undefined one.
    const int id = HtmlTagWindowId(tag);
    // -1 (missing or unparsable) keeps the button's default size in that direction.
    const int width = HtmlTagInt(tag, wxT("WIDTH"), -1);
    const int height = HtmlTagInt(tag, wxT("HEIGHT"), -1);
    const wxString url = tag.GetParam(wxT("URL"));
    // Presence alone disables the button; the attribute's value is ignored.
    const bool disabled = tag.HasParam(wxT("DISABLED"));
    const wxString name = tag.GetParam(wxT("NAME"));

    wxWindow* html = HtmlTagWindow(*m_WParser);
    // Without a window (printing, measuring) no button is made; the tag's content is still parsed.
    if (!html)
        return false;

    auto* button = new wxButton(html, id, name, wxPoint(0, 0), wxDefaultSize, 0, wxDefaultValidator, wxT("button"));
    wxSize size = button->GetSize();
    if (width >= 0)
        button->SetSize(width, size.y);
    // The size is read again so that the height change keeps a new width. WIDTH=120 alone gives
    // 120 by the default height.
    size = button->GetSize();
    if (height >= 0)
        button->SetSize(size.x, height);

    if (disabled) {
        button->Disable();
    } else {
        // Only enabled buttons carry the URL and a click binding; the button owns its client data.
        button->SetClientObject(new wxStringClientData(url));
        button->Bind(wxEVT_BUTTON, &wxHTML_Handler_MyButton::OnButtonEvent, this, button->GetId());
    }

    m_WParser->GetContainer()->InsertCell(new wxHtmlWidgetCell(button, 0));
    return false;
}

void wxHTML_Handler_MyButton::OnButtonEvent(wxCommandEvent& event)
{
    auto* button = wxDynamicCast(event.GetEventObject(), wxButton);
    wxString link;
    if (button) {
        if (auto* data = dynamic_cast<wxStringClientData*>(button->GetClientObject()))
            link = data->GetData();
    }
    if (link.empty())
        link = wxString::Format(wxT("mybutton://%d"), event.GetId());

    wxWindow* html = HtmlTagWindow(*m_WParser);
    if (!html)
        return;
    // The link event is handled at once by the HTML window's handler chain, as a followed link
    // would be.
    const wxHtmlLinkInfo info(link, wxEmptyString);
    wxHtmlLinkEvent linkEvent(html->GetId(), info);
    // The event object is the button rather than the HTML window.
    linkEvent.SetEventObject(button);
    html->GetEventHandler()->ProcessEvent(linkEvent);
}

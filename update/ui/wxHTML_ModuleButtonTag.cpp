// Registration of the MYBUTTON and PROGRESS tags.
#include "update/ui/wxHTML_ModuleButtonTag.h"
#include "update/ui/wxHTML_Handler_MyButton.h"
#include "update/ui/wxHTML_Handler_Progress.h"

#include <wx/html/forcelnk.h>

// A static library drops an object file that nothing names; users name this one with FORCE_LINK.
FORCE_LINK_ME(wxHTML_ModuleButtonTag)

wxIMPLEMENT_DYNAMIC_CLASS(wxHTML_ModuleButtonTag, wxHtmlTagsModule);

wxHTML_ModuleButtonTag::~wxHTML_ModuleButtonTag() = default;

void wxHTML_ModuleButtonTag::FillHandlersTable(wxHtmlWinParser* parser)
{
    parser->AddTagHandler(new wxHTML_Handler_MyButton);
    parser->AddTagHandler(new wxHTML_Handler_Progress);
}

/*
 * Gives a top-level window its top-level parent's icons when the parent has any, otherwise an icon
 * made from the built-in image decoded on each call.
 */
#include "app/AppIcon.h"

#include "platform/ImageLoader.h"

#include <wx/icon.h>
#include <wx/toplevel.h>

void AppIcon::Apply(wxTopLevelWindow& window, const wxWindow* parent)
{
    const wxTopLevelWindow* owner = dynamic_cast<const wxTopLevelWindow*>(parent);
    if (owner && owner->GetIcons().IsOk()) {
        window.SetIcons(owner->GetIcons());
        return;
    }
    wxIcon icon;
    icon.CopyFromBitmap(platform::LoadImage(wxT("app_icon")));
    window.SetIcon(icon);
}

#pragma once
#include <vector>
#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/string.h>

namespace platform {

/// Finds the images compiled into the program by the names the windows use ("fuse_warning", "vucan_logo", ...).
class ImageLoader {
public:
    /// The image called name; an unknown name is logged as an error and gives an invalid image.
    static wxImage Image(const wxString& name);
    /// The image called name as a bitmap; an unknown name is logged as an error and gives an empty bitmap.
    static wxBitmap Bitmap(const wxString& name);
    /// Whether an image of that name is built in (nothing is logged).
    static bool Contains(const wxString& name);
    /// The names of all built-in images, sorted.
    static std::vector<wxString> Names();
};

/// ImageLoader::Bitmap for the windows (GUI thread only): the built-in image called name, empty when there is none;
/// small images are decoded once and shared for the rest of the run.
wxBitmap LoadImage(const wxString& name);

} // namespace platform

#include "platform/ImageLoader.h"

#include "platform/BuiltInResources.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <wx/log.h>
#include <wx/mstream.h>

namespace platform {

namespace {

const EmbeddedImage* find(const wxString& name)
{
    const wxScopedCharBuffer key = name.utf8_str();
    const EmbeddedImage* begin = detail::kImages;
    const EmbeddedImage* end = detail::kImages + detail::kImageCount;
    const EmbeddedImage* it = std::lower_bound(begin, end, key.data(), [](const EmbeddedImage& image, const char* k) {
        return std::strcmp(image.name, k) < 0;
    });
    if (it == end || std::strcmp(it->name, key.data()) != 0)
        return nullptr;
    return it;
}

void ensurePngHandler()
{
    // The application registers every handler at start-up; tools and tests may not.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
}

} // namespace

wxImage ImageLoader::Image(const wxString& name)
{
    const EmbeddedImage* entry = find(name);
    if (entry == nullptr) {
        wxLogError("Image \"%s\" not found", name);
        return wxImage();
    }
    ensurePngHandler();
    wxMemoryInputStream in(entry->data, entry->size);
    wxImage image;
    if (!image.LoadFile(in, wxBITMAP_TYPE_PNG)) {
        wxLogError("Image \"%s\" could not be decoded", name);
        return wxImage();
    }
    return image;
}

wxBitmap ImageLoader::Bitmap(const wxString& name)
{
    const wxImage image = Image(name);
    if (!image.IsOk())
        return wxBitmap();
    return wxBitmap(image);
}

bool ImageLoader::Contains(const wxString& name)
{
    return find(name) != nullptr;
}

std::vector<wxString> ImageLoader::Names()
{
    std::vector<wxString> names;
    names.reserve(detail::kImageCount);
    for (std::size_t i = 0; i < detail::kImageCount; ++i)
        names.push_back(wxString::FromUTF8(detail::kImages[i].name));
    return names;
}

wxBitmap LoadImage(const wxString& name)
{
    // Panels are built again on every connection from the same few small pictures: those are decoded once for the
    // run. A large one (the splash picture) goes with the last window that shows it.
    const int kKeptPixels = 128 * 128;
    static std::map<wxString, wxBitmap> kept;
    const auto found = kept.find(name);
    if (found != kept.end())
        return found->second;
    const wxBitmap bitmap = ImageLoader::Bitmap(name);
    if (bitmap.IsOk() && bitmap.GetWidth() * bitmap.GetHeight() <= kKeptPixels)
        kept.emplace(name, bitmap);
    return bitmap;
}

} // namespace platform

#pragma once
#include <cstddef>

namespace platform {

/// One image compiled into the program: its name and its PNG bytes.
struct EmbeddedImage {
    const char* name;
    const unsigned char* data;
    std::size_t size;
};

namespace detail {

// Defined by the sources that the resources build generates (the image table and the catalog folders).

/// The built-in images, sorted by name (byte order), kImageCount entries.
extern const EmbeddedImage kImages[];
/// Number of entries in kImages.
extern const std::size_t kImageCount;
/// Folder of the compiled message catalogs in the build tree.
extern const char* const kBuildLocaleDir;
/// Folder of the message catalogs below the configured install prefix.
extern const char* const kInstallLocaleDir;
/// The same folder relative to the folder of the installed program.
extern const char* const kRelativeLocaleDir;

} // namespace detail
} // namespace platform

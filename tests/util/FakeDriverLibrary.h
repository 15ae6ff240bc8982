#pragma once
// Loads a fake FTDI driver library for a test, resets its script and makes it the driver library that CFTDI loads.
#include "tests/ftdi/FakeFtdi.h"
#include "util/CFTDI.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string>
#include <wx/string.h>

namespace utiltest {

/// Holds the library loaded while it lives, so its script survives the CFTDI objects that load and unload it.
class FakeDriverLibrary {
public:
    /// Loads the library at `path` and points the driver path setting at it.
    explicit FakeDriverLibrary(const char* path = FAKEFTDI_DRIVER) : library(dlopen(path, RTLD_NOW))
    {
        EXPECT_NE(nullptr, library) << dlerror();
        using Lookup = fakeftdi::Driver* (*)();
        const Lookup lookup = library ? reinterpret_cast<Lookup>(dlsym(library, "fakeftdi_driver")) : nullptr;
        static fakeftdi::Driver nothing;
        state = lookup ? lookup() : &nothing;
        state->reset();
        zelutil::CFTDI::setLibraryPath(wxString(path).wc_str());
        zelutil::CFTDI::setChipIdLibraryPath(wxString(FAKEFTDI_CHIPID).wc_str());
    }
    ~FakeDriverLibrary()
    {
        zelutil::CFTDI::setLibraryPath(kDefaultDriverPath);
        zelutil::CFTDI::setChipIdLibraryPath(kDefaultChipIdPath);
        if (library)
            dlclose(library);
    }
    FakeDriverLibrary(const FakeDriverLibrary&) = delete;
    FakeDriverLibrary& operator=(const FakeDriverLibrary&) = delete;

    /// Adds an adapter with this serial number and description (EEPROM product id 0xC740).
    fakeftdi::Device& addDevice(const std::string& serial, const std::string& description)
    {
        state->devices.emplace_back();
        state->devices.back().serialNumber = serial;
        state->devices.back().description = description;
        return state->devices.back();
    }

    /// The default settings that every test leaves behind.
    static constexpr const wchar_t* kDefaultDriverPath = L"@executable_path/librw305usb.so";
    static constexpr const wchar_t* kDefaultChipIdPath = L"@executable_path/librw305usbi.so";

    void* library;
    fakeftdi::Driver* state;
};

} // namespace utiltest

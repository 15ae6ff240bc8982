/*
 * Small system helpers. Sleeping and time readings go through the installed clock, and the UTC
 * offset comes from the C library. File copying uses the toolkit's file calls. Formatting grows a
 * buffer around vsnprintf until the text fits.
 */
#include "util/SystemUtils.h"
#include "util/MClock.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <vector>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace zelutil {

void sleepMicroseconds(unsigned int microseconds)
{
    getClock().sleepMicroseconds(microseconds);
}

int64_t currentMillis()
{
    return getClock().nowMillis();
}

uint32_t localUTCOffset()
{
    const time_t now = std::time(nullptr);
    struct tm local {};
    // If local time cannot be computed, the offset reads as 0.
    if (!localtime_r(&now, &local))
        return 0;
    // tm_gmtoff is seconds east of UTC. A west offset such as -18000 keeps its two's-complement
    // bit pattern in the unsigned result.
    return static_cast<uint32_t>(static_cast<int32_t>(local.tm_gmtoff));
}

void copyFileIfNewer(const wchar_t* source, const wchar_t* target)
{
    const wxString sourcePath = source ? wxString(source) : wxString();
    const wxString targetPath = target ? wxString(target) : wxString();
    if (!wxFileName::FileExists(sourcePath)) {
        wxLogMessage("File %s does not exist", sourcePath);
        return;
    }
    // A missing target is copied without comparing times.
    bool copy = !wxFileName::FileExists(targetPath);
    if (!copy) {
        wxDateTime sourceTime;
        wxDateTime targetTime;
        {
            wxLogNull quiet;
            wxFileName(sourcePath).GetTimes(nullptr, &sourceTime, nullptr);
            wxFileName(targetPath).GetTimes(nullptr, &targetTime, nullptr);
        }
        // A time that cannot be read counts as earlier than every readable one.
        if (sourceTime.IsValid())
            copy = !targetTime.IsValid() || targetTime.IsEarlierThan(sourceTime);
    }
    if (!copy)
        return;
    bool copied = false;
    {
        // The toolkit's own report would carry a system error; ours is the one record.
        wxLogNull quiet;
        copied = wxCopyFile(sourcePath, targetPath, true);
    }
    if (!copied)
        wxLogMessage("Failed to copy file");
}

std::string formatString(const char* format, ...)
{
    if (!format)
        return std::string();
    va_list arguments;
    va_start(arguments, format);

    std::vector<char> buffer(256);
    std::string result;
    // An error that persists while the buffer doubles ends with an empty text.
    for (int attempt = 0; attempt < 16; ++attempt) {
        va_list copy;
        va_copy(copy, arguments);
        // vsnprintf consumes a va_list, so each attempt formats from a fresh copy. Its return is
        // the full length the text needs, not the count written.
        const int length = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (length >= 0 && static_cast<size_t>(length) < buffer.size()) {
            result.assign(buffer.data(), static_cast<size_t>(length));
            break;
        }
        // A 300-character text first fails in 256 bytes and reports 300, so the retry uses 301
        // bytes and succeeds. A negative return doubles the size instead.
        buffer.assign(length >= 0 ? static_cast<size_t>(length) + 1 : buffer.size() * 2, '\0');
    }
    va_end(arguments);
    return result;
}

} // namespace zelutil

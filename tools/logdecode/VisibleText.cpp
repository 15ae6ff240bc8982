// Control characters of a record or a name written out, so that printing it cannot steer the terminal.
#include "tools/logdecode/VisibleText.h"

#include "tools/logdecode/Utf8.h"

#include <cstdio>

namespace {

void appendEscaped(std::string& shown, const char* format, unsigned char c)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, format, c);
    shown += escape;
}

} // namespace

std::string visibleText(const std::string& text)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::string shown;
    shown.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = bytes[i];
        const size_t character = utf8SequenceLength(bytes + i, text.size() - i);
        if (character == 0 || (c < 0x20 && c != '\t') || c == 0x7F) {
            appendEscaped(shown, "\\x%02X", c);
            ++i;
        } else if (c == 0xC2 && bytes[i + 1] <= 0x9F) {
            // U+0080 to U+009F: a terminal may take U+009B for the start of a control sequence.
            appendEscaped(shown, "\\u%04X", bytes[i + 1]);
            i += 2;
        } else {
            shown.append(text, i, character);
            i += character;
        }
    }
    return shown;
}

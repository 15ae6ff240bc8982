// Control characters of a record written out, so that printing it cannot steer the terminal.
#include "tools/logdecode/VisibleText.h"

#include <cstdio>

std::string visibleText(const std::string& text)
{
    std::string shown;
    shown.reserve(text.size());
    char escape[8];
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t') || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F: a terminal may take U+009B for the start of a control sequence.
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned char>(text[i + 1]));
            shown += escape;
            ++i;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

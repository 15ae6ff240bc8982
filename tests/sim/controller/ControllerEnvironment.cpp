/*
 * Turns VUCAN_SIM_* name and value pairs into changes to a ControllerState or additions to a
 * command-fault list. apply dispatches on the name and hands the value to one of the parsers
 * (number, list, serial, versions, injections) or to the bootloader. Every parser except versions
 * reads its numbers through number, and a failing parser returns nothing rather than a partial
 * result. names gives the order callers apply the variables in: the product selector comes first
 * because applying it rebuilds the whole state.
 */
#include "tests/sim/controller/ControllerEnvironment.h"

#include "tests/sim/controller/Bootloader.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace vucansim {

namespace {

// Strips leading and trailing whitespace. The unsigned char casts keep std::isspace defined for
// bytes above 127, and an all-space string becomes empty.
std::string trim(const std::string& s)
{
    size_t b = 0;
    size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Cuts at every separator and trims each piece. Empty text yields no pieces, while ",," yields
// empty pieces that each caller handles itself.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, sep))
        parts.push_back(trim(item));
    return parts;
}

// Fails whenever number fails or the value lies outside [low, high], so "-1" is rejected when low
// is 0.
std::optional<unsigned> bounded(const std::string& text, long long low, long long high)
{
    const auto n = ControllerEnvironment::number(text);
    if (!n || *n < low || *n > high)
        return std::nullopt;
    return static_cast<unsigned>(*n);
}

} // namespace

const std::vector<std::string>& ControllerEnvironment::names()
{
    static const std::vector<std::string> all{
        "VUCAN_SIM_HARDWARE_ID", "VUCAN_SIM_SERIAL",       "VUCAN_SIM_VERSIONS",     "VUCAN_SIM_BATTERY_MV",
        "VUCAN_SIM_CANBUS_MV",   "VUCAN_SIM_HORN_MV",      "VUCAN_SIM_TEMPERATURE",  "VUCAN_SIM_FUSE_TRIPPED",
        "VUCAN_SIM_THREE_WIRE",  "VUCAN_SIM_FAULT_CODE",   "VUCAN_SIM_UNTRIGGERED",  "VUCAN_SIM_EEPROM_ERROR",
        "VUCAN_SIM_INJECT",      "VUCAN_SIM_FILTERS",
    };
    // Built on the first call: the controller's own names with the product selector first, then
    // the bootloader's names in the order it gives them.
    static const std::vector<std::string> withBootloader = [] {
        std::vector<std::string> names = all;
        names.insert(names.end(), Bootloader::settingNames().begin(), Bootloader::settingNames().end());
        return names;
    }();
    return withBootloader;
}

std::optional<long long> ControllerEnvironment::number(const std::string& text)
{
    const std::string t = trim(text);
    if (t.empty())
        return std::nullopt;
    size_t at = 0;
    bool negative = false;
    if (t[0] == '-') {
        negative = true;
        at = 1;
    }
    int base = 10;
    // Hex needs at least one digit after the prefix. "0x" alone has size 2, stays base 10 and
    // fails on 'x'; "-0x10" gives -16.
    if (t.size() > at + 2 && t[at] == '0' && (t[at + 1] == 'x' || t[at + 1] == 'X')) {
        base = 16;
        at += 2;
    }
    // A lone "-" leaves no digits and is rejected.
    if (at >= t.size())
        return std::nullopt;
    long long v = 0;
    for (size_t i = at; i < t.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(t[i])));
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        v = v * base + digit;
        // Capping the magnitude at 0xFFFFFFFF after each digit keeps v * base far below the long
        // long limit. Results therefore lie within ±4294967295.
        if (v > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    return negative ? -v : v;
}

std::optional<std::vector<unsigned>> ControllerEnvironment::list(const std::string& text, unsigned limit)
{
    std::vector<unsigned> out;
    // Blank text is an empty list, which callers treat as success. A single bad item, including an
    // empty one between commas, fails the whole list.
    if (trim(text).empty())
        return out;
    for (const std::string& item : split(text, ',')) {
        const auto n = bounded(item, 0, limit);
        if (!n)
            return std::nullopt;
        out.push_back(*n);
    }
    return out;
}

std::optional<std::array<uint8_t, 8>> ControllerEnvironment::serial(const std::string& text)
{
    const std::string t = trim(text);
    std::array<uint8_t, 8> s{};
    unsigned kind = 0;
    unsigned long middle = 0;
    unsigned suffix = 0;
    char tail = 0;
    // Exactly 16 characters are read as eight pairs, each given a "0x" prefix so number reads it
    // as hex. Any non-hex pair fails.
    if (t.size() == 16) {
        for (size_t i = 0; i < 8; ++i) {
            const auto byte = number("0x" + t.substr(2 * i, 2));
            if (!byte)
                return std::nullopt;
            s[i] = static_cast<uint8_t>(*byte);
        }
        return s;
    }
    // The trailing %c only matches text after the last field and then makes the count 4, so such
    // input is rejected; fewer than three fields fail too.
    if (std::sscanf(t.c_str(), "%2u-%6lu-%4X%c", &kind, &middle, &suffix, &tail) != 3 || kind > 99 || middle > 0xFFFFFFFFUL)
        return std::nullopt;
    // For "01-123456-ABCD": 1 goes to byte 0 and byte 1 stays 0. 123456 = 0x0001E240 gives bytes
    // 2-5 00 01 E2 40, and 0xABCD gives bytes 6-7 AB CD.
    s[0] = static_cast<uint8_t>(kind);
    for (int i = 0; i < 4; ++i)
        s[2 + i] = static_cast<uint8_t>(middle >> (8 * (3 - i)));
    s[6] = static_cast<uint8_t>(suffix >> 8);
    s[7] = static_cast<uint8_t>(suffix);
    return s;
}

std::optional<std::array<uint8_t, 10>> ControllerEnvironment::versions(const std::string& text)
{
    unsigned b, cMajor, cMinor, aMajor, aMinor, dMajor, dMinor;
    char tail = 0;
    // Spaces in the format match any run of whitespace, including none. The final %c rejects
    // trailing text by raising the count to 8.
    if (std::sscanf(text.c_str(), " %u - %u.%u - %u.%u - %u.%u %c", &b, &cMajor, &cMinor, &aMajor, &aMinor, &dMajor,
                    &dMinor, &tail) != 7)
        return std::nullopt;
    if (b > 255 || cMajor > 255 || aMajor > 255 || dMajor > 255 || cMinor > 0xFFFF || aMinor > 0xFFFF ||
        dMinor > 0xFFFF)
        return std::nullopt;
    // "3 - 0.28 - 0.35 - 0.20" gives {0, 35, 0, 3, 0, 28, 0, 0, 20, 0}, each minor split low byte
    // first.
    return std::array<uint8_t, 10>{{static_cast<uint8_t>(aMajor), static_cast<uint8_t>(aMinor),
                                    static_cast<uint8_t>(aMinor >> 8), static_cast<uint8_t>(b),
                                    static_cast<uint8_t>(cMajor), static_cast<uint8_t>(cMinor),
                                    static_cast<uint8_t>(cMinor >> 8), static_cast<uint8_t>(dMajor),
                                    static_cast<uint8_t>(dMinor), static_cast<uint8_t>(dMinor >> 8)}};
}

std::optional<std::vector<CommandInjection>> ControllerEnvironment::injections(const std::string& text)
{
    std::vector<CommandInjection> out;
    for (std::string item : split(text, ';')) {
        // Empty pieces, such as the one after a trailing ';', are skipped.
        if (item.empty())
            continue;
        CommandInjection inj;
        // Suffixes come off from the end, '*' first and then '@', so "@nth" must precede "*times".
        // In "*2@1" the text "2@1" fails as a count. Suffixes that are absent leave
        // CommandInjection's own values.
        const size_t star = item.find('*');
        if (star != std::string::npos) {
            const auto times = bounded(item.substr(star + 1), 0, 1000000);
            if (!times)
                return std::nullopt;
            inj.times = *times;
            item.erase(star);
        }
        const size_t at = item.find('@');
        if (at != std::string::npos) {
            const auto nth = bounded(item.substr(at + 1), 1, 1000000);
            if (!nth)
                return std::nullopt;
            inj.occurrence = *nth;
            item.erase(at);
        }
        const size_t colon = item.find(':');
        if (colon == std::string::npos)
            return std::nullopt;
        const auto code = bounded(item.substr(0, colon), 0, 255);
        if (!code)
            return std::nullopt;
        inj.code = static_cast<uint8_t>(*code);
        std::string action = trim(item.substr(colon + 1));
        const size_t eq = action.find('=');
        if (eq != std::string::npos) {
            const auto value = bounded(action.substr(eq + 1), 0, 255);
            if (!value)
                return std::nullopt;
            inj.value = static_cast<uint8_t>(*value);
            action = trim(action.substr(0, eq));
        } else if (action != "silence") {
            return std::nullopt;
        }
        using A = CommandInjection::Action;
        if (action == "silence")
            inj.action = A::Silence;
        else if (action == "error")
            inj.action = A::ErrorReply;
        else if (action == "code")
            inj.action = A::WrongCode;
        else if (action == "short")
            inj.action = A::ShortPayload;
        else if (action == "channel")
            inj.action = A::WrongChannel;
        else
            return std::nullopt;
        out.push_back(inj);
    }
    return out;
}

bool ControllerEnvironment::apply(const std::string& name, const std::string& value, ControllerState& state,
                                  std::vector<CommandInjection>& injections)
{
    // Rebuilds the entire state, discarding anything applied before it.
    if (name == "VUCAN_SIM_HARDWARE_ID") {
        const auto id = bounded(value, 0, 0xFFFFFFFFLL);
        if (!id)
            return false;
        state = ControllerState::forProduct(*id);
        return true;
    }
    if (name == "VUCAN_SIM_SERIAL") {
        const auto s = serial(value);
        if (s)
            state.setSerial(*s);
        return s.has_value();
    }
    if (name == "VUCAN_SIM_VERSIONS") {
        const auto v = versions(value);
        if (v)
            state.versions = *v;
        return v.has_value();
    }
    // Maps each voltage variable to its ADC input index.
    static const struct {
        const char* name;
        unsigned input;
    } kAdc[] = {{"VUCAN_SIM_BATTERY_MV", 0}, {"VUCAN_SIM_CANBUS_MV", 4}, {"VUCAN_SIM_HORN_MV", 7}};
    for (const auto& adc : kAdc) {
        if (name == adc.name) {
            const auto mv = bounded(value, 0, 0xFFFFFFFFLL);
            if (mv)
                state.adcMv[adc.input] = *mv;
            return mv.has_value();
        }
    }
    if (name == "VUCAN_SIM_TEMPERATURE") {
        const auto t = number(value);
        if (!t || *t < -32768 || *t > 32767)
            return false;
        state.temperature = static_cast<int16_t>(*t);
        return true;
    }
    // Accepts channels 0-3. Listed channels are set and the others are left as they were, and
    // block 31 is rewritten to show the wiring. An empty value succeeds without changing a
    // channel.
    if (name == "VUCAN_SIM_FUSE_TRIPPED" || name == "VUCAN_SIM_THREE_WIRE") {
        const auto channels = list(value, ControllerState::kChannels - 1);
        if (!channels)
            return false;
        for (unsigned ch : *channels) {
            if (name == "VUCAN_SIM_FUSE_TRIPPED")
                state.fuses[ch].state = 1;
            else
                state.wiring[ch].wiring = 3;
        }
        state.syncHardwareBlock();
        return true;
    }
    if (name == "VUCAN_SIM_FAULT_CODE" || name == "VUCAN_SIM_EEPROM_ERROR") {
        const auto code = bounded(value, 0, 255);
        if (!code)
            return false;
        (name == "VUCAN_SIM_FAULT_CODE" ? state.faultCode : state.lastEepromError) = static_cast<uint8_t>(*code);
        return true;
    }
    if (name == "VUCAN_SIM_UNTRIGGERED") {
        const auto filters = list(value, 255);
        if (!filters)
            return false;
        // Replaces the whole untriggered list.
        state.untriggeredFilters.assign(filters->begin(), filters->end());
        return true;
    }
    // Bootloader names go to Bootloader::applySetting, whose result is returned unchanged.
    for (const std::string& boot : Bootloader::settingNames()) {
        if (name == boot)
            return Bootloader::applySetting(name, value, state);
    }
    if (name == "VUCAN_SIM_FILTERS") {
        // Items take effect as they are read, so items before a failing one stay applied.
        for (const std::string& item : split(value, ',')) {
            const size_t dot = item.find('.');
            const size_t equals = item.find('=');
            // The '=' must sit two places after the '.', so a single letter names the value:
            // "44.a=4" passes and "44.ab=4" fails.
            if (dot == std::string::npos || equals != dot + 2)
                return false;
            const auto filter = bounded(item.substr(0, dot), 0, ControllerState::kFilters - 1);
            // The value has no range check; the casts below keep its low bits, so "3.a=0x104"
            // stores 4.
            const auto v = number(item.substr(equals + 1));
            if (!filter || !v)
                return false;
            ControllerState::Filter& f = state.filters[*filter];
            switch (item[dot + 1]) {
            case 'a':
                f.a = static_cast<uint8_t>(*v);
                break;
            case 'b':
                f.b = static_cast<uint8_t>(*v);
                break;
            case 'c':
                f.c = static_cast<int32_t>(*v);
                break;
            case 'd':
                f.d = static_cast<int32_t>(*v);
                break;
            case 'e':
                f.e = static_cast<uint8_t>(*v);
                break;
            default:
                return false;
            }
        }
        return true;
    }
    if (name == "VUCAN_SIM_INJECT") {
        const auto parsed = ControllerEnvironment::injections(value);
        // Appends, so faults from repeated calls accumulate.
        if (parsed)
            injections.insert(injections.end(), parsed->begin(), parsed->end());
        return parsed.has_value();
    }
    // Any other name is not understood.
    return false;
}

} // namespace vucansim

#include "tests/sim/ReportDescriptor.h"

namespace vucansim {
namespace {

// A short item whose data takes one byte when it fits, else two (little-endian).
void item(std::vector<uint8_t>& out, uint8_t tagAndType, unsigned value)
{
    if (value <= 0xFF) {
        out.push_back(static_cast<uint8_t>(tagAndType | 1));
        out.push_back(static_cast<uint8_t>(value));
    } else {
        out.push_back(static_cast<uint8_t>(tagAndType | 2));
        out.push_back(static_cast<uint8_t>(value & 0xFF));
        out.push_back(static_cast<uint8_t>(value >> 8));
    }
}

} // namespace

std::vector<uint8_t> ReportDescriptor::build(int reportLength, bool numbered)
{
    // The data part of each report excludes the report-id byte that hidapi puts in front.
    const unsigned count = reportLength > 1 ? static_cast<unsigned>(reportLength - 1) : 0;
    std::vector<uint8_t> d = {0x06, 0x00, 0xFF,  // usage page: vendor defined 0xFF00
                              0x09, 0x01,        // usage 1
                              0xA1, 0x01};       // collection: application
    if (numbered)
        d.insert(d.end(), {0x85, 0x01});         // report id 1
    d.insert(d.end(), {0x15, 0x00,               // logical minimum 0
                       0x26, 0xFF, 0x00,         // logical maximum 255
                       0x75, 0x08});             // report size 8 bits
    item(d, 0x94, count);                        // report count
    d.insert(d.end(), {0x09, 0x01, 0x81, 0x02}); // input: data, variable, absolute
    item(d, 0x94, count);
    d.insert(d.end(), {0x09, 0x01, 0x91, 0x02}); // output: data, variable, absolute
    d.push_back(0xC0);                           // end collection
    return d;
}

} // namespace vucansim

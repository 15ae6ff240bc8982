#pragma once
// Helpers shared by the configuration tests: the simulated controller behind the real HID port and link, a log
// target that keeps records, and a hand-written encoder of filter records for expected command payloads.
#include "tests/support/Bytes.h"
#include "tests/support/CapturingLog.h"
#include "tests/support/ControllerTest.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace configtest {

using testsupport::Bytes;

using testsupport::CapturingLog;

/// One command as the controller received it.
struct Sent {
    uint8_t code;
    Bytes payload;
    int64_t atMillis;
};

/// A filter record as the controller expects it on the wire, written out by hand: number, presence mask, then
/// the present values A, B, C (4 bytes LE), D (4 bytes LE), E.
struct Rec {
    uint8_t filter;
    int a = -1;
    int b = -1;
    int64_t c = -1;
    int64_t d = -1;
    int e = -1;
};

inline Rec recA(uint8_t f, int a) { return Rec{f, a}; }
inline Rec recE(uint8_t f, int e) { return Rec{f, -1, -1, -1, -1, e}; }
inline Rec recAE(uint8_t f, int a, int e) { return Rec{f, a, -1, -1, -1, e}; }
inline Rec recC(uint8_t f, uint32_t c) { return Rec{f, -1, -1, c, -1, -1}; }
inline Rec recD(uint8_t f, uint32_t d) { return Rec{f, -1, -1, -1, d, -1}; }

/// The payload of one filter-record command: [count] then each record.
inline Bytes records(std::initializer_list<Rec> list)
{
    Bytes out{static_cast<uint8_t>(list.size())};
    auto le32 = [&out](int64_t v) {
        const uint32_t u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(u >> (8 * i)));
    };
    for (const Rec& r : list) {
        const uint8_t mask = (r.a >= 0 ? 1 : 0) | (r.b >= 0 ? 2 : 0) | (r.c >= 0 ? 4 : 0) | (r.d >= 0 ? 8 : 0) |
                             (r.e >= 0 ? 16 : 0);
        out.push_back(r.filter);
        out.push_back(mask);
        if (r.a >= 0)
            out.push_back(static_cast<uint8_t>(r.a));
        if (r.b >= 0)
            out.push_back(static_cast<uint8_t>(r.b));
        if (r.c >= 0)
            le32(r.c);
        if (r.d >= 0)
            le32(r.d);
        if (r.e >= 0)
            out.push_back(static_cast<uint8_t>(r.e));
    }
    return out;
}

/// The simulated controller of a product behind the real HID port, link and command set, in virtual time.
class ConfigControllerTest : public testsupport::ControllerTest {
protected:
    ConfigControllerTest() : ControllerTest(500, 500) {}

    /// Commands received since the last clear, optionally only those of one code.
    std::vector<Sent> sent(int code = -1) const
    {
        std::vector<Sent> out;
        for (const vucansim::HostFrame& f : sim().hostFrames()) {
            if (code < 0 || f.frame.code == code)
                out.push_back({f.frame.code, f.frame.payload, f.atMillis});
        }
        return out;
    }

    /// The stored filter of the controller.
    vucansim::ControllerState::Filter filter(unsigned number) const { return controller().state().filters[number]; }
};

} // namespace configtest

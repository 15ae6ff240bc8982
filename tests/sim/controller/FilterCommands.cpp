#include "tests/sim/controller/FilterCommands.h"

#include "tests/sim/controller/Reply.h"

#include <utility>

namespace vucansim {

namespace {

constexpr unsigned kMaxRecords = 8;

struct Update {
    uint8_t filter = 0;
    uint8_t mask = 0;
    ControllerState::Filter values;
};

// Parses [count] then count × [filter][mask][A][B][C×4][D×4][E], each value only when its mask bit is set.
// The whole request is checked before anything is stored, so a malformed one changes nothing.
bool parseUpdates(const std::vector<uint8_t>& p, std::vector<Update>& out)
{
    if (p.empty() || p[0] > kMaxRecords)
        return false;
    size_t at = 1;
    for (unsigned r = 0; r < p[0]; ++r) {
        if (at + 2 > p.size())
            return false;
        Update u;
        u.filter = p[at];
        u.mask = p[at + 1];
        at += 2;
        if (u.filter >= ControllerState::kFilters || (u.mask & 0xE0) != 0)
            return false;
        const size_t need = ((u.mask & 1) ? 1 : 0) + ((u.mask & 2) ? 1 : 0) + ((u.mask & 4) ? 4 : 0) +
                            ((u.mask & 8) ? 4 : 0) + ((u.mask & 16) ? 1 : 0);
        if (at + need > p.size())
            return false;
        if (u.mask & 1)
            u.values.a = p[at++];
        if (u.mask & 2)
            u.values.b = p[at++];
        if (u.mask & 4) {
            u.values.c = static_cast<int32_t>(Reply::le32(p, at));
            at += 4;
        }
        if (u.mask & 8) {
            u.values.d = static_cast<int32_t>(Reply::le32(p, at));
            at += 4;
        }
        if (u.mask & 16)
            u.values.e = p[at++];
        out.push_back(u);
    }
    return at == p.size();
}

// A filter is often written in several steps (levels in one command, enable bits in another), so only the
// values present overwrite the stored ones.
std::optional<Frame> setFilters(ControllerState& s, const Frame& req)
{
    std::vector<Update> updates;
    if (!parseUpdates(req.payload, updates))
        return Reply::invalid();
    for (const Update& u : updates) {
        ControllerState::Filter& f = s.filters[u.filter];
        if (u.mask & 1)
            f.a = u.values.a;
        if (u.mask & 2)
            f.b = u.values.b;
        if (u.mask & 4)
            f.c = u.values.c;
        if (u.mask & 8)
            f.d = u.values.d;
        if (u.mask & 16)
            f.e = u.values.e;
    }
    return Reply::ack();
}

// Reply layout: [filter][21 reserved bytes][A][B][E][C LE][D LE]: E comes before C and D here.
std::optional<Frame> getFilter(ControllerState& s, const Frame& req)
{
    if (req.payload.size() != 1 || req.payload[0] >= ControllerState::kFilters)
        return Reply::invalid();
    const ControllerState::Filter& f = s.filters[req.payload[0]];
    std::vector<uint8_t> p(22, 0);
    p[0] = req.payload[0];
    p.push_back(f.a);
    p.push_back(f.b);
    p.push_back(f.e);
    Reply::putLe32(p, static_cast<uint32_t>(f.c));
    Reply::putLe32(p, static_cast<uint32_t>(f.d));
    return Reply::data(req.code, std::move(p));
}

// Re-arms the filters with the table as stored.
std::optional<Frame> resetFilters(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    ++s.filterResets;
    return Reply::ack();
}

std::optional<Frame> restoreDefaults(ControllerState& s, const Frame& req)
{
    if (!req.payload.empty())
        return Reply::invalid();
    s.restoreFactoryConfiguration();
    // The factory table is a valid configuration: whatever fault the old one had goes with it.
    s.faultCode = 0;
    s.untriggeredFilters.clear();
    ++s.defaultRestores;
    return Reply::ack();
}

} // namespace

const std::vector<CommandEntry>& FilterCommands::entries()
{
    static const std::vector<CommandEntry> table{
        {'S', 0x49, &resetFilters},
        {'S', 0x4B, &getFilter},
        {'S', 0x4C, &setFilters},
        {'S', 0x4D, &restoreDefaults},
    };
    return table;
}

} // namespace vucansim

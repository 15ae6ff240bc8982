/*
 * Builds the records for one filter-parameter command. add appends a record with only its filter
 * number set, and each value setter marks one field present on the newest record and stores the
 * value. send hands the whole array to the link in one call; bytes packs four bytes with the first
 * in the lowest position.
 */
#include "app/config/FilterRecordBatch.h"

#include "link/vuCANInterface.h"

#include <stdexcept>

namespace DevConfig {

FilterRecordBatch& FilterRecordBatch::add(uint8_t filter)
{
    qorcode::FilterParameters record;
    record.filterNumber = filter;
    records.push_back(record);
    return *this;
}

FilterRecordBatch& FilterRecordBatch::a(uint8_t value)
{
    last().hasA = 1;
    last().valueA = value;
    return *this;
}

FilterRecordBatch& FilterRecordBatch::b(uint8_t value)
{
    last().hasB = 1;
    last().valueB = value;
    return *this;
}

FilterRecordBatch& FilterRecordBatch::c(uint32_t value)
{
    last().hasC = 1;
    // C and D are stored as signed 32-bit values keeping the given bits, e.g. 0xFFFFFFFF is stored
    // as -1.
    last().valueC = static_cast<int32_t>(value);
    return *this;
}

FilterRecordBatch& FilterRecordBatch::d(uint32_t value)
{
    last().hasD = 1;
    last().valueD = static_cast<int32_t>(value);
    return *this;
}

FilterRecordBatch& FilterRecordBatch::e(uint8_t value)
{
    last().hasE = 1;
    last().valueE = value;
    return *this;
}

void FilterRecordBatch::send(qorcode::vuCANInterface& link) const
{
    // The check runs before anything is sent, so an oversized batch sends nothing.
    if (records.size() > qorcode::vuCANInterface::kMaxFilterRecords)
        throw std::logic_error("too many filter records for one command");
    link.setFilterParameters(static_cast<unsigned>(records.size()), records.data());
}

uint32_t FilterRecordBatch::bytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3)
{
    return static_cast<uint32_t>(b0) | static_cast<uint32_t>(b1) << 8 | static_cast<uint32_t>(b2) << 16 |
           static_cast<uint32_t>(b3) << 24;
}

qorcode::FilterParameters& FilterRecordBatch::last()
{
    // A value setter called before any add throws here, not on an empty vector.
    if (records.empty())
        throw std::logic_error("filter record value set before add");
    return records.back();
}

} // namespace DevConfig

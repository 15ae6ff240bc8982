#pragma once
#include "link/FilterParameters.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qorcode {
class vuCANInterface;
}

namespace DevConfig {

/// The records of one filter-parameter command: each record starts with no value present, and the setters
/// make values present on the record added last.
class FilterRecordBatch {
public:
    /// Starts a new record for the filter.
    FilterRecordBatch& add(uint8_t filter);
    /// Value A of the last record.
    FilterRecordBatch& a(uint8_t value);
    /// Value B of the last record.
    FilterRecordBatch& b(uint8_t value);
    /// Value C of the last record.
    FilterRecordBatch& c(uint32_t value);
    /// Value D of the last record.
    FilterRecordBatch& d(uint32_t value);
    /// Value E of the last record.
    FilterRecordBatch& e(uint8_t value);

    /// Sends every record in one command; more than one command's worth is a programming error.
    void send(qorcode::vuCANInterface& link) const;

    /// Number of records.
    std::size_t size() const { return records.size(); }
    /// The records in order.
    const std::vector<qorcode::FilterParameters>& get() const { return records; }

    /// Four bytes in little-endian order as one 32-bit value.
    static uint32_t bytes(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3);

private:
    qorcode::FilterParameters& last();

    std::vector<qorcode::FilterParameters> records;
};

} // namespace DevConfig

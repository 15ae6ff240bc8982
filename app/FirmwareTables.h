#pragma once
#include <cstdint>

namespace firmware {

/// One row of a version table: version C, version A and version D, each major and minor.
struct VersionRow {
    uint32_t cMajor;
    uint32_t cMinor;
    uint32_t aMajor;
    uint32_t aMinor;
    uint32_t dMajor;
    uint32_t dMinor;
};

/// Rows of each table, indexed by product id.
constexpr unsigned kRows = 11;

/// Lowest versions accepted without a compulsory update.
constexpr VersionRow kRequired[kRows] = {
    {0, 28, 0, 35, 0, 20}, {0, 28, 0, 13, 0, 8}, {0, 28, 0, 35, 0, 20}, {0, 28, 0, 35, 0, 21},
    {0, 28, 0, 35, 1, 8},  {0, 28, 0, 35, 1, 9}, {0, 28, 0, 35, 0, 21}, {0, 28, 0, 35, 1, 8},
    {0, 28, 0, 35, 1, 8},  {0, 28, 0, 35, 0, 20}, {0, 28, 0, 35, 0, 20},
};

/// Newest versions this tool knows.
constexpr VersionRow kAvailable[kRows] = {
    {0, 28, 0, 35, 0, 20}, {0, 28, 0, 13, 0, 8}, {0, 28, 0, 35, 0, 20}, {0, 28, 0, 35, 0, 21},
    {0, 28, 0, 35, 1, 8},  {0, 28, 0, 35, 1, 9}, {0, 28, 0, 35, 0, 21}, {0, 28, 0, 35, 1, 8},
    {0, 28, 0, 35, 1, 8},  {0, 28, 0, 35, 0, 20}, {0, 28, 0, 35, 0, 20},
};

/// The table row of a product id; ids above 10 use row 0.
constexpr unsigned RowIndex(uint32_t productId)
{
    return productId < kRows ? productId : 0;
}

/// Verdicts of the firmware check, carried as the exception code.
enum Verdict { UpdateCompulsory = 0, ToolTooOld = 1, UpdateRecommended = 2 };

} // namespace firmware

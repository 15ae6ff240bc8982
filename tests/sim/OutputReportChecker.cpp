/*
 * Validates each host output report against the framed or raw layout, appends a text violation for
 * each deviation, and returns only the data bytes for decoding. Framed reports carry a four-byte
 * header: id, chunk length, sequence number and report total. expectedSeq_ and total_ persist
 * across calls, so a multi-report write is checked for consecutive numbering and a steady total.
 * Raw reports have only an id byte and keep no state. reset() must run when a connection starts or
 * a write is abandoned, so that the next report is judged as the start of a fresh write.
 */
#include "tests/sim/OutputReportChecker.h"

#include <algorithm>
#include <cstdio>

namespace vucansim {
namespace {

// Formats up to three long arguments into a 160-byte buffer, and snprintf truncates longer text.
// Parameters are long so that every %ld specifier reads a long, whatever type the caller passed.
std::string format(const char* fmt, long a, long b = 0, long c = 0)
{
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b, c);
    return text;
}

} // namespace

std::vector<uint8_t> OutputReportChecker::takeFramed(const uint8_t* report, size_t length, int reportLength,
                                                     std::vector<std::string>& violations, bool& lastOfWrite)
{
    lastOfWrite = true;
    if (length != static_cast<size_t>(reportLength))
        violations.push_back(format("output report of %ld bytes, expected exactly %ld", long(length), reportLength));
    // A report length of 4 or less leaves no byte for data after the header, so nothing is decoded
    // and the sequence state is left as it was.
    if (reportLength <= 4) {
        violations.push_back(format("output report sent with report length %ld, which carries no data",
                                    reportLength));
        return {};
    }
    // Fewer than 4 bytes cannot hold a header, so the sequence state is dropped and the next
    // report must start a new write.
    if (length < 4) {
        violations.push_back(format("output report of %ld bytes has no room for its header", long(length)));
        reset();
        return {};
    }
    if (report[0] != 0x01)
        violations.push_back(format("output report id 0x%02lX, expected 0x01", report[0]));

    // Data room per report is the report length minus the header, capped at 255 because the chunk
    // byte can count no higher; e.g. length 64 gives room 60.
    const int room = std::min(reportLength - 4, 255);
    const int chunk = report[1];
    const int seq = report[2];
    const int total = report[3];
    if (chunk == 0)
        violations.push_back("output report with chunk length 0");
    if (chunk > room)
        violations.push_back(format("output report chunk length %ld exceeds %ld", chunk, room));

    // An expectedSeq_ of 1 means no write is in progress, so this report opens one and its total
    // becomes the reference for the rest of the write.
    if (expectedSeq_ == 1) {
        if (seq != 1)
            violations.push_back(format("write starts with sequence number %ld, expected 1", seq));
        if (total < 1)
            violations.push_back("write announces 0 reports");
        total_ = total;
    } else {
        // A restart at sequence 1 in the middle of a write is reported as an abandoned write, and
        // the new total is adopted so later reports are checked against it.
        if (seq == 1) {
            violations.push_back(format("new write started after report %ld of %ld", expectedSeq_ - 1, total_));
            total_ = total;
        } else if (seq != expectedSeq_) {
            violations.push_back(format("sequence number %ld, expected %ld", seq, expectedSeq_));
        }
        if (total != total_)
            violations.push_back(format("report total changed from %ld to %ld within one write", total_, total));
    }
    // Every report before the last must be full; e.g. with room 60 and total 3, reports 1 and 2
    // must each carry chunk 60.
    if (seq < total && chunk != room)
        violations.push_back(format("report %ld of %ld carries %ld data bytes, expected a full report", seq, total,
                                    chunk));
    if (seq > total)
        violations.push_back(format("sequence number %ld above the total %ld", seq, total));

    // Takes the announced chunk but no more than the bytes actually present, so an oversized chunk
    // byte cannot read past the report.
    const size_t take = std::min<size_t>(static_cast<size_t>(chunk), length - 4);
    // Only the first nonzero padding byte is reported, which keeps this check to one violation per
    // report.
    for (size_t i = 4 + take; i < length; ++i) {
        if (report[i] != 0) {
            violations.push_back(format("padding byte at offset %ld is 0x%02lX, expected 0x00", long(i), report[i]));
            break;
        }
    }

    // The write ends when seq reaches or passes the total, and the next report must then be
    // sequence 1; otherwise the next consecutive number is expected.
    lastOfWrite = seq >= total;
    expectedSeq_ = lastOfWrite ? 1 : seq + 1;
    return std::vector<uint8_t>(report + 4, report + 4 + take);
}

std::vector<uint8_t> OutputReportChecker::takeRaw(const uint8_t* report, size_t length, int reportLength,
                                                  std::vector<std::string>& violations)
{
    if (length != static_cast<size_t>(reportLength))
        violations.push_back(format("output report of %ld bytes, expected exactly %ld", long(length), reportLength));
    if (length < 2) {
        violations.push_back("raw output report without data");
        return {};
    }
    if (report[0] != 0x00)
        violations.push_back(format("raw output report id 0x%02lX, expected 0x00", report[0]));
    // Everything after the id byte counts as data; raw reports have no length field, so padding
    // cannot be told apart from data.
    return std::vector<uint8_t>(report + 1, report + length);
}

void OutputReportChecker::reset()
{
    expectedSeq_ = 1;
    total_ = 0;
}

} // namespace vucansim

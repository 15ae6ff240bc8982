/*
 * Moves bytes between the program and a USB HID device through hidapi, in one of two report
 * layouts picked by vendor id. Open finds and opens the device, sizes both report lengths from the
 * platform helper, and cancels any abandoned XMODEM transfer before anything else is sent. Write
 * cuts the bytes into output reports. Framed reports carry a four-byte header of report id 1,
 * chunk length, sequence and total; raw reports carry a zero report id and then data. Read drains
 * input reports into the received FIFO through appendReport until the request can be met whole, or
 * until the time-out passes without data.
 */
#include "link/CHIDPort.h"

#include "link/CXModem.h"
#include "platform/HIDReportSize.h"
#include "util/IOException.h"
#include "util/MIONotifier.h"
#include "util/SystemUtils.h"

#include <algorithm>
#include <hidapi/hidapi.h>
#include <vector>
#include <wx/intl.h>
#include <wx/string.h>

namespace qor {
namespace {

// The framed header fills bytes 0 to 3 of each output report, so a 64-byte report carries 60 data
// bytes.
const int kHeaderBytes = 4;      // report id, chunk length, sequence, total
const int kMaxFramedChunk = 255; // the chunk length is one byte
// Sequence and total are one byte each, so one framed Write spans at most 255 reports.
const int kMaxFramedReports = 255;
// In the raw layout, a report's data ends at its first newline.
const unsigned char kNewline = 0x0A;

wxString errorText(hid_device* device)
{
    // A closed port, or a device for which hidapi has no message, gives an empty text, and
    // throwDeviceError still throws.
    const wchar_t* text = device ? hid_error(device) : nullptr;
    return text ? wxString(text) : wxString();
}

} // namespace

CHIDPort::CHIDPort()
    : device(nullptr), vendorId(0), productId(0), outputReportLength(0), inputReportLength(0), readTimeout(4000)
{
    hid_init();
}

CHIDPort::~CHIDPort()
{
    Close();
    hid_exit();
}

const char* CHIDPort::getPortType()
{
    return "HID Port";
}

void CHIDPort::setTimeouts(int readMs, int)
{
    readTimeout = readMs;
}

void CHIDPort::Open()
{
    // Closing first lets Open run again on an open port without keeping the earlier handle.
    Close();
    // Bytes of an earlier connection must not be taken for the next reply.
    received.clear();
    // A vendor id of 0 replaces both ids, so a product id set on its own is overwritten.
    if (vendorId == 0) {
        vendorId = kDefaultVendorId;
        productId = kDefaultProductId;
    }

    hid_device_info* list =
        hid_enumerate(static_cast<unsigned short>(vendorId), static_cast<unsigned short>(productId));
    // hid_enumerate returns null when no device matches, so this case and a list without a fitting
    // entry give the same error.
    if (!list)
        throw zelutil::IOException(_("Device not detected"), -1);

    const std::wstring wantedName = wxString(productName.c_str(), wxConvLibc).ToStdWstring();
    const hid_device_info* chosen = nullptr;
    for (const hid_device_info* info = list; info; info = info->next) {
        if (info->vendor_id != vendorId || info->product_id != productId)
            continue;
        // A set product name must equal the device's product string after conversion to wide
        // characters; a device with no product string is then skipped.
        if (!productName.empty() && (!info->product_string || wantedName != info->product_string))
            continue;
        chosen = info;
        break;
    }
    if (!chosen || !chosen->path) {
        hid_free_enumeration(list);
        throw zelutil::IOException(_("Device not detected"), -1);
    }

    // The path is copied because the enumeration list, which owns chosen->path, is freed right
    // after the open.
    const std::string path = chosen->path;
    hid_device* opened = hid_open_path(chosen->path);
    hid_free_enumeration(list);
    if (!opened)
        throw zelutil::IOException(_("Unable to connect to device"), -1);

    device = opened;
    // Both lengths come from the one maximum input report size and include the report id byte.
    outputReportLength = inputReportLength = platform::hidMaxInputReportSize(device, path.c_str());
    try {
        // Whoever opens the controller next: nothing it sends may end an image transfer that was cut short.
        qorcode::CXModem::cancelAbandonedTransfer(this);
    } catch (...) {
        // A failed cancel closes the port again before the error reaches the caller, so Open never
        // leaves it half set up.
        Close();
        throw;
    }
}

void CHIDPort::Close()
{
    // The handle is nulled so that isOpen and requireDevice see the port as closed.
    if (device) {
        hid_close(device);
        device = nullptr;
    }
    hid_exit();
}

void CHIDPort::requireDevice() const
{
    if (!device)
        throw zelutil::IOException("Null handle", -1);
}

void CHIDPort::throwDeviceError() const
{
    throw zelutil::IOException(errorText(device), -1);
}

int CHIDPort::Write(const unsigned char* data, int length)
{
    requireDevice();
    // The notifier is told before any report goes out, even when the write then throws.
    if (notifier)
        notifier->dataTxed();
    return isRawLayout() ? writeRaw(data, length) : writeFramed(data, length);
}

int CHIDPort::writeFramed(const unsigned char* data, int length)
{
    if (length <= 0)
        return 0;
    const int reportLength = outputReportLength;
    // Refuse what the one-byte header fields cannot describe before anything is sent.
    if (reportLength <= kHeaderBytes)
        throw zelutil::IOException(wxString::Format("Report length %d leaves no room for data", reportLength), -1);
    const int room = reportLength - kHeaderBytes;
    // Only a data room above 255, with a write long enough to fill it, is refused: with room 300,
    // a 200-byte write still passes because its single chunk fits the length byte.
    if (std::min(length, room) > kMaxFramedChunk)
        throw zelutil::IOException(wxString::Format("Report length %d exceeds the chunk limit", reportLength), -1);
    // Rounded up without length + room, which could overflow for the largest lengths.
    const int total = length / room + (length % room != 0 ? 1 : 0);
    if (total > kMaxFramedReports)
        throw zelutil::IOException(wxString::Format("Write of %d bytes needs more than 255 reports", length), -1);

    std::vector<unsigned char> report(static_cast<size_t>(reportLength));
    int sent = 0;
    for (int seq = 1; seq <= total; ++seq) {
        const int chunk = std::min(length - sent, room);
        // Clearing each report zero-fills the unused tail of the last chunk.
        std::fill(report.begin(), report.end(), 0);
        report[0] = 0x01;
        report[1] = static_cast<unsigned char>(chunk);
        report[2] = static_cast<unsigned char>(seq);
        report[3] = static_cast<unsigned char>(total);
        std::copy(data + sent, data + sent + chunk, report.begin() + kHeaderBytes);
        // Any short write is a failure; reports already sent stay sent, and no count is returned.
        if (hid_write(device, report.data(), report.size()) != reportLength)
            throwDeviceError();
        ++reportsTaken;
        sent += chunk;
    }
    return sent;
}

int CHIDPort::writeRaw(const unsigned char* data, int length)
{
    if (length <= 0)
        return length;
    const int reportLength = outputReportLength;
    // A raw report needs the report id byte plus at least one data byte.
    if (reportLength < 2)
        throw zelutil::IOException(wxString::Format("Report length %d leaves no room for data", reportLength), -1);
    std::vector<unsigned char> report(static_cast<size_t>(reportLength));
    int counted = 0;
    while (counted < length) {
        const int chunk = std::min(length - counted, reportLength - 1);
        // Report id 0 goes first, followed by up to reportLength - 1 data bytes.
        report[0] = 0x00;
        std::copy(data + counted, data + counted + chunk, report.begin() + 1);
        const int result = hid_write(device, report.data(), report.size());
        if (result == -1)
            throwDeviceError();
        // A write that takes no data byte would repeat for ever.
        if (result < 2)
            throw zelutil::IOException(wxString::Format("Report write took %d bytes", result), -1);
        ++reportsTaken;
        // hid_write's count includes the report id byte, hence the minus one.
        counted += result - 1;
    }
    // The device may take the whole report even when the last chunk was shorter; with report
    // length 65 and a final chunk of 10, counted grows by 64 and is capped at length here.
    return std::min(counted, length);
}

void CHIDPort::appendReport(const unsigned char* report, int count)
{
    // In the raw layout, data is taken from byte 0 of the input report, up to one byte short of
    // the input report length.
    if (isRawLayout()) {
        if (inputReportLength < 2)
            return;
        const int limit = std::min(count, inputReportLength - 1);
        const unsigned char* end = std::find(report, report + limit, kNewline);
        // Bytes after the first newline of a raw report are dropped; the newline itself is kept.
        received.insert(received.end(), report, end == report + limit ? end : end + 1);
        return;
    }
    // A framed report shorter than two bytes has no count byte and is ignored.
    if (count < 2)
        return;
    // Never trust the count byte beyond what actually arrived.
    const int carried = std::min<int>(report[1], std::max(0, count - kHeaderBytes));
    received.insert(received.end(), report + kHeaderBytes, report + kHeaderBytes + carried);
}

// The notifier is told of every call, including calls served from the FIFO alone.
int CHIDPort::Read(unsigned char* buffer, unsigned int length)
{
    if (notifier)
        notifier->dataRxed();
    // A closed port can still serve bytes it already received; it throws only when more must be
    // read.
    if (received.size() < length)
        requireDevice();

    if (received.size() < length) {
        // At least one byte keeps report.data() usable while the input length is still 0.
        std::vector<unsigned char> report(static_cast<size_t>(std::max(inputReportLength, 1)));
        // The time-out bounds the time without data over the whole call: a device that keeps sending reports
        // without data must not keep the caller here for ever.
        const bool limited = readTimeout >= 0;
        int64_t deadline = zelutil::currentMillis() + readTimeout;
        while (received.size() < length) {
            // With no limit, -1 makes hid_read_timeout wait until a report arrives.
            const int64_t left = limited ? std::max<int64_t>(0, deadline - zelutil::currentMillis()) : -1;
            const int got = hid_read_timeout(device, report.data(), static_cast<size_t>(inputReportLength),
                                             static_cast<int>(left));
            // A read that times out ends the call, even if the overall deadline has not yet
            // passed.
            if (got == 0)
                break;
            if (got < 0)
                throwDeviceError();
            const size_t before = received.size();
            appendReport(report.data(), std::min(got, inputReportLength));
            const int64_t now = zelutil::currentMillis();
            // Only a report that added bytes restarts the deadline, so reports without data use up
            // the time-out.
            if (received.size() > before)
                deadline = now + readTimeout;
            else if (limited && now >= deadline)
                break;
        }
    }

    // On a short count, the bytes stay in the FIFO and 0 is returned, so the caller gets all or
    // nothing.
    if (length == 0 || received.size() < length)
        return 0;
    std::copy(received.begin(), received.begin() + length, buffer);
    received.erase(received.begin(), received.begin() + length);
    return static_cast<int>(length);
}

} // namespace qor

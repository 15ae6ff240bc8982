// Runs against the real hidapi with libvucansim_preload.so preloaded: the simulated device must answer as the
// VUCAN_SIM_* variables configured it, and hid_get_report_descriptor must be found at run time. Exit code 0 when
// everything holds.
//
// Arguments (each optional):
//   --controller              the application-mode controller is in the library: it answers its serial command
//   --ids VVVV:PPPP           USB ids the device must be listed under (hex; default 1C40:044A)
//   --length L                report length the device must use (default 64)
//   --version-reply HEX       the exact reply frame to the version command (default 4D 07 02 01 05 41 0D: 1.5.A)
// With VUCAN_SIM_FRAMES_FILE set, the file must list the host's frames; with VUCAN_SIM_VIOLATIONS_FILE set, a
// frame with a bad checksum is sent and must be reported there.
#include <hidapi/hidapi.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

int failures = 0;

void check(bool ok, const std::string& what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok)
        ++failures;
}

using DescriptorFn = int (*)(hid_device*, unsigned char*, size_t);

Bytes fromHex(const std::string& text)
{
    Bytes out;
    std::string digits;
    for (char c : text) {
        if (c != ' ')
            digits.push_back(c);
    }
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::strtoul(digits.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

// Sends one frame in one framed report; true when the whole report went.
bool send(hid_device* dev, size_t length, const Bytes& frame)
{
    Bytes report(length, 0);
    report[0] = 0x01;
    report[1] = static_cast<unsigned char>(frame.size());
    report[2] = 1;
    report[3] = 1;
    std::memcpy(report.data() + 4, frame.data(), frame.size());
    return hid_write(dev, report.data(), report.size()) == static_cast<int>(length);
}

// Sends one frame; returns the data of the input report that comes back, or nothing.
Bytes exchange(hid_device* dev, size_t length, const Bytes& frame)
{
    if (!send(dev, length, frame))
        return {};
    Bytes in(length, 0);
    const int n = hid_read_timeout(dev, in.data(), in.size(), 1000);
    if (n < 4 || in[1] > n - 4)
        return {};
    return Bytes(in.begin() + 4, in.begin() + 4 + in[1]);
}

bool goodReply(const Bytes& f, unsigned char code, size_t payload)
{
    unsigned char x = 0;
    for (unsigned char b : f)
        x ^= b;
    return f.size() == payload + 4 && f[0] == 0x4D && f[1] == f.size() && f[2] == code && x == 0;
}

std::string fileText(const char* path)
{
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

} // namespace

int main(int argc, char** argv)
{
    bool controller = false;
    unsigned vendor = 0x1C40;
    unsigned product = 0x044A;
    size_t length = 64;
    Bytes versionReply = {0x4D, 0x07, 0x02, 0x01, 0x05, 0x41, 0x0D};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--controller") {
            controller = true;
        } else if (arg == "--ids" && hasValue) {
            if (std::sscanf(argv[++i], "%x:%x", &vendor, &product) != 2)
                return 2;
        } else if (arg == "--length" && hasValue) {
            length = std::strtoul(argv[++i], nullptr, 10);
        } else if (arg == "--version-reply" && hasValue) {
            versionReply = fromHex(argv[++i]);
        } else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (length < 8 || length > 256)
        return 2;
    // The simulator appends to these files: start them empty.
    const char* framesFile = std::getenv("VUCAN_SIM_FRAMES_FILE");
    const char* violationsFile = std::getenv("VUCAN_SIM_VIOLATIONS_FILE");
    if (framesFile)
        std::remove(framesFile);
    if (violationsFile)
        std::remove(violationsFile);

    hid_init();
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04X:%04X", vendor, product);
    hid_device_info* list = hid_enumerate(static_cast<unsigned short>(vendor), static_cast<unsigned short>(product));
    check(list && list->path, std::string("the simulated device is listed as ") + ids);
    if (!list || !list->path)
        return 1;
    hid_device* dev = hid_open_path(list->path);
    hid_free_enumeration(list);
    check(dev != nullptr, "it opens");
    if (!dev)
        return 1;

    auto descriptor = reinterpret_cast<DescriptorFn>(dlsym(RTLD_DEFAULT, "hid_get_report_descriptor"));
    check(descriptor != nullptr, "hid_get_report_descriptor is found at run time");
    unsigned char d[256];
    const int n = descriptor ? descriptor(dev, d, sizeof d) : -1;
    // Report count item (0x95) of the input report: the data bytes after the report id.
    check(n > 20 && d[16] == 0x95 && d[17] == length - 1,
          "the descriptor gives " + std::to_string(length - 1) + " data bytes per report");

    const Bytes version = {0x53, 0x04, 0x02, 0x55};
    check(exchange(dev, length, version) == versionReply, "the version command gets the expected reply");
    if (controller)
        check(goodReply(exchange(dev, length, {0x53, 0x04, 0x04, 0x53}), 0x04, 8), "the controller answers its serial");
    if (violationsFile) {
        send(dev, length, {0x53, 0x04, 0x02, 0x54});
        check(fileText(violationsFile).find("wrong checksum") != std::string::npos,
              "a bad checksum is reported in the violations file");
    }
    if (framesFile)
        check(fileText(framesFile).rfind("53040255\n", 0) == 0, "the frames file lists the version command first");
    hid_close(dev);
    hid_exit();
    return failures == 0 ? 0 : 1;
}

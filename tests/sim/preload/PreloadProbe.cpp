// Runs against the real hidapi with libvucansim_preload.so preloaded: the simulated device must answer, and
// hid_get_report_descriptor must be found at run time. Exit code 0 when everything holds.
#include <hidapi/hidapi.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const char* what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
    if (!ok)
        ++failures;
}

using DescriptorFn = int (*)(hid_device*, unsigned char*, size_t);

// The reply frame carried by one framed input report, or nothing.
std::vector<unsigned char> exchange(hid_device* dev, size_t length, const std::vector<unsigned char>& frame)
{
    std::vector<unsigned char> report(length, 0);
    report[0] = 0x01;
    report[1] = static_cast<unsigned char>(frame.size());
    report[2] = 1;
    report[3] = 1;
    std::memcpy(report.data() + 4, frame.data(), frame.size());
    if (hid_write(dev, report.data(), report.size()) != static_cast<int>(length))
        return {};
    std::vector<unsigned char> in(length, 0);
    const int n = hid_read_timeout(dev, in.data(), in.size(), 1000);
    if (n < 4 || in[1] > n - 4)
        return {};
    return std::vector<unsigned char>(in.begin() + 4, in.begin() + 4 + in[1]);
}

bool goodReply(const std::vector<unsigned char>& f, unsigned char code, size_t payload)
{
    unsigned char x = 0;
    for (unsigned char b : f)
        x ^= b;
    return f.size() == payload + 4 && f[0] == 0x4D && f[1] == f.size() && f[2] == code && x == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool controller = argc > 1 && std::strcmp(argv[1], "--controller") == 0;
    hid_init();
    hid_device_info* list = hid_enumerate(0x1C40, 0x044A);
    check(list && list->path, "the simulated device is listed");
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
    // VUCAN_SIM_REPORT_LENGTH=65: the input report count is 64.
    check(n > 20 && d[16] == 0x95 && d[17] == 64, "the descriptor gives 64 data bytes per report");

    check(goodReply(exchange(dev, 65, {0x53, 0x04, 0x02, 0x55}), 0x02, 3), "the version command is answered");
    if (controller)
        check(goodReply(exchange(dev, 65, {0x53, 0x04, 0x04, 0x53}), 0x04, 8), "the controller answers its serial");
    hid_close(dev);
    hid_exit();
    return failures == 0 ? 0 : 1;
}

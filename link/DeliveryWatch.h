// Tells whether any command of a change may have reached the controller, by standing between the link and its port.
#pragma once
#include "util/MPort.h"

namespace qorcode {
class LinkProtocol;
}

/// Stands between a link interface and its port while a change runs and counts the writes that may have reached
/// the controller: each one that went out whole, and each failed one that needed more than one output report (the
/// port does not tell how many of them went out, and the controller may have taken what did). Only a failed
/// write of a single report is known to have reached nothing. The interface gets its own port back at the end.
class DeliveryWatch : public zelutil::MPort {
public:
    /// Watches the link's writes from now on; a link without a port is left alone.
    explicit DeliveryWatch(qorcode::LinkProtocol& link);
    /// Gives the link its own port back, unless something else has been attached since.
    ~DeliveryWatch() override;
    DeliveryWatch(const DeliveryWatch&) = delete;
    DeliveryWatch& operator=(const DeliveryWatch&) = delete;

    /// Writes since the watch began that may have reached the controller.
    unsigned Reached() const { return reached; }

    /// The watched port's kind.
    const char* getPortType() override;
    /// Passed on to the watched port.
    void setBaudRate(unsigned int rate) override;
    /// The watched port's rate.
    unsigned int getBaudRate() const override;
    /// Passed on to the watched port.
    void setTimeouts(int readTimeout, int writeTimeout) override;
    /// The watched port's read time-out.
    int32_t getReadTimeout() const override;
    /// Passed on to the watched port.
    void Flush() const override;
    /// Passed on to the watched port.
    void Drain() const override;
    /// Passed on to the watched port.
    void setBreak(bool on) const override;
    /// Passed on to the watched port.
    void Open() override;
    /// Passed on to the watched port.
    void Close() override;
    /// Passed on to the watched port.
    int Read(unsigned char* buffer, unsigned int length) override;
    /// Passed on to the watched port, counting the write when it may have reached the controller.
    int Write(const unsigned char* data, int length) override;

private:
    bool FitsOneReport(int length) const;

    qorcode::LinkProtocol& link;
    zelutil::MPort* port;
    unsigned reached = 0;
};

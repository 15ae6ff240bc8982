// Counts the writes of a change that may have reached the controller.
#include "link/DeliveryWatch.h"

#include "link/CHIDPort.h"
#include "link/LinkProtocol.h"

namespace {

// A framed output report carries its report id, chunk length, sequence number and report count before the data.
constexpr int kReportHeaderBytes = 4;

} // namespace

DeliveryWatch::DeliveryWatch(qorcode::LinkProtocol& link) : link(link), port(link.getPort())
{
    if (port)
        link.setPort(this);
}

DeliveryWatch::~DeliveryWatch()
{
    if (link.getPort() == this)
        link.setPort(port);
}

const char* DeliveryWatch::getPortType()
{
    return port->getPortType();
}

void DeliveryWatch::setBaudRate(unsigned int rate)
{
    port->setBaudRate(rate);
}

unsigned int DeliveryWatch::getBaudRate() const
{
    return port->getBaudRate();
}

void DeliveryWatch::setTimeouts(int readTimeout, int writeTimeout)
{
    port->setTimeouts(readTimeout, writeTimeout);
}

int32_t DeliveryWatch::getReadTimeout() const
{
    return port->getReadTimeout();
}

void DeliveryWatch::Flush() const
{
    port->Flush();
}

void DeliveryWatch::Drain() const
{
    port->Drain();
}

void DeliveryWatch::setBreak(bool on) const
{
    port->setBreak(on);
}

void DeliveryWatch::Open()
{
    port->Open();
}

void DeliveryWatch::Close()
{
    port->Close();
}

int DeliveryWatch::Read(unsigned char* buffer, unsigned int length)
{
    return port->Read(buffer, length);
}

int DeliveryWatch::Write(const unsigned char* data, int length)
{
    int sent = 0;
    try {
        sent = port->Write(data, length);
    } catch (...) {
        if (!FitsOneReport(length))
            ++reached;
        throw;
    }
    ++reached;
    return sent;
}

bool DeliveryWatch::FitsOneReport(int length) const
{
    // Any other port, or one whose report size is not known, may have passed on part of the bytes.
    const auto* hid = dynamic_cast<const qor::CHIDPort*>(port);
    return hid && length <= hid->getOutputReportLength() - kReportHeaderBytes;
}

// Counts the output reports of a change that the device has taken.
#include "link/DeliveryWatch.h"

#include "link/CHIDPort.h"

DeliveryWatch::DeliveryWatch(const qor::CHIDPort& port) : port(&port), mark(port.getReportsTaken()) {}

bool DeliveryWatch::AnythingMayHaveArrived() const
{
    return port->getReportsTaken() > mark;
}

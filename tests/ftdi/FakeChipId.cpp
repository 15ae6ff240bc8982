// A stand-in for the chip-id library: reports the chip id scripted on the fake driver's device behind the handle.
#include "tests/ftdi/FakeFtdi.h"

using namespace zelutil::ftdi;

extern "C" Status FTID_GetChipIDFromHandle(Handle handle, Word32* chipId)
{
    if (!handle)
        return kInvalidHandle;
    *chipId = static_cast<const fakeftdi::Device*>(handle)->chipId;
    return kOk;
}

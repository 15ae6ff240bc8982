#pragma once

namespace zelutil {

/// Byte-traffic reports of a port or a transfer; mixed into the classes that want them.
class MIONotifier {
public:
    /// One byte written.
    virtual void byteTxed() = 0;
    /// One byte read.
    virtual void byteRxed() {}
    /// A port's Write started.
    virtual void dataTxed() {}
    /// A port's Read started.
    virtual void dataRxed() {}

protected:
    // Never deleted through this interface.
    ~MIONotifier() = default;
};

} // namespace zelutil

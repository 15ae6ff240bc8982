#pragma once
// The check job: asks the update server what it has for the connected controller.
#include "rpc/updaterpc.pb.h"
#include "update/CRPCFuture.h"

class CUpdater;

/// Opens its own connection, reads the bootloader state and the serial number, and runs a CHECK exchange whose
/// last reply holds the page the updater shows.
class CChkUpdateFuture : public CRPCFuture {
public:
    CChkUpdateFuture() = default;
    /// Nothing of its own.
    ~CChkUpdateFuture() override;

    /// The work, on the worker thread; failures become m_errorText and false.
    bool Call() override;
    /// Marks success and hands the job to the updater.
    void Success() override;
    /// Marks failure and hands the job to the updater.
    void Fail() override;

    CUpdater* m_owner = nullptr;       ///< receives the outcome (not owned)
    qorcode::pbResponse m_response;    ///< the last reply of the last check
    bool m_serialUnavailable = false;  ///< the bootloader reported a state other than 4: no serial number sent
};

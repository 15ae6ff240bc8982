#pragma once
// The update job: runs the update exchange that the server drives.
#include "update/CRPCFuture.h"

class CUpdater;

/// Opens its own connection and runs a FIRMWARE_UPDATE exchange: relayed commands, image, datapack, files.
class CUpdateFWFuture : public CRPCFuture {
public:
    CUpdateFWFuture() = default;
    /// Nothing of its own.
    ~CUpdateFWFuture() override;

    /// The work, on the worker thread; failures become m_errorText and false.
    bool Call() override;
    /// Tells the updater that the update completed.
    void Success() override;
    /// Ends the server's session on this side and shows the failure.
    void Fail() override;

    CUpdater* m_owner = nullptr; ///< receives the outcome (not owned)
};

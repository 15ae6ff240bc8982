#pragma once

#include <cstddef>

/// Creates this run's encrypted log file in the user data folder, writes its header and installs the log target.
/// When the folder, the file, the key or the cipher cannot be set up, the run has no log (logging is off).
void InitLogging();

/// InitLogging with the given public key (DER SubjectPublicKeyInfo) in place of the built-in one; a key that
/// does not parse or encrypt leaves the run without a log, like a file that cannot be opened.
void InitLoggingFor(const unsigned char* publicKeyDer, size_t size);

/// The RSA public key that log file keys are encrypted for (DER SubjectPublicKeyInfo), built in at build time.
const unsigned char* LogPublicKeyData();

/// The length of the built-in public key in bytes.
size_t LogPublicKeySize();

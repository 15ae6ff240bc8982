#include "app/InitLogging.h"

#include "app/wxLogWxStream.h"
#include "platform/CryptoSetup.h"
#include "util/Cipher.h"
#include "util/EncryptOutputStream.h"

#include <memory>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>
#include <wx/wfstream.h>

namespace {

constexpr size_t fileKeyLength = 56;
constexpr size_t ivLength = 8;
const char magic[] = "0A0A0A0A";

/// What goes in front of the cipher text: the random file key and IV, and the key encrypted for support.
struct LogHeader {
    unsigned char key[fileKeyLength];
    unsigned char iv[ivLength];
    std::vector<unsigned char> encryptedKey;

    ~LogHeader() { OPENSSL_cleanse(key, sizeof key); }
};

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct PkeyCtxFree {
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};

/// Fills the header; false when the built-in key, the random generator or the encryption fails.
bool makeHeader(LogHeader& header, const unsigned char* der, size_t derSize)
{
    std::unique_ptr<EVP_PKEY, PkeyFree> publicKey(d2i_PUBKEY(nullptr, &der, static_cast<long>(derSize)));
    if (!publicKey)
        return false;
    std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree> ctx(EVP_PKEY_CTX_new(publicKey.get(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_OAEP_PADDING) <= 0)
        return false;

    if (RAND_bytes(header.key, sizeof header.key) != 1)
        return false;

    size_t length = 0;
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &length, header.key, sizeof header.key) <= 0)
        return false;
    header.encryptedKey.resize(length);
    if (EVP_PKEY_encrypt(ctx.get(), header.encryptedKey.data(), &length, header.key, sizeof header.key) <= 0)
        return false;
    header.encryptedKey.resize(length);
    // Readers expect exactly one modulus-sized block at offset 8.
    if (static_cast<int>(length) != EVP_PKEY_get_size(publicKey.get()))
        return false;

    return RAND_bytes(header.iv, sizeof header.iv) == 1;
}

/// The run has no log: nothing is logged and the toolkit makes no target of its own.
void goWithoutLog()
{
    wxLog::EnableLogging(false);
    wxLog::DontCreateOnDemand();
    wxLog::SetLogLevel(wxLOG_Info);
}

/// "vuCANconfig-<date>.log", or the first free "vuCANconfig-<date>-<N>.log".
wxString logFileName(const wxString& folder, const wxString& date, unsigned long n)
{
    const wxString name = n == 0 ? wxString::Format("vuCANconfig-%s.log", date)
                                 : wxString::Format("vuCANconfig-%s-%lu.log", date, n);
    return wxFileName(folder, name).GetFullPath();
}

/// Creates the file without ever opening an existing one: a file of an earlier run (or of another instance
/// that took the same name a moment ago) is never truncated.
std::unique_ptr<wxFileOutputStream> createLogFile(const wxString& folder, wxString& path)
{
    wxLogNull quiet;
    const wxString date = wxDateTime::Today().Format("%Y-%m-%d");
    for (unsigned long n = 0;; ++n) {
        path = logFileName(folder, date, n);
        if (wxFileExists(path))
            continue;
        wxFile file;
        if (file.Create(path, false, wxS_DEFAULT))
            return std::make_unique<wxFileOutputStream>(file.Detach());
        // Lost a race for the name: try the next one; any other failure ends the search.
        if (!wxFileExists(path))
            return nullptr;
    }
}

} // namespace

void InitLogging()
{
    InitLoggingFor(LogPublicKeyData(), LogPublicKeySize());
}

void InitLoggingFor(const unsigned char* publicKeyDer, size_t size)
{
    delete wxLog::SetActiveTarget(nullptr);

    const wxString folder = wxStandardPaths::Get().GetUserDataDir();
    if (!wxDirExists(folder)) {
        bool created;
        {
            wxLogNull quiet; // the toolkit's own system-error record would only repeat ours
            created = wxMkdir(folder, 0777);
        }
        if (!created) {
            wxLogError("Failed to create data directory!");
            return;
        }
    }

    // Blowfish lives in OpenSSL's legacy provider, which must be loaded before the cipher starts.
    platform::initCrypto();

    // The header is made before the file exists, so a failing key or random generator leaves no empty file.
    LogHeader header;
    if (!makeHeader(header, publicKeyDer, size)) {
        goWithoutLog();
        return;
    }

    wxString path;
    std::unique_ptr<wxFileOutputStream> file = createLogFile(folder, path);
    if (!file || !file->IsOk()) {
        goWithoutLog();
        return;
    }

    file->Write(magic, sizeof magic - 1);
    file->Write(header.encryptedKey.data(), header.encryptedKey.size());
    file->Write(header.iv, sizeof header.iv);

    auto cipher = std::make_unique<EncryptOutputStream>(*file, Cipher(EVP_bf_cbc()), header.key, header.iv);
    if (!cipher->isCipherReady()) {
        // A header without a body helps nobody.
        cipher.reset();
        file.reset();
        wxLogNull quiet;
        wxRemoveFile(path);
        goWithoutLog();
        return;
    }

    new wxLogWxStream(cipher.release(), file.release());
    wxLog::EnableLogging(true);
    wxLog::SetLogLevel(wxLOG_Info);
}

#pragma once
// Certificates made for one test run: a CA, and a server certificate for 127.0.0.1 and localhost signed by it.
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <string>

namespace testsupport {

/// A certificate with its private key; owns both.
struct TestCertificate {
    X509* certificate = nullptr;
    EVP_PKEY* key = nullptr;

    TestCertificate() = default;
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;
    ~TestCertificate()
    {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }

    /// The certificate in PEM form.
    std::string pem() const
    {
        BIO* bio = BIO_new(BIO_s_mem());
        PEM_write_bio_X509(bio, certificate);
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        std::string text(data, static_cast<size_t>(length));
        BIO_free(bio);
        return text;
    }
};

namespace detail {

inline void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

} // namespace detail

/// Validity and names of a server certificate; the defaults make a sound one for this machine.
struct CertificateTerms {
    long validFromSeconds = -60;                          ///< from now
    long validToSeconds = 3600;                           ///< from now
    const char* names = "IP:127.0.0.1,DNS:localhost";     ///< subject alternative names
};

/// A new EC P-256 certificate named `commonName`, valid for an hour. Signed by `issuer` when given (a server
/// certificate for 127.0.0.1 and localhost, or as `terms` say), else self-signed as a CA.
inline void makeTestCertificate(TestCertificate& made, const char* commonName, const TestCertificate* issuer = nullptr,
                                long serial = 4711, const CertificateTerms& terms = CertificateTerms())
{
    made.key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
    made.certificate = X509_new();
    X509* certificate = made.certificate;
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), terms.validFromSeconds);
    X509_gmtime_adj(X509_getm_notAfter(certificate), terms.validToSeconds);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    X509_set_pubkey(certificate, made.key);
    X509* signer = issuer ? issuer->certificate : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(signer));
    if (issuer) {
        detail::addExtension(certificate, signer, NID_basic_constraints, "critical,CA:FALSE");
        detail::addExtension(certificate, signer, NID_subject_alt_name, terms.names);
        detail::addExtension(certificate, signer, NID_ext_key_usage, "serverAuth");
    } else {
        detail::addExtension(certificate, signer, NID_basic_constraints, "critical,CA:TRUE");
        detail::addExtension(certificate, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    detail::addExtension(certificate, signer, NID_subject_key_identifier, "hash");
    X509_sign(certificate, issuer ? issuer->key : made.key, EVP_sha256());
}

} // namespace testsupport

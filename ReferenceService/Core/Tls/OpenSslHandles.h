#pragma once

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace mws {

// Owning handles for the OpenSSL objects the service creates.
//
// THREADING CONTRACT: plain owning pointers; one owner at a time.
template <typename T, void (*Free)(T*)>
struct OpenSslFree {
    void operator()(T* pointer) const { Free(pointer); }
};

using EvpKey = std::unique_ptr<EVP_PKEY, OpenSslFree<EVP_PKEY, EVP_PKEY_free>>;
using X509Handle = std::unique_ptr<X509, OpenSslFree<X509, X509_free>>;
using X509NameHandle = std::unique_ptr<X509_NAME, OpenSslFree<X509_NAME, X509_NAME_free>>;
using X509ExtensionHandle =
    std::unique_ptr<X509_EXTENSION, OpenSslFree<X509_EXTENSION, X509_EXTENSION_free>>;
using BioHandle = std::unique_ptr<BIO, OpenSslFree<BIO, BIO_free_all>>;
using GeneralNames = std::unique_ptr<GENERAL_NAMES, OpenSslFree<GENERAL_NAMES, GENERAL_NAMES_free>>;

}  // namespace mws

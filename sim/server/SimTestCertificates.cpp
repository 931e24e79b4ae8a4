/*
 * Creates and checks, with OpenSSL, the test certificate authority and server certificate the
 * simulated server uses. MakeTestCertificates generates two P-256 keys and has MakeCertificate
 * build a self-signed CA and a server certificate signed by it. It then writes ca.pem, server.pem
 * and server.key through OpenForWriting with fixed file modes. TestCertificatesUsable reports
 * whether a folder's files are present and the server certificate is not about to expire.
 * unique_ptr aliases with custom deleters free each OpenSSL object and close each file on every
 * return path.
 */
#include "SimTestCertificates.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace {

// Thirty days after issue.
constexpr long ValidityS = 30L * 24 * 3600;
constexpr long ClockSkewS = 3600;  // valid from an hour ago, so a slightly slow clock still accepts it
// A server certificate that expires within this day counts as no longer usable.
constexpr long RenewBeforeS = 24L * 3600;

struct TKeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct TCertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct TFileClose {
  void operator()(FILE* file) const { std::fclose(file); }
};
using TKey = std::unique_ptr<EVP_PKEY, TKeyFree>;
using TCert = std::unique_ptr<X509, TCertFree>;
using TFile = std::unique_ptr<FILE, TFileClose>;

// The context names the issuer and the subject because the key-identifier extensions read them.
// "hash" hashes the subject's public key, and "keyid:always" copies the issuer's subject key
// identifier.
bool AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) return false;
  const bool added = X509_add_ext(cert, extension, -1) == 1;
  // X509_add_ext stores its own copy, so the local extension is freed either way.
  X509_EXTENSION_free(extension);
  return added;
}

// A certificate for `key` named `commonName`, with a random serial; self-signed unless an issuer is given.
TCert MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, bool authority) {
  TCert cert(X509_new());
  if (!cert) return nullptr;
  unsigned char serial[16];
  if (RAND_bytes(serial, sizeof serial) != 1) return nullptr;
  // Clearing the top bit keeps the 16-byte big-endian value positive, as a certificate serial must
  // be.
  serial[0] &= 0x7F;  // a positive serial number
  BIGNUM* serialNumber = BN_bin2bn(serial, sizeof serial, nullptr);
  const bool serialSet = serialNumber && BN_to_ASN1_INTEGER(serialNumber, X509_get_serialNumber(cert.get()));
  BN_free(serialNumber);
  if (!serialSet) return nullptr;

  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("PEMURida test"), -1, -1,
                             0);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  // A self-signed certificate is its own signer, so its issuer name is the subject set just above.
  X509* signer = issuer ? issuer : cert.get();
  EVP_PKEY* signerKey = issuer ? issuerKey : key;
  const bool ok =
      X509_set_version(cert.get(), 2) == 1 && X509_gmtime_adj(X509_getm_notBefore(cert.get()), -ClockSkewS) &&
      X509_gmtime_adj(X509_getm_notAfter(cert.get()), ValidityS) &&
      X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1 && X509_set_pubkey(cert.get(), key) == 1 &&
      AddExtension(cert.get(), signer, NID_subject_key_identifier, "hash") &&
      AddExtension(cert.get(), signer, NID_authority_key_identifier, "keyid:always") &&
      (authority ? AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE,pathlen:0") &&
                       AddExtension(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign")
                 : AddExtension(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE") &&
                       AddExtension(cert.get(), signer, NID_key_usage, "critical,digitalSignature") &&
                       AddExtension(cert.get(), signer, NID_ext_key_usage, "serverAuth") &&
                       AddExtension(cert.get(), signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")) &&
      X509_sign(cert.get(), signerKey, EVP_sha256()) > 0;
  // Any failed step gives nullptr, and the unique_ptr frees the half-built certificate.
  return ok ? std::move(cert) : nullptr;
}

// Opens `path` for writing with `mode` from the start, so a key is never readable by others even for a moment.
TFile OpenForWriting(const std::filesystem::path& path, mode_t mode, std::string& error) {
  // open applies the mode only when it creates the file, and the umask reduces it. fchmod sets the
  // mode exactly, also for a file that already existed, and O_TRUNC drops any old content.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0 || fchmod(fd, mode) != 0) {
    error = path.string() + ": " + std::strerror(errno);
    if (fd >= 0) close(fd);
    return nullptr;
  }
  // On success the FILE owns fd, and closing the FILE closes the descriptor. When fdopen fails,
  // the descriptor is closed by hand.
  TFile file(fdopen(fd, "w"));
  if (!file) {
    error = path.string() + ": " + std::strerror(errno);
    close(fd);
  }
  return file;
}

bool WriteCertificate(const std::filesystem::path& path, X509* cert, std::string& error) {
  TFile file = OpenForWriting(path, 0644, error);
  if (!file) return false;
  // fflush brings buffered write errors to light while they can still be reported; TFile closes
  // the file afterwards.
  if (PEM_write_X509(file.get(), cert) != 1 || std::fflush(file.get()) != 0) {
    error = path.string() + ": cannot write the certificate";
    return false;
  }
  return true;
}

bool WriteKey(const std::filesystem::path& path, EVP_PKEY* key, std::string& error) {
  // Mode 0600 lets only the owner read the private key.
  TFile file = OpenForWriting(path, 0600, error);
  if (!file) return false;
  if (PEM_write_PrivateKey(file.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
      std::fflush(file.get()) != 0) {
    error = path.string() + ": cannot write the key";
    return false;
  }
  return true;
}

}  // namespace

bool MakeTestCertificates(const std::filesystem::path& folder, std::string& error) {
  std::error_code made;
  // create_directories makes any missing parents and treats an existing folder as success.
  std::filesystem::create_directories(folder, made);
  if (made) {
    error = folder.string() + ": " + made.message();
    return false;
  }
  const TKey caKey(EVP_EC_gen("P-256"));
  const TKey serverKey(EVP_EC_gen("P-256"));
  if (!caKey || !serverKey) {
    error = "cannot make an EC P-256 key";
    return false;
  }
  const TCert ca = MakeCertificate(caKey.get(), "PEMURida test CA", nullptr, nullptr, true);
  // The server certificate is attempted only once the CA exists, so a null server covers either
  // failure.
  const TCert server = ca ? MakeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), false) : nullptr;
  if (!server) {
    error = "cannot make the test certificates";
    return false;
  }
  // && stops at the first failed write and leaves files already written in place. caKey is freed
  // on return without ever being written.
  return WriteCertificate(folder / "ca.pem", ca.get(), error) &&
         WriteCertificate(folder / "server.pem", server.get(), error) &&
         WriteKey(folder / "server.key", serverKey.get(), error);
}

bool TestCertificatesUsable(const std::filesystem::path& folder) {
  // ca.pem and server.key are only tested for existence, while server.pem is opened and parsed.
  if (!std::filesystem::exists(folder / "ca.pem") || !std::filesystem::exists(folder / "server.key")) return false;
  const TFile file(std::fopen((folder / "server.pem").c_str(), "r"));
  if (!file) return false;
  const TCert cert(PEM_read_X509(file.get(), nullptr, nullptr, nullptr));
  if (!cert) return false;
  std::time_t soon = std::time(nullptr) + RenewBeforeS;
  // X509_cmp_time is positive only when notAfter lies after `soon`, one day ahead. Its 0 on error
  // also counts as unusable.
  return X509_cmp_time(X509_get0_notAfter(cert.get()), &soon) > 0;
}

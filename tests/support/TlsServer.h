// TLS for the tests' HTTP server: a self-signed certificate for 127.0.0.1 made by the openssl
// command line tool, and the server's transport that speaks TLS with it (OpenSSL's libssl).
#pragma once

#include <memory>
#include <string>

#include "tests/support/HttpServer.h"
#include "tests/support/TempFolder.h"

class TlsCertificate {
 public:
  // Makes the key and the certificate in a folder of its own; throws when openssl fails.
  TlsCertificate();
  const std::string& CertificateFile() const { return certificate_; }
  const std::string& KeyFile() const { return key_; }

 private:
  TempDir folder_{"zumbel-tls"};
  std::string certificate_;
  std::string key_;
};

// The transport for HttpServer: every connection is a TLS server connection with the
// certificate.
std::shared_ptr<HttpTransport> TlsTransport(const TlsCertificate& certificate);

/*
 * Reads the certificate file with QSslCertificate::fromPath (PEM by default) and adds it to a copy
 * of Qt's default configuration, which then becomes the default.
 */
#include "tests/support/TlsTrust.h"

#include <QSslCertificate>
#include <QSslConfiguration>

#include "tests/support/TlsServer.h"

void TrustInQt(const TlsCertificate& certificate) {
  QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
  configuration.addCaCertificates(
      QSslCertificate::fromPath(QString::fromStdString(certificate.CertificateFile())));
  QSslConfiguration::setDefaultConfiguration(configuration);
}

// Makes Qt's TLS trust a test's certificate.
#pragma once

class TlsCertificate;

// Adds the certificate to the authorities of Qt's default TLS configuration, which every TLS
// connection made afterwards starts from, for the rest of the process.
void TrustInQt(const TlsCertificate& certificate);

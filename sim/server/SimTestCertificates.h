#pragma once
// Certificates for the stand-in server, made at test time so no private key ever sits in the repository.

#include <filesystem>
#include <string>

// Makes a test CA and a server certificate for 127.0.0.1 and localhost signed by it (EC P-256, valid for 30 days)
// in `folder`: "ca.pem", "server.pem" and "server.key" (owner-only). The CA's key is never written. False with
// `error` set when the folder or a file cannot be written.
bool MakeTestCertificates(const std::filesystem::path& folder, std::string& error);

// Whether `folder` holds all three files and "server.pem" stays valid for at least another day.
bool TestCertificatesUsable(const std::filesystem::path& folder);

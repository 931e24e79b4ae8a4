#pragma once
// What pemu-server is asked to run: its command line (described in sim/README.md).

#include "TSimServer.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

struct TServerFaultSpec {
  std::string Path;
  TSimServerFault Fault = SimServerFaultServerError;
  int Count = 1;
};

struct TServerSetup {
  TSimServerOptions Options;      // certificate paths are filled from CertDir by the program
  std::filesystem::path CertDir;  // empty: "pemu-certs" in the user's runtime folder (PrepareCertDir)
  bool MakeCerts = false;
  std::vector<TServerFaultSpec> Faults;
  bool Help = false;
};

// A fault's name: "401", "500", "stall", "malformed", "redirect", "other-device", "missing-keys", "ill-typed".
bool ParseSimServerFault(std::string_view name, TSimServerFault& fault);

// The program's arguments (argv[0] excluded). `environmentPassword` is PEMU_SERVER_PASSWORD (nullptr when unset):
// the password of a --user given without one, so it need not show in the process list.
bool ParseServerCommandLine(const std::vector<std::string>& args, const char* environmentPassword,
                            TServerSetup& setup, std::string& error);

// Fills an empty CertDir with its default, makes a missing folder (0700) when certificates are to be made, and
// refuses a folder another user owns or may write into: whoever can change its files chooses the certificate
// authority the clients are told to trust and the server's key.
bool PrepareCertDir(TServerSetup& setup, std::string& error);

std::string ServerUsage();

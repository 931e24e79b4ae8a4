// pemu-server: a stand-in remote-configuration server on 127.0.0.1 with simulated remote devices.

#include "ServerOptions.h"
#include "StopSignals.h"
#include "TSimServer.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char* argv[]) {
  TServerSetup setup;
  std::string error;
  // argv + 1 skips the program name. The password comes from the environment and may be absent.
  if (!ParseServerCommandLine(std::vector<std::string>(argv + 1, argv + argc), std::getenv("PEMU_SERVER_PASSWORD"),
                              setup, error)) {
    std::cerr << "pemu-server: " << error << "\n\n" << ServerUsage();
    // Exit code 2 marks a command-line error; setup failures below return 1.
    return 2;
  }
  if (setup.Help) {
    std::cout << ServerUsage();
    return 0;
  }

  if (!PrepareCertDir(setup, error)) {
    std::cerr << "pemu-server: " << error << '\n';
    return 1;
  }

  const TStopSignals stopSignals;  // before any thread starts

  const std::filesystem::path caFile = setup.CertDir / "ca.pem";
  setup.Options.CertFile = setup.CertDir / "server.pem";
  setup.Options.KeyFile = setup.CertDir / "server.key";
  // Certificates are made only when asked for and when the existing ones are not usable.
  if (setup.MakeCerts && !TestCertificatesUsable(setup.CertDir) && !MakeTestCertificates(setup.CertDir, error)) {
    std::cerr << "pemu-server: " << error << '\n';
    return 1;
  }

  TSimServer server;
  if (!server.Start(setup.Options)) {
    std::cerr << "pemu-server: " << server.ErrorText() << '\n';
    return 1;
  }
  // Faults are queued only after the server has started.
  for (const TServerFaultSpec& fault : setup.Faults) server.QueueFault(fault.Path, fault.Fault, fault.Count);

  // The port goes to stdout and is flushed by endl; everything else goes to stderr.
  std::cout << "pemu-server: listening on 127.0.0.1:" << server.Port() << std::endl;
  std::cerr << "pemu-server: clients trust " << std::filesystem::absolute(caFile).string() << '\n';
  for (const auto& [deviceId, addresses] : setup.Options.Devices) {
    std::cerr << "pemu-server: device " << deviceId << ", sensors at";
    // A device with no listed addresses is reported as one sensor at address 1.
    if (addresses.empty()) std::cerr << " 1";
    for (const std::uint8_t address : addresses) std::cerr << ' ' << int(address);
    std::cerr << " (19200 baud)\n";
  }

  // Blocks until a stop signal arrives, then stops the server before exiting.
  stopSignals.Wait();
  server.Stop();
  return 0;
}

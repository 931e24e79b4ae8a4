#pragma once
// The link without a window: the port list (serial ports, configured paths, then the BLE adapter once its probe
// has answered), opening the chosen entry, the contact thread's life and end, the reopen after a port change, the
// search and the address choice. It runs on the GUI thread and touches no widget: the window mirrors the port
// list, shows the texts and asks its driver's side of the thread (TLinkEvents) from the host.

#include "SerialPorts.h"
#include "TContactDut.h"
#include "TDeviceList.h"
#include "TLinkEvents.h"

#include <QFutureWatcher>
#include <QObject>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

class TAdapterLibrary;
class TBleTransport;
class TSerialTransport;

// What the controller asks of whoever shows the link.
class TLinkControlHost {
 public:
  virtual ~TLinkControlHost() = default;
  // The line speed chosen for a new serial link; 0: "Авто".
  virtual int ChosenSpeedBaud() const = 0;
  // The driver's side of the next contact thread.
  virtual std::unique_ptr<TLinkEvents> MakeLinkEvents() = 0;
};

// What an address typed for the next exchange came to.
enum TAddressHandOver {
  AddressNoLink,   // no link is open: nothing to do
  AddressRefused,  // not 1-254: nothing posted
  AddressReady,    // posted when it differs from the one in use (a BLE link takes none)
};

class TLinkController final : public QObject {
  Q_OBJECT
 public:
  TLinkController(TLinkControlHost& host, TContactTimings timings, QObject* parent = nullptr);
  // Stops a link still open, as StopLink with no bound.
  ~TLinkController() override;

  // From the settings file, before the first rebuild and the first link.
  void SetExtraPorts(const QStringList& paths) { extraPorts_ = paths; }
  void SetDefaultPassword(const QString& password) { defaultPassword_ = password; }
  // The adapter library of the program's folder; without it the list has no BLE entry.
  void LoadAdapterLibrary();

  // The port list the window shows, and its chosen entry (-1 only while it is empty).
  const std::vector<TPortEntry>& Ports() const { return ports_; }
  int SelectedPort() const { return selected_; }
  void RebuildPortList();
  // The user's choice in the list: the link moves there (a port change ends the old link first).
  void ChoosePort(int index);
  // At start: the port of the last run, once it is listed (a BLE entry only after the probe has answered).
  void OpenLastPort(const QString& name);
  void OpenSelectedPort();

  // The running contact thread, or null when no link is open.
  TContactDut* Dut() const { return dut_.get(); }
  int LinkKind() const { return linkKind_; }
  // Counts opened links, so a modal prompt can tell its link is gone.
  int LinkGeneration() const { return linkGeneration_; }

  // Asks the thread to end, takes its waiting calls meanwhile and releases the link; past `boundMs` it emits
  // StopOverdue (again at each poll) and waits on. Nothing reopens afterwards.
  void StopLink(int boundMs);
  // The thread `ended` has run its last callback: release the link, and reopen only for a port change.
  void OnLinkEnded(TContactDut* ended);

  // A search of the line at `speedBaud` (0: every speed); false without a link.
  bool Search(int speedBaud);
  // What the address list shows for each found device: its address on a serial link, its number on BLE.
  QStringList FoundAddressItems() const;
  // The found device `index`, shown as `itemText`, becomes the one the link talks to; an item left from an
  // earlier search no longer names that entry and does nothing.
  void ChooseAddress(int index, const QString& itemText);
  void SetLineSpeed(std::uint32_t speedBaud);
  // Before an exchange: on a serial link the typed address goes to the thread when it differs from the one in use.
  TAddressHandOver HandOverTypedAddress(const QString& typed);

 signals:
  // Ports() or SelectedPort() changed.
  void PortListChanged();
  // The entry about to be opened is of `linkKind` (the strip follows it even when the open fails).
  void LinkKindChosen(int linkKind);
  // Opening an entry of `linkKind` failed; no link is open.
  void OpenFailed(int linkKind);
  void LinkStarted();
  void LinkReleased();
  // A stopping thread outlasts the bound StopLink was given.
  void StopOverdue();

 private:
  void StartLink(int linkKind, const QString& path);
  void ReleaseLink();
  void StartBleProbe();
  void BleProbeFinished();
  int FindPort(const QString& name) const;
  void Select(int index);
  QString AddressItemText(const DevListStruct& device) const;

  TLinkControlHost& host_;
  TContactTimings timings_;
  QStringList extraPorts_;
  QString defaultPassword_;
  bool closing_ = false;

  std::vector<TPortEntry> ports_;
  int selected_ = -1;

  TDeviceList foundDevices_;
  std::unique_ptr<TAdapterLibrary> adapters_;
  std::unique_ptr<TSerialTransport> serial_;
  std::unique_ptr<TBleTransport> ble_;
  std::unique_ptr<TLinkEvents> events_;
  std::unique_ptr<TContactDut> dut_;
  int linkKind_ = LinkSerial;
  int linkGeneration_ = 0;
  bool reopenAfterLinkEnd_ = false;  // a port change ended the link: open the selection when it is gone

  // BLE adapter probe, off the GUI thread; at most one at a time.
  QFutureWatcher<std::vector<TPortEntry>>* bleProbe_ = nullptr;
  std::vector<TPortEntry> bleEntries_;  // what the last probe found
  // From the probe's start until its answer is taken: a finished probe's answer waits in the event queue, and
  // until then the list still shows what the probe before it found.
  bool bleProbeAnswerPending_ = false;
  bool rebuildAfterProbe_ = false;
  QString bleChoiceAfterProbe_;   // the BLE entry chosen while the probe ran
  QString portToFindAfterProbe_;  // the last run's port when the serial part did not list it
};

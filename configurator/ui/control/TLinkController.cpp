/*
 * Keeps the port list and the one contact thread behind it, all on the GUI thread. RebuildPortList
 * takes the serial entries from ListSerialPorts with the extra paths, appends what the last BLE
 * probe found and starts a new probe off the GUI thread; BleProbeFinished swaps the BLE entries in
 * and carries out choices that waited for it. OpenSelectedPort opens a transport and StartLink
 * builds the thread over it, while a port change instead asks the running thread to end.
 * OnLinkEnded, reached through the events object's queued call, releases everything and reopens;
 * StopLink sets closing_, after which nothing reopens.
 */
#include "TLinkController.h"

#include "PlainNumber.h"
#include "SensorLimits.h"
#include "SensorOperations.h"
#include "TAdapterLibrary.h"
#include "TBleTransport.h"
#include "TSerialTransport.h"

#include <QDeadlineTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// Poll step of StopLink's wait: between polls the waiting calls are released, so a thread blocked
// on a callback can reach its end.
constexpr int LinkStopPollMs = 10;

}  // namespace

TLinkController::TLinkController(TLinkControlHost& host, TContactTimings timings, QObject* parent)
    : QObject(parent), host_(host), timings_(timings), adapters_(std::make_unique<TAdapterLibrary>()) {
  // A child of the controller; its finished signal reaches BleProbeFinished on the GUI thread.
  bleProbe_ = new QFutureWatcher<std::vector<TPortEntry>>(this);
  connect(bleProbe_, &QFutureWatcherBase::finished, this, &TLinkController::BleProbeFinished);
}

// A bound of -1 gives a QDeadlineTimer that never expires, so the destructor waits as long as the
// thread takes and never emits StopOverdue.
TLinkController::~TLinkController() { StopLink(-1); }

void TLinkController::LoadAdapterLibrary() { adapters_->LoadAdapterLibrary(); }

// --- port list --------------------------------------------------------------------------------------------------

int TLinkController::FindPort(const QString& name) const {
  for (std::size_t i = 0; i < ports_.size(); ++i)
    if (ports_[i].Name == name) return static_cast<int>(i);
  return -1;
}

void TLinkController::Select(int index) {
  selected_ = index;
  emit PortListChanged();
}

void TLinkController::RebuildPortList() {
  // The selection survives by name, not index; with no link open, kept is -1 and std::max turns it
  // into the first entry.
  const QString remembered = selected_ >= 0 ? ports_[static_cast<std::size_t>(selected_)].Name : QString();
  ports_ = ListSerialPorts(extraPorts_);
  // The adapter found last time stays listed until its new probe answers, so an open BLE link keeps its entry.
  ports_.insert(ports_.end(), bleEntries_.begin(), bleEntries_.end());
  const int kept = dut_ ? FindPort(remembered) : -1;
  Select(ports_.empty() ? -1 : std::max(kept, 0));
  // Without the adapter library no probe runs, and the list has only the serial part plus older
  // BLE entries.
  if (adapters_->Loaded()) StartBleProbe();
}

void TLinkController::StartBleProbe() {
  // Rebuilds asked while a probe runs collapse into one, done after that probe's answer is taken.
  if (bleProbeAnswerPending_) {
    rebuildAfterProbe_ = true;
    return;
  }
  // Asking an adapter for its version takes the adapter's own time; never on the GUI thread.
  bleProbeAnswerPending_ = true;
  // A raw pointer is captured: StopLink, and so the destructor, waits for the probe before
  // adapters_ is destroyed.
  TAdapterLibrary* library = adapters_.get();
  bleProbe_->setFuture(QtConcurrent::run([library] {
    std::vector<TPortEntry> entries;
    library->ListBleAdapters(entries);
    return entries;
  }));
}

void TLinkController::BleProbeFinished() {
  bleProbeAnswerPending_ = false;
  // Once StopLink has begun, the answer is dropped: nothing is listed, selected or opened.
  if (closing_) return;
  bleEntries_ = bleProbe_->result();
  const QString current = selected_ >= 0 ? ports_[static_cast<std::size_t>(selected_)].Name : QString();
  // Old BLE entries go wholesale; the selection follows the name chosen before the swap, else
  // falls to the first entry.
  std::erase_if(ports_, [](const TPortEntry& entry) { return entry.LinkKind == LinkBle; });
  ports_.insert(ports_.end(), bleEntries_.begin(), bleEntries_.end());
  const int kept = FindPort(current);
  Select(kept >= 0 ? kept : (ports_.empty() ? -1 : 0));

  // OpenLastPort's deferred request opens only if the probe listed that name and no link was
  // opened meanwhile.
  if (!portToFindAfterProbe_.isEmpty()) {
    const int last = FindPort(portToFindAfterProbe_);
    portToFindAfterProbe_.clear();
    if (last >= 0 && !dut_) {
      Select(last);
      OpenSelectedPort();
    }
  }
  // A BLE entry picked during the probe opens if still listed; a vanished one reports OpenFailed
  // only when no link is open.
  if (!bleChoiceAfterProbe_.isEmpty()) {
    const int chosen = FindPort(bleChoiceAfterProbe_);
    bleChoiceAfterProbe_.clear();
    if (chosen >= 0) {
      Select(chosen);
      OpenSelectedPort();
    } else if (!dut_) {
      emit OpenFailed(LinkBle);
    }
  }
  if (rebuildAfterProbe_) {
    rebuildAfterProbe_ = false;
    RebuildPortList();
  }
}

void TLinkController::ChoosePort(int index) {
  // Indices outside the list, such as -1 from an emptied view, are ignored.
  if (index < 0 || index >= static_cast<int>(ports_.size())) return;
  Select(index);
  OpenSelectedPort();
}

void TLinkController::OpenLastPort(const QString& name) {
  if (name.isEmpty()) return;
  const int last = FindPort(name);
  // A name that is not listed, with no probe pending, is dropped without a message.
  if (last >= 0)
    ChoosePort(last);
  else if (bleProbeAnswerPending_)
    portToFindAfterProbe_ = name;
}

// --- the link's life --------------------------------------------------------------------------------------------

void TLinkController::OpenSelectedPort() {
  if (selected_ < 0) return;
  // A copy, since ports_ can be replaced while this entry is still in use.
  const TPortEntry entry = ports_[static_cast<std::size_t>(selected_)];
  emit LinkKindChosen(entry.LinkKind);
  // A later choice replaces one that waits for the probe.
  bleChoiceAfterProbe_.clear();

  // With a link open only a different path counts; choosing the entry in use does nothing.
  if (dut_) {
    // A port change: the old thread ends first; its end opens the new selection.
    if (dut_->PortName() != entry.Path) {
      reopenAfterLinkEnd_ = true;
      dut_->RequestTerminate();
    }
    return;
  }
  if (entry.LinkKind == LinkSerial) {
    serial_ = std::make_unique<TSerialTransport>(entry.Path);
    // A failed open leaves no transport behind, so the next attempt starts from nothing.
    if (!serial_->Open()) {
      serial_.reset();
      emit OpenFailed(LinkSerial);
      return;
    }
  } else {
    if (bleProbeAnswerPending_) {
      // The entry may be gone once the probe answers; the choice is kept by name, never by position.
      bleChoiceAfterProbe_ = entry.Name;
      return;
    }
    if (!adapters_->OpenAdapter()) {
      emit OpenFailed(LinkBle);
      return;
    }
    ble_ = std::make_unique<TBleTransport>(*adapters_);
  }
  StartLink(entry.LinkKind, entry.Path);
}

void TLinkController::StartLink(int linkKind, const QString& path) {
  linkKind_ = linkKind;
  // Bumped before the thread exists, so a prompt opened for the previous link sees a different
  // number.
  ++linkGeneration_;
  events_ = host_.MakeLinkEvents();
  TContactOptions contactOptions;
  contactOptions.Timings = timings_;
  contactOptions.Operations = SensorOperationTable();
  contactOptions.Passwords.DefaultPassword = defaultPassword_.toStdString();
  // A BLE link takes no line speed and gets 0.
  const int speed = linkKind == LinkSerial ? host_.ChosenSpeedBaud() : 0;
  // The cast gives both branches of the conditional the common base type.
  TLinkTransport& transport = linkKind == LinkSerial ? static_cast<TLinkTransport&>(*serial_) : *ble_;
  dut_ = std::make_unique<TContactDut>(transport, *events_, foundDevices_, speed, contactOptions);
  // Attached before Start, so even the thread's first callback knows its link and controller.
  events_->Attach(dut_.get(), this);
  dut_->SetPortName(path);
  dut_->Start();
  emit LinkStarted();
}

void TLinkController::OnLinkEnded(TContactDut* ended) {
  // Only the live thread's end counts; an end queued for a link already released finds dut_ null
  // or different and is dropped.
  if (!dut_ || dut_.get() != ended) return;
  ReleaseLink();
  // Only a port change reopens, and never once StopLink has set closing_.
  if (reopenAfterLinkEnd_ && !closing_) {
    reopenAfterLinkEnd_ = false;
    if (!ports_.empty()) OpenSelectedPort();
  }
}

void TLinkController::ReleaseLink() {
  // The transport, the events object, the device list and the adapter library are the thread's until it has
  // ended; nothing of them goes before.
  dut_->Wait(-1);
  dut_.reset();
  events_.reset();
  if (serial_) serial_->Close();
  serial_.reset();
  // The adapter is closed only when this link was BLE.
  if (ble_) adapters_->CloseAdapter();
  ble_.reset();
  emit LinkReleased();
}

void TLinkController::StopLink(int boundMs) {
  // Set first, so a probe answer or link end still queued finds the controller closing.
  closing_ = true;
  reopenAfterLinkEnd_ = false;
  // Blocks until a running probe returns, so no probe outlives the library it uses.
  bleProbe_->waitForFinished();
  if (!dut_) return;
  // Callbacks stop waiting on the window before the end is asked, so the thread can notice the
  // request.
  events_->BeginClosing();
  dut_->RequestTerminate();
  const QDeadlineTimer deadline(boundMs);
  while (!dut_->Wait(LinkStopPollMs)) {
    events_->ReleaseWaitingCalls();
    // A transport stuck past the bound keeps the thread; whoever shows it decides what the wait looks like.
    if (deadline.hasExpired()) emit StopOverdue();
  }
  ReleaseLink();
}

// --- search and address -----------------------------------------------------------------------------------------

bool TLinkController::Search(int speedBaud) {
  if (!dut_) return false;
  // The speed travels as an owned payload with the message; 0 asks for every speed.
  dut_->Post(WM_DUT_SEARCH, std::make_unique<std::int32_t>(speedBaud));
  return true;
}

QString TLinkController::AddressItemText(const DevListStruct& device) const {
  return linkKind_ == LinkSerial ? QString::number(device.DevAddress) : QString::fromStdString(device.DevNumber);
}

QStringList TLinkController::FoundAddressItems() const {
  QStringList items;
  // A copy taken under the list's lock: the thread may be replacing it meanwhile.
  for (const DevListStruct& device : foundDevices_.Snapshot()) items << AddressItemText(device);
  return items;
}

void TLinkController::ChooseAddress(int index, const QString& itemText) {
  if (!dut_ || index < 0) return;
  // Read from the current list; nullopt when a later search left fewer entries.
  const std::optional<DevListStruct> device = foundDevices_.EntryAt(static_cast<std::size_t>(index));
  if (!device) return;
  // An item from an earlier search no longer matches this entry's text and does nothing.
  if (itemText != AddressItemText(*device)) return;
  if (linkKind_ == LinkSerial) {
    // Speed, then address, then the settings read, in this order on the thread's queue.
    dut_->Post(WM_DUT_SET_SPEED, static_cast<std::uint32_t>(device->DevSpeed));
    dut_->Post(WM_DUT_SET_ADDRESS, device->DevAddress);
    dut_->Post(WM_DUT_READ_SETTINGS);
  } else {
    // Only the name goes with the BLE connect request.
    auto request = std::make_unique<DevListStruct>();
    request->DevName = device->DevName;
    dut_->Post(WM_DUT_CONNECT_BLE, std::move(request));
  }
}

void TLinkController::SetLineSpeed(std::uint32_t speedBaud) {
  if (dut_) dut_->Post(WM_DUT_SET_SPEED, speedBaud);
}

TAddressHandOver TLinkController::HandOverTypedAddress(const QString& typed) {
  if (!dut_) return AddressNoLink;
  if (linkKind_ != LinkSerial) return AddressReady;
  // Example: " 7 " reads 7; "+7" or "0x7" refuse; twenty nines read as the largest 64-bit value
  // and fail SensorAddressRange.
  const std::optional<std::uint64_t> address = PlainNumber(typed.trimmed());
  if (!address || !SensorAddressRange.Holds(*address)) return AddressRefused;
  // The same address as in use posts nothing.
  if (*address != dut_->CurrentAddress()) dut_->Post(WM_DUT_SET_ADDRESS, static_cast<std::uint8_t>(*address));
  return AddressReady;
}

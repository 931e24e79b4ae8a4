#pragma once
// The numbered messages a driver posts to the contact thread. A message owns its payload: whatever happens to
// the message (handled, dropped, never taken because the thread ended), the payload is freed exactly once.

#include <cstdint>
#include <memory>

constexpr int WM_DUT_TERMINATE = 1026;    // end the loop when the current poll window closes
constexpr int WM_DUT_SEARCH = 1027;       // payload std::int32_t (else Value): speed, 0 = all five ("Авто")
constexpr int WM_DUT_SET_ADDRESS = 1028;  // Value: address in the low byte
constexpr int WM_DUT_SET_SPEED = 1029;    // Value: speed in baud; ignored on a BLE link
constexpr int WM_DUT_READ_SETTINGS = 1030;
constexpr int WM_DUT_WRITE_SETTINGS = 1031;  // payload ParamDUTWrite
constexpr int WM_DUT_UPDATE_FIRMWARE = 1032;
constexpr int WM_DUT_READ_LOG = 1033;
constexpr int WM_DUT_CLEAR_LOG = 1034;
constexpr int WM_DUT_READ_TARE = 1035;
constexpr int WM_DUT_WRITE_TARE = 1036;         // payload TTareTable
constexpr int WM_DUT_WRITE_CALIBRATION = 1037;  // payload TCalibrationRecord
constexpr int WM_DUT_CONNECT_BLE = 1038;        // payload DevListStruct
constexpr int WM_DUT_READ_HASH = 1042;
constexpr int WM_DUT_RESET_PASSWORD = 1043;  // payload TResetCode (16 bytes)
constexpr int WM_DUT_AUTOTARE_START = 1044;  // payload: 33-byte taring settings
constexpr int WM_DUT_AUTOTARE_STOP = 1045;
constexpr int WM_DUT_AUTOTARE_PAUSE = 1046;

class TDutPayload {
 public:
  virtual ~TDutPayload() = default;
};

template <class T>
class TDutPayloadOf final : public TDutPayload {
 public:
  explicit TDutPayloadOf(std::unique_ptr<T> value) : Value(std::move(value)) {}
  std::unique_ptr<T> Value;
};

struct TDutMessage {
  int Id = 0;
  std::uint32_t Value = 0;               // the number a message carries (address, speed)
  std::unique_ptr<TDutPayload> Payload;  // the object a message carries, if any

  // The payload when it is a T, else null; the message keeps ownership.
  template <class T>
  T* PayloadAs() const {
    auto* typed = dynamic_cast<TDutPayloadOf<T>*>(Payload.get());
    return typed ? typed->Value.get() : nullptr;
  }
};

template <class T>
TDutMessage MakeDutMessage(int id, std::unique_ptr<T> payload) {
  TDutMessage message;
  message.Id = id;
  if (payload) message.Payload = std::make_unique<TDutPayloadOf<T>>(std::move(payload));
  return message;
}

inline TDutMessage MakeDutMessage(int id, std::uint32_t value = 0) {
  TDutMessage message;
  message.Id = id;
  message.Value = value;
  return message;
}

#pragma once
// Sees from outside when a program's first frame reaches the screen: a connection of its own to the X server
// watches the root for new top-level windows and asks the server's damage extension to report the first drawing
// into each. A window counts once it is mapped, so a never-shown helper window of the toolkit cannot end the wait.
// The display is the one in $DISPLAY; nothing else may open windows on it while the watch runs.

#include <QString>

#include <cstdint>
#include <set>

struct xcb_connection_t;

class TFirstFrameWatch {
 public:
  // Starts watching at once, so it must be made before the program is started.
  TFirstFrameWatch();
  ~TFirstFrameWatch();
  TFirstFrameWatch(const TFirstFrameWatch&) = delete;
  TFirstFrameWatch& operator=(const TFirstFrameWatch&) = delete;

  bool Valid() const { return error_.isEmpty(); }
  QString ErrorText() const { return error_; }
  // True once a mapped top-level window made after the watch began has been drawn into; false after `timeoutMs`.
  bool WaitForFirstFrame(int timeoutMs);

 private:
  // Handles one event; true when it is the first frame.
  bool Handle(const void* event);

  xcb_connection_t* connection_ = nullptr;
  std::uint8_t damageEventBase_ = 0;
  std::set<std::uint32_t> mapped_;
  QString error_;
};

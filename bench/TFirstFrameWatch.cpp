#include "TFirstFrameWatch.h"

#include <QDeadlineTimer>

#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace {

// Events an X server sends on its own carry their type in the low seven bits; the top bit marks a sent event.
constexpr std::uint8_t EventTypeMask = 0x7f;

}  // namespace

TFirstFrameWatch::TFirstFrameWatch() {
  int screenNumber = 0;
  connection_ = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(connection_) != 0) {
    error_ = QStringLiteral("no X display (DISPLAY=%1)").arg(QString::fromLocal8Bit(std::getenv("DISPLAY")));
    return;
  }
  const xcb_query_extension_reply_t* damage = xcb_get_extension_data(connection_, &xcb_damage_id);
  if (damage == nullptr || damage->present == 0) {
    error_ = QStringLiteral("the X server has no damage extension");
    return;
  }
  damageEventBase_ = damage->first_event;
  // The extension serves a client only after it has agreed on a version.
  std::free(xcb_damage_query_version_reply(
      connection_, xcb_damage_query_version(connection_, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION),
      nullptr));

  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
  for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
  const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  const xcb_void_cookie_t selected =
      xcb_change_window_attributes_checked(connection_, screens.data->root, XCB_CW_EVENT_MASK, &mask);
  if (xcb_generic_error_t* failure = xcb_request_check(connection_, selected)) {
    std::free(failure);
    error_ = QStringLiteral("cannot watch the root window");
  }
}

TFirstFrameWatch::~TFirstFrameWatch() { xcb_disconnect(connection_); }

bool TFirstFrameWatch::WaitForFirstFrame(int timeoutMs) {
  if (!Valid()) return false;
  const QDeadlineTimer deadline(timeoutMs);
  while (true) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
      const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
      if (Handle(event)) return true;
    }
    if (xcb_connection_has_error(connection_) != 0) {
      error_ = QStringLiteral("the X connection broke");
      return false;
    }
    const qint64 leftMs = deadline.remainingTime();
    if (leftMs == 0) return false;
    pollfd readable{xcb_get_file_descriptor(connection_), POLLIN, 0};
    poll(&readable, 1, static_cast<int>(leftMs));
  }
}

bool TFirstFrameWatch::Handle(const void* event) {
  const auto* generic = static_cast<const xcb_generic_event_t*>(event);
  const std::uint8_t type = generic->response_type & EventTypeMask;
  if (type == XCB_CREATE_NOTIFY) {
    // Damage objects die with their window, so none is ever freed here. A window already gone yields an error
    // event, which is ignored.
    const auto* created = static_cast<const xcb_create_notify_event_t*>(event);
    xcb_damage_create(connection_, xcb_generate_id(connection_), created->window, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    xcb_flush(connection_);
    return false;
  }
  if (type == XCB_MAP_NOTIFY) {
    mapped_.insert(static_cast<const xcb_map_notify_event_t*>(event)->window);
    return false;
  }
  // Drawing into a window that is not on the screen does not show.
  return type == damageEventBase_ + XCB_DAMAGE_NOTIFY &&
         mapped_.count(static_cast<const xcb_damage_notify_event_t*>(event)->drawable) != 0;
}

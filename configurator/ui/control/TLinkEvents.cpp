/*
 * Hands a contact thread's end back to the controller without waiting for it.
 */
#include "TLinkEvents.h"

#include "TLinkController.h"

#include <QMetaObject>

void TLinkEvents::LinkEnded() {
  TContactDut* ended = dut_;
  QMetaObject::invokeMethod(
      controller_, [controller = controller_, ended] { controller->OnLinkEnded(ended); }, Qt::QueuedConnection);
}

#pragma once
// The tare table's read and write on the contact thread, and how a driver tells from the read's status texts
// whether it got the sensor's table.

#include <QString>

struct TOperationTable;

void RegisterTareOperations(TOperationTable& table);

// Follows a tare read's status texts. The read got the sensor's table when it ended in "Тарировка считана", or in
// "Тарировка отсутствует" with no failed count read before it (a sensor without a table: no points).
class TTareReadOutcome {
 public:
  void NoteStatus(const QString& text);
  bool TableRead() const;
  // The table is known to be empty: the read ends here without TareReadEnded's wait for points.
  bool SensorHasNoTable() const;
  QString LastStatus() const { return last_; }

 private:
  QString last_;
  bool countFailed_ = false;
};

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
  // Why a read that got no table stopped: the failed count read's text, else the last one (empty: none came).
  QString Reason() const { return countError_.isEmpty() ? last_ : countError_; }

 private:
  QString last_;
  QString countError_;
};

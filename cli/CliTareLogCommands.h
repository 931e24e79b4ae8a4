#pragma once
// pemuctl tare read [--out FILE] [--pdf FILE] (with the certificate's JSON twin), tare write FILE,
// tare verify FILE.json, log read, log clear: the tare-table and event-log operations run from a terminal.

class TCliRun;

int RunTareRead(TCliRun& run);
int RunTareWrite(TCliRun& run);
// Compares the sensor's table with a certificate's JSON twin: exit 0 when they agree, 1 with the differing rows.
int RunTareVerify(TCliRun& run);
int RunLogRead(TCliRun& run);
int RunLogClear(TCliRun& run);

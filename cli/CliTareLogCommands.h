#pragma once
// pemuctl tare read [--out FILE] [--pdf FILE], tare write FILE, log read, log clear: the tare-table and event-log
// operations run from a terminal.

class TCliRun;

int RunTareRead(TCliRun& run);
int RunTareWrite(TCliRun& run);
int RunLogRead(TCliRun& run);
int RunLogClear(TCliRun& run);

#pragma once
// pemuctl history, diff --snapshot ID, restore ID and undo: the connected sensor's snapshots, what differs from
// one, and putting one back.

class TCliRun;

int RunHistory(TCliRun& run);
int RunDiff(TCliRun& run);
int RunRestore(TCliRun& run);
int RunUndo(TCliRun& run);

#pragma once
// pemuctl remote compose, send and status: the command window's "S485=" lines and its server exchanges from a
// terminal. No port is opened.

class TCliRun;

int RunRemoteCompose(TCliRun& run);
int RunRemoteSend(TCliRun& run);
int RunRemoteStatus(TCliRun& run);

/*
 * Windows form of DebuggerAttached: true while a user-mode debugger is attached.
 */
#include "DebuggerCheck.h"

#include <windows.h>

bool DebuggerAttached() { return IsDebuggerPresent() != FALSE; }

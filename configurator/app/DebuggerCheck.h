#pragma once
// Release packages end at start when a debugger is attached (CMake option PEMU_DEBUGGER_CHECK); test and
// developer builds leave it off.

#ifdef PEMU_DEBUGGER_CHECK_ENABLED
inline constexpr bool DebuggerCheckEnabled = true;
#else
inline constexpr bool DebuggerCheckEnabled = false;
#endif

bool DebuggerAttached();

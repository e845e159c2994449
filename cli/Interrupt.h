#pragma once

// SIGINT and SIGTERM do not end zerant-cli at once: the handlers installed
// here only note the signal, and the run then finishes the line it is
// writing, reports the exchange in flight as interrupted and exits with
// 128 + the signal. SIGPIPE is ignored, so that a closed output pipe is a
// failed write the run reports, not a sudden end.
void InstallInterruptHandlers();

// The signal that asked the run to end; 0 while none came.
int InterruptSignal();

// The signal's name, "SIGINT" or "SIGTERM".
const char* InterruptSignalName(int signal);

#pragma once

// What one exchange of the window came to, as the command line reports it.
enum class ExchangeResult {
    Ok,
    Checked,       // (--dry-run) the input is usable; nothing but set's lookup was sent
    InvalidInput,  // refused input: nothing was sent
    NoAnswer,      // a time-out of the exchange or of one of its steps
    SendFailed,    // a request could not be sent, and nothing answered
    Refused,       // the device refused the SSID
    Declined,      // the question about a different address was answered No
    Interrupted,   // a signal ended the run while the exchange was under way
    Error,         // anything else
};

// The word for a result in the JSON output and the progress lines: ok,
// checked, invalid-input, no-answer, send-failed, refused, declined,
// interrupted or error.
const char* ResultWord(ExchangeResult result);

// The exit code for a result (an interrupted run exits by its signal instead).
int ExitCodeFor(ExchangeResult result);

#pragma once

// What one exchange of the window came to, as the command line reports it.
enum class ExchangeResult {
    Ok,
    InvalidInput,  // refused input: nothing was sent
    NoAnswer,      // a time-out of the exchange or of one of its steps
    Refused,       // the device refused the SSID
    Declined,      // the question about a different address was answered No
    Error,         // anything else
};

// The word for a result in the JSON output and the progress lines:
// ok, invalid-input, no-answer, refused, declined or error.
const char* ResultWord(ExchangeResult result);

// The exit code for a result.
int ExitCodeFor(ExchangeResult result);

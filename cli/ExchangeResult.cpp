/*
 * Turns the result of an exchange into its word and its exit code, through two switches that must
 * be kept in step with the enum. Neither has a default, so a compiler that warns about unhandled
 * enumerators can point out a new one.
 */
#include "ExchangeResult.h"

#include "CliOptions.h"

const char* ResultWord(ExchangeResult result) {
    switch (result) {
        case ExchangeResult::Ok:
            return "ok";
        case ExchangeResult::Checked:
            return "checked";
        case ExchangeResult::InvalidInput:
            return "invalid-input";
        case ExchangeResult::NoAnswer:
            return "no-answer";
        case ExchangeResult::SendFailed:
            return "send-failed";
        case ExchangeResult::Refused:
            return "refused";
        case ExchangeResult::Declined:
            return "declined";
        case ExchangeResult::Interrupted:
            return "interrupted";
        case ExchangeResult::Error:
            // Error leaves the switch to share the final return with any value outside the enum.
            break;
    }
    return "error";
}

int ExitCodeFor(ExchangeResult result) {
    switch (result) {
        case ExchangeResult::Ok:
        case ExchangeResult::Checked:
            return kExitOk;
        case ExchangeResult::InvalidInput:
            return kExitUsage;
        case ExchangeResult::NoAnswer:
            return kExitNoAnswer;
        case ExchangeResult::SendFailed:
            return kExitSendFailed;
        case ExchangeResult::Refused:
        // Both give the same exit code; only the word tells them apart.
        case ExchangeResult::Declined:
            return kExitRefused;
        case ExchangeResult::Interrupted:
        case ExchangeResult::Error:
            break;
    }
    return kExitError;
}

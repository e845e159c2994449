#include "ExchangeResult.h"

#include "CliOptions.h"

const char* ResultWord(ExchangeResult result) {
    switch (result) {
        case ExchangeResult::Ok:
            return "ok";
        case ExchangeResult::InvalidInput:
            return "invalid-input";
        case ExchangeResult::NoAnswer:
            return "no-answer";
        case ExchangeResult::Refused:
            return "refused";
        case ExchangeResult::Declined:
            return "declined";
        case ExchangeResult::Error:
            break;
    }
    return "error";
}

int ExitCodeFor(ExchangeResult result) {
    switch (result) {
        case ExchangeResult::Ok:
            return kExitOk;
        case ExchangeResult::InvalidInput:
            return kExitUsage;
        case ExchangeResult::NoAnswer:
            return kExitNoAnswer;
        case ExchangeResult::Refused:
        case ExchangeResult::Declined:
            return kExitRefused;
        case ExchangeResult::Error:
            break;
    }
    return kExitError;
}

#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "ExchangeResult.h"
#include "JsonWriter.h"

// What the command line reports for one exchange or batch row. Every command
// writes it with the same JSON keys, in this order, each meaning one thing:
//
//   command      "get", "set" or "batch"
//   line         (batch only) the row's line in the file
//   mac          the MAC address: normalised when it was accepted, else as given
//   requestedIp  the address to assign, as given; "" for get
//   ssid         the SSID to set, as given; "" when none
//   ip           the address the device reported; "" when it reported none
//   result       one of the words of ResultWord
//   message      the text of the last box of the exchange, or what the
//                command line says about the outcome; "" when neither
//   explain      (get --explain only) what this machine saw of the lookup,
//                an object (see ExplainLookupJson); it changes no other key
struct ResultRecord {
    const char* command = "get";
    std::size_t line = 0;  // batch rows only
    std::string mac;
    std::string requestedIp;
    std::string ssid;
    std::string ip;
    ExchangeResult result = ExchangeResult::Error;
    std::string message;
    std::optional<JsonWriter> explain;
};

struct ExchangeOutcome;

// The record of an outcome: mac, ip, result and message from it.
ResultRecord RecordOf(const char* command, const ExchangeOutcome& outcome,
                      const std::string& requestedIp, const std::string& ssid);

// The record as one JSON object on one line, without the line end.
std::string ResultJson(const ResultRecord& record);

/*
 * Builds the record of one exchange from its outcome and the request's values, and turns a record
 * into JSON whose keys follow the order of the calls.
 */
#include "ResultRecord.h"

#include <string_view>

#include "JsonWriter.h"
#include "WindowSession.h"

ResultRecord RecordOf(const char* command, const ExchangeOutcome& outcome,
                      const std::string& requestedIp, const std::string& ssid) {
    // line stays 0 and explain unset here, for the caller to fill in.
    ResultRecord record;
    record.command = command;
    record.mac = outcome.mac;
    record.requestedIp = requestedIp;
    record.ssid = ssid;
    record.ip = outcome.ip;
    record.result = outcome.result;
    record.message = outcome.message;
    return record;
}

std::string ResultJson(const ResultRecord& record) {
    JsonWriter json;
    json.Field("command", record.command);
    // Wrapped because == on two const char* would compare pointers, not letters.
    if (std::string_view(record.command) == "batch")
        json.Field("line", static_cast<long long>(record.line));
    json.Field("mac", record.mac)
        .Field("requestedIp", record.requestedIp)
        .Field("ssid", record.ssid)
        .Field("ip", record.ip)
        .Field("result", ResultWord(record.result))
        .Field("message", record.message);
    if (record.explain)
        json.Field("explain", *record.explain);
    return json.Text();
}

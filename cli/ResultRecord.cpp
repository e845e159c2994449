#include "ResultRecord.h"

#include <string_view>

#include "JsonWriter.h"

std::string ResultJson(const ResultRecord& record) {
    JsonWriter json;
    json.Field("command", record.command);
    if (std::string_view(record.command) == "batch")
        json.Field("line", static_cast<long long>(record.line));
    json.Field("mac", record.mac)
        .Field("requestedIp", record.requestedIp)
        .Field("ssid", record.ssid)
        .Field("ip", record.ip)
        .Field("result", ResultWord(record.result))
        .Field("message", record.message);
    return json.Text();
}

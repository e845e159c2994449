#include "DeviceSimulator.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "DeviceMessage.h"

namespace devicesim {
namespace {

const Ipv4Address kGroup{{224, 0, 1, 40}};

in_addr ToInAddr(const Ipv4Address& address) {
    in_addr out{};
    std::memcpy(&out.s_addr, address.bytes.data(), sizeof out.s_addr);
    return out;
}

std::string Sender(const Datagram& datagram) {
    return Ipv4Address::FromInAddr(datagram.from.sin_addr).ToString() + ":" +
           std::to_string(ntohs(datagram.from.sin_port));
}

void Report(const std::string& text) {
    std::fprintf(stderr, "zerant-devicesim: %s\n", text.c_str());
}

// Bytes outside printable ASCII as \xHH, so that a report stays one line.
std::string Printable(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += c;
        } else {
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 0xF];
        }
    }
    return text;
}

const char* Name(RequestType type) {
    switch (type) {
        case RequestType::Lookup:
            return "lookup";
        case RequestType::SetIp:
            return "SET IP";
        case RequestType::SetSsid:
            return "SET SSID";
    }
    return "request";
}

}  // namespace

DeviceSimulator::DeviceSimulator(const SimOptions& options, AddressAssigner& assigner)
    : m_options(options), m_assigner(assigner) {
    for (const DeviceConfig& config : options.devices)
        m_devices.push_back({config.mac, config.ip, {}, config.silent, config.keepIp});
}

bool DeviceSimulator::TakeInitialAddresses(std::string& error) {
    return std::all_of(m_devices.begin(), m_devices.end(), [&](const EmulatedDevice& device) {
        return m_assigner.Hold(device.ip, error);
    });
}

std::string DeviceSimulator::Misdirected(const Datagram& datagram, RequestType type,
                                         const EmulatedDevice& device) const {
    const std::string port = std::to_string(datagram.localPort);
    if (type == RequestType::SetSsid && datagram.localPort != kSsidPort) {
        return "SET SSID on port " + port + ", taken on " + std::to_string(kSsidPort) + " only";
    }
    if (type != RequestType::SetSsid && datagram.localPort != m_options.port) {
        return std::string(Name(type)) + " on port " + port + ", which takes SET SSID only";
    }
    const Ipv4Address to = Ipv4Address::FromInAddr(datagram.to);
    if (to.IsMulticast() && to != kGroup)
        return "sent to the group " + to.ToString();
    if (!to.IsMulticast() && to != device.ip) {
        return "sent to " + to.ToString() + ", not to the device's address " + device.ip.ToString();
    }
    return {};
}

void DeviceSimulator::TakeAddress(EmulatedDevice& device, const Ipv4Address& address) {
    const std::string who = device.mac.ToString();
    if (m_options.keepIp || device.keepIp) {
        Report(who + " accepts SET IP " + address.ToString() + " and keeps " +
               device.ip.ToString());
        return;
    }
    if (!address.IsUsableByDevice()) {
        Report(who + " refuses SET IP " + address.ToString() + " and keeps " +
               device.ip.ToString());
        return;
    }
    std::string error;
    if (!m_assigner.Hold(address, error))
        Report(error);
    m_assigner.Release(device.ip);
    Report(who + " changes its address from " + device.ip.ToString() + " to " + address.ToString());
    device.ip = address;
}

std::vector<Answer> DeviceSimulator::Handle(const Datagram& datagram) {
    std::string whyNot;
    const auto request = DecodeRequest(datagram.bytes, whyNot);
    if (!request) {
        Report("ignored " + std::to_string(datagram.bytes.size()) + " bytes from " +
               Sender(datagram) + ": " + whyNot);
        return {};
    }
    const std::string what = std::string(Name(request->type)) + " for " +
                             request->device.ToString() + " from " + Sender(datagram);
    const auto device =
        std::find_if(m_devices.begin(), m_devices.end(),
                     [&](const EmulatedDevice& d) { return d.mac == request->device; });
    if (device == m_devices.end()) {
        Report("ignored " + what + ": no such device here");
        return {};
    }
    if (const std::string misdirected = Misdirected(datagram, request->type, *device);
        !misdirected.empty()) {
        Report("ignored " + what + ": " + misdirected);
        return {};
    }
    if (m_options.silent || device->silent) {
        Report("silent, not acting on " + what);
        return {};
    }

    ReplyFields reply;
    reply.requester = request->source;
    reply.device = device->mac;
    switch (request->type) {
        case RequestType::Lookup:
            reply.kind = wire::kKindLookup;
            reply.opcode = wire::kOpLookup;
            break;
        case RequestType::SetIp:
            TakeAddress(*device, request->ip);
            return {};
        case RequestType::SetSsid:
            device->ssid = request->ssid;
            Report(device->mac.ToString() + " stores the SSID '" + Printable(device->ssid) + "'");
            reply.kind = m_options.replyKind;
            reply.opcode = wire::kOpSetSsid;
            reply.status = m_options.ssidStatus;
            break;
    }
    reply.ip = m_options.reportIp.value_or(device->ip);
    Report("answering " + what + " with address " + reply.ip.ToString());
    std::vector<Answer> answers;
    answers.push_back({datagram.localPort, datagram.from, EncodeReply(reply), {}, 0});
    if (request->type == RequestType::SetSsid) {
        // A device answers from its own address, the one it was asked at
        // (a group is nobody's source: then the system chooses).
        if (!Ipv4Address::FromInAddr(datagram.to).IsMulticast())
            answers.back().from = datagram.to;
        if (m_options.ssidReplyFrom)
            answers.back().from = ToInAddr(*m_options.ssidReplyFrom);
        Report("sending the SET SSID reply from " +
               Ipv4Address::FromInAddr(answers.back().from).ToString());
    }
    if (request->type == RequestType::Lookup && m_options.foreignReply) {
        ReplyFields foreign = reply;
        foreign.device = m_options.foreignReply->mac;
        foreign.ip = m_options.foreignReply->ip;
        Report("then a lookup reply of " + foreign.device.ToString() + " with address " +
               foreign.ip.ToString() + " to " + Sender(datagram) + " " +
               std::to_string(m_options.foreignDelayMs) + " ms later");
        answers.push_back({datagram.localPort,
                           datagram.from,
                           EncodeReply(foreign),
                           {},
                           m_options.foreignDelayMs});
    }
    return answers;
}

}  // namespace devicesim

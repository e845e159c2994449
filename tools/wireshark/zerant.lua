-- Wireshark dissector for the Zerant device protocol.
--
-- Zerant multicasts its lookup and SET IP requests to 224.0.1.40 on its
-- UDP_PORT setting (2887 unless changed) and unicasts SET SSID to a device on
-- port 2887. A device answers from the port it was asked on to the utility's
-- own (ephemeral) port, so requests are recognised by their destination port
-- and replies by their source port; Wireshark's UDP table matches either.
--
-- Installed into Wireshark's global Lua plugin folder, it is loaded at every
-- start; otherwise load it with  wireshark -X lua_script:zerant.lua  or copy
-- it into ~/.local/lib/wireshark/plugins/. Datagrams on other ports are
-- recognised by their shape (see the heuristic at the end).

-- The project's version, shown by  tshark -G plugins.
set_plugin_info({
    version = "1.01.013",
    description = "Zerant device protocol",
    author = "The Zerant authors",
    repository = "https://github.com/zerant/zerant",
})

local SSID_PORT = 2887
local HEADER_SIZE = 16
local LOOKUP_SIZE = 17
local SET_IP_SIZE = 20
local SSID_ELEMENT_OFFSET = 16
local SSID_VALUE_OFFSET = 20
local SSID_ELEMENT_TYPE = 0x00B4
local REPLY_MAC_OFFSET = 10
local REPLY_STATUS_OFFSET = 16
local REPLY_IP_OFFSET = 38
local REPLY_SIZE = 42
local INFO_SSID_MAX = 32

local KIND_LOOKUP = 0x40
local KIND_SET = 0x42
local OP_LOOKUP = 1
local OP_SET_SSID = 5
local OP_SET_IP = 6

local zerant = Proto("zerant", "Zerant device protocol")

local kind_names = { [KIND_LOOKUP] = "Lookup", [KIND_SET] = "Set" }
local opcode_names = { [OP_LOOKUP] = "Lookup", [OP_SET_SSID] = "SET SSID", [OP_SET_IP] = "SET IP" }
local status_ranges = {
    { 0, 0, "Set" },
    { 1, 1, "Invalid configuration" },
    { 2, 2, "Already configured" },
    { 3, 255, "Invalid response" },
}
-- What the utility shows for each status of a SET SSID reply.
local function verdict_text(status)
    if status == 0 then return "SSID was successfully set" end
    if status == 1 then return "SSID update failed: Invalid configuration" end
    if status == 2 then return "SSID update failed: Already configured" end
    return "Invalid response from device"
end
local function status_name(status)
    for _, range in ipairs(status_ranges) do
        if status >= range[1] and status <= range[2] then return range[3] end
    end
    return "Invalid response"
end

local f = {
    message = ProtoField.string("zerant.message", "Message"),
    length = ProtoField.uint16("zerant.length", "Length", base.DEC),
    kind = ProtoField.uint8("zerant.kind", "Kind", base.HEX, kind_names),
    opcode = ProtoField.uint8("zerant.opcode", "Opcode", base.DEC, opcode_names),
    mac = ProtoField.ether("zerant.mac", "Device MAC"),
    src_mac = ProtoField.ether("zerant.src_mac", "Source MAC"),
    requester_mac = ProtoField.ether("zerant.requester_mac", "Requester MAC"),
    lookup_flag = ProtoField.uint8("zerant.lookup_flag", "Lookup flag", base.HEX),
    ip = ProtoField.ipv4("zerant.ip", "IP address"),
    ssid_type = ProtoField.uint16("zerant.ssid_type", "SSID element type", base.HEX),
    ssid_length = ProtoField.uint16("zerant.ssid_length", "SSID length", base.DEC),
    ssid = ProtoField.string("zerant.ssid", "SSID", base.UNICODE),
    ssid_pad = ProtoField.uint8("zerant.ssid_pad", "SSID pad byte", base.HEX),
    status = ProtoField.uint8("zerant.status", "Status", base.RANGE_STRING, status_ranges),
    verdict = ProtoField.string("zerant.verdict", "Verdict"),
    unused = ProtoField.bytes("zerant.unused", "Unused"),
    trailing = ProtoField.bytes("zerant.trailing", "Trailing bytes"),
    response_in = ProtoField.framenum("zerant.response_in", "Response in", base.NONE,
                                      frametype.RESPONSE),
    request_in = ProtoField.framenum("zerant.request_in", "Request in", base.NONE,
                                     frametype.REQUEST),
    time = ProtoField.relative_time("zerant.time", "Response time"),
    cut = ProtoField.string("zerant.capture_cut", "Capture cut"),
}
zerant.fields = {
    f.message, f.length, f.kind, f.opcode, f.mac, f.src_mac, f.requester_mac, f.lookup_flag,
    f.ip, f.ssid_type, f.ssid_length, f.ssid, f.ssid_pad, f.status, f.verdict, f.unused,
    f.trailing, f.response_in, f.request_in, f.time, f.cut,
}

-- Expert infos: key, filter name, summary, group, severity.
local expert_table = {
    { "short", "zerant.short", "Datagram too short for its fields", "MALFORMED", "ERROR" },
    { "length", "zerant.length_mismatch", "Length word disagrees with the datagram",
      "MALFORMED", "ERROR" },
    { "ssid_length", "zerant.ssid_length_mismatch", "SSID length disagrees with the datagram",
      "MALFORMED", "ERROR" },
    { "ssid_odd", "zerant.ssid_length_odd", "SSID length is odd", "PROTOCOL", "WARN" },
    { "ssid_type", "zerant.ssid_type_unknown", "Unknown SSID element type", "PROTOCOL", "WARN" },
    { "lookup_flag", "zerant.lookup_flag_unknown", "Lookup flag is not 0x01", "PROTOCOL", "WARN" },
    { "unknown", "zerant.unknown", "Unknown kind or opcode", "UNDECODED", "WARN" },
    { "trailing", "zerant.trailing_bytes", "Bytes after the request", "MALFORMED", "WARN" },
    { "status", "zerant.status_invalid", "Status is not a valid response", "RESPONSE_CODE",
      "WARN" },
}
local e = {}
local experts = {}
for _, row in ipairs(expert_table) do
    e[row[1]] = ProtoExpert.new(row[2], row[3], expert.group[row[4]], expert.severity[row[5]])
    experts[#experts + 1] = e[row[1]]
end
zerant.experts = experts

zerant.prefs.port = Pref.uint("Multicast port", SSID_PORT,
                              "UDP port of the lookup and SET IP requests (Zerant's UDP_PORT "
                                  .. "setting). SET SSID always goes to port 2887.")

-- The MAC address as the utility prints it: lower-case pairs joined by "-".
local function mac_text(range)
    local pairs = {}
    for i = 0, 5 do pairs[#pairs + 1] = string.format("%02x", range(i, 1):uint()) end
    return table.concat(pairs, "-")
end

local function ip_text(range)
    return string.format("%d.%d.%d.%d", range(0, 1):uint(), range(1, 1):uint(),
                         range(2, 1):uint(), range(3, 1):uint())
end

-- The length of the well-formed UTF-8 sequence of a printable character
-- (U+00A0 and above) at position i of text, or nil.
local function utf8_printable_length(text, i)
    local b1 = text:byte(i)
    local length, min
    if b1 >= 0xC2 and b1 <= 0xDF then length, min = 2, 0xA0
    elseif b1 >= 0xE0 and b1 <= 0xEF then length, min = 3, 0x800
    elseif b1 >= 0xF0 and b1 <= 0xF4 then length, min = 4, 0x10000
    else return nil end
    local code = b1 % (2 ^ (7 - length))
    for k = 1, length - 1 do
        local b = text:byte(i + k)
        if not b or b < 0x80 or b > 0xBF then return nil end
        code = code * 64 + (b - 0x80)
    end
    local surrogate = code >= 0xD800 and code <= 0xDFFF
    if code < min or surrogate or code > 0x10FFFF then return nil end
    return length
end

-- An SSID for the Info column and the tree: one line, printable, not too
-- long. Control characters, the quote and the backslash, and every byte
-- that is not part of well-formed UTF-8 are written as \xNN, so that no raw
-- byte of the datagram reaches the text; the cut never splits a character
-- or an escape.
local function info_ssid(text)
    local parts, shown_length, i = {}, 0, 1
    while i <= #text do
        local b = text:byte(i)
        local length = 1
        if b >= 0x80 then length = utf8_printable_length(text, i) end
        local piece
        if length and (b >= 0x80 or (b >= 0x20 and b < 0x7F and b ~= 0x27 and b ~= 0x5C)) then
            piece = text:sub(i, i + length - 1)
        else
            length = 1
            piece = string.format("\\x%02X", b)
        end
        i = i + length
        if shown_length + #piece > INFO_SSID_MAX then
            parts[#parts + 1] = "..."
            break
        end
        parts[#parts + 1] = piece
        shown_length = shown_length + #piece
    end
    return table.concat(parts)
end

local function is_device_port(port)
    return port == SSID_PORT or port == zerant.prefs.port
end

local function is_multicast(address)
    local first = tonumber(tostring(address):match("^(%d+)%."))
    return first ~= nil and first >= 224 and first <= 239
end

-- Decides whether a datagram is a request to a device or a reply from one.
-- Requests go to a device port, replies come from one; when both ends use a
-- device port the shape of the datagram decides.
local function is_request(tvb, pinfo)
    local to_device = is_device_port(pinfo.dst_port)
    local from_device = is_device_port(pinfo.src_port)
    if to_device ~= from_device then return to_device end
    if is_multicast(pinfo.dst) then return true end
    local size = tvb:reported_len()
    if tvb:len() < 4 then return true end
    local kind, opcode = tvb(2, 1):uint(), tvb(3, 1):uint()
    if kind == KIND_LOOKUP and opcode == OP_LOOKUP then return size < REPLY_SIZE end
    if kind == KIND_SET and opcode == OP_SET_IP then return size == SET_IP_SIZE end
    if kind == KIND_SET and opcode == OP_SET_SSID then
        return tvb:len() >= SSID_VALUE_OFFSET and tvb(16, 2):le_uint() == SSID_ELEMENT_TYPE
    end
    return true
end

local function byte_count(n)
    return n == 1 and "1 byte" or string.format("%d bytes", n)
end

-- Collects what is wrong with a datagram, for the Info column.
local Problems = {}
Problems.__index = Problems
-- short: a field lies past the end of the datagram; cut: past the end of
-- what was captured of it (a snap length), which is no fault of the datagram.
local function new_problems()
    return setmetatable({ list = {}, short = false, cut = false }, Problems)
end
function Problems:add(tree, expert_field, text)
    tree:add_proto_expert_info(expert_field, text)
    self.list[#self.list + 1] = text
end

-- Adds a field when the datagram holds all its bytes. The first field that
-- does not fit is reported; the fields after it are missing as well. A field
-- that the datagram holds but the capture cut off is only left out.
local function add_field(tree, problems, tvb, field, offset, width, what, encoding)
    if tvb:reported_len() < offset + width then
        if not problems.short then
            problems.short = true
            problems:add(tree, e.short, string.format("%s: too short for the %s at %d to %d",
                                                      byte_count(tvb:reported_len()), what,
                                                      offset, offset + width - 1))
        end
        return nil
    end
    if tvb:len() < offset + width then
        problems.cut = true
        return nil
    end
    local range = tvb(offset, width)
    if encoding then tree:add_packet_field(field, range, encoding) else tree:add(field, range) end
    return range
end

local function check_length_word(tree, problems, tvb, length_range)
    if not length_range then return end
    local word, size = length_range:uint(), tvb:reported_len()
    if word ~= size then
        problems:add(tree, e.length, string.format("Length word %d disagrees with the "
                                                       .. "datagram's %s", word, byte_count(size)))
    end
end

local function add_trailing(tree, problems, tvb, expected, what)
    if tvb:reported_len() > expected then
        if tvb:len() > expected then tree:add(f.trailing, tvb(expected)) end
        problems:add(tree, e.trailing, string.format("%s after the %d-byte %s",
                                                     byte_count(tvb:reported_len() - expected),
                                                     expected, what))
    end
end

local function dissect_ssid_element(tree, problems, tvb, pinfo)
    local type_range = add_field(tree, problems, tvb, f.ssid_type, 16, 2, "SSID element type",
                                 ENC_LITTLE_ENDIAN)
    local length_range = add_field(tree, problems, tvb, f.ssid_length, 18, 2, "SSID length",
                                   ENC_LITTLE_ENDIAN)
    if type_range and type_range:le_uint() ~= SSID_ELEMENT_TYPE then
        problems:add(tree, e.ssid_type, string.format("SSID element type 0x%04X, not 0x%04X",
                                                      type_range:le_uint(), SSID_ELEMENT_TYPE))
    end
    if not length_range then return nil end
    local declared = length_range:le_uint()
    if declared % 2 == 1 then
        problems:add(tree, e.ssid_odd, string.format("SSID length %d is odd", declared))
    end
    local available = tvb:reported_len() - SSID_VALUE_OFFSET
    if declared ~= available then
        problems:add(tree, e.ssid_length,
                     string.format("SSID length %d disagrees with the %s after it", declared,
                                   byte_count(available)))
    end
    local captured = tvb:len() - SSID_VALUE_OFFSET
    local value_length = math.min(declared, available)
    if captured < value_length then
        problems.cut = true
        value_length = math.max(captured, 0)
    end
    local text_length = value_length
    if value_length > 0 and tvb(SSID_VALUE_OFFSET + value_length - 1, 1):uint() == 0 then
        text_length = value_length - 1
    end
    local text = ""
    if text_length > 0 then
        local range = tvb(SSID_VALUE_OFFSET, text_length)
        tree:add_packet_field(f.ssid, range, ENC_UTF_8)
        text = range:raw()
    else
        tree:add(f.ssid, ""):set_generated()
    end
    if text_length < value_length then
        tree:add(f.ssid_pad, tvb(SSID_VALUE_OFFSET + text_length, 1))
    end
    if captured > declared then tree:add(f.trailing, tvb(SSID_VALUE_OFFSET + declared)) end
    return text
end

local function dissect_request(tvb, pinfo, tree, problems, length_range)
    check_length_word(tree, problems, tvb, length_range)
    local kind_range = add_field(tree, problems, tvb, f.kind, 2, 1, "kind")
    local opcode_range = add_field(tree, problems, tvb, f.opcode, 3, 1, "opcode")
    local mac_range = add_field(tree, problems, tvb, f.mac, 4, 6, "device MAC")
    add_field(tree, problems, tvb, f.src_mac, 10, 6, "source MAC")
    local mac = mac_range and mac_text(mac_range) or "?"
    if not (kind_range and opcode_range) then return "Request" end

    local kind, opcode = kind_range:uint(), opcode_range:uint()
    if kind == KIND_LOOKUP and opcode == OP_LOOKUP then
        tree:add(f.message, "Lookup request"):set_generated()
        local flag = add_field(tree, problems, tvb, f.lookup_flag, 16, 1, "lookup flag")
        if flag and flag:uint() ~= 1 then
            problems:add(tree, e.lookup_flag,
                         string.format("Lookup flag 0x%02X, not 0x01", flag:uint()))
        end
        add_trailing(tree, problems, tvb, LOOKUP_SIZE, "lookup request")
        return "Lookup " .. mac
    end
    if kind == KIND_SET and opcode == OP_SET_IP then
        tree:add(f.message, "SET IP request"):set_generated()
        local ip_range = add_field(tree, problems, tvb, f.ip, 16, 4, "IP address")
        add_trailing(tree, problems, tvb, SET_IP_SIZE, "SET IP request")
        return "SET IP " .. mac .. " to " .. (ip_range and ip_text(ip_range) or "?")
    end
    if kind == KIND_SET and opcode == OP_SET_SSID then
        tree:add(f.message, "SET SSID request"):set_generated()
        local ssid = dissect_ssid_element(tree, problems, tvb, pinfo)
        local shown = ssid and ("'" .. info_ssid(ssid) .. "'") or "?"
        return "SET SSID " .. shown .. " to " .. tostring(pinfo.dst)
    end
    tree:add(f.message, "Unknown request"):set_generated()
    problems:add(tree, e.unknown,
                 string.format("Unknown request kind 0x%02X with opcode %d", kind, opcode))
    return string.format("Unknown request 0x%02X/%d for %s", kind, opcode, mac)
end

-- A reply is read at fixed offsets whatever its size, as the utility reads it:
-- the device's MAC at 10, a SET SSID status at 16, the device's address at 38.
local function dissect_reply(tvb, pinfo, tree, problems, length_range)
    check_length_word(tree, problems, tvb, length_range)
    local kind_range = add_field(tree, problems, tvb, f.kind, 2, 1, "kind")
    add_field(tree, problems, tvb, f.opcode, 3, 1, "opcode")
    add_field(tree, problems, tvb, f.requester_mac, 4, 6, "requester MAC")
    local mac_range = add_field(tree, problems, tvb, f.mac, REPLY_MAC_OFFSET, 6, "device MAC")
    local verdict = kind_range and kind_range:uint() == KIND_SET
    local info
    if verdict then
        tree:add(f.message, "SSID verdict"):set_generated()
        local status_range = add_field(tree, problems, tvb, f.status, REPLY_STATUS_OFFSET, 1,
                                       "status")
        if status_range then
            local status = status_range:uint()
            tree:add(f.verdict, verdict_text(status)):set_generated()
            if status > 2 then
                problems:add(tree, e.status, string.format("Status %d is not a valid response",
                                                           status))
            end
            info = "SSID verdict: " .. status_name(status)
        else
            info = "SSID verdict: ?"
        end
    else
        tree:add(f.message, "Lookup reply"):set_generated()
        if kind_range and kind_range:uint() ~= KIND_LOOKUP then
            problems:add(tree, e.unknown, string.format("Unknown reply kind 0x%02X",
                                                        kind_range:uint()))
        end
    end
    local unused_from = verdict and REPLY_STATUS_OFFSET + 1 or REPLY_STATUS_OFFSET
    if tvb:len() > unused_from then
        tree:add(f.unused, tvb(unused_from, math.min(tvb:len(), REPLY_IP_OFFSET) - unused_from))
    end
    local ip_range = add_field(tree, problems, tvb, f.ip, REPLY_IP_OFFSET, 4, "IP address")
    if tvb:len() > REPLY_SIZE then tree:add(f.trailing, tvb(REPLY_SIZE)) end
    if not info then
        info = string.format("Reply %s is %s", mac_range and mac_text(mac_range) or "?",
                             ip_range and ip_text(ip_range) or "?")
    end
    return info
end

-- Requests and their replies, linked on the first pass over a capture. A
-- reply goes back to the port its request came from and carries the same
-- kind, opcode and device MAC, so the utility's address and port, the MAC,
-- the kind and the opcode make the key; a request waits under it until the
-- next request with the same key. SET IP has no reply of its own (the
-- utility reads the address back with a lookup).
local links = {}
local function reset_links()
    links = { waiting = {}, reply_of = {}, request_of = {}, time_of = {} }
end
reset_links()

function zerant.init()
    reset_links()
end

local function link_key(tvb, pinfo, request)
    if tvb:len() < HEADER_SIZE then return nil end
    local kind, opcode = tvb(2, 1):uint(), tvb(3, 1):uint()
    local answered = (kind == KIND_LOOKUP and opcode == OP_LOOKUP)
                     or (kind == KIND_SET and opcode == OP_SET_SSID)
    if not answered then return nil end
    local mac = mac_text(tvb(request and 4 or REPLY_MAC_OFFSET, 6))
    local address, port = pinfo.src, pinfo.src_port
    if not request then address, port = pinfo.dst, pinfo.dst_port end
    return string.format("%s:%d|%s|%02x/%d", tostring(address), port, mac, kind, opcode)
end

local function add_links(tvb, pinfo, tree, request)
    local frame = pinfo.number
    if not pinfo.visited then
        local key = link_key(tvb, pinfo, request)
        if key and request then
            links.waiting[key] = { frame = frame, time = pinfo.abs_ts }
        elseif key then
            local asked = links.waiting[key]
            if asked then
                links.request_of[frame] = asked.frame
                links.time_of[frame] = pinfo.abs_ts - asked.time
                links.reply_of[asked.frame] = links.reply_of[asked.frame] or frame
            end
        end
    end
    if request then
        local reply = links.reply_of[frame]
        if reply then tree:add(f.response_in, reply):set_generated() end
    else
        local asked = links.request_of[frame]
        if asked then
            tree:add(f.request_in, asked):set_generated()
            local delta = links.time_of[frame]
            local seconds = math.floor(delta)
            local nanoseconds = math.floor((delta - seconds) * 1e9 + 0.5)
            tree:add(f.time, NSTime.new(seconds, nanoseconds)):set_generated()
        end
    end
end

function zerant.dissector(tvb, pinfo, root)
    pinfo.cols.protocol = "Zerant"
    local tree = root:add(zerant, tvb())
    local problems = new_problems()
    if tvb:reported_len() == 0 then
        problems:add(tree, e.short, "Empty datagram")
        pinfo.cols.info = "Empty datagram"
        return 0
    end
    local request = is_request(tvb, pinfo)
    local length_range = add_field(tree, problems, tvb, f.length, 0, 2, "length word")
    local info
    if request then
        info = dissect_request(tvb, pinfo, tree, problems, length_range)
    else
        info = dissect_reply(tvb, pinfo, tree, problems, length_range)
    end
    add_links(tvb, pinfo, tree, request)
    if problems.cut then
        local cut = string.format("Capture cut at %d of the datagram's %d bytes", tvb:len(),
                                  tvb:reported_len())
        tree:add(f.cut, cut):set_generated()
        problems.list[#problems.list + 1] = cut
    end
    if #problems.list > 0 then info = info .. " [" .. table.concat(problems.list, "; ") .. "]" end
    pinfo.cols.info = info
    tree:append_text(", " .. info)
    return tvb:len()
end

-- Port 2887 always (SET SSID goes there whatever UDP_PORT says), and the
-- multicast port of the preference besides it.
local udp_port = DissectorTable.get("udp.port")
local registered_port = nil

local function register_ports()
    if registered_port and registered_port ~= SSID_PORT then
        udp_port:remove(registered_port, zerant)
    end
    udp_port:add(SSID_PORT, zerant)
    registered_port = zerant.prefs.port
    if registered_port ~= 0 and registered_port ~= SSID_PORT then
        udp_port:add(registered_port, zerant)
    end
end

function zerant.prefs_changed()
    register_ports()
end

register_ports()

-- On any other port (a UDP_PORT the preference was not told about), a
-- datagram is taken for Zerant's when its length word is its length and
-- its kind and opcode are known ones.
local function heuristic(tvb, pinfo, root)
    local size = tvb:reported_len()
    if size < HEADER_SIZE or tvb:len() < 4 or tvb(0, 2):uint() ~= size then return false end
    local kind, opcode = tvb(2, 1):uint(), tvb(3, 1):uint()
    local known = (kind == KIND_LOOKUP and opcode == OP_LOOKUP)
                  or (kind == KIND_SET and (opcode == OP_SET_SSID or opcode == OP_SET_IP))
    if not known then return false end
    zerant.dissector(tvb, pinfo, root)
    return true
end
zerant:register_heuristic("udp", heuristic)

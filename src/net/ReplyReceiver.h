#pragma once

// The owner of the endpoint: told when a datagram can be read.
class ReplyReceiver {
public:
    virtual ~ReplyReceiver() = default;
    virtual void OnReceiveReply() = 0;
};

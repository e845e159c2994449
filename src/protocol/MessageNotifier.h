#pragma once

#include <string>

// Where the message workspace shows the user a message of its own ("Bad MAC
// ID"); the window shows it in the application box.
class MessageNotifier {
public:
    virtual ~MessageNotifier() = default;
    virtual void Notify(const std::string& text) const = 0;
};

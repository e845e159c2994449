#pragma once

#include <string>

#include "framework/Application.h"
#include "protocol/MessageNotifier.h"

// Shows the message workspace's messages in the application box, as the
// window does, so that a test finds them among the host's boxes.
class AppNotifier : public MessageNotifier {
public:
    explicit AppNotifier(const Application& app) : m_app(app) {}
    void Notify(const std::string& text) const override { m_app.MessageBox(text); }

private:
    const Application& m_app;
};

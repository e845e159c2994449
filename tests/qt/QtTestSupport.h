#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "framework/Host.h"

class QWidget;

// Records what a realised window reports.
class RecordingEvents : public WindowEvents {
public:
    void OnHostCommand(int id) override {
        commands.push_back(id);
        if (onCommand)
            onCommand(id);
    }
    void OnHostSysCommand(unsigned id) override { sysCommands.push_back(id); }
    void OnHostTimer(unsigned id) override { timerTicks.push_back(id); }
    void OnHostHelp() override { ++helpRequests; }

    std::vector<int> commands;
    std::vector<unsigned> sysCommands;
    std::vector<unsigned> timerTicks;
    int helpRequests = 0;
    std::function<void(int)> onCommand;
};

// Runs action once with the modal window (a dialog run or a box) that opens
// above outer, as soon as it is there. Gives up after about five seconds.
void WhenModalOpens(QWidget* outer, std::function<void(QWidget*)> action);

// Sends Esc, or Enter, to the window's focused widget (or the window).
void PressKey(QWidget* window, int key, Qt::KeyboardModifiers mods = Qt::NoModifier);

// Shows the window outside a modal run and waits until it is active, so that
// shortcuts and the focus work as for a user.
bool ShowActive(QWidget* window);

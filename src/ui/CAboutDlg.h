#pragma once

#include "framework/Dialog.h"

// The About box (dialog 100): no members, no handlers of its own.
class CAboutDlg : public Dialog {
public:
    explicit CAboutDlg(Application& app, Dialog* parent = nullptr);
};

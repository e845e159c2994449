/*
 * Builds the About box entirely from its dialog template.
 */
#include "ui/CAboutDlg.h"

#include "ui/Resources.h"

CAboutDlg::CAboutDlg(Application& app, Dialog* parent)
    : Dialog(app, AboutDialogTemplate(), parent) {}

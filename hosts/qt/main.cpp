#include <QApplication>

#include "app/CZerantApp.h"
#include "platform/FileSettingsStore.h"
#include "qt/QtHost.h"

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QtHost host;
    FileSettingsStore store = FileSettingsStore::ForCurrentUser();
    CZerantApp app(host, store, argv[0]);
    app.InitInstance();
    return 0;
}

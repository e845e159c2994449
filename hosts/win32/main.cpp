#include "app/CZerantApp.h"
#include "system/UserCatalogue.h"
#include "system/win32/RegistrySettingsStore.h"
#include "ui/Resources.h"
#include "win32/Win32Host.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char path[MAX_PATH + 1] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // The texts in the user's interface language.
    Win32Host host(Translator(OpenUserCatalogue("zerant"), ComposedTextFormats()));
    RegistrySettingsStore store;
    CZerantApp app(host, store, length > 0 && length < MAX_PATH ? path : "Zerant.exe");
    app.InitInstance();
    return 0;
}

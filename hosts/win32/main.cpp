/*
 * Builds the host and store before the application that refers to them, runs it once and returns
 * 0.
 */
#include "app/CZerantApp.h"
#include "system/win32/RegistrySettingsStore.h"
#include "win32/Win32Host.h"

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char path[MAX_PATH + 1] = "";
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    Win32Host host;
    RegistrySettingsStore store;
    // A length of MAX_PATH means a truncated path, 0 a failure; both fall back to the bare name.
    CZerantApp app(host, store, length > 0 && length < MAX_PATH ? path : "Zerant.exe");
    app.InitInstance();
    return 0;
}

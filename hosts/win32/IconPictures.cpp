#include "win32/IconPictures.h"

#include <cctype>
#include <string>

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

namespace {

// Resource names are kept in capitals.
std::string ResourceName(const std::string& file) {
    std::string name = file;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

}  // namespace

HICON LoadIconPicture(const IconTemplate& icon, int size) {
    const IconImage* chosen = nullptr;
    for (const IconImage& image : icon.images) {
        if (image.size == size || !chosen || (chosen->size != size && image.size > chosen->size))
            chosen = &image;
        if (chosen->size == size)
            break;
    }
    if (!chosen)
        return nullptr;
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC found = FindResourceA(module, ResourceName(chosen->file).c_str(), MAKEINTRESOURCEA(10));
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    auto* bytes = static_cast<BYTE*>(loaded ? LockResource(loaded) : nullptr);
    if (!bytes)
        return nullptr;
    // An icon image may be a PNG file as it is.
    return CreateIconFromResourceEx(bytes, SizeofResource(module, found), TRUE, 0x00030000, size,
                                    size, LR_DEFAULTCOLOR);
}

/*
 * Serialises a dialog description into the flat run of 16-bit words that Windows reads as a dialog
 * template. BuildDialogTemplate chooses the style bits, then drives a Writer strictly from front
 * to back: fixed header, caption and font, then one record per control. The layout carries no
 * offsets, so the order of the calls is the format, and a field added, dropped or moved shifts
 * everything after it.
 */
#include "win32/DialogTemplateBuilder.h"

#include <string>

// Last, after every header of ours (see the header).
#include "system/win32/WinApi.h"

namespace {

// Classes of the predefined controls, as ordinals.
constexpr std::uint16_t kButtonClass = 0x0080;
constexpr std::uint16_t kEditClass = 0x0081;
constexpr std::uint16_t kStaticClass = 0x0082;

// Grows by whole 16-bit words, so alignment is only a question of an odd or even word count.
class Writer {
public:
    void Word(std::uint16_t w) { m_words.push_back(w); }
    // Low word first, as a little-endian DWORD lies in memory: 0x00040000 is written as 0x0000,
    // 0x0004.
    void Dword(DWORD d) {
        Word(static_cast<std::uint16_t>(d & 0xFFFF));
        Word(static_cast<std::uint16_t>(d >> 16));
    }
    void Short(int v) { Word(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))); }
    // A text of the system's code page, as the zero-terminated UTF-16 that
    // the template holds.
    void Text(const std::string& text) {
        if (!text.empty()) {
            const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                              nullptr, 0);
            // The length is passed explicitly, so n counts no terminator. A failed conversion
            // gives an empty text that still gets its zero below, which keeps the following fields
            // in place.
            std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
            if (n > 0)
                MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                    wide.data(), n);
            for (wchar_t c : wide)
                Word(static_cast<std::uint16_t>(c));
        }
        Word(0);
    }
    // The leading 0xFFFF tells the reader that an ordinal follows instead of a string.
    void Ordinal(std::uint16_t id) {
        Word(0xFFFF);
        Word(id);
    }
    // Counts from the start of the template: after 13 words (26 bytes) one zero word brings the
    // next record to byte 28.
    void AlignDword() {
        if (m_words.size() % 2)
            Word(0);
    }
    // Gives the buffer away without copying it, so this is the last call on a Writer.
    std::vector<std::uint16_t> Take() { return std::move(m_words); }

private:
    std::vector<std::uint16_t> m_words;
};

DWORD ControlStyle(const ControlTemplate& c) {
    DWORD style = WS_CHILD | WS_VISIBLE;
    if (c.tabStop)
        style |= WS_TABSTOP;
    if (c.group)
        style |= WS_GROUP;
    // The button types are small numbers sharing the same low bits, not independent flags, so
    // exactly one may be added per control.
    switch (c.kind) {
        case ControlKind::StaticText:
            style |= SS_LEFT | (c.noPrefix ? SS_NOPREFIX : 0);
            break;
        case ControlKind::StaticIcon:
            style |= SS_ICON;
            break;
        case ControlKind::Edit:
            style |= ES_LEFT | ES_AUTOHSCROLL | WS_BORDER;
            break;
        case ControlKind::GroupBox:
            style |= BS_GROUPBOX;
            break;
        case ControlKind::RadioButton:
            style |= BS_AUTORADIOBUTTON;
            break;
        case ControlKind::PushButton:
            style |= BS_PUSHBUTTON;
            break;
        case ControlKind::DefPushButton:
            style |= BS_DEFPUSHBUTTON;
            break;
    }
    return style;
}

std::uint16_t ControlClass(ControlKind kind) {
    switch (kind) {
        case ControlKind::StaticText:
        case ControlKind::StaticIcon:
            return kStaticClass;
        case ControlKind::Edit:
            return kEditClass;
        default:
            return kButtonClass;
    }
}

}  // namespace

std::vector<std::uint16_t> BuildDialogTemplate(const DialogTemplate& tpl) {
    // DS_SETFONT announces the point size and font name after the caption; without the flag those
    // words would be read as the first control.
    DWORD style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT;
    if (tpl.systemMenu)
        style |= WS_SYSMENU;
    if (tpl.minimizeBox)
        style |= WS_MINIMIZEBOX;
    Writer w;
    w.Dword(style);
    w.Dword(tpl.appWindow ? WS_EX_APPWINDOW : 0);
    w.Word(static_cast<std::uint16_t>(tpl.controls.size()));
    w.Short(0);  // x and y: the host centres the window when it opens
    w.Short(0);
    w.Short(tpl.cx);
    w.Short(tpl.cy);
    w.Word(0);  // no menu here
    w.Word(0);  // the dialog class
    w.Text(tpl.caption);
    w.Word(static_cast<std::uint16_t>(tpl.pointSize));
    w.Text(tpl.fontName);
    for (const ControlTemplate& c : tpl.controls) {
        // Texts vary in length, so the padding is worked out anew before each record.
        w.AlignDword();
        w.Dword(ControlStyle(c));
        w.Dword(0);
        w.Short(c.x);
        w.Short(c.y);
        w.Short(c.cx);
        w.Short(c.cy);
        w.Word(static_cast<std::uint16_t>(c.id));  // -1 becomes 0xFFFF
        w.Ordinal(ControlClass(c.kind));
        // An icon control names a resource in the place of its text, with 0 when the template
        // gives it no icon.
        if (c.kind == ControlKind::StaticIcon)
            w.Ordinal(static_cast<std::uint16_t>(c.icon ? c.icon->id : 0));
        else
            w.Text(c.text);
        w.Word(0);  // no creation data
    }
    return w.Take();
}

#include "framework/Application.h"

namespace {

// The start of the file name's own extension, or npos. Only a dot after the
// last directory separator counts, so a dot in a directory name never cuts
// the path.
std::size_t ExtensionStart(std::string_view path) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t sep = path.find_last_of("\\/:");
    if (dot == std::string_view::npos)
        return std::string_view::npos;
    if (sep != std::string_view::npos && dot < sep)
        return std::string_view::npos;
    return dot;
}

}  // namespace

Application::Application(Host& host, SettingsStore& settings, std::string_view executablePath)
    : m_host(host),
      m_settings(settings),
      m_strTitle(TitleFromPath(executablePath)),
      m_strHelpPath(HelpPathFromPath(executablePath)) {}

std::string Application::TitleFromPath(std::string_view path) {
    std::string_view rest = path.substr(0, ExtensionStart(path));
    const std::size_t sep = rest.find_last_of("\\/:");
    if (sep != std::string_view::npos)
        rest.remove_prefix(sep + 1);
    return std::string(rest);
}

std::string Application::HelpPathFromPath(std::string_view path) {
    return std::string(path.substr(0, ExtensionStart(path))) + ".HLP";
}

int Application::MessageBox(const std::string& text) const {
    BoxRequest box;
    box.owner = m_host.ActiveWindow();
    box.caption = m_strTitle;
    box.text = text;
    box.buttons = BoxButtons::Ok;
    box.icon = BoxIcon::Warning;
    return m_host.ShowBox(box);
}

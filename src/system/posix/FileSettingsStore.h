#pragma once

#include <memory>
#include <string>

#include "system/SettingsFileScanner.h"
#include "system/SettingsStore.h"

// The settings store over plain files below a per-user configuration
// directory (the root, standing for HKEY_CURRENT_USER\Software):
//
//   company key  ->  directory <root>/<company>/
//   app key      ->  file      <root>/<company>/<app>.conf
//   section key  ->  line      [<section>] in that file
//   32-bit value ->  line      NAME=3000 (decimal) or NAME=0xBB8 (hex)
//   text value   ->  line      NAME=eth1 (the text after "=", blanks trimmed)
//
// The text format is read by SettingsFileScanner (system/SettingsFileScanner.h),
// which does no I/O; this store opens, locks, reads and creates the files.
//
// Reading rules:
// - A UTF-8 byte-order mark at the start of the file is skipped.
// - Lines end in LF or CRLF. Blank lines, comments (first non-blank character
//   ";" or "#"), lines before the first section and lines that are neither a
//   section header nor NAME=VALUE are ignored. Spaces and tabs around a line,
//   a name and a value are ignored. Section and value names match ignoring
//   the case of ASCII letters, as registry names do.
// - The first section of a given name (in any case) is the section; later
//   sections of that name are ignored. Within it the first line of a name
//   wins.
// - A value that is not a plain decimal or 0x hexadecimal number fitting in 32
//   bits (quoted, empty, signed, out of range, trailing text) is unreadable.
// - Lines longer than kMaxLine bytes are ignored; the file is read in chunks
//   and never held whole in memory.
// - A file holding a NUL byte is not text: opening its sections fails with
//   EILSEQ, its values are unreadable and it is never appended to.
//
// Symbolic links are followed at every level, as people link their
// configuration files from a dotfiles repository; the rules below apply to
// the link's target. A dangling link fails with ENOENT, a loop with ELOOP.
//
// Creating a missing key makes the root directory (0700), the company
// directory (0700), the file (0600) and the section header, each only when
// missing. Nothing is made through a dangling link: mkdir does not follow
// one, and the file is made with O_EXCL, so the settings never appear
// wherever a stale link points. A section header is appended under an
// exclusive flock() on the file, after checking again for the section, so
// existing bytes never change and programs starting together add it once. A
// header that would pass the file size limit is not added (EFBIG) and the
// program goes on.
//
// A section opened again while its file is unchanged (the same file at that
// path, of the same size and times, by one stat) shares the first opening's
// file and reading: the file is not opened, locked or read again. So the
// start-up's reading and the endpoint's reading after it cost one opening.
//
// Errors are errno values: ENOENT for a missing directory, file or section,
// EINVAL for a key name that is not a plain file name (empty, ".", "..", or
// holding "/" or NUL; a section name holding "]", CR, LF or NUL), EISDIR or
// ENOTDIR for an entry of the wrong kind, EACCES when access is refused.
class FileSettingsStore : public SettingsStore {
public:
    static constexpr std::size_t kMaxLine = SettingsFileScanner::kMaxLine;

    // The store below root (the directory that stands for "Software").
    explicit FileSettingsStore(std::string root);

    // The store below the user's configuration directory, see ConfigRootFrom.
    static FileSettingsStore ForCurrentUser();

    // The configuration directory: $XDG_CONFIG_HOME when it is an absolute
    // path, else $HOME/.config when HOME is an absolute path, else
    // passwdHome/.config when that is absolute; empty when there is none (an
    // empty root makes every open fail with ENOENT).
    static std::string ConfigRootFrom(const char* xdgConfigHome, const char* home,
                                      const char* passwdHome);

    const std::string& Root() const { return m_root; }

    SettingsOpen OpenSection(const SettingsPath& path) override;
    SettingsOpen CreateSection(const SettingsPath& path) override;
    std::string ErrorText(int error) const override;

private:
    struct Opened;

    SettingsOpen Open(const SettingsPath& path, bool create);
    SettingsOpen Reopen(const SettingsPath& path);

    std::string m_root;
    // The last section opened whole, with the file as it was then.
    std::shared_ptr<Opened> m_last;
};

/*
 * Ties a uniquely named directory to an object's lifetime; a failure to create it throws, while a
 * failure to remove it is ignored.
 */
#include "support/TempDir.h"

#include <stdlib.h>

#include <string>
#include <system_error>

TempDir::TempDir() {
    // mkdtemp replaces the six X in place, so it needs a writable string, which then holds the
    // real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "zerant-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // A test may have taken the owner's rights from the directory, and without them its entries
    // could not be removed.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

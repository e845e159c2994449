#pragma once

#include <string>

#include "system/SettingsStore.h"

// The settings store over the registry, below HKEY_CURRENT_USER\<root>
// (root "Software"; a test gives a key of its own instead):
//
//   company key  ->  HKEY_CURRENT_USER\Software\<company>
//   app key      ->  ...\<company>\<app>
//   section key  ->  ...\<company>\<app>\<section>
//
// CreateSection opens the root with read and write access and opens or
// creates each further key (non-volatile, no class); OpenSection opens the
// section for querying values only and creates nothing. A value is queried
// into a four-byte buffer whatever its type: data of four bytes reads as a
// little-endian number; longer data (a REG_SZ "3000" with its terminating
// zero is five bytes) fails to read, and so does shorter data. Texts are read
// as Unicode and given as UTF-8. A value that a reading refuses is located by
// its key, name and type. Errors are the registry's own numbers
// (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ...).
class RegistrySettingsStore : public SettingsStore {
public:
    explicit RegistrySettingsStore(std::string root = "Software") : m_root(std::move(root)) {}

    SettingsOpen OpenSection(const SettingsPath& path) override;
    SettingsOpen CreateSection(const SettingsPath& path) override;
    // The system's message for the error, in the user's language.
    std::string ErrorText(int error) const override;

private:
    std::string m_root;
};

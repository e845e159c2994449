# The Debian package of everything `cmake --install` installs:
#   cpack -G DEB     (scripts/package.sh builds, checks and tests it)
# Shared-library dependencies come from dpkg-shlibdeps (dpkg-dev), so the
# package asks for the libraries the binaries were linked with.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zerant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${ZERANT_PUBLISHER}")
set(CPACK_PACKAGE_CONTACT "${ZERANT_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find and set a network device's IP address and SSID")
set(CPACK_PACKAGE_DESCRIPTION
"Zerant finds the IPv4 address of a network device on the local network from
its MAC address, and sets the device's address and the name of its wireless
network (SSID), over the devices' own UDP protocol.

The package holds the Zerant window (Qt 6), zerant-cli, which runs the same
lookups and set exchanges from a shell for one device or a CSV file of them,
and zerant-devicesim, an emulated device for tests and demonstrations inside
a private network namespace.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")

include(CPack)

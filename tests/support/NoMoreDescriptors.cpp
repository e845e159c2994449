/*
 * Makes further opens fail through the soft open-file limit; the hard limit keeps its value, so
 * the destructor may raise the soft one again.
 */
#include "support/NoMoreDescriptors.h"

#include <fcntl.h>
#include <unistd.h>

NoMoreDescriptors::NoMoreDescriptors() {
    getrlimit(RLIMIT_NOFILE, &m_saved);
    // open gives the lowest free number: with 0 to 2 in use that is 3, and a limit of 3 allows no
    // number above 2.
    const int lowestFree = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(lowestFree);
    rlimit lowered = m_saved;
    lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
    setrlimit(RLIMIT_NOFILE, &lowered);
}

NoMoreDescriptors::~NoMoreDescriptors() {
    setrlimit(RLIMIT_NOFILE, &m_saved);
}

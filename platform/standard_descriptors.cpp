#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

void HoldClosedStandardDescriptors()
{
    for (int wanted = STDIN_FILENO; wanted <= STDERR_FILENO; ++wanted) {
        if (fcntl(wanted, F_GETFD) >= 0)
            continue;
        // The lowest free descriptor is the closed one, as 0 to wanted - 1 are taken.
        const int held = open("/", O_PATH | O_DIRECTORY);
        if (held >= 0 && held != wanted)
            close(held);
    }
}

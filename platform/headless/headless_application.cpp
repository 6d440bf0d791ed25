// The start of a program on the headless backend.
#include "platform/platform.h"
#include "platform/posix/posix.h"

namespace platform {

void InitializePlatform()
{
    posix::adopt_user_locale();
}

}  // namespace platform

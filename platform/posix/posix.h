// Pieces of a POSIX system that the x11 and headless backends share.
#pragma once

namespace platform::posix {

// Adopts the user's locale (LANG, LC_ALL, LC_TIME) for the date line.
void adopt_user_locale();

}  // namespace platform::posix

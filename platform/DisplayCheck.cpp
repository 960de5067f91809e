#include "DisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace
{
bool displayOpens (const char* displayName)
{
    // Two tries, as JUCE makes them: some servers refuse the first connection.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (auto* display = XOpenDisplay (displayName))
        {
            XCloseDisplay (display);
            return true;
        }
    }

    return false;
}

// Xlib prints reasons of its own on stderr, once for each try; the program's one line takes
// their place.
bool displayOpensQuietly (const char* displayName)
{
    const int savedStderr = ::dup (STDERR_FILENO);
    const int nullDevice = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);
    ::dup2 (nullDevice, STDERR_FILENO);

    const bool opens = displayOpens (displayName);

    ::dup2 (savedStderr, STDERR_FILENO);
    ::close (nullDevice);
    ::close (savedStderr);
    return opens;
}
} // namespace

bool checkDisplayCanBeOpened (const char* programName)
{
    const char* const variable = std::getenv ("DISPLAY");
    const bool isSet = variable != nullptr && *variable != '\0';
    const char* const displayName = isSet ? variable : ":0.0";

    // JUCE drives Xlib from more than one thread, and thread support has to be asked for
    // before any other Xlib call.
    XInitThreads();

    if (displayOpensQuietly (displayName))
        return true;

    std::fprintf (stderr,
                  "%s: cannot open the X display \"%s\" (%s). Start it from a desktop session; "
                  "under sudo, keep DISPLAY and XAUTHORITY (sudo --preserve-env=DISPLAY,XAUTHORITY).\n",
                  programName,
                  displayName,
                  isSet ? "no X server there, or it refused the connection" : "DISPLAY is not set");
    return false;
}

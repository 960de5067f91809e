#include "DisplayCheck.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

bool checkDisplayCanBeOpened (const char* programName)
{
    const char* const variable = std::getenv ("DISPLAY");
    const bool isSet = variable != nullptr && *variable != '\0';
    const char* const displayName = isSet ? variable : ":0.0";

    // JUCE drives Xlib from more than one thread, and thread support has to be asked for
    // before any other Xlib call.
    XInitThreads();

    // Two tries, as JUCE makes them: some servers refuse the first connection.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        if (auto* display = XOpenDisplay (displayName))
        {
            XCloseDisplay (display);
            return true;
        }
    }

    std::fprintf (stderr,
                  "%s: cannot open the X display \"%s\"%s. Start it from a desktop session; "
                  "under sudo, keep DISPLAY and XAUTHORITY (sudo --preserve-env=DISPLAY,XAUTHORITY).\n",
                  programName,
                  displayName,
                  isSet ? "" : " (DISPLAY is not set)");
    return false;
}

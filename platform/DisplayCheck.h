#pragma once

/** Opens and closes the X display that the window will go to: the one $DISPLAY names, or
    ":0.0" when it is unset or empty, as JUCE picks it. When that display cannot be opened,
    writes one line on stderr, starting with programName, that names the display and says
    what to do, and returns false. Call it before JUCE starts: the framework does not survive
    a missing display.
*/
bool checkDisplayCanBeOpened (const char* programName);

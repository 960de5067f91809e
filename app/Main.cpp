#include "ZorvexApplication.h"

#include "platform/DisplayCheck.h"

JUCE_CREATE_APPLICATION_DEFINE (ZorvexApplication)

// START_JUCE_APPLICATION's own main, with the display checked first: without one, JUCE would
// take the single-instance lock and the screen would copy the demo sound before the window
// code crashed.
int main (int argc, char* argv[])
{
    if (! checkDisplayCanBeOpened (JUCE_APPLICATION_NAME_STRING))
        return 1;

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}

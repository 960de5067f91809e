#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The sound preview in the screen's lower-left corner. */
class audiocomp : public juce::Component
{
public:
    audiocomp();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (audiocomp)
};

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // The framework's message manager and GUI services, once for the whole binary.
    juce::ScopedJuceInitialiser_GUI juceServices;
    return RUN_ALL_TESTS();
}

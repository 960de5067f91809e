#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <sys/stat.h>

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // The code under test writes to the user's temporary folder and plays sound on the default
    // output: give it a fresh folder of this run's own and a silent ALSA device instead of the
    // machine's. Set before anything reads them.
    char scratchPath[] = "/tmp/tarnvel-tests-XXXXXX";
    const juce::File scratch (juce::String (::mkdtemp (scratchPath)));

    // Some tests run parts of themselves as an unprivileged user, who must reach folders below.
    ::chmod (scratchPath, 0755);
    const auto alsaConfig = scratch.getChildFile ("alsa.conf");
    alsaConfig.replaceWithText ("pcm.!default { type null }\n");
    ::setenv ("TMPDIR", scratch.getFullPathName().toRawUTF8(), 1);
    ::setenv ("ALSA_CONFIG_PATH", alsaConfig.getFullPathName().toRawUTF8(), 1);

    // Everything here draws off-screen. Without DISPLAY the framework would try :0, and so
    // reach whatever X server a window test happens to run there.
    ::setenv ("DISPLAY", ":65535", 1);

    int result = 0;
    {
        // The framework's message manager and GUI services, once for the whole binary.
        juce::ScopedJuceInitialiser_GUI juceServices;
        result = RUN_ALL_TESTS();
    }

    scratch.deleteRecursively();
    return result;
}

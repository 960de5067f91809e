#include "PlatformFolders.h"

#include <climits>

juce::File sharedVst3Folder()
{
    // The global folder for plug-ins that the package manager did not install; hosts scan it.
    return juce::File ("/usr/local/lib/vst3");
}

juce::File userTemporaryFolder()
{
    // A relative $TMPDIR would depend on the working folder, so only an absolute one counts.
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("TMPDIR", {});
    return juce::File (juce::File::isAbsolutePath (fromEnvironment) ? fromEnvironment : "/tmp");
}

int longestPath()
{
    return PATH_MAX - 1;
}

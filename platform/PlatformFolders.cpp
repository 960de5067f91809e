#include "PlatformFolders.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** True when the path names a real folder (a link there is not followed) that belongs to this
    user and on which nobody else holds any of the given permission bits.
*/
bool isOwnFolder (const juce::File& folder, mode_t bitsOthersMayNotHold)
{
    struct stat info {};
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0
           && S_ISDIR (info.st_mode)
           && info.st_uid == ::geteuid()
           && (info.st_mode & bitsOthersMayNotHold) == 0;
}

/** The variable's value when it holds an absolute path: a relative one would depend on the
    working folder.
*/
juce::String absolutePathIn (const char* variable)
{
    const auto value = juce::SystemStats::getEnvironmentVariable (variable, {});
    return juce::File::isAbsolutePath (value) ? value : juce::String();
}
} // namespace

juce::File sharedVst3Folder()
{
    // The global folder for plug-ins that the package manager did not install; hosts scan it.
    return juce::File ("/usr/local/lib/vst3");
}

juce::File userTemporaryFolder()
{
    // $TMPDIR is the user's own choice and is taken as it stands.
    if (const auto chosen = absolutePathIn ("TMPDIR"); chosen.isNotEmpty())
        return juce::File (chosen);

    // The session's runtime folder, when nobody else can put anything into it. lstat rather than
    // stat: a link's target can be swapped by whoever may write where the link lives.
    if (const auto runtime = absolutePathIn ("XDG_RUNTIME_DIR"); runtime.isNotEmpty())
        if (isOwnFolder (juce::File (runtime), S_IWGRP | S_IWOTH))
            return juce::File (runtime);

    // A folder of this user's own in the shared /tmp, checked as tmux checks its socket folder:
    // another user may have made it first, or put a link in its place. Whether mkdir made it or
    // found it there, the check alone decides.
    const auto ownFolder = juce::File ("/tmp").getChildFile ("tarnvel-" + juce::String (::geteuid()));
    ::mkdir (ownFolder.getFullPathName().toRawUTF8(), S_IRWXU);

    if (isOwnFolder (ownFolder, S_IRWXG | S_IRWXO))
        return ownFolder;

    return {};
}

int longestPath()
{
    return PATH_MAX - 1;
}

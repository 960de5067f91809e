#include "PlatformFolders.h"

#include "platform/FileDescriptor.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
/** True for a real folder (not a link) that belongs to this user and on which nobody else holds
    any of the given permission bits.
*/
bool isOwnFolder (const struct stat& info, mode_t bitsOthersMayNotHold)
{
    return S_ISDIR (info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & bitsOthersMayNotHold) == 0;
}

/** True when the path names a folder of this user's own that is closed to everyone else, checked
    as tmux checks its socket folder. Such a folder that lacks the owner's rights gets them back:
    a umask may have kept them from mkdir, or an earlier start may have left it so.
*/
bool isPrivateFolder (const juce::String& path)
{
    // Held without following a link, so that the checks and the rights apply to one folder.
    const FileDescriptor held { ::open (path.toRawUTF8(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) };
    struct stat info {};

    if (! held.isOpen() || ::fstat (held.get(), &info) != 0 || ! isOwnFolder (info, S_IRWXG | S_IRWXO))
        return false;

    // The rights are set by path, which cannot reach a link; whether they reached the folder held
    // is then read from the folder itself.
    return (info.st_mode & S_IRWXU) == S_IRWXU
           || (::fchmodat (AT_FDCWD, path.toRawUTF8(), S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0
               && ::fstat (held.get(), &info) == 0 && (info.st_mode & S_IRWXU) == S_IRWXU);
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
        if (struct stat info {}; ::lstat (runtime.toRawUTF8(), &info) == 0 && isOwnFolder (info, S_IWGRP | S_IWOTH))
            return juce::File (runtime);

    // A folder of this user's own in the shared /tmp, where another user may have made it first,
    // or put a link in its place. Whether mkdir made it or found it there, the check alone decides.
    const auto ownFolder = juce::File ("/tmp").getChildFile ("tarnvel-" + juce::String (::geteuid()));
    ::mkdir (ownFolder.getFullPathName().toRawUTF8(), S_IRWXU);

    if (isPrivateFolder (ownFolder.getFullPathName()))
        return ownFolder;

    return {};
}

int longestPath()
{
    return PATH_MAX - 1;
}

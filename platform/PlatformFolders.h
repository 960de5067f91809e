#pragma once

#include <juce_core/juce_core.h>

/** The machine's shared VST3 folder, where plug-ins for every user are installed. */
juce::File sharedVst3Folder();

/** A temporary folder that only this user can write to: $TMPDIR when it holds an absolute path;
    else $XDG_RUNTIME_DIR when it is the user's own folder and nobody else may write to it; else
    "/tmp/tarnvel-<uid>", made if need be, when it is a real folder of the user's own closed to
    everyone else, with mode 0700 whatever the umask (an earlier one that lacks the owner's
    rights gets them back). An empty File when there is none of these.
*/
juce::File userTemporaryFolder();

/** The longest path, in bytes, that the system can open or create. */
int longestPath();

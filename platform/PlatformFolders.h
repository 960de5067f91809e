#pragma once

#include <juce_core/juce_core.h>

/** The machine's shared VST3 folder, where plug-ins for every user are installed. */
juce::File sharedVst3Folder();

/** The user's temporary folder: $TMPDIR when it holds an absolute path, otherwise /tmp. */
juce::File userTemporaryFolder();

/** The longest path, in bytes, that the system can open or create. */
int longestPath();

#pragma once

#include <juce_core/juce_core.h>

/** What an install ended with: success, or the first failure's message. */
struct InstallOutcome
{
    bool succeeded = false;

    /** "Install Successful!" or the message of the step that failed. */
    juce::String statusText;
};

/** Installs the plug-in archive into the maker's folder inside the given shared VST3 folder:
    writes the archive there as QJ8.zip, extracts every entry in the archive's order, checked
    against its CRC-32, hides the support files, then deletes the archive. Nothing at or below
    the maker's folder is followed as a link. Stops at the first failure and undoes nothing.
*/
InstallOutcome installPluginArchive (const juce::File& sharedVst3Folder, const void* archiveData, size_t archiveSize);

/** The maker's folder inside a shared VST3 folder, which the install fills. */
juce::File pluginFolderIn (const juce::File& sharedVst3Folder);

/** True for the archive names whose extracted files get the hidden attribute. */
bool isHiddenEntryName (const juce::String& entryName);

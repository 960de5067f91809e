#pragma once

#include "platform/FileDescriptor.h"

#include <juce_core/juce_core.h>

/** The folder that an install fills, held open by descriptor, so that nothing at or below it
    is followed as a link even while others write into it: folders are entered and files are
    made relative to the folder itself, never by path.
*/
class InstallFolder final
{
public:
    /** Opens the folder, making it and any missing parent first. The folders above it may be
        links; the folder itself must be a real folder that this user may read. Check isOpen().
    */
    explicit InstallFolder (const juce::File& folder);

    bool isOpen() const noexcept { return descriptor.isOpen(); }

    /** Opens the folder at a path relative to this one ("" for this one), making missing
        folders on the way. Fails rather than enter a link or leave this folder.
    */
    FileDescriptor openFolderBelow (const juce::String& relativePath) const;

    /** Writes the bytes as the file of that name, put in place only once whole (see
        FileReplacement). Returns the file, still open, to read back what was written whatever
        the name is given to later; none when it failed.
    */
    FileDescriptor replaceFileWithData (const juce::String& name, const void* data, size_t size) const;

    /** Removes the file of that name; the result is not reported. */
    void deleteFile (const juce::String& name) const;

    /** Forces everything written to the folder's file system since the folder was opened out
        to disk, at once. False when any of it could not be written there.
    */
    bool forceToDisk() const;

private:
    FileDescriptor descriptor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstallFolder)
};

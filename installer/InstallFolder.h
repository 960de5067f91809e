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
        links; the folder itself must be a real folder. Check isOpen().
    */
    explicit InstallFolder (const juce::File& folder);

    bool isOpen() const noexcept { return descriptor.isOpen(); }

    /** Opens the folder at a path relative to this one ("" for this one), making missing
        folders on the way. Fails rather than enter a link or leave this folder.
    */
    FileDescriptor openFolderBelow (const juce::String& relativePath) const;

    /** Removes whatever that is not a folder stands at the name in the open folder, a file or a
        link, and creates a new empty file there for writing and reading back, which no one else
        can have opened.
    */
    static FileDescriptor createFileIn (int folderDescriptor, const char* name);

    /** Writes the bytes as the file of that name, first under a sibling name and put in place
        only once whole, so that a failure leaves an earlier file of that name as it was. Returns
        the file, still open, to read back what was written whatever the name is given to
        later; none when it failed.
    */
    FileDescriptor replaceFileWithData (const char* name, const void* data, size_t size) const;

    /** Removes the file of that name; the result is not reported. */
    void deleteFile (const char* name) const;

private:
    FileDescriptor descriptor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstallFolder)
};

#pragma once

#include "platform/FileDescriptor.h"

#include <juce_core/juce_core.h>

/** A file that takes the place of the one of its name in an open folder only once it is whole,
    as dpkg replaces files: it is written under a hidden sibling name in the same folder
    (".<name>.partial") and renamed onto the name at the end. A failure at any step before that leaves an earlier file
    of that name byte for byte as it was, and no cut-off file under the name. Nothing at the
    name or the sibling's name is followed as a link.
*/
class FileReplacement final
{
public:
    /** Makes the sibling, empty, with mode 0644 whatever the umask. Fails (see isOpen()) when a
        folder stands at the name, or a file that this user may not write (checked with the
        effective ids): that file is kept, as a read-only file is. A link, a pipe or a file that
        may be written stays until the rename replaces it.
    */
    FileReplacement (int folderDescriptor, const juce::String& name);

    /** Removes the sibling unless it has been put in place. */
    ~FileReplacement();

    bool isOpen() const noexcept { return file.isOpen(); }

    /** The sibling's descriptor, open for writing and reading back. */
    int getDescriptor() const noexcept { return file.get(); }

    /** The sibling's length as the system reports it now, or -1 when it cannot say. */
    juce::int64 getFileSize() const { return file.getFileSize(); }

    /** Renames the sibling onto the name and hands over the file, still open; none when the
        rename fails.
    */
    FileDescriptor putInPlace();

private:
    const int folder;
    const juce::String name, siblingName;
    FileDescriptor file;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileReplacement)
};

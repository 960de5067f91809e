#include "InstallRoutine.h"

#include "platform/HiddenAttribute.h"
#include "platform/PlatformFolders.h"

#include <cstring>

namespace
{
constexpr auto archiveFileName = "QJ8.zip";
constexpr int writeBufferSize = 16384;

InstallOutcome fail (const juce::String& message)
{
    return { false, message };
}

// The framework's createDirectory and isAChildOf climb a path one folder per nested call; a
// stored name can make that climb deep enough to exhaust the stack, so both are done here in
// loops, and a climb that stops getting shorter ends it.
juce::File parentOf (const juce::File& file)
{
    const auto parent = file.getParentDirectory();
    return parent.getFullPathName().length() < file.getFullPathName().length() ? parent : juce::File();
}

bool createFolder (const juce::File& folder)
{
    juce::Array<juce::File> missing;

    for (auto f = folder; ! f.isDirectory(); f = parentOf (f))
    {
        if (f == juce::File())
            return false;

        missing.add (f);
    }

    for (int i = missing.size(); --i >= 0;)
        if (missing.getReference (i).createDirectory().failed())
            return false;

    return true;
}

bool liesBelow (const juce::File& file, const juce::File& folder)
{
    for (auto f = parentOf (file); f != juce::File(); f = parentOf (f))
        if (f == folder)
            return true;

    return false;
}

// The framework reports neither a short write when a stream's buffer goes out nor one inside
// replaceWithData, so a write only counts once the file on disk has the expected length.
bool hasLength (const juce::File& file, juce::int64 expectedLength)
{
    return file.existsAsFile() && file.getSize() == expectedLength;
}

// The framework keeps a stored name's bytes as they come, and its string functions misread
// (and can overrun) bytes that are not valid UTF-8, so such a name is checked on its raw bytes
// before any other use.
bool isValidUtf8 (const juce::String& storedName)
{
    const auto* bytes = storedName.toRawUTF8();
    return juce::CharPointer_UTF8::isValidString (bytes, (int) std::strlen (bytes));
}

// A name that is not valid UTF-8, shown with every byte outside printable ASCII as '?'.
juce::String printableForm (const juce::String& storedName)
{
    juce::String printable;

    for (const auto* byte = storedName.toRawUTF8(); *byte != 0; ++byte)
        printable += (*byte >= 0x20 && *byte < 0x7f) ? *byte : '?';

    return printable;
}

enum class CopyResult
{
    complete,
    cannotOpen,
    incomplete
};

CopyResult copyEntry (juce::InputStream& entryData, const juce::File& outputFile)
{
    const auto totalLength = entryData.getTotalLength();

    {
        juce::FileOutputStream out (outputFile, writeBufferSize);

        // An existing file is opened at its end: cut it so that it is replaced whole. Only then,
        // since the framework's truncate() also forces the file to disk.
        const auto holdsData = out.getPosition() > 0;

        if (out.failedToOpen() || (holdsData && (! out.setPosition (0) || out.truncate().failed())))
            return CopyResult::cannotOpen;

        if (out.writeFromInputStream (entryData, totalLength) != totalLength || out.getStatus().failed())
            return CopyResult::incomplete;

        // Closing writes out the buffer without forcing the file to disk, which flush() would do
        // for every entry (an fsync each); a short closing write shows in the length check below.
    }

    return hasLength (outputFile, totalLength) ? CopyResult::complete : CopyResult::incomplete;
}
} // namespace

juce::File pluginFolderIn (const juce::File& sharedVst3Folder)
{
    return sharedVst3Folder.getChildFile ("Tarnvel");
}

bool isHiddenEntryName (const juce::String& entryName)
{
    return entryName.endsWithIgnoreCase (".sem")
        || entryName.endsWithIgnoreCase (".png")
        || entryName.endsWithIgnoreCase (".bmp")
        || entryName.containsIgnoreCase ("txt");
}

InstallOutcome installPluginArchive (const juce::File& sharedVst3Folder, const void* archiveData, size_t archiveSize)
{
    const auto targetFolder = pluginFolderIn (sharedVst3Folder);

    if (! createFolder (targetFolder))
        return fail ("Failed to create installation directory.");

    const auto archiveFile = targetFolder.getChildFile (archiveFileName);

    if (! archiveFile.replaceWithData (archiveData, archiveSize) || ! hasLength (archiveFile, (juce::int64) archiveSize))
        return fail ("Failed to copy the ZIP file.");

    juce::ZipFile archive (archiveFile);

    if (archive.getNumEntries() == 0)
        return fail ("Failed to open ZIP file or ZIP file is empty.");

    for (int index = 0; index < archive.getNumEntries(); ++index)
    {
        const auto* entry = archive.getEntry (index);

        if (entry == nullptr)
            continue;

        if (! isValidUtf8 (entry->filename))
            return fail ("Failed to create file: " + targetFolder.getChildFile (printableForm (entry->filename)).getFullPathName());

        const auto outputFile = targetFolder.getChildFile (entry->filename);

        // Stored names are outside input: none may put a file anywhere but below the target, nor
        // name a path longer than the system can make.
        if (outputFile.getFullPathName().getNumBytesAsUTF8() > (size_t) longestPath() || ! liesBelow (outputFile, targetFolder))
            return fail ("Failed to create file: " + outputFile.getFullPathName());

        // A folder entry makes its folder and holds no data.
        const auto isFolderEntry = entry->filename.endsWithChar ('/');
        const auto entryFolder = isFolderEntry ? outputFile : outputFile.getParentDirectory();

        if (! createFolder (entryFolder))
            return fail ("Failed to create directory: " + entryFolder.getFullPathName());

        if (isFolderEntry)
            continue;

        if (std::unique_ptr<juce::InputStream> entryData { archive.createStreamForEntry (index) })
        {
            switch (copyEntry (*entryData, outputFile))
            {
                case CopyResult::complete:   break;
                case CopyResult::cannotOpen: return fail ("Failed to create file: " + outputFile.getFullPathName());
                case CopyResult::incomplete: return fail ("Failed to write to file: " + outputFile.getFullPathName());
            }
        }

        if (isHiddenEntryName (entry->filename))
            markFileHidden (outputFile);
    }

    archiveFile.deleteFile();
    return { true, "Install Successful!" };
}

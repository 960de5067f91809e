#include "InstallRoutine.h"

#include "installer/ArchiveChecksums.h"
#include "platform/DescriptorInputStream.h"
#include "platform/DescriptorOutputStream.h"
#include "platform/FileReplacement.h"
#include "platform/HiddenAttribute.h"
#include "platform/InstallFolder.h"
#include "platform/PlatformFolders.h"

#include <zlib.h>

namespace
{
constexpr auto archiveFileName = "QJ8.zip";
constexpr int writeBufferSize = 16384;

InstallOutcome fail (const juce::String& message)
{
    return { false, message };
}

// The framework's isAChildOf climbs a path one folder per nested call; a stored name can make
// that climb deep enough to exhaust the stack, so it is done here in a loop, and a climb that
// stops getting shorter ends it.
juce::File parentOf (const juce::File& file)
{
    const auto parent = file.getParentDirectory();
    return parent.getFullPathName().length() < file.getFullPathName().length() ? parent : juce::File();
}

bool liesBelow (const juce::File& file, const juce::File& folder)
{
    for (auto f = parentOf (file); f != juce::File(); f = parentOf (f))
        if (f == folder)
            return true;

    return false;
}

// The framework keeps a stored name's bytes as they come, and its string functions misread
// (and can overrun) bytes that are not valid UTF-8, so such a name is checked on its raw bytes
// before any other use. Strictly: the framework's own isValidString lets a lead byte pass
// without its continuation bytes, which its copying then overruns.
bool isValidUtf8 (const juce::String& storedName)
{
    for (const auto* byte = reinterpret_cast<const juce::uint8*> (storedName.toRawUTF8()); *byte != 0;)
    {
        const auto lead = *byte++;

        if (lead < 0x80)
            continue;

        const int extraBytes = lead >= 0xc2 && lead <= 0xdf ? 1
                             : lead >= 0xe0 && lead <= 0xef ? 2
                             : lead >= 0xf0 && lead <= 0xf4 ? 3
                                                            : -1;

        if (extraBytes < 0)
            return false;

        auto codePoint = (juce::uint32) (lead & (0x3f >> extraBytes));

        for (int i = 0; i < extraBytes; ++i, ++byte)
        {
            if ((*byte & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (juce::uint32) (*byte & 0x3f);
        }

        // Overlong forms, UTF-16 surrogates and anything past the last code point.
        constexpr juce::uint32 smallest[] { 0, 0x80, 0x800, 0x10000 };

        if (codePoint < smallest[extraBytes] || (codePoint >= 0xd800 && codePoint <= 0xdfff) || codePoint > 0x10ffff)
            return false;
    }

    return true;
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

// The entry's file is written beside the one it replaces and put in place only when whole and
// checked. The bytes go in the same 8 KB chunks as the framework's writeFromInputStream, and
// the CRC-32 is taken from each chunk on its way to the file, so that no second read is needed.
CopyResult copyEntry (juce::InputStream& entryData, int folder, const juce::String& fileName,
                      std::optional<juce::uint32> storedChecksum, bool hidden)
{
    FileReplacement file (folder, fileName);

    if (! file.isOpen())
        return CopyResult::cannotOpen;

    const auto totalLength = entryData.getTotalLength();
    juce::int64 copied = 0;
    uLong checksum = ::crc32 (0, nullptr, 0);
    DescriptorOutputStream out (file.getDescriptor(), writeBufferSize);
    char chunk[8192];

    while (copied < totalLength)
    {
        const auto numRead = entryData.read (chunk, (int) juce::jmin ((juce::int64) sizeof (chunk), totalLength - copied));

        if (numRead <= 0)
            break;

        checksum = ::crc32 (checksum, reinterpret_cast<const Bytef*> (chunk), (uInt) numRead);
        out.write (chunk, (size_t) numRead);
        copied += numRead;
    }

    // Written out without forcing the file to disk, which the install does once at its end; a
    // short last write shows in the length on disk.
    out.flush();

    if (copied != totalLength || out.hasFailed() || file.getFileSize() != totalLength || storedChecksum != (juce::uint32) checksum)
        return CopyResult::incomplete;

    // Only a complete file is hidden, and through its own descriptor, before it takes the name.
    if (hidden)
        markFileHidden (file.getDescriptor());

    return file.putInPlace().isOpen() ? CopyResult::complete : CopyResult::incomplete;
}

/** Opens the archive through the descriptor it was written by and extracts every entry in its
    order. Returns the message of the first failure, or nothing once every entry is out. The
    reader goes when this returns, and with it the last descriptor of the archive.
*/
juce::String extractEntries (const InstallFolder& target, const juce::File& targetFolder, FileDescriptor archiveFile,
                             const void* archiveData, size_t archiveSize)
{
    // Read back through the descriptor it was written by: by then another user who may write
    // the folder could have put another file, or a link, under its name.
    juce::ZipFile archive (new DescriptorInputStream (std::move (archiveFile)), true);
    const ArchiveChecksums checksums (archiveData, archiveSize);

    if (archive.getNumEntries() == 0)
        return "Failed to open ZIP file or ZIP file is empty.";

    for (int index = 0; index < archive.getNumEntries(); ++index)
    {
        const auto* entry = archive.getEntry (index);

        if (entry == nullptr)
            continue;

        if (! isValidUtf8 (entry->filename))
            return "Failed to create file: " + targetFolder.getChildFile (printableForm (entry->filename)).getFullPathName();

        const auto outputFile = targetFolder.getChildFile (entry->filename);

        // Stored names are outside input: none may put a file anywhere but below the target, nor
        // name a path longer than the system can make.
        if (outputFile.getFullPathName().getNumBytesAsUTF8() > (size_t) longestPath() || ! liesBelow (outputFile, targetFolder))
            return "Failed to create file: " + outputFile.getFullPathName();

        // A folder entry makes its folder and holds no data.
        const auto isFolderEntry = entry->filename.endsWithChar ('/');
        const auto entryFolder = isFolderEntry ? outputFile : outputFile.getParentDirectory();
        const auto folder = target.openFolderBelow (entryFolder.getFullPathName().substring (targetFolder.getFullPathName().length() + 1));

        if (! folder.isOpen())
            return "Failed to create directory: " + entryFolder.getFullPathName();

        if (isFolderEntry)
            continue;

        const auto hidden = isHiddenEntryName (entry->filename);

        if (std::unique_ptr<juce::InputStream> entryData { archive.createStreamForEntry (index) })
        {
            switch (copyEntry (*entryData, folder.get(), outputFile.getFileName(), checksums.forEntry (index, *entry), hidden))
            {
                case CopyResult::complete:   break;
                case CopyResult::cannotOpen: return "Failed to create file: " + outputFile.getFullPathName();
                case CopyResult::incomplete: return "Failed to write to file: " + outputFile.getFullPathName();
            }
        }
        else if (hidden)
        {
            // An earlier file of that name stays the target of the rule.
            markFileHiddenIn (folder.get(), outputFile.getFileName().toRawUTF8());
        }
    }

    return {};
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
    const InstallFolder target (targetFolder);

    if (! target.isOpen())
        return fail ("Failed to create installation directory.");

    auto archiveFile = target.replaceFileWithData (archiveFileName, archiveData, archiveSize);

    if (! archiveFile.isOpen())
        return fail ("Failed to copy the ZIP file.");

    if (const auto failure = extractEntries (target, targetFolder, std::move (archiveFile), archiveData, archiveSize); failure.isNotEmpty())
        return fail (failure);

    target.deleteFile (archiveFileName);

    // Success is shown only once the files are on disk. The archive is gone by then, and no longer
    // open, so its bytes are dropped rather than written out.
    if (! target.forceToDisk())
        return fail ("Failed to write to file: " + targetFolder.getFullPathName());

    return { true, "Install Successful!" };
}

#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/** The CRC-32 of each entry, read from a zip archive's central directory in memory, which the
    framework's reader does not expose. The records are found and walked as juce::ZipFile does,
    so that index i here is the reader's entry i.
*/
class ArchiveChecksums final
{
public:
    ArchiveChecksums (const void* archiveData, size_t archiveSize);

    /** The stored CRC-32 of the reader's entry at that index, or none when this index holds
        no record of that name and size (the archive read is not the one given here).
    */
    std::optional<juce::uint32> forEntry (int index, const juce::ZipFile::ZipEntry& entry) const;

private:
    struct Record
    {
        std::string storedName;
        juce::int64 uncompressedSize;
        juce::uint32 checksum;
    };

    std::vector<Record> records;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArchiveChecksums)
};

#include "ArchiveChecksums.h"

#include <cstring>

namespace
{
constexpr juce::uint32 endRecordSignature = 0x06054b50;
constexpr juce::uint32 directoryRecordSignature = 0x02014b50;
constexpr size_t endRecordSize = 22;
constexpr size_t directoryRecordSize = 46;

/** Bounds-checked little-endian reads from the archive; bytes past its end read as 0, as the
    framework's stream gives nothing there. */
struct ArchiveBytes
{
    const char* data;
    size_t size;

    juce::uint32 uint32At (size_t offset) const
    {
        return offset <= size && size - offset >= 4 ? juce::ByteOrder::littleEndianInt (data + offset) : 0;
    }
};

/** The central directory's offset and entry count, searched for backwards from the end in
    22-byte steps over at most the last MiB, exactly as the framework's reader searches. */
std::pair<size_t, int> findCentralDirectory (const ArchiveBytes& archive)
{
    char window[32] = {};
    auto pos = archive.size;
    const auto lowest = archive.size > 1048576 ? archive.size - 1048576 : 0;

    while (pos > lowest)
    {
        pos = pos > endRecordSize ? pos - endRecordSize : 0;
        std::memcpy (window + endRecordSize, window, 4);

        if (archive.size - pos < endRecordSize)
            return { 0, 0 };

        std::memcpy (window, archive.data + pos, endRecordSize);

        for (size_t i = 0; i < endRecordSize; ++i)
        {
            if (juce::ByteOrder::littleEndianInt (window + i) != endRecordSignature)
                continue;

            // A record cut short by the archive's end keeps the window's older bytes behind
            // what could be read, as the reader's buffer does.
            const auto recordStart = pos + i;
            std::memcpy (window, archive.data + recordStart, std::min (endRecordSize, archive.size - recordStart));

            const auto count = (int) juce::ByteOrder::littleEndianShort (window + 10);
            size_t offset = juce::ByteOrder::littleEndianInt (window + 16);

            // The reader accepts an offset that points just past the first record's signature.
            if (offset >= 4 && archive.uint32At (offset) != directoryRecordSignature
                && archive.uint32At (offset - 4) == directoryRecordSignature)
                offset -= 4;

            return { offset, count };
        }
    }

    return { 0, 0 };
}
} // namespace

ArchiveChecksums::ArchiveChecksums (const void* archiveData, size_t archiveSize)
{
    const ArchiveBytes archive { static_cast<const char*> (archiveData), archiveSize };
    const auto [directoryStart, count] = findCentralDirectory (archive);

    if (directoryStart >= archiveSize)
        return;

    const auto* directory = archive.data + directoryStart;
    const auto directorySize = archiveSize - directoryStart;
    size_t pos = 0;

    for (int i = 0; i < count && directorySize - pos >= directoryRecordSize; ++i)
    {
        const auto* record = directory + pos;
        const size_t nameLength = juce::ByteOrder::littleEndianShort (record + 28);

        if (directorySize - pos - directoryRecordSize < nameLength)
            break;

        records.push_back ({ std::string (record + directoryRecordSize, nameLength),
                             (juce::int64) juce::ByteOrder::littleEndianInt (record + 24),
                             juce::ByteOrder::littleEndianInt (record + 16) });

        pos += directoryRecordSize + nameLength
             + juce::ByteOrder::littleEndianShort (record + 30)
             + juce::ByteOrder::littleEndianShort (record + 32);

        if (pos > directorySize)
            break;
    }
}

std::optional<juce::uint32> ArchiveChecksums::forEntry (int index, const juce::ZipFile::ZipEntry& entry) const
{
    if (index < 0 || (size_t) index >= records.size())
        return std::nullopt;

    const auto& record = records[(size_t) index];

    if (record.storedName != entry.filename.toRawUTF8() || record.uncompressedSize != entry.uncompressedSize)
        return std::nullopt;

    return record.checksum;
}

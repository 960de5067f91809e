/*
 * Checks that the generated resource table matches the resource files on disk byte for byte. It
 * also checks that the carried ZIP archive holds its entries flat in one folder and in name order,
 * and that the archive's raw bytes form a plain ZIP layout whose central directory and local
 * headers agree. Finally, it checks that the embedded typeface is made anew on each call and that
 * a missing one falls back to the default sans-serif font. The helpers read the archive straight
 * from the embedded bytes, so every test sees exactly what the program carries.
 */
#include "installer/InstallRoutine.h"
#include "resources/EmbeddedTypeface.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
// Resolves a resource's original file name inside RESOURCES_DIR, the folder whose files the
// embedded copies must equal.
juce::File resourceFile (const char* name)
{
    return juce::File (RESOURCES_DIR).getChildFile (name);
}

// The stream reads the embedded bytes in place (false: no internal copy), and the ZipFile owns and
// deletes the stream (true).
std::unique_ptr<juce::ZipFile> openCarriedArchive()
{
    return std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (BinaryData::QJ8_zip, BinaryData::QJ8_zipSize, false), true);
}

const unsigned char* carriedArchiveBytes()
{
    return static_cast<const unsigned char*> (static_cast<const void*> (BinaryData::QJ8_zip));
}

// ZIP fields are little-endian, so these read a 16- or 32-bit field the same way on any host.
int shortAt (const unsigned char* p)
{
    return (int) juce::ByteOrder::littleEndianShort (p);
}

juce::uint32 intAt (const unsigned char* p)
{
    return juce::ByteOrder::littleEndianInt (p);
}
} // namespace

TEST (ResourceTable, HoldsTheSixFilesByteForByteUnderTheirSymbols)
{
    const std::map<juce::String, juce::String> expected {
        { "QJ8_zip", "QJ-8.zip" },
        { "Lumbrel_mp3_mp3", "Lumbrel mp3.mp3" },
        { "BAHNSCHRIFT_TTF", "BAHNSCHRIFT.TTF" },
        { "TARNVEL_LOGOS_2022__ARIAL_CIRCLE_White_R_png", "TARNVEL LOGOS 2022 - ARIAL CIRCLE White R.png" },
        { "installskinner_png", "installskinner.png" },
        { "soundbuttonpng_png", "sound-button-png.png" },
    };

    // The count is checked first so that an extra symbol fails here rather than only as a missing
    // map entry inside the loop.
    ASSERT_EQ (BinaryData::namedResourceListSize, (int) expected.size());

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String symbol (BinaryData::namedResourceList[i]);
        SCOPED_TRACE (symbol);

        ASSERT_EQ (expected.count (symbol), 1u);
        EXPECT_EQ (juce::String (BinaryData::originalFilenames[i]), expected.at (symbol));

        int size = 0;
        // The lookup goes by symbol and fills size, which must equal the on-disk file's length
        // before the contents are compared.
        const auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        juce::MemoryBlock onDisk;
        ASSERT_TRUE (resourceFile (BinaryData::originalFilenames[i]).loadFileAsData (onDisk));
        EXPECT_EQ ((size_t) size, onDisk.getSize());
        EXPECT_TRUE (onDisk.matches (data, (size_t) size));
    }
}

TEST (ResourceTable, SymbolsComeWithTheirSizes)
{
    EXPECT_EQ (BinaryData::QJ8_zipSize, resourceFile ("QJ-8.zip").getSize());
    EXPECT_EQ (BinaryData::Lumbrel_mp3_mp3Size, resourceFile ("Lumbrel mp3.mp3").getSize());
    EXPECT_EQ (BinaryData::BAHNSCHRIFT_TTFSize, resourceFile ("BAHNSCHRIFT.TTF").getSize());
    EXPECT_EQ (BinaryData::TARNVEL_LOGOS_2022__ARIAL_CIRCLE_White_R_pngSize,
               resourceFile ("TARNVEL LOGOS 2022 - ARIAL CIRCLE White R.png").getSize());
    EXPECT_EQ (BinaryData::installskinner_pngSize, resourceFile ("installskinner.png").getSize());
    EXPECT_EQ (BinaryData::soundbuttonpng_pngSize, resourceFile ("sound-button-png.png").getSize());
}

TEST (CarriedArchive, Holds54FilesInOneFolderInNameOrder)
{
    const auto archive = openCarriedArchive();
    ASSERT_EQ (archive->getNumEntries(), 54);

    juce::StringArray names;
    for (int i = 0; i < archive->getNumEntries(); ++i)
        names.add (archive->getEntry (i)->filename);

    for (const auto& name : names)
    {
        EXPECT_TRUE (name.startsWith ("QJ-8/")) << name;
        // substring (5) skips the five characters of "QJ-8/", so any further slash would mean a
        // subfolder.
        EXPECT_FALSE (name.substring (5).containsChar ('/')) << name;
    }

    auto sorted = names;
    // sort (true) orders case-insensitively; the archive's own order must already match it, which
    // is why index 43 is the plug-in.
    sorted.sort (true);
    EXPECT_EQ (names, sorted);

    EXPECT_EQ (names[43], "QJ-8/QJ-8.vst3");
}

TEST (CarriedArchive, HidesEveryExtractedFileButThePlugIn)
{
    const auto archive = openCarriedArchive();
    juce::StringArray visible;

    for (int i = 0; i < archive->getNumEntries(); ++i)
        if (! isHiddenEntryName (archive->getEntry (i)->filename))
            visible.add (archive->getEntry (i)->filename);

    EXPECT_EQ (visible, juce::StringArray ("QJ-8/QJ-8.vst3"));
}

TEST (CarriedArchive, StartsWithALocalHeaderAndEndsWithTheEndRecord)
{
    const auto* bytes = carriedArchiveBytes();
    const auto size = (size_t) BinaryData::QJ8_zipSize;
    // 22 bytes is the end-of-central-directory record with no comment, so the archive must be
    // longer than that.
    ASSERT_GT (size, 22u);

    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x04034b50u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + size - 22), 0x06054b50u);
    // The last two bytes are the comment length; zero means the end record sits exactly 22 bytes
    // before the end.
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (bytes + size - 2), 0) << "no archive comment";
}

TEST (CarriedArchive, EachEntryHasTheFieldsOfItsKindAndItsLocalHeaderAgrees)
{
    // Entries by kind: how many are deflated (method 8) and stored (method 0), and whether they
    // are marked as text.
    struct Kind { const char* extension; int deflated, stored, internalAttributes; };
    // The per-kind counts add up to the 54 entries: for example 4 deflated plus 11 stored gives 15
    // for .png, and 1 + 21 + 15 + 1 + 16 = 54.
    const Kind kinds[] { { ".vst3", 1, 0, 0 },
                         { ".sem", 21, 0, 0 },
                         { ".png", 4, 11, 0 },
                         { ".bmp", 1, 0, 0 },
                         { ".txt", 6, 10, 1 } };
    std::map<juce::String, std::map<int, int>> methodsByKind;

    const auto* bytes = carriedArchiveBytes();
    const auto* endRecord = bytes + BinaryData::QJ8_zipSize - 22;
    ASSERT_EQ (intAt (endRecord), 0x06054b50u);
    // End-record fields: +4 this disk, +6 the directory's disk, +8 and +10 entry counts, +12
    // directory size, +16 directory offset.
    EXPECT_EQ (shortAt (endRecord + 4), 0) << "one disk, number 0";
    EXPECT_EQ (shortAt (endRecord + 6), 0);
    ASSERT_EQ (shortAt (endRecord + 8), 54);
    ASSERT_EQ (shortAt (endRecord + 10), 54);
    const auto directoryOffset = intAt (endRecord + 16);
    // The end record follows the central directory at once: no ZIP64 record between them.
    ASSERT_EQ (bytes + directoryOffset + intAt (endRecord + 12), endRecord);

    // The entries lie end to end from the first byte, each a local header and its data.
    juce::uint32 localOffset = 0;
    const auto* record = bytes + directoryOffset;

    for (int i = 0; i < 54; ++i)
    {
        // 46 bytes is a central header's fixed part before its name, so this keeps every read
        // below the end record.
        ASSERT_LE (record + 46, endRecord);
        ASSERT_EQ (intAt (record), 0x02014b50u);
        const auto nameLength = shortAt (record + 28);
        ASSERT_LE (record + 46 + nameLength, endRecord);
        const auto name = juce::String::fromUTF8 ((const char*) record + 46, nameLength);
        SCOPED_TRACE (name);

        const auto* kind = std::find_if (std::begin (kinds), std::end (kinds), [&name] (const Kind& k) { return name.endsWith (k.extension); });
        ASSERT_NE (kind, std::end (kinds));
        const auto method = shortAt (record + 10);
        ++methodsByKind[kind->extension][method];

        EXPECT_EQ (shortAt (record + 4), 20) << "made by 2.0 on host 0 (DOS and FAT)";
        EXPECT_EQ (shortAt (record + 6), 20) << "version needed";
        EXPECT_EQ (shortAt (record + 8), 0) << "flags";
        EXPECT_EQ (shortAt (record + 30), 0) << "extra field";
        EXPECT_EQ (shortAt (record + 32), 0) << "entry comment";
        EXPECT_EQ (shortAt (record + 34), 0) << "disk";
        EXPECT_EQ (shortAt (record + 36), kind->internalAttributes) << "internal attributes";
        EXPECT_EQ (intAt (record + 38), 0x20u) << "external attributes";
        EXPECT_EQ (intAt (record + 42), localOffset) << "local header offset";

        if (method == 0)
        {
            // +20 is the compressed size and +24 the uncompressed size; an entry that is not
            // compressed must have both equal.
            EXPECT_EQ (intAt (record + 20), intAt (record + 24)) << "a stored entry's sizes";
        }

        // A local header is 30 fixed bytes plus the name, and it must end before the central
        // directory starts.
        ASSERT_LE (localOffset + 30u + (juce::uint32) nameLength, directoryOffset);
        const auto* local = bytes + localOffset;
        ASSERT_EQ (intAt (local), 0x04034b50u);
        EXPECT_EQ (shortAt (local + 4), 20) << "version needed";
        // Flags, method, time, date, CRC-32, both sizes and the name's length, in the same order.
        EXPECT_EQ (std::memcmp (local + 6, record + 8, 22), 0) << "local header fields";
        EXPECT_EQ (shortAt (local + 28), 0) << "local extra field";
        EXPECT_EQ (std::memcmp (local + 30, record + 46, (size_t) nameLength), 0) << "local name";

        // With flags 0 and no local extra field, the next header follows at once; for
        // "QJ-8/QJ-8.vst3" that is 30 + 14 bytes plus its compressed size.
        localOffset += 30u + (juce::uint32) nameLength + intAt (record + 20);
        // The extra and comment lengths are added even though they are expected to be zero, so the
        // walk stays aligned if that expectation fails.
        record += 46 + nameLength + shortAt (record + 30) + shortAt (record + 32);
    }

    EXPECT_EQ (localOffset, directoryOffset) << "the central directory follows the last entry's data";

    for (const auto& kind : kinds)
    {
        SCOPED_TRACE (kind.extension);
        auto& methods = methodsByKind[kind.extension];
        EXPECT_EQ (methods[8], kind.deflated);
        EXPECT_EQ (methods[0], kind.stored);
        // Reading methods[8] and methods[0] above inserts both keys, so a size of exactly two
        // rules out any third method.
        EXPECT_EQ (methods.size(), 2u) << "no other method";
    }
}

TEST (EmbeddedTypeface, EachCallMakesANewTypefaceFromTheCarriedFont)
{
    const auto first = createEmbeddedTypeface();
    const auto second = createEmbeddedTypeface();

    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    // Distinct pointers with equal names show that each call makes a new typeface rather than
    // returning a shared one.
    EXPECT_NE (first.get(), second.get());
    EXPECT_EQ (first->getName(), second->getName());
    EXPECT_EQ (juce::Font (fontOptionsFor (first)).getTypefaceName(), first->getName());
}

TEST (EmbeddedTypeface, MissingTypefaceFallsBackToTheDefaultFont)
{
    // With no typeface given, the options must produce the platform's default sans-serif font.
    const juce::Font fallback (fontOptionsFor (nullptr));
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

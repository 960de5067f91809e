#include "installer/InstallRoutine.h"
#include "resources/EmbeddedTypeface.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
juce::File resourceFile (const char* name)
{
    return juce::File (RESOURCES_DIR).getChildFile (name);
}

std::unique_ptr<juce::ZipFile> openCarriedArchive()
{
    return std::make_unique<juce::ZipFile> (new juce::MemoryInputStream (BinaryData::QJ8_zip, BinaryData::QJ8_zipSize, false), true);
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

    ASSERT_EQ (BinaryData::namedResourceListSize, (int) expected.size());

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        const juce::String symbol (BinaryData::namedResourceList[i]);
        SCOPED_TRACE (symbol);

        ASSERT_EQ (expected.count (symbol), 1u);
        EXPECT_EQ (juce::String (BinaryData::originalFilenames[i]), expected.at (symbol));

        int size = 0;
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
        EXPECT_FALSE (name.substring (5).containsChar ('/')) << name;
    }

    auto sorted = names;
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
    const auto* bytes = static_cast<const unsigned char*> (static_cast<const void*> (BinaryData::QJ8_zip));
    const auto size = (size_t) BinaryData::QJ8_zipSize;
    ASSERT_GT (size, 22u);

    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x04034b50u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + size - 22), 0x06054b50u);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (bytes + size - 2), 0) << "no archive comment";
}

TEST (EmbeddedTypeface, EachCallMakesANewTypefaceFromTheCarriedFont)
{
    const auto first = createEmbeddedTypeface();
    const auto second = createEmbeddedTypeface();

    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first.get(), second.get());
    EXPECT_EQ (first->getName(), second->getName());
    EXPECT_EQ (juce::Font (fontOptionsFor (first)).getTypefaceName(), first->getName());
}

TEST (EmbeddedTypeface, MissingTypefaceFallsBackToTheDefaultFont)
{
    const juce::Font fallback (fontOptionsFor (nullptr));
    EXPECT_EQ (fallback.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
}

#include "installer/InstallRoutine.h"
#include "platform/PlatformFolders.h"
#include "support/ConfinedRun.h"
#include "support/ScreenProbe.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zlib.h>

namespace
{
const juce::String pluginEntryName { "QJ-8/QJ-8.vst3" };

/** A fresh folder under the system's temporary folder, removed with everything in it. */
struct TemporaryFolder
{
    TemporaryFolder() { folder.createDirectory(); }
    ~TemporaryFolder() { folder.deleteRecursively(); }

    const juce::File folder { juce::File::createTempFile ("tarnvel-install") };
};

struct Entry
{
    juce::String name;
    juce::MemoryBlock data;
};

juce::MemoryBlock bytesOf (const juce::String& text)
{
    return { text.toRawUTF8(), text.getNumBytesAsUTF8() };
}

juce::MemoryBlock randomBytes (size_t size)
{
    juce::MemoryBlock block (size);
    juce::Random ((juce::int64) size).fillBitsRandomly (block.getData(), block.getSize());
    return block;
}

/** A zip archive of the entries, names stored exactly as given (unsafe ones included). */
juce::MemoryBlock zipOf (const std::vector<Entry>& entries, int compressionLevel = 0)
{
    juce::ZipFile::Builder builder;

    for (const auto& entry : entries)
        builder.addEntry (new juce::MemoryInputStream (entry.data.getData(), entry.data.getSize(), false),
                          compressionLevel, entry.name, juce::Time::getCurrentTime());

    juce::MemoryOutputStream archive;
    builder.writeToStream (archive, nullptr);
    return archive.getMemoryBlock();
}

juce::MemoryBlock carriedArchive()
{
    return { BinaryData::QJ8_zip, (size_t) BinaryData::QJ8_zipSize };
}

struct StoredEntry
{
    juce::String name;
    juce::uint32 checksum;
    juce::int64 size;
    bool deflated;
    size_t compressedSize;
    size_t dataOffset; // of the entry's bytes in the archive, past its local header
};

/** The entries as the archive's central directory records them, read without the framework,
    so that extracted files are checked against the archive's own CRC-32s. */
std::vector<StoredEntry> centralDirectoryOf (const juce::MemoryBlock& archive)
{
    const auto* bytes = static_cast<const char*> (archive.getData());
    const auto endRecord = bytes + archive.getSize() - 22;
    const auto count = juce::ByteOrder::littleEndianShort (endRecord + 10);
    auto record = bytes + juce::ByteOrder::littleEndianInt (endRecord + 16);

    std::vector<StoredEntry> entries;

    for (int i = 0; i < count; ++i)
    {
        const auto nameLength = juce::ByteOrder::littleEndianShort (record + 28);
        const auto localHeader = bytes + juce::ByteOrder::littleEndianInt (record + 42);
        entries.push_back ({ juce::String::fromUTF8 (record + 46, nameLength),
                             juce::ByteOrder::littleEndianInt (record + 16),
                             (juce::int64) juce::ByteOrder::littleEndianInt (record + 24),
                             juce::ByteOrder::littleEndianShort (record + 10) != 0,
                             juce::ByteOrder::littleEndianInt (record + 20),
                             (size_t) (localHeader - bytes) + 30 + juce::ByteOrder::littleEndianShort (localHeader + 26)
                                 + juce::ByteOrder::littleEndianShort (localHeader + 28) });
        record += 46 + nameLength + juce::ByteOrder::littleEndianShort (record + 30) + juce::ByteOrder::littleEndianShort (record + 32);
    }

    return entries;
}

juce::uint32 checksumOf (const juce::File& file)
{
    juce::MemoryBlock content;
    file.loadFileAsData (content);
    return (juce::uint32) ::crc32 (0, static_cast<const Bytef*> (content.getData()), (uInt) content.getSize());
}

/** The DOS attributes kept on the file, or nothing when it carries none. */
std::optional<std::string> dosAttributesOf (const juce::File& file)
{
    char value[64];
    const auto length = ::getxattr (file.getFullPathName().toRawUTF8(), "user.DOSATTRIB", value, sizeof (value));

    if (length < 0)
        return std::nullopt;

    return std::string (value, (size_t) length);
}

const std::optional<std::string> hiddenOnly { "0x2" };

juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock content;
    file.loadFileAsData (content);
    return content;
}

std::set<juce::String> filesBelow (const juce::File& folder)
{
    std::set<juce::String> paths;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
        paths.insert (file.getFullPathName());

    return paths;
}

/** What a complete install of the carried archive leaves: every entry byte for byte, all
    hidden but the plug-in itself, and no archive. */
void expectCarriedPluginIn (const juce::File& target)
{
    const auto pluginFolder = target.getChildFile ("QJ-8");
    EXPECT_FALSE (target.getChildFile ("QJ8.zip").exists());
    EXPECT_EQ (pluginFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 54);

    auto hiddenFiles = 0;

    for (const auto& entry : centralDirectoryOf (carriedArchive()))
    {
        SCOPED_TRACE (entry.name);
        const auto file = target.getChildFile (entry.name);
        ASSERT_EQ (file.getParentDirectory(), pluginFolder);
        ASSERT_FALSE (pluginFolder.isSymbolicLink() || file.isSymbolicLink());
        ASSERT_TRUE (file.existsAsFile());
        EXPECT_EQ (file.getSize(), entry.size);
        EXPECT_EQ (checksumOf (file), entry.checksum);

        const auto attributes = dosAttributesOf (file);
        EXPECT_EQ (attributes, entry.name == pluginEntryName ? std::nullopt : hiddenOnly);
        hiddenFiles += attributes.has_value() ? 1 : 0;
    }

    EXPECT_EQ (hiddenFiles, 53);
}

class InstallRoutine : public testing::Test
{
protected:
    TemporaryFolder temporary;
    const juce::File root { temporary.folder };

    // Neither "lib" nor "vst3" exists yet: the install has to make them.
    const juce::File shared { root.getChildFile ("lib/vst3") };
    const juce::File target { shared.getChildFile ("Tarnvel") };

    InstallOutcome install (const juce::MemoryBlock& archive) const
    {
        return installPluginArchive (shared, archive.getData(), archive.getSize());
    }
};
} // namespace

TEST_F (InstallRoutine, FirstInstallMakesMissingFoldersAndLandsEveryEntry)
{
    const auto outcome = install (carriedArchive());

    EXPECT_TRUE (outcome.succeeded);
    EXPECT_EQ (outcome.statusText, "Install Successful!");
    EXPECT_EQ (target, pluginFolderIn (shared));
    EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    expectCarriedPluginIn (target);
}

TEST_F (InstallRoutine, InstallOverAnEarlierOneReplacesEachFileWholeAndLeavesForeignFiles)
{
    ASSERT_TRUE (install (carriedArchive()).succeeded);

    // Longer garbage written in place into a hidden and into the visible file (so the hidden
    // one keeps its attribute), a stale archive, and files of others.
    const auto garbage = randomBytes (5'000'000);
    const auto hiddenFile = target.getChildFile ("QJ-8").findChildFiles (juce::File::findFiles, false, "*.txt")[0];

    for (const auto& file : { hiddenFile, target.getChildFile (pluginEntryName) })
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.setPosition (0) && out.write (garbage.getData(), garbage.getSize()));
    }

    ASSERT_EQ (hiddenFile.getSize(), (juce::int64) garbage.getSize());
    ASSERT_EQ (dosAttributesOf (hiddenFile), hiddenOnly);
    ASSERT_TRUE (target.getChildFile ("QJ8.zip").replaceWithText ("stale"));
    const auto foreignFiles = { target.getChildFile ("Other/settings.xml"), target.getChildFile ("QJ-8/user-preset.fxp") };

    for (const auto& file : foreignFiles)
        ASSERT_TRUE (file.create().wasOk() && file.replaceWithText ("kept"));

    const auto outcome = install (carriedArchive());

    EXPECT_TRUE (outcome.succeeded);
    EXPECT_EQ (outcome.statusText, "Install Successful!");

    for (const auto& file : foreignFiles)
    {
        EXPECT_EQ (file.loadFileAsString(), "kept");
        file.deleteFile();
    }

    expectCarriedPluginIn (target);
}

TEST_F (InstallRoutine, HiddenAttributeFollowsTheStoredNameAndFolderEntriesMakeOnlyAFolder)
{
    // A name as long as the system takes, whose sibling's name has to be cut short, and in the
    // middle of a two-byte character.
    const auto longestName = "QJ-8/x" + juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 125) + ".txt";

    struct Case { juce::String name; bool hidden; };
    const Case cases[] = {
        { "QJ-8/QJ-8.vst3", false },
        { "QJ-8/upper.SEM", true },
        { "QJ-8/mixed.Png", true },
        { "QJ-8/mixed.bMp", true },
        { "QJ-8/module.sem.bak", false },
        { "QJ-8/pictures.png/raw.dat", false },
        { "QJ-8/readme.TXT", true },
        { "QJ-8/notes_txt/plain.bin", true },
        { "QJ-8/mytxtfile.dat", true },
        { "QJ-8/empty.bin", false },
        { longestName, true },
    };

    // Each file holds its own name, but one of length 0.
    const auto dataFor = [] (const juce::String& name)
    {
        return name == "QJ-8/empty.bin" ? juce::MemoryBlock() : bytesOf (name);
    };

    std::vector<Entry> entries { { "QJ-8/only-a-folder/", {} } };

    for (const auto& c : cases)
        entries.push_back ({ c.name, dataFor (c.name) });

    const auto outcome = install (zipOf (entries, 6));

    ASSERT_TRUE (outcome.succeeded) << outcome.statusText;
    EXPECT_TRUE (target.getChildFile ("QJ-8/only-a-folder").isDirectory());
    EXPECT_EQ (target.getChildFile ("QJ-8/only-a-folder").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = target.getChildFile (c.name);
        ASSERT_TRUE (file.existsAsFile());
        // Compared as text: the framework's comparison of two empty blocks hands memcmp null pointers.
        EXPECT_EQ (contentOf (file).toString(), dataFor (c.name).toString());
        EXPECT_EQ (dosAttributesOf (file), c.hidden ? hiddenOnly : std::nullopt);
    }
}

TEST_F (InstallRoutine, FailuresStopAtTheFirstAndLeaveWhatWasDone)
{
    const auto carried = carriedArchive();
    const auto carriedEntries = centralDirectoryOf (carried);
    ASSERT_EQ (carriedEntries.size(), 54u);
    ASSERT_EQ (carriedEntries[43].name, pluginEntryName);

    std::vector<juce::String> entriesBeforePlugin;

    for (size_t i = 0; i < 43; ++i)
        entriesBeforePlugin.push_back (carriedEntries[i].name);

    const auto withUnsafeSecond = [] (const juce::String& unsafeName)
    {
        return zipOf ({ { "QJ-8/first.txt", bytesOf ("first") }, { unsafeName, bytesOf ("escaped") }, { "QJ-8/after.bin", bytesOf ("after") } });
    };

    const auto escapeByAbsoluteName = root.getChildFile ("escape.bin").getFullPathName();

    const auto deepName = "QJ-8/" + juce::String::repeatedString ("d/", 20000) + "deep.sem";

    // A stored name whose bytes are not UTF-8: the "@" signs of "bad-@...@.sem" patched to the
    // given bytes, such as stray continuation bytes or a lead byte without its continuations.
    const auto withInvalidName = [&] (std::initializer_list<juce::uint8> patch)
    {
        auto archive = withUnsafeSecond ("QJ-8/bad-" + juce::String::repeatedString ("@", (int) patch.size()) + ".sem");
        auto* bytes = static_cast<juce::uint8*> (archive.getData());

        for (size_t i = 0; i + patch.size() <= archive.getSize(); ++i)
            if (std::all_of (bytes + i, bytes + i + patch.size(), [] (auto b) { return b == '@'; }))
                std::copy (patch.begin(), patch.end(), bytes + i);

        return archive;
    };

    struct Case
    {
        const char* what;
        juce::String blockingFile, blockingFolder; // relative to the shared folder
        juce::MemoryBlock archive;
        juce::String messagePrefix, messagePath;   // the path relative to the target folder
        std::vector<juce::String> extractedBefore;
        bool archiveStays;
    };

    const Case cases[] = {
        { "a file at the target folder's path", "Tarnvel", {}, carried,
          "Failed to create installation directory.", {}, {}, false },
        { "a file where an entry's folder must be", "Tarnvel/QJ-8/sub", {},
          zipOf ({ { "QJ-8/first.txt", bytesOf ("first") }, { "QJ-8/sub/deeper/second.bin", bytesOf ("2") }, { "QJ-8/third.png", bytesOf ("3") } }),
          "Failed to create directory: ", "QJ-8/sub/deeper", { "QJ-8/first.txt" }, true },
        { "a folder where an entry's file must be", {}, "Tarnvel/QJ-8/QJ-8.vst3", carried,
          "Failed to create file: ", pluginEntryName, entriesBeforePlugin, true },
        { "an archive that is no zip", {}, {}, bytesOf ("plain text, no archive"),
          "Failed to open ZIP file or ZIP file is empty.", {}, {}, true },
        { "a zip without entries", {}, {}, zipOf ({}),
          "Failed to open ZIP file or ZIP file is empty.", {}, {}, true },
        { "a name that climbs into the shared folder", {}, {}, withUnsafeSecond ("../escape.bin"),
          "Failed to create file: ", "../escape.bin", { "QJ-8/first.txt" }, true },
        { "a name that climbs above the shared folder", {}, {}, withUnsafeSecond ("QJ-8/../../../escape.bin"),
          "Failed to create file: ", "QJ-8/../../../escape.bin", { "QJ-8/first.txt" }, true },
        { "an absolute name", {}, {}, withUnsafeSecond (escapeByAbsoluteName),
          "Failed to create file: ", escapeByAbsoluteName, { "QJ-8/first.txt" }, true },
        { "a name with stray continuation bytes", {}, {}, withInvalidName ({ 0x82, 0x8a }),
          "Failed to create file: ", "QJ-8/bad-??.sem", { "QJ-8/first.txt" }, true },
        { "a name with a lead byte that lacks its continuation bytes", {}, {}, withInvalidName ({ 0xe0, 0xd5, 0x7e }),
          "Failed to create file: ", "QJ-8/bad-??~.sem", { "QJ-8/first.txt" }, true },
        { "a name with an overlong form of a slash", {}, {}, withInvalidName ({ 0xc0, 0xaf }),
          "Failed to create file: ", "QJ-8/bad-??.sem", { "QJ-8/first.txt" }, true },
        { "a name of more folders than any path can hold", {}, {}, withUnsafeSecond (deepName),
          "Failed to create file: ", deepName, { "QJ-8/first.txt" }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::set<juce::String> expectedFiles;

        if (c.blockingFile.isNotEmpty())
        {
            const auto blocker = shared.getChildFile (c.blockingFile);
            ASSERT_TRUE (blocker.create().wasOk());
            expectedFiles.insert (blocker.getFullPathName());
        }

        if (c.blockingFolder.isNotEmpty())
        {
            ASSERT_TRUE (shared.getChildFile (c.blockingFolder).createDirectory().wasOk());
        }

        const auto outcome = install (c.archive);

        EXPECT_FALSE (outcome.succeeded);
        EXPECT_EQ (outcome.statusText, c.messagePrefix + (c.messagePath.isEmpty() ? juce::String() : target.getChildFile (c.messagePath).getFullPathName()));

        for (const auto& name : c.extractedBefore)
        {
            EXPECT_EQ (dosAttributesOf (target.getChildFile (name)), hiddenOnly) << name;
            expectedFiles.insert (target.getChildFile (name).getFullPathName());
        }

        const auto archiveFile = target.getChildFile ("QJ8.zip");

        if (c.archiveStays)
        {
            EXPECT_EQ (contentOf (archiveFile), c.archive);
            expectedFiles.insert (archiveFile.getFullPathName());
        }

        // Nothing else was written, neither further entries nor anything outside the target.
        EXPECT_EQ (filesBelow (root), expectedFiles);

        ASSERT_TRUE (root.deleteRecursively() && root.createDirectory().wasOk());
    }
}

namespace
{
int modeOf (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}

struct ScopedUmask
{
    explicit ScopedUmask (mode_t mask) : previous (::umask (mask)) {}
    ~ScopedUmask() { ::umask (previous); }

    const mode_t previous;
};

/** The CRC-32 of what raw deflate data inflates to, when it inflates completely to exactly
    the given length. */
std::optional<juce::uint32> inflatedChecksum (const char* data, size_t size, juce::int64 length)
{
    z_stream stream {};

    if (::inflateInit2 (&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;

    std::vector<Bytef> inflated ((size_t) length + 1);
    stream.next_in = reinterpret_cast<Bytef*> (const_cast<char*> (data));
    stream.avail_in = (uInt) size;
    stream.next_out = inflated.data();
    stream.avail_out = (uInt) inflated.size();
    const auto result = ::inflate (&stream, Z_FINISH);
    const auto produced = stream.total_out;
    ::inflateEnd (&stream);

    if (result != Z_STREAM_END || (juce::int64) produced != length)
        return std::nullopt;

    return (juce::uint32) ::crc32 (0, inflated.data(), (uInt) produced);
}

/** The archive with one byte of the entry's data changed, such that the entry still reads to
    its full length but no longer matches its CRC-32: the damage only that check can see. */
std::optional<juce::MemoryBlock> withEntryDamaged (const juce::MemoryBlock& archive, const StoredEntry& entry)
{
    for (auto offset = entry.compressedSize / 2; offset < entry.compressedSize; ++offset)
    {
        auto damaged = archive;
        auto* data = static_cast<char*> (damaged.getData()) + entry.dataOffset;
        data[offset] = (char) (data[offset] ^ 0x10);

        if (! entry.deflated)
            return damaged;

        if (const auto checksum = inflatedChecksum (data, entry.compressedSize, entry.size); checksum && *checksum != entry.checksum)
            return damaged;
    }

    return std::nullopt;
}
} // namespace

TEST_F (InstallRoutine, ModesAreSetWhateverTheUmask)
{
    // An existing folder keeps its mode; what the install makes gets 0755 and 0644.
    ASSERT_EQ (::chmod (root.getFullPathName().toRawUTF8(), 0750), 0);

    {
        const ScopedUmask closedToOthers (077);
        ASSERT_TRUE (install (carriedArchive()).succeeded);
    }

    EXPECT_EQ (modeOf (root), 0750);

    for (const auto& folder : { root.getChildFile ("lib"), shared, target, target.getChildFile ("QJ-8") })
        EXPECT_EQ (modeOf (folder), 0755) << folder.getFullPathName();

    const auto files = target.getChildFile ("QJ-8").findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (files.size(), 54);

    for (const auto& file : files)
        EXPECT_EQ (modeOf (file), 0644) << file.getFullPathName();

    // The archive, which a failure leaves behind.
    ASSERT_TRUE (shared.deleteRecursively());

    {
        const ScopedUmask closedToOthers (077);
        ASSERT_FALSE (install (bytesOf ("plain text, no archive")).succeeded);
    }

    EXPECT_EQ (modeOf (target), 0755);
    EXPECT_EQ (modeOf (target.getChildFile ("QJ8.zip")), 0644);
}

TEST_F (InstallRoutine, AnEntryThatDoesNotMatchItsChecksumFailsAtThatEntry)
{
    const auto carried = carriedArchive();
    const auto carriedEntries = centralDirectoryOf (carried);

    for (const auto* name : { "QJ-8/DialSmall.png", "QJ-8/DialLarge.png" })
    {
        SCOPED_TRACE (name);
        const auto damagedEntry = std::find_if (carriedEntries.begin(), carriedEntries.end(), [&] (const auto& e) { return e.name == name; });
        ASSERT_NE (damagedEntry, carriedEntries.end());
        EXPECT_EQ (damagedEntry->deflated, juce::String (name) == "QJ-8/DialLarge.png");

        const auto damaged = withEntryDamaged (carried, *damagedEntry);
        ASSERT_TRUE (damaged.has_value());

        const auto outcome = install (*damaged);
        const auto damagedFile = target.getChildFile (name);

        EXPECT_FALSE (outcome.succeeded);
        EXPECT_EQ (outcome.statusText, "Failed to write to file: " + damagedFile.getFullPathName());

        // The entries before it were extracted (and hidden); neither it, its sibling nor any after it.
        std::set<juce::String> expectedFiles { target.getChildFile ("QJ8.zip").getFullPathName() };

        for (auto entry = carriedEntries.begin(); entry != damagedEntry; ++entry)
        {
            EXPECT_EQ (dosAttributesOf (target.getChildFile (entry->name)), hiddenOnly) << entry->name;
            expectedFiles.insert (target.getChildFile (entry->name).getFullPathName());
        }

        EXPECT_EQ (filesBelow (target), expectedFiles);
        EXPECT_EQ (contentOf (target.getChildFile ("QJ8.zip")), *damaged);
        ASSERT_TRUE (shared.deleteRecursively());
    }
}

//==============================================================================
namespace
{
juce::int64 pagesFor (juce::int64 bytes)
{
    constexpr juce::int64 page = 4096;
    return (bytes + page - 1) / page * page;
}

/** Fills the folder's file system up to the given free space. */
testing::AssertionResult leaveFreeSpace (const juce::File& folder, juce::int64 bytes)
{
    const auto filler = folder.getChildFile ("filler");
    {
        juce::FileOutputStream out (filler);

        if (! out.writeRepeatedByte (0, (size_t) (folder.getBytesFreeOnVolume() - bytes)))
            return testing::AssertionFailure() << "cannot write the filler";
    }

    if (folder.getBytesFreeOnVolume() != bytes)
        return testing::AssertionFailure() << "free space is " << folder.getBytesFreeOnVolume() << ", not " << bytes;

    return testing::AssertionSuccess();
}

/** The archive's entries with the bytes they hold. */
std::vector<Entry> entriesOf (const juce::MemoryBlock& archive)
{
    juce::ZipFile zip (new juce::MemoryInputStream (archive, false), true);
    std::vector<Entry> entries;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const std::unique_ptr<juce::InputStream> data { zip.createStreamForEntry (i) };
        Entry entry { zip.getEntry (i)->filename, {} };
        data->readIntoMemoryBlock (entry.data);
        entries.push_back (std::move (entry));
    }

    return entries;
}

/** What a file is, as far as a test can tell it apart from another: its content, DOS attributes,
    inode, mode and owner. */
struct FileState
{
    juce::String content;
    std::optional<std::string> attributes;
    ino_t inode;
    mode_t mode;
    uid_t owner;

    bool operator== (const FileState& other) const
    {
        return std::tie (content, attributes, inode, mode, owner) == std::tie (other.content, other.attributes, other.inode, other.mode, other.owner);
    }
};

/** Every file and folder below the folder, not following links. */
std::map<juce::String, FileState> stateOfFilesIn (const juce::File& folder)
{
    std::map<juce::String, FileState> state;

    for (const auto& file : folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no))
    {
        struct stat info {};
        ::lstat (file.getFullPathName().toRawUTF8(), &info);
        state[file.getFullPathName()] = { file.loadFileAsString(), dosAttributesOf (file), info.st_ino, info.st_mode, info.st_uid };
    }

    return state;
}

uid_t ownerOf (const juce::File& file)
{
    struct stat info {};
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_uid : (uid_t) -1;
}

constexpr uid_t otherUser = 65534;
constexpr auto expectedStatusVariable = "TARNVEL_EXPECTED_STATUS";
} // namespace

TEST_F (InstallRoutine, WithoutTheRightToWrite)
{
    SKIP_UNLESS_WRAPPER_WORKS (asUnprivilegedUser, "setpriv cannot switch to an unprivileged user on this machine")

    // The install runs as the other user, in folders of root's or of that user's own.
    const auto ownedBy = [] (uid_t owner, const juce::File& folder)
    {
        return folder.createDirectory().wasOk() && ::chown (folder.getFullPathName().toRawUTF8(), owner, owner) == 0
               && ::chmod (folder.getFullPathName().toRawUTF8(), 0755) == 0;
    };

    const auto archiveFile = target.getChildFile ("QJ8.zip");
    const auto readOnlyFile = target.getChildFile ("QJ-8/Adsr.sem");

    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        juce::String statusText;
        bool writesTheArchive;
    };

    const Case cases[] = {
        { "a shared folder of root's", [&] { ASSERT_TRUE (ownedBy (0, shared)); },
          "Failed to create installation directory.", false },
        { "a target folder of root's, with an earlier archive",
          [&] { ASSERT_TRUE (ownedBy (0, shared) && ownedBy (0, target) && archiveFile.replaceWithText ("from an earlier run")); },
          "Failed to copy the ZIP file.", false },
        { "an earlier install of the user's own, but for a read-only file of root's",
          [&]
          {
              ASSERT_TRUE (install (carriedArchive()).succeeded);
              ASSERT_EQ (runChild ({ "chown", "-R", juce::String (otherUser), target.getFullPathName() }).exitCode, 0u);
              ASSERT_EQ (::chown (readOnlyFile.getFullPathName().toRawUTF8(), 0, 0), 0);
              ASSERT_EQ (::chmod (readOnlyFile.getFullPathName().toRawUTF8(), 0444), 0);
          },
          "Failed to create file: " + readOnlyFile.getFullPathName(), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (root.deleteRecursively() && root.createDirectory().wasOk());
        c.arrange();

        const auto before = stateOfFilesIn (root);
        ASSERT_TRUE (runConfined (asUnprivilegedUser, "InstallEndsAsExpected", shared, { juce::String (expectedStatusVariable) + "=" + c.statusText }));
        auto after = stateOfFilesIn (root);

        // Nothing changed but the archive that the install wrote before it stopped.
        if (c.writesTheArchive)
        {
            EXPECT_EQ (contentOf (archiveFile), carriedArchive());
            after.erase (archiveFile.getFullPathName());
        }

        EXPECT_EQ (after, before);
    }
}

TEST (Confined, DISABLED_InstallEndsAsExpected)
{
    ASSERT_NE (::geteuid(), 0u);
    const auto outcome = installPluginArchive (confinedFolder(), BinaryData::QJ8_zip, BinaryData::QJ8_zipSize);

    EXPECT_EQ (outcome.statusText, juce::SystemStats::getEnvironmentVariable (expectedStatusVariable, "(unset)"));
    EXPECT_EQ (outcome.succeeded, outcome.statusText == "Install Successful!");
}

TEST_F (InstallRoutine, LinksPlantedByAnotherUserAreNeverFollowed)
{
    SKIP_UNLESS_WRAPPER_WORKS (asUnprivilegedUser, "setpriv cannot switch to an unprivileged user on this machine")

    // The shared folder is writable by a group that the other user belongs to, as an audio
    // group's often is; next to it lie files of root's and of that user's, which the other
    // user may not change, and an install run as root must not change either.
    const auto outside = root.getChildFile ("outside");
    const juce::String textEntry { "QJ-8/BendWheel.txt" };
    const auto success = juce::String ("Install Successful!");

    struct Case
    {
        const char* what;
        const char* plantedByTheOtherUser; // a shell script; none: an install of the other user's
        juce::String statusText;
    };

    const Case cases[] = {
        { "a link at an entry's path to a file outside", R"(mkdir -p "$T/QJ-8" && ln -s "$O/root.txt" "$T/$E")", success },
        { "a dangling link at an entry's path", R"(mkdir -p "$T/QJ-8" && ln -s "$O/new.txt" "$T/$E")", success },
        { "a hard link at an entry's path to a file outside", R"(mkdir -p "$T/QJ-8" && ln "$O/theirs.txt" "$T/$E")", success },
        { "a pipe at an entry's path", R"(mkdir -p "$T/QJ-8" && mkfifo "$T/$E")", success },
        // Root may write any file, so it replaces a read-only one as well.
        { "a read-only file at an entry's path", R"(mkdir -p "$T/QJ-8" && echo theirs > "$T/$E" && chmod 0444 "$T/$E")", success },
        { "a link at QJ-8 to a folder outside", R"(mkdir -p "$T" && ln -s "$O" "$T/QJ-8")",
          "Failed to create directory: " + target.getChildFile ("QJ-8").getFullPathName() },
        { "a link at the target folder to a folder outside", R"(ln -s "$O" "$T")", "Failed to create installation directory." },
        { "an earlier install of the other user's, hidden files included", nullptr, success },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (root.deleteRecursively() && root.createDirectory().wasOk());

        ASSERT_TRUE (outside.createDirectory().wasOk() && outside.getChildFile ("root.txt").replaceWithText ("root's"));
        const auto theirs = outside.getChildFile ("theirs.txt");
        ASSERT_TRUE (theirs.replaceWithText ("the other user's") && ::chown (theirs.getFullPathName().toRawUTF8(), otherUser, (gid_t) -1) == 0);

        ASSERT_TRUE (shared.createDirectory().wasOk());
        ASSERT_EQ (::chown (shared.getFullPathName().toRawUTF8(), 0, otherUser), 0);
        ASSERT_EQ (::chmod (shared.getFullPathName().toRawUTF8(), 02775), 0);

        if (c.plantedByTheOtherUser != nullptr)
        {
            auto plant = asUnprivilegedUser;
            plant.addArray ({ "env", "T=" + target.getFullPathName(), "O=" + outside.getFullPathName(), "E=" + textEntry,
                              "sh", "-c", c.plantedByTheOtherUser });
            const auto planted = runChild (plant);
            ASSERT_EQ (planted.exitCode, 0u) << planted.output;
        }
        else
        {
            ASSERT_TRUE (runConfined (asUnprivilegedUser, "InstallEndsAsExpected", shared, { juce::String (expectedStatusVariable) + "=" + success }));
            ASSERT_EQ (ownerOf (target.getChildFile (textEntry)), otherUser);
            ASSERT_EQ (dosAttributesOf (target.getChildFile (textEntry)), hiddenOnly);
        }

        const auto outsideBefore = stateOfFilesIn (outside);
        const auto outcome = install (carriedArchive());

        EXPECT_EQ (outcome.statusText, c.statusText);
        EXPECT_EQ (stateOfFilesIn (outside), outsideBefore);

        if (outcome.succeeded)
        {
            expectCarriedPluginIn (target);

            // Each file was made anew by this install, not written into what stood there.
            for (const auto& entry : centralDirectoryOf (carriedArchive()))
                EXPECT_EQ (ownerOf (target.getChildFile (entry.name)), ::geteuid()) << entry.name;
        }
    }
}

TEST (InstallRoutineOnAFullDisk, FailsWithTheFileThatDidNotFitAndKeepsEveryEarlierFile)
{
    TemporaryFolder mountPoint;
    const auto wrapper = onPrivateTmpfs (mountPoint.folder.getFullPathName(), "8m");
    SKIP_UNLESS_WRAPPER_WORKS (wrapper, "unshare cannot mount a private tmpfs on this machine")

    EXPECT_TRUE (runConfined (wrapper, "DiskFillsUp", mountPoint.folder));
    EXPECT_EQ (mountPoint.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (Confined, DISABLED_DiskFillsUp)
{
    const auto disk = confinedFolder();
    ASSERT_TRUE (isTmpfs (disk));

    const auto shared = disk.getChildFile ("vst3");
    const auto target = pluginFolderIn (shared);
    const auto archiveFile = target.getChildFile ("QJ8.zip");

    // An older build of the plug-in and its files: the carried archive's names, with a few KB
    // of other bytes each.
    std::vector<Entry> earlierInstall;

    for (const auto& entry : entriesOf (carriedArchive()))
        earlierInstall.push_back ({ entry.name, bytesOf (juce::String::repeatedString ("earlier " + entry.name + "\n", 128)) });

    struct Case
    {
        const char* what;
        juce::MemoryBlock archive;
        std::vector<Entry> earlierInstall;  // installed while there is room
        juce::int64 spaceBeyondTheArchive;  // what is then left free beside the new archive
    };

    // An entry larger than the 16384-byte write buffer fails inside the copy; a smaller one only
    // in the closing write of the buffer.
    const Case cases[] = {
        { "the archive does not fit", zipOf ({ { "QJ-8/notes.txt", randomBytes (256 * 1024) } }), {}, -128 * 1024 },
        { "an entry larger than the write buffer", zipOf ({ { "QJ-8/notes.txt", randomBytes (256 * 1024) } }), {}, 64 * 1024 },
        { "an entry within the write buffer", zipOf ({ { "QJ-8/notes.txt", randomBytes (12000) } }), {}, 4096 },
        { "part way through a reinstall", carriedArchive(), earlierInstall, 8 * 4096 },
    };

    // An earlier archive, larger than the new one, stands where the archive does not fit.
    const auto earlierArchive = randomBytes (300 * 1024);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        if (! c.earlierInstall.empty())
        {
            const auto earlier = zipOf (c.earlierInstall);
            ASSERT_TRUE (installPluginArchive (shared, earlier.getData(), earlier.getSize()).succeeded);
        }

        if (c.spaceBeyondTheArchive < 0)
        {
            ASSERT_TRUE (target.createDirectory().wasOk() && archiveFile.replaceWithData (earlierArchive.getData(), earlierArchive.getSize()));
        }

        ASSERT_TRUE (leaveFreeSpace (disk, pagesFor ((juce::int64) c.archive.getSize()) + c.spaceBeyondTheArchive));

        const auto outcome = installPluginArchive (shared, c.archive.getData(), c.archive.getSize());
        EXPECT_FALSE (outcome.succeeded);

        if (c.spaceBeyondTheArchive < 0)
        {
            // The earlier archive byte for byte, and nothing beside it.
            EXPECT_EQ (outcome.statusText, "Failed to copy the ZIP file.");
            EXPECT_EQ (contentOf (archiveFile), earlierArchive);
            EXPECT_EQ (filesBelow (target), std::set<juce::String> { archiveFile.getFullPathName() });
        }
        else
        {
            const auto entries = entriesOf (c.archive);
            const auto failed = std::find_if (entries.begin(), entries.end(), [&] (const Entry& e)
                                              { return outcome.statusText == "Failed to write to file: " + target.getChildFile (e.name).getFullPathName(); });
            ASSERT_NE (failed, entries.end()) << outcome.statusText;

            if (! c.earlierInstall.empty())
            {
                ASSERT_NE (failed, entries.begin()) << "the disk is to fill up part way";
            }

            // The entries before it are in place. From it on, each earlier file is whole and
            // hidden as before, and where there was none there is nothing; no sibling is left.
            std::set<juce::String> expectedFiles { archiveFile.getFullPathName() };

            for (auto entry = entries.begin(); entry != entries.end(); ++entry)
            {
                SCOPED_TRACE (entry->name);
                const auto file = target.getChildFile (entry->name);
                const auto earlier = std::find_if (c.earlierInstall.begin(), c.earlierInstall.end(), [&] (const Entry& e) { return e.name == entry->name; });
                const auto* expected = entry < failed ? &entry->data : earlier != c.earlierInstall.end() ? &earlier->data : nullptr;

                if (expected == nullptr)
                {
                    EXPECT_FALSE (file.exists());
                    continue;
                }

                EXPECT_EQ (contentOf (file), *expected);
                EXPECT_EQ (dosAttributesOf (file), isHiddenEntryName (entry->name) ? hiddenOnly : std::nullopt);
                expectedFiles.insert (file.getFullPathName());
            }

            EXPECT_EQ (filesBelow (target), expectedFiles);
            EXPECT_EQ (contentOf (archiveFile), c.archive);
        }

        ASSERT_TRUE (shared.deleteRecursively() && disk.getChildFile ("filler").deleteFile());
    }
}

// ext4 on a loop device whose backing file lies on a full tmpfs: every write of the install
// lands in memory and fails only on its way to the disk. The file system's own background work
// is held off (no zeroing of inode tables, no journal commit of its own) until the install
// forces its writes out.
TEST (InstallRoutineOnAFailingDisk, ReportsWritesThatDidNotReachTheDisk)
{
    TemporaryFolder mountPoint;
    const juce::StringArray wrapper {
        "unshare", "-m", "sh", "-c",
        R"(mount -t tmpfs -o size=8m tmpfs "$1" && truncate -s 64m "$1/disk" )"
        R"(&& mkfs.ext4 -q -E lazy_itable_init=1,lazy_journal_init=1 "$1/disk" && mkdir "$1/ext4" )"
        R"(&& mount -o loop,noinit_itable,commit=300 "$1/disk" "$1/ext4" )"
        R"(&& { cat /dev/zero > "$1/filler" 2> /dev/null; true; } )"
        R"(&& shift && exec "$@")",
        "sh", mountPoint.folder.getFullPathName()
    };
    SKIP_UNLESS_WRAPPER_WORKS (wrapper, "unshare cannot mount ext4 on a loop device on this machine")

    EXPECT_TRUE (runConfined (wrapper, "WritesFailOnTheirWayToDisk", mountPoint.folder.getChildFile ("ext4")));
}

TEST (Confined, DISABLED_WritesFailOnTheirWayToDisk)
{
    const auto disk = confinedFolder();
    struct statfs info {};
    ASSERT_TRUE (::statfs (disk.getFullPathName().toRawUTF8(), &info) == 0 && info.f_type == EXT4_SUPER_MAGIC);

    const auto shared = disk.getChildFile ("vst3");
    const auto outcome = installPluginArchive (shared, BinaryData::QJ8_zip, BinaryData::QJ8_zipSize);

    EXPECT_FALSE (outcome.succeeded);
    EXPECT_EQ (outcome.statusText, "Failed to write to file: " + pluginFolderIn (shared).getFullPathName());
}

TEST (InstallerScreenInstall, ShowsEachOutcomeAndIgnoresASecondClick)
{
    const auto wrapper = onPrivateTmpfs ("/usr/local/lib", "64m");
    SKIP_UNLESS_WRAPPER_WORKS (wrapper, "unshare cannot mount a private tmpfs over /usr/local/lib on this machine")

    EXPECT_TRUE (runConfined (wrapper, "ScreenOutcomes", juce::File ("/usr/local/lib")));
}

TEST (Confined, DISABLED_ScreenOutcomes)
{
    // The screen installs into the machine's fixed shared folder: only ever below a private tmpfs.
    const auto lib = confinedFolder();
    ASSERT_TRUE (isTmpfs (lib));
    ASSERT_EQ (sharedVst3Folder(), lib.getChildFile ("vst3"));
    const auto target = pluginFolderIn (sharedVst3Folder());

    struct Case
    {
        const char* what;
        bool somethingInTheWay;
        juce::String statusText;
    };

    const Case cases[] = {
        { "failure", true, "Failed to create installation directory." },
        { "success", false, "Install Successful!" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // A file where the shared folder would be made.
        if (c.somethingInTheWay)
        {
            ASSERT_TRUE (sharedVst3Folder().create().wasOk());
        }

        ScreenProbe screen;
        screen.agreeButton.triggerClick();
        ScreenProbe::pumpMessages();
        ASSERT_TRUE (screen.installButton.isVisible() && screen.installButton.isEnabled());

        screen.installButton.triggerClick();
        ScreenProbe::pumpMessages();

        const auto succeeded = ! c.somethingInTheWay;
        EXPECT_EQ (screen.statusText, c.statusText);
        EXPECT_EQ (screen.isInstalled, succeeded);
        EXPECT_FALSE (screen.installButton.isEnabled());
        EXPECT_EQ (screen.isTimerRunning(), succeeded);

        if (succeeded)
            expectCarriedPluginIn (target);

        // Undo what the first click did on disk: a second install would show by redoing it.
        ASSERT_TRUE (sharedVst3Folder().deleteRecursively());
        screen.installButton.triggerClick();
        ScreenProbe::pumpMessages();

        EXPECT_EQ (screen.statusText, c.statusText);
        EXPECT_EQ (screen.isInstalled, succeeded);
        EXPECT_FALSE (sharedVst3Folder().exists());
    }
}

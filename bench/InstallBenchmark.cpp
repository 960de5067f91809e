// Times installPluginArchive against unzip and bsdtar on the same archives, on the same file
// system, in alternating rounds, and reports medians and peak memory. See README.md.

#include "installer/InstallRoutine.h"
#include "platform/InstallFolder.h"

#include <BinaryData.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
using Clock = std::chrono::steady_clock;

const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

[[noreturn]] void fatal (const juce::String& message)
{
    std::fprintf (stderr, "InstallBenchmark: %s\n", message.toRawUTF8());
    std::exit (1);
}

//==============================================================================
// The measured side, run in a child process of its own so that its peak memory is its own.
// "install" runs the whole routine; "write" runs only its first two steps (target folder and
// archive write, with the routine's own code), so that the extraction's share is the
// difference of the two.
int runChild (const juce::String& mode, const juce::File& archiveFile, const juce::File& sharedFolder)
{
    // Mapped, as the program's own archive is mapped from its executable.
    juce::MemoryMappedFile archive (archiveFile, juce::MemoryMappedFile::readOnly);

    if (archive.getData() == nullptr)
        return 2;

    const auto start = Clock::now();
    bool succeeded = false;

    if (mode == "install")
    {
        succeeded = installPluginArchive (sharedFolder, archive.getData(), archive.getSize()).succeeded;
    }
    else
    {
        const InstallFolder target (pluginFolderIn (sharedFolder));
        succeeded = target.isOpen() && target.replaceFileWithData ("QJ8.zip", archive.getData(), archive.getSize()).isOpen();
    }

    std::printf ("%.6f\n", secondsSince (start));
    return succeeded ? 0 : 1;
}

//==============================================================================
struct Measurement
{
    double seconds = 0.0;
    double peakMegabytes = 0.0;
};

/** Runs a command to its end. The time is the wall time around it, or the one the command
    printed itself when timedInside is set; the peak memory is the kernel's for that process. */
Measurement run (const std::vector<juce::String>& command, const juce::File& outputFile, bool timedInside)
{
    std::vector<std::string> arguments;
    std::vector<char*> argv;

    for (const auto& argument : command)
        arguments.push_back (argument.toStdString());

    for (auto& argument : arguments)
        argv.push_back (argument.data());

    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, outputFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // Earlier runs' dirty pages go to disk first, so that no run pays for another's writeback.
    ::sync();

    const auto start = Clock::now();
    pid_t child = 0;

    if (posix_spawnp (&child, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        fatal ("cannot start " + command.front());

    int status = 0;
    rusage usage {};
    ::wait4 (child, &status, 0, &usage);
    const auto wallSeconds = secondsSince (start);
    posix_spawn_file_actions_destroy (&actions);

    if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        fatal (juce::StringArray (command.data(), (int) command.size()).joinIntoString (" ") + " failed");

    return { timedInside ? outputFile.loadFileAsString().getDoubleValue() : wallSeconds,
             (double) usage.ru_maxrss / 1024.0 };
}

//==============================================================================
// Payloads. Text-like data: words and hexadecimal numbers, which deflate to a bit more than
// half their size, neither trivially nor not at all.
std::string syntheticText (size_t size, juce::Random& random)
{
    static const char* const words[] = { "preset", "filter", "cutoff", "voice", "sample", "lfo", "envelope", "gain",
                                         "reverb", "delay", "chorus", "drive", "attack", "release", "pitch", "wave" };
    static const char hexDigits[] = "0123456789abcdef";

    std::string text;
    text.reserve (size + 64);

    while (text.size() < size)
    {
        text += words[random.nextInt (16)];
        text += ' ';

        for (int i = 0; i < 24; ++i)
            text += hexDigits[random.nextInt (16)];

        text += '\n';
    }

    text.resize (size);
    return text;
}

void writeArchive (const juce::ZipFile::Builder& builder, const juce::File& archiveFile)
{
    juce::FileOutputStream out (archiveFile);

    if (out.failedToOpen() || ! out.setPosition (0) || out.truncate().failed() || ! builder.writeToStream (out, nullptr))
        fatal ("cannot write " + archiveFile.getFullPathName());
}

void writeCarriedPayload (const juce::File& archiveFile)
{
    if (! archiveFile.replaceWithData (BinaryData::QJ8_zip, (size_t) BinaryData::QJ8_zipSize))
        fatal ("cannot write " + archiveFile.getFullPathName());
}

/** About 1 GB of archive: four 384 MiB entries, three deflated and one stored. */
void writeLargePayload (const juce::File& archiveFile)
{
    const auto folder = archiveFile.getParentDirectory();
    juce::Random random (1);
    juce::ZipFile::Builder builder;
    std::vector<juce::File> sources;

    for (int i = 0; i < 4; ++i)
    {
        const auto source = folder.getChildFile ("large-source-" + juce::String (i));
        const auto text = syntheticText (384u << 20, random);

        if (! source.replaceWithData (text.data(), text.size()))
            fatal ("cannot write " + source.getFullPathName());

        builder.addFile (source, i == 3 ? 0 : 6, "QJ-8/Samples/bank-" + juce::String (i) + ".sem");
        sources.push_back (source);
    }

    writeArchive (builder, archiveFile);

    for (const auto& source : sources)
        source.deleteFile();
}

/** 20,000 entries of 100 to 4,000 bytes in 100 folders, half of them text files (hidden). */
void writeManySmallPayload (const juce::File& archiveFile)
{
    juce::Random random (2);
    juce::ZipFile::Builder builder;

    for (int i = 0; i < 20000; ++i)
    {
        const auto text = syntheticText ((size_t) (100 + random.nextInt (3900)), random);
        const auto name = juce::String::formatted ("QJ-8/Presets/bank-%03d/preset-%05d.", i / 200, i) + (i % 2 == 0 ? "txt" : "fxp");
        builder.addEntry (new juce::MemoryInputStream (text.data(), text.size(), true), 6, name, juce::Time::getCurrentTime());
    }

    writeArchive (builder, archiveFile);
}

int generatePayload (const juce::String& kind, const juce::File& archiveFile)
{
    if (kind == "carried")
        writeCarriedPayload (archiveFile);
    else if (kind == "many-small")
        writeManySmallPayload (archiveFile);
    else if (kind == "large")
        writeLargePayload (archiveFile);
    else
        return 2;

    return 0;
}

//==============================================================================
double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

enum Tool
{
    oursWhole,
    oursWriteOnly,
    unzipTool,
    bsdtarTool,
    bsdtarSyncedTool,
    numTools
};

Measurement measure (Tool tool, const juce::File& archiveFile, const juce::File& freshFolder, const juce::File& outputFile)
{
    const auto archive = archiveFile.getFullPathName();
    const auto destination = freshFolder.getFullPathName();

    switch (tool)
    {
        case oursWhole:     return run ({ self, "--child", "install", archive, destination }, outputFile, true);
        case oursWriteOnly: return run ({ self, "--child", "write", archive, destination }, outputFile, true);
        case unzipTool:     return run ({ "unzip", "-o", "-q", archive, "-d", destination }, outputFile, false);
        case bsdtarTool:    return run ({ "bsdtar", "-xf", archive, "-C", destination }, outputFile, false);

        // The same work as ours, which forces what it wrote to disk before it reports success.
        case bsdtarSyncedTool:
            return run ({ "sh", "-c", R"(bsdtar -xf "$1" -C "$2" && exec sync -f "$2")", "sh", archive, destination }, outputFile, false);

        case numTools:      break;
    }

    fatal ("no such tool");
}

void benchmark (const juce::String& payloadName, const juce::String& kind, const juce::File& workFolder, int rounds)
{
    // Made in a process of its own: a spawned process starts from its parent's peak memory in
    // the kernel's count, so the parent must stay small.
    const auto archiveFile = workFolder.getChildFile (kind + ".zip");
    run ({ self, "--generate", kind, archiveFile.getFullPathName() }, workFolder.getChildFile ("output.txt"), false);

    std::vector<double> seconds[numTools], megabytes[numTools], extraction, extractionMegabytes;
    const auto outputFile = workFolder.getChildFile ("output.txt");

    for (int round = 0; round < rounds; ++round)
    {
        Measurement thisRound[numTools];

        // Each round starts with another tool, so that none always runs first or after another.
        for (int step = 0; step < numTools; ++step)
        {
            const auto tool = (Tool) ((round + step) % numTools);
            const auto freshFolder = workFolder.getChildFile ("extract-" + juce::String (round) + "-" + juce::String (step));

            if (! freshFolder.createDirectory().wasOk())
                fatal ("cannot make " + freshFolder.getFullPathName());

            thisRound[tool] = measure (tool, archiveFile, freshFolder, outputFile);
            seconds[tool].push_back (thisRound[tool].seconds);
            megabytes[tool].push_back (thisRound[tool].peakMegabytes);
            freshFolder.deleteRecursively();
        }

        extraction.push_back (thisRound[oursWhole].seconds - thisRound[oursWriteOnly].seconds);
        extractionMegabytes.push_back (thisRound[oursWhole].peakMegabytes - thisRound[oursWriteOnly].peakMegabytes);
    }

    const auto ours = median (extraction);
    const auto unzipSeconds = median (seconds[unzipTool]);
    const auto bsdtarSeconds = median (seconds[bsdtarTool]);
    const auto syncedSeconds = median (seconds[bsdtarSyncedTool]);

    std::printf ("| %s | %.1f MB | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %.2f | %.2f | %.2f | %.2f | %.1f / %.1f | %.1f | %.1f | %.1f |\n",
                 payloadName.toRawUTF8(), (double) archiveFile.getSize() / 1e6,
                 median (seconds[oursWhole]), median (seconds[oursWriteOnly]), ours, unzipSeconds, bsdtarSeconds, syncedSeconds,
                 ours / unzipSeconds, ours / bsdtarSeconds, ours / syncedSeconds, median (seconds[oursWhole]) / syncedSeconds,
                 median (megabytes[oursWhole]), median (megabytes[oursWriteOnly]), median (extractionMegabytes),
                 median (megabytes[unzipTool]), median (megabytes[bsdtarTool]));
    std::fflush (stdout);
    archiveFile.deleteFile();
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (argv[i]);

    if (arguments.size() == 4 && arguments[0] == "--child")
        return runChild (arguments[1], juce::File (arguments[2]), juce::File (arguments[3]));

    if (arguments.size() == 3 && arguments[0] == "--generate")
        return generatePayload (arguments[1], juce::File (arguments[2]));

    // InstallBenchmark [--rounds N] [--folder DIR]: the folder decides the file system measured.
    auto rounds = 5;
    auto parentFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);

    for (int i = 0; i + 1 < arguments.size(); i += 2)
    {
        if (arguments[i] == "--rounds")
            rounds = juce::jmax (1, arguments[i + 1].getIntValue());
        else if (arguments[i] == "--folder")
            parentFolder = juce::File::getCurrentWorkingDirectory().getChildFile (arguments[i + 1]);
        else
            fatal ("usage: InstallBenchmark [--rounds N] [--folder DIR]");
    }

    const auto workFolder = parentFolder.getNonexistentChildFile ("tarnvel-install-bench", {}, false);

    if (! workFolder.createDirectory().wasOk())
        fatal ("cannot make " + workFolder.getFullPathName());

    std::printf ("%d rounds in %s; times in seconds (medians), memory as peak RSS in MB\n\n", rounds, workFolder.getFullPathName().toRawUTF8());
    std::printf ("| payload | archive | ours whole | ours write | ours extract | unzip | bsdtar | bsdtar + sync | extract/unzip | extract/bsdtar | extract/(bsdtar + sync) | whole/(bsdtar + sync) | ours peak whole / write | extraction's own | unzip peak | bsdtar peak |\n");
    std::printf ("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    std::fflush (stdout);

    benchmark ("carried (54 entries)", "carried", workFolder, rounds);
    benchmark ("20,000 small entries", "many-small", workFolder, rounds);
    benchmark ("4 large entries", "large", workFolder, rounds);

    workFolder.deleteRecursively();
    return 0;
}

// Measures what the sound preview costs: the time its constructor adds to start-up, split
// into the copy of the demo, the reader and the opening of the device, and the share of one
// core that playback takes at real-time pace.
//
// Usage: SoundPreviewBench [playback seconds, default 20]

#include "platform/PlatformFolders.h"
#include "preview/audiocomp.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace
{
constexpr int startRuns = 20;

constexpr double bytesPerSecond = 44100.0 * 4.0;

double cpuSeconds()
{
    rusage usage {};
    ::getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec / 1e6
         + (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec / 1e6;
}

void useAlsaConfig (const juce::File& folder, const juce::String& text)
{
    const auto config = folder.getChildFile ("alsa.conf");
    config.replaceWithText (text);
    ::setenv ("ALSA_CONFIG_PATH", config.getFullPathName().toRawUTF8(), 1);
}

/** The default device records into a file through a reader that keeps real-time pace. JUCE
    opens it at 44.1 kHz, so ALSA's plug only converts the format, as it would for a card.
*/
juce::String pacedDevice (const juce::File& recording)
{
    return "pcm.!default { type plug\n"
           "  slave { pcm { type file  slave.pcm { type null }  file \"|python3 " PACER_SCRIPT " "
           + recording.getFullPathName()
           + " 176400\"  format \"raw\" }\n"
             "          rate 44100  format S16_LE  channels 2 } }\n";
}

void report (const char* what, std::vector<double> ms)
{
    std::sort (ms.begin(), ms.end());
    std::printf ("  %-44s median %7.2f ms   min %7.2f   max %7.2f\n", what, ms[ms.size() / 2], ms.front(), ms.back());
}

std::vector<double> timeRuns (const std::function<void()>& prepare, const std::function<void()>& measured)
{
    std::vector<double> ms;

    for (int i = 0; i < startRuns; ++i)
    {
        prepare();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        measured();
        ms.push_back (juce::Time::getMillisecondCounterHiRes() - started);
    }

    return ms;
}

void measureStartUp (const juce::File& folder)
{
    std::printf ("Start-up, %d runs each\n", startRuns);
    const auto copy = userTemporaryFolder().getChildFile ("tempAudioFile.mp3");

    // The same calls that the constructor makes, one step at a time.
    report ("copy of the demo (write + size check)",
            timeRuns ([&] { copy.deleteFile(); },
                      [&] { copy.replaceWithData (BinaryData::Lumbrel_mp3_mp3, BinaryData::Lumbrel_mp3_mp3Size);
                            juce::ignoreUnused (copy.getSize()); }));

    juce::AudioFormatManager formats;
    report ("registering the basic formats",
            timeRuns ([&] { formats.clearFormats(); }, [&] { formats.registerBasicFormats(); }));

    std::unique_ptr<juce::AudioFormatReader> reader;
    report ("reader on the copy",
            timeRuns ([&] { reader.reset(); }, [&] { reader.reset (formats.createReaderFor (copy)); }));

    const auto deviceOpening = [&] (const char* what)
    {
        std::unique_ptr<juce::AudioDeviceManager> devices;
        report (what, timeRuns ([&] { devices = std::make_unique<juce::AudioDeviceManager>(); },
                                [&] { devices->initialise (0, 2, nullptr, true, {}, nullptr); }));
    };

    useAlsaConfig (folder, "pcm.!default { type null }\n");
    deviceOpening ("opening the device (ALSA null device)");
    useAlsaConfig (folder, pacedDevice (juce::File ("/dev/null")));
    deviceOpening ("opening the device (paced recording device)");
    useAlsaConfig (folder, "");
    deviceOpening ("looking for a device where there is none");

    useAlsaConfig (folder, "pcm.!default { type null }\n");
    std::unique_ptr<audiocomp> preview;
    report ("whole constructor (ALSA null device)",
            timeRuns ([&] { preview.reset(); }, [&] { preview = std::make_unique<audiocomp>(); }));
    preview.reset();
}

/** The share of one core that the process takes while `running` exists, at real-time pace. */
template <typename Running>
void measureLoad (const char* what, const juce::File& folder, int seconds)
{
    const auto recording = folder.getChildFile ("recording.raw");
    recording.deleteFile();
    useAlsaConfig (folder, pacedDevice (recording));

    Running running;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);

    const auto recordedBefore = recording.getSize();
    const auto cpuBefore = cpuSeconds();
    const auto wallBefore = juce::Time::getMillisecondCounterHiRes();

    juce::MessageManager::getInstance()->runDispatchLoopUntil (seconds * 1000);

    const auto wall = (juce::Time::getMillisecondCounterHiRes() - wallBefore) / 1000.0;
    const auto cpu = cpuSeconds() - cpuBefore;
    const auto played = (double) (recording.getSize() - recordedBefore) / bytesPerSecond;

    std::printf ("%s, over %.1f s\n", what, wall);
    std::printf ("  pace: %.1f s of audio, %.3f of real time\n", played, played / wall);
    std::printf ("  CPU time of the process: %.3f s = %.2f %% of one core\n", cpu, 100.0 * cpu / wall);
}

/** The same device running with nothing to play: JUCE feeds it silence. */
struct SilentDevice
{
    SilentDevice()
    {
        devices.initialise (0, 2, nullptr, true, {}, nullptr);
    }

    juce::AudioDeviceManager devices;
};
} // namespace

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? std::max (1, std::atoi (argv[1])) : 20;

    char folderPath[] = "/tmp/tarnvel-bench-XXXXXX";
    const juce::File folder (juce::String (::mkdtemp (folderPath)));
    ::setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);

    {
        juce::ScopedJuceInitialiser_GUI juceServices;
        measureStartUp (folder);
        measureLoad<SilentDevice> ("The device alone, playing silence", folder, seconds);
        measureLoad<audiocomp> ("The sound preview playing the demo", folder, seconds);
    }

    folder.deleteRecursively();
    return 0;
}

#include "support/ConfinedRun.h"
#include "support/PreviewProbe.h"
#include "support/ScreenProbe.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
void pumpMessages (int milliseconds = 20)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Pumps the message loop until the condition holds; false when time ran out first. */
template <typename Condition>
bool pumpUntil (Condition condition, int timeoutMs = 20000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;

        pumpMessages (1);
    }

    return true;
}

/** A press of the button through the framework, as a click would make it. */
void press (PreviewProbe& preview)
{
    const auto before = preview.soundButton.getToggleState();
    preview.soundButton.triggerClick();
    pumpUntil ([&] { return preview.soundButton.getToggleState() != before; }, 2000);
}

/** The demo, decoded straight from the embedded resource, mixed to mono and brought to the
    given rate by linear interpolation.
*/
std::vector<float> decodedDemo (double rate)
{
    juce::MP3AudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (BinaryData::Lumbrel_mp3_mp3, BinaryData::Lumbrel_mp3_mp3Size, false), true));

    if (reader == nullptr || reader->numChannels != 2)
        return {};

    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);

    const auto step = reader->sampleRate / rate;
    std::vector<float> mono ((size_t) ((buffer.getNumSamples() - 1) / step));
    for (size_t i = 0; i < mono.size(); ++i)
    {
        const auto position = (double) i * step;
        const auto index = (int) position;
        const auto fraction = (float) (position - index);
        const auto at = [&] (int n) { return 0.5f * (buffer.getSample (0, n) + buffer.getSample (1, n)); };
        mono[i] = at (index) + fraction * (at (index + 1) - at (index));
    }

    return mono;
}

/** What the test's ALSA device wrote: 16-bit stereo at the device's rate, mixed to mono. */
std::vector<float> capturedSound (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* samples = static_cast<const juce::int16*> (bytes.getData());

    std::vector<float> mono (bytes.getSize() / 4);
    for (size_t i = 0; i < mono.size(); ++i)
        mono[i] = (float) (samples[2 * i] + samples[2 * i + 1]) / 65536.0f;

    return mono;
}

bool isSilent (float sample)
{
    return std::abs (sample) < 2.0f / 32768.0f;
}

size_t firstSound (const std::vector<float>& sound, size_t from)
{
    while (from < sound.size() && isSilent (sound[from]))
        ++from;

    return from;
}

/** Normalised correlation of a stretch of each. */
double correlation (const std::vector<float>& a, size_t aStart, const std::vector<float>& b, size_t bStart, size_t length)
{
    if (aStart + length > a.size() || bStart + length > b.size())
        return 0.0;

    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < length; ++i)
    {
        const double x = a[aStart + i], y = b[bStart + i];
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }

    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
}

struct Match
{
    size_t demoPosition = 0;
    double correlation = 0.0;
};

/** Where in the demo, between two positions, a stretch of the capture fits best. The sound
    passes the transport's resampler on its way to the device, so it is compared by
    correlation rather than sample for sample.
*/
Match findInDemo (const std::vector<float>& demo, size_t from, size_t to, const std::vector<float>& capture, size_t start)
{
    constexpr size_t length = 4800;
    Match best;

    for (auto position = from; position <= to; ++position)
    {
        const auto c = correlation (capture, start, demo, position, length);
        if (c > best.correlation)
            best = { position, c };
    }

    return best;
}

/** Each test gets a temporary folder and an ALSA set-up of its own. */
class SoundPreview : public testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                     .getChildFile (testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE (folder.createDirectory());
        tmp = folder.getChildFile ("tmp");
        ASSERT_TRUE (tmp.createDirectory());
        capture = folder.getChildFile ("capture.raw");

        ::setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1);
        savedAlsaConfig = juce::SystemStats::getEnvironmentVariable ("ALSA_CONFIG_PATH", {});
    }

    void TearDown() override
    {
        ::setenv ("TMPDIR", folder.getParentDirectory().getFullPathName().toRawUTF8(), 1);
        ::setenv ("ALSA_CONFIG_PATH", savedAlsaConfig.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    /** The default device writes what it plays into capture.raw, as 16-bit stereo at the rate
        the device was opened with (ALSA's own rate conversion would add a drift of its own).
        Not paced: it plays far faster than real time.
    */
    void useCaptureDevice()
    {
        useAlsaConfig ("pcm.!default { type plug\n"
                       "  slave { pcm { type file  slave.pcm { type null }  file \""
                       + capture.getFullPathName()
                       + "\"  format \"raw\" }\n"
                         "          format S16_LE  channels 2 } }\n");
    }

    /** The rate of the open device, which is the capture's rate. */
    double deviceRate (PreviewProbe& preview)
    {
        auto* device = preview.deviceManager.getCurrentAudioDevice();
        rate = device != nullptr ? device->getCurrentSampleRate() : 0.0;
        return rate;
    }

    size_t seconds (double s) const
    {
        return (size_t) (s * rate);
    }

    /** No device at all, as on a machine without a sound card. */
    void useNoDevice()
    {
        useAlsaConfig ("");
    }

    void useAlsaConfig (const juce::String& text)
    {
        const auto config = folder.getChildFile ("alsa.conf");
        ASSERT_TRUE (config.replaceWithText (text));
        ::setenv ("ALSA_CONFIG_PATH", config.getFullPathName().toRawUTF8(), 1);
    }

    juce::File copyPath() const
    {
        return tmp.getChildFile ("tempAudioFile.mp3");
    }

    juce::File folder, tmp, capture;
    juce::String savedAlsaConfig;
    double rate = 0.0;

    const juce::MemoryBlock demoBytes { BinaryData::Lumbrel_mp3_mp3, (size_t) BinaryData::Lumbrel_mp3_mp3Size };
};

/** A black backdrop that shows the preview's icon in a snapshot. */
struct Backdrop final : public juce::Component
{
    explicit Backdrop (juce::Component& content)
    {
        addAndMakeVisible (content);
        content.setTopLeftPosition (5, 5);
        setSize (40, 40);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colours::black);
    }

    /** The colour of a point inside the speaker's body, which the icon covers fully. */
    juce::Colour iconColour()
    {
        return createComponentSnapshot (getLocalBounds()).getPixelAt (5 + 10, 5 + 15);
    }
};
} // namespace

TEST_F (SoundPreview, StartsSoundingAndEachPressSwapsMuteGainAndIcon)
{
    useNoDevice();
    PreviewProbe preview;
    Backdrop backdrop (preview);

    EXPECT_EQ (preview.getLocalBounds(), juce::Rectangle<int> (0, 0, 30, 30));
    ASSERT_EQ (preview.getNumChildComponents(), 1);
    EXPECT_EQ (preview.getChildComponent (0), &preview.soundButton);
    EXPECT_EQ (preview.soundButton.getBounds(), juce::Rectangle<int> (0, 0, 30, 30));
    EXPECT_TRUE (preview.transportSource.isPlaying());

    // Every point of the square is on the button, the transparent corners included.
    for (const auto corner : { juce::Point<int> (0, 0), juce::Point<int> (29, 0), juce::Point<int> (0, 29), juce::Point<int> (29, 29) })
        EXPECT_EQ (preview.getComponentAt (corner), &preview.soundButton);

    const juce::Colour white (0xffffffff), nearWhite (0xfff5f5f5), darkGrey (0xff555555);

    struct Look { juce::Button::ButtonState state; juce::Colour colour; };
    struct Case { bool soundOn; std::vector<Look> looks; };
    const Case sounding { true, { { juce::Button::buttonNormal, white }, { juce::Button::buttonOver, nearWhite }, { juce::Button::buttonDown, darkGrey } } };
    const Case muted { false, { { juce::Button::buttonNormal, darkGrey }, { juce::Button::buttonOver, darkGrey }, { juce::Button::buttonDown, darkGrey } } };

    // The start, then three presses.
    const Case* sequence[] = { &sounding, &muted, &sounding, &muted };
    for (size_t step = 0; step < std::size (sequence); ++step)
    {
        const auto* c = sequence[step];

        if (step > 0)
            press (preview);

        SCOPED_TRACE (c->soundOn ? "sounding" : "muted");
        EXPECT_EQ (preview.soundOn, c->soundOn);
        EXPECT_EQ (preview.soundButton.getToggleState(), ! c->soundOn);
        EXPECT_FLOAT_EQ (preview.transportSource.getGain(), c->soundOn ? 1.0f : 0.0f);
        EXPECT_TRUE (preview.transportSource.isPlaying()) << "muting is not pausing";

        for (const auto& look : c->looks)
        {
            preview.soundButton.setState (look.state);
            EXPECT_EQ (backdrop.iconColour().getARGB(), look.colour.getARGB()) << "button state " << (int) look.state;
        }

        preview.soundButton.setState (juce::Button::buttonNormal);
    }
}

TEST_F (SoundPreview, PlaysTheDemoFromItsFirstSampleAndAgainAfterItsEnd)
{
    useCaptureDevice();

    {
        PreviewProbe preview;
        ASSERT_GT (deviceRate (preview), 0.0);

        // Into the second round by a few seconds.
        double last = 0.0;
        bool restarted = false;
        ASSERT_TRUE (pumpUntil ([&]
        {
            const auto now = preview.transportSource.getCurrentPosition();
            restarted = restarted || now < last;
            last = now;
            return restarted && now > 3.0;
        }));
    }

    const auto demo = decodedDemo (rate);
    const auto sound = capturedSound (capture);
    ASSERT_GT (demo.size(), seconds (20));
    ASSERT_GT (sound.size(), demo.size() + seconds (3));

    // The first round: heard from the first sample, then the whole demo. (The unpaced device
    // writes a stretch of silence between its opening and the player's attaching.)
    const auto demoOnset = firstSound (demo, 0);
    const auto firstOnset = firstSound (sound, 0);
    const auto start = findInDemo (demo, 0, seconds (0.05), sound, firstOnset);
    EXPECT_GT (start.correlation, 0.9);
    EXPECT_LT (start.demoPosition, demoOnset + 48);

    const auto offset = firstOnset - start.demoPosition;
    for (size_t at = seconds (1); at + seconds (3) < demo.size(); at += seconds (5))
        EXPECT_GT (correlation (sound, offset + at, demo, at, seconds (1)), 0.9) << "at " << (double) at / rate << " s";

    // The demo ends in silence; after it, the second round starts from the demo's first sample.
    const auto secondOnset = firstSound (sound, offset + demo.size());
    const auto again = findInDemo (demo, 0, seconds (0.05), sound, secondOnset);
    EXPECT_GT (again.correlation, 0.9);
    EXPECT_LT (again.demoPosition, demoOnset + 48);
    EXPECT_GT (correlation (sound, secondOnset - again.demoPosition, demo, 0, seconds (2)), 0.9);
}

TEST_F (SoundPreview, MutedTheDemoRunsOnSilentlyAndUnmutingResumesWhereItHasGot)
{
    useCaptureDevice();
    double mutedFrom = 0.0, mutedAt = 0.0, unmutedFrom = 0.0, unmutedTo = 0.0;

    {
        PreviewProbe preview;
        ASSERT_GT (deviceRate (preview), 0.0);
        auto& transport = preview.transportSource;
        ASSERT_TRUE (pumpUntil ([&] { return transport.getCurrentPosition() > 2.0; }));

        mutedFrom = transport.getCurrentPosition();
        press (preview);
        ASSERT_FALSE (preview.soundOn);
        mutedAt = transport.getCurrentPosition();
        EXPECT_GE (mutedAt, mutedFrom) << "muting neither pauses nor rewinds";

        // Through the end and well into the next round, all unheard.
        double last = mutedAt;
        bool restarted = false;
        ASSERT_TRUE (pumpUntil ([&]
        {
            const auto now = transport.getCurrentPosition();
            restarted = restarted || now < last;
            last = now;
            return restarted && now > 20.0;
        }));

        unmutedFrom = transport.getCurrentPosition();
        press (preview);
        ASSERT_TRUE (preview.soundOn);
        unmutedTo = transport.getCurrentPosition();

        ASSERT_TRUE (pumpUntil ([&] { return transport.getCurrentPosition() > unmutedTo + 3.0; }));
    }

    const auto demo = decodedDemo (rate);
    const auto sound = capturedSound (capture);

    // The longest silence is the muted stretch: the rest of the first round, the restart and
    // the start of the second round.
    size_t silenceStart = 0, silenceLength = 0;
    for (size_t i = 0; i < sound.size();)
    {
        const auto from = i;
        while (i < sound.size() && isSilent (sound[i]))
            ++i;

        if (i - from > silenceLength)
            std::tie (silenceStart, silenceLength) = std::make_tuple (from, i - from);

        i = std::max (i, from + 1);
    }

    const auto demoLength = (double) demo.size() / rate;
    EXPECT_GT ((double) silenceLength / rate, demoLength - mutedAt + unmutedFrom - 0.1);

    // Heard up to the point where it was muted.
    const auto firstOnset = firstSound (sound, 0);
    const auto offset = firstOnset - findInDemo (demo, 0, seconds (0.05), sound, firstOnset).demoPosition;
    EXPECT_GT ((double) (silenceStart - offset) / rate, mutedFrom - 0.1);
    EXPECT_LT ((double) (silenceStart - offset) / rate, mutedAt + 0.1);

    // The sound comes back at the point it had reached, not at its start or where it was muted.
    const auto resumed = silenceStart + silenceLength + seconds (0.05);
    ASSERT_LT (resumed + seconds (1), sound.size());
    const auto match = findInDemo (demo, seconds (unmutedFrom - 0.2), seconds (unmutedTo + 0.3), sound, resumed);
    EXPECT_GT (match.correlation, 0.9) << "resumed near " << unmutedFrom << " s";
    EXPECT_GT (correlation (sound, resumed, demo, match.demoPosition, seconds (2)), 0.9);
}

TEST_F (SoundPreview, CopiesTheDemoWholeOverAStaleCopyAndDeletesItAtTheEnd)
{
    // A copy left behind by a killed run, longer than the demo, as a plain file.
    juce::MemoryBlock stale;
    stale.setSize (demoBytes.getSize() + 100000, true);
    stale.fillWith (0x5a);
    ASSERT_TRUE (copyPath().replaceWithData (stale.getData(), stale.getSize()));

    {
        PreviewProbe preview;
        EXPECT_EQ (preview.tempAudioFile, copyPath());

        juce::MemoryBlock written;
        ASSERT_TRUE (copyPath().loadFileAsData (written));
        EXPECT_TRUE (written == demoBytes);
        EXPECT_NE (preview.readerSource, nullptr);
        EXPECT_TRUE (preview.transportSource.isPlaying());

        // Nothing else is left in the folder (the write goes through a sibling file).
        EXPECT_EQ (tmp.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    }

    EXPECT_FALSE (copyPath().exists());
    EXPECT_EQ (tmp.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
}

TEST_F (SoundPreview, WithoutADeviceItStaysSilentWorksAndClosesWithinTheStopsWait)
{
    useNoDevice();
    auto preview = std::make_unique<PreviewProbe>();

    EXPECT_EQ (preview->deviceManager.getCurrentAudioDevice(), nullptr);
    EXPECT_TRUE (preview->transportSource.isPlaying());
    press (*preview);
    EXPECT_FALSE (preview->soundOn);
    EXPECT_FLOAT_EQ (preview->transportSource.getGain(), 0.0f);

    // Nothing acknowledges the stop, so it gives up after its 500 steps of 2 ms.
    const auto started = juce::Time::getMillisecondCounterHiRes();
    preview.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 3000.0);
    EXPECT_FALSE (copyPath().exists());
}

TEST_F (SoundPreview, AFailedCopyLeavesThePreviewSilentButWorking)
{
    struct Case
    {
        const char* name;
        std::function<void()> arrange, restore;
    };

    rlimit savedLimit {};
    ::getrlimit (RLIMIT_FSIZE, &savedLimit);

    const Case cases[] = {
        { "the folder does not exist",
          [this] { ::setenv ("TMPDIR", tmp.getChildFile ("missing").getFullPathName().toRawUTF8(), 1); },
          [this] { ::setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1); } },
        { "a folder that can't be removed stands in the copy's place",
          [this] { copyPath().getChildFile ("keep").create(); },
          [] {} },
        { "the write is cut short, as on a full disk",
          [savedLimit]
          {
              // Writes past the limit fail with EFBIG instead of raising SIGXFSZ.
              std::signal (SIGXFSZ, SIG_IGN);
              auto limit = savedLimit;
              limit.rlim_cur = 100000;
              ::setrlimit (RLIMIT_FSIZE, &limit);
          },
          [savedLimit] { ::setrlimit (RLIMIT_FSIZE, &savedLimit); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.arrange();
        auto preview = std::make_unique<PreviewProbe>();
        c.restore();

        EXPECT_EQ (preview->readerSource, nullptr);
        EXPECT_FALSE (preview->transportSource.isPlaying());

        press (*preview);
        EXPECT_FALSE (preview->soundOn);
        EXPECT_FLOAT_EQ (preview->transportSource.getGain(), 0.0f);
        press (*preview);
        EXPECT_TRUE (preview->soundOn);

        // With nothing playing, the stop has nothing to wait for.
        const auto started = juce::Time::getMillisecondCounterHiRes();
        preview.reset();
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - started, 500.0);
        EXPECT_FALSE (copyPath().existsAsFile());
        copyPath().deleteRecursively();
    }
}

TEST_F (SoundPreview, TheScreenWorksWhenTheCopyCannotBeWritten)
{
    ::setenv ("TMPDIR", tmp.getChildFile ("missing").getFullPathName().toRawUTF8(), 1);
    ScreenProbe screen;

    EXPECT_EQ (screen.soundPreview.getBounds(), juce::Rectangle<int> (5, 315, 30, 30));
    screen.handleAgreeClick();
    EXPECT_TRUE (screen.hasAgreed);
    EXPECT_TRUE (screen.installButton.isVisible());
}

//==============================================================================
// Where the copy goes: the fallback lies in the machine's /tmp, so these cases run behind a
// private tmpfs there (mode 1777, as /tmp is). They run as root, for whom no permission stops a
// write through a link or into a foreign folder: only the folder checks can.
TEST (TemporaryFolder, IsTheUsersOwnOrNone)
{
    // The private /tmp hides the test run's own temporary folder, and the binary too when the
    // checkout lies below /tmp: it runs from a descriptor opened before the mount.
    const juce::StringArray wrapper { "unshare", "-m", "sh", "-c",
                                      R"(exec 3< "$1" && mount -t tmpfs -o size=64m tmpfs /tmp && shift && exec "$@")",
                                      "sh", juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName() };
    SKIP_UNLESS_WRAPPER_WORKS (wrapper, "unshare cannot mount a private tmpfs over /tmp on this machine")

    EXPECT_TRUE (runConfined (wrapper, "TemporaryFolderChoices", juce::File ("/tmp"), {}, juce::File ("/proc/self/fd/3")));
}

namespace
{
void setOrUnset (const char* variable, const std::optional<juce::String>& value)
{
    if (value.has_value())
        ::setenv (variable, value->toRawUTF8(), 1);
    else
        ::unsetenv (variable);
}

/** A folder with the given owner and mode, made with its parents. */
void makeFolder (const juce::File& folder, uid_t owner, mode_t mode)
{
    ASSERT_TRUE (folder.createDirectory().wasOk());
    ASSERT_EQ (::chown (folder.getFullPathName().toRawUTF8(), owner, owner), 0);
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), mode), 0);
}

/** The paths of everything below the folder, sorted, one to a line. */
juce::String everythingBelow (const juce::File& folder)
{
    juce::StringArray paths;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        paths.add (entry.getFile().getFullPathName());

    paths.sort (false);
    return paths.joinIntoString ("\n");
}
} // namespace

TEST (Confined, DISABLED_TemporaryFolderChoices)
{
    const auto tmp = confinedFolder();
    ASSERT_TRUE (isTmpfs (tmp));
    ASSERT_EQ (tmp.getFullPathName(), "/tmp");

    // The fallback has to be closed by the mode it is made with, not by the umask.
    const auto savedUmask = ::umask (0);

    // The framework asks gsettings for the desktop's colour scheme, whose dconf store would
    // write into the runtime folder: only the copy is to show up there.
    ::setenv ("GSETTINGS_BACKEND", "memory", 1);

    const auto user = ::geteuid();
    const uid_t otherUser = 65534;
    ASSERT_NE (user, otherUser);

    const auto fallback = "/tmp/tarnvel-" + juce::String (user);
    const juce::File scene ("/tmp/scene");
    const auto own = scene.getChildFile ("own"), alsoOwn = scene.getChildFile ("also-own"), foreign = scene.getChildFile ("foreign");
    const auto groupWritable = scene.getChildFile ("group-writable"), worldWritable = scene.getChildFile ("world-writable");
    const auto linkToOwn = scene.getChildFile ("link");

    const std::optional<juce::String> unset;
    const auto link = [] (const juce::File& at, const juce::File& to)
    {
        return [at, to] { ASSERT_TRUE (to.createSymbolicLink (at, false)); };
    };

    struct Case
    {
        const char* what;
        std::optional<juce::String> tmpdir, runtime;
        std::function<void()> arrange; // what stands at the fallback's path beforehand
        juce::String expected;          // the folder of the copy; empty for none
        mode_t umask = 0;               // while the preview starts
    };

    const Case cases[] = {
        { "TMPDIR absolute, with a trailing separator", own.getFullPathName() + "/", alsoOwn.getFullPathName(), {}, own.getFullPathName() },
        { "TMPDIR relative", "scene/own", unset, {}, fallback },
        { "TMPDIR empty", "", unset, {}, fallback },
        { "XDG_RUNTIME_DIR owned, with a trailing separator", unset, own.getFullPathName() + "/", {}, own.getFullPathName() },
        { "XDG_RUNTIME_DIR foreign", unset, foreign.getFullPathName(), {}, fallback },
        { "XDG_RUNTIME_DIR writable by its group", unset, groupWritable.getFullPathName(), {}, fallback },
        { "XDG_RUNTIME_DIR writable by others", unset, worldWritable.getFullPathName(), {}, fallback },
        { "XDG_RUNTIME_DIR a link to the user's own folder", unset, linkToOwn.getFullPathName(), link (linkToOwn, own), fallback },
        { "both unset, the fallback made anew", unset, unset, {}, fallback },
        { "the fallback made anew under umask 0277", unset, unset, {}, fallback, 0277 },
        { "the fallback already the user's own", unset, unset, [&] { makeFolder (juce::File (fallback), user, 0700); }, fallback },
        { "the fallback the user's own but without the owner's write right", unset, unset, [&] { makeFolder (juce::File (fallback), user, 0500); }, fallback },
        { "the fallback foreign-owned", unset, unset, [&] { makeFolder (juce::File (fallback), otherUser, 0700); }, {} },
        { "the fallback the user's own but readable by its group", unset, unset, [&] { makeFolder (juce::File (fallback), user, 0750); }, {} },
        { "the fallback a link to a folder of the user's own", unset, unset, link (juce::File (fallback), own), {} },
        { "the fallback a file", unset, unset, [&] { ASSERT_TRUE (juce::File (fallback).replaceWithText ("a file")); }, {} },
    };

    const juce::MemoryBlock demo { BinaryData::Lumbrel_mp3_mp3, (size_t) BinaryData::Lumbrel_mp3_mp3Size };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        makeFolder (own, user, 0700);
        makeFolder (alsoOwn, user, 0700);
        makeFolder (foreign, otherUser, 0700);
        makeFolder (groupWritable, user, 0770);
        makeFolder (worldWritable, user, 0707);

        if (c.arrange)
            c.arrange();

        // A stale copy where the copy goes, to be replaced whole.
        const auto copy = c.expected + "/tempAudioFile.mp3";

        if (c.expected.isNotEmpty() && juce::File (c.expected).isDirectory())
        {
            ASSERT_TRUE (juce::File (copy).replaceWithText ("stale"));
        }

        setOrUnset ("TMPDIR", c.tmpdir);
        setOrUnset ("XDG_RUNTIME_DIR", c.runtime);
        ASSERT_EQ (::chdir ("/tmp"), 0);
        const auto before = everythingBelow (tmp);

        // Once it is gone, only the folder that was made for it stays, as tmux leaves its own.
        auto after = juce::StringArray::fromLines (before);
        after.removeString (copy);

        if (c.expected.isNotEmpty())
            after.addIfNotAlreadyThere (c.expected);

        after.sort (false);

        {
            ::umask (c.umask);
            PreviewProbe preview;
            ::umask (0);

            if (c.expected.isEmpty())
            {
                // Silent, and nothing written anywhere: not through a link, not into another's folder.
                EXPECT_EQ (preview.tempAudioFile, juce::File());
                EXPECT_EQ (preview.readerSource, nullptr);
                EXPECT_FALSE (preview.transportSource.isPlaying());
                EXPECT_EQ (everythingBelow (tmp), before);
            }
            else
            {
                // Exactly one separator before the name.
                EXPECT_EQ (preview.tempAudioFile.getFullPathName(), copy);

                juce::MemoryBlock written;
                EXPECT_TRUE (juce::File (copy).loadFileAsData (written) && written == demo);
                EXPECT_NE (preview.readerSource, nullptr);

                // Nothing else was written: no sibling is left behind.
                auto during = after;
                during.add (copy);
                during.sort (false);
                EXPECT_EQ (everythingBelow (tmp), during.joinIntoString ("\n"));
            }
        }

        EXPECT_EQ (everythingBelow (tmp), after.joinIntoString ("\n"));

        if (c.expected == fallback)
        {
            struct stat info {};
            EXPECT_TRUE (::lstat (fallback.toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode));
            EXPECT_EQ (info.st_mode & 07777, 0700u);
            EXPECT_EQ (info.st_uid, user);
        }

        ASSERT_TRUE (scene.deleteRecursively());
        ASSERT_TRUE (juce::File (fallback).deleteRecursively());
    }

    ::umask (savedUmask);
}

// Where the installer's start-up time goes, timed in-process on first use: one line per step,
// "step<TAB>milliseconds". Run once per process, so every step is cold. A JUCE application of
// its own, so that X and the message loop start as in the program.
//
//   StartupBreakdown --steps   the resources and devices one by one, in the screen's order
//   StartupBreakdown --screen  the whole screen, its window and its first paint
//
// Needs DISPLAY; set TMPDIR to a scratch folder (the demo is copied there).

#include "installer/MainComponent.h"
#include "platform/PlatformFolders.h"

#include <cstdio>
#include <optional>

namespace
{
double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// Taken during static initialisation, just before JUCE's main starts.
const double processStarted = now();

template <typename Step>
void timed (const char* what, Step&& step)
{
    const auto started = now();
    step();
    std::printf ("%s\t%.3f\n", what, now() - started);
}

void timeSteps()
{
    // JUCE reads every font installed on the machine once, on the first typeface of any kind.
    timed ("JUCE's scan of the installed fonts", [] { juce::ignoreUnused (juce::Font::findAllTypefaceNames()); });
    timed ("embedded typeface (screen)", [] { juce::ignoreUnused (createEmbeddedTypeface()); });
    timed ("embedded typeface (look-and-feel)", [] { juce::ignoreUnused (createEmbeddedTypeface()); });
    timed ("sound button image 512x512", []
           { juce::ignoreUnused (juce::ImageCache::getFromMemory (BinaryData::soundbuttonpng_png, BinaryData::soundbuttonpng_pngSize)); });

    const auto copy = userTemporaryFolder().getChildFile ("tempAudioFile.mp3");
    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    timed ("demo copy + reader", [&]
           {
               copy.replaceWithData (BinaryData::Lumbrel_mp3_mp3, BinaryData::Lumbrel_mp3_mp3Size);
               juce::ignoreUnused (copy.getSize());
               formats.registerBasicFormats();
               reader.reset (formats.createReaderFor (copy));
           });

    juce::AudioDeviceManager devices;
    timed ("audio device opening", [&] { devices.initialise (0, 2, nullptr, true, {}, nullptr); });
    devices.closeAudioDevice();
    reader.reset();
    copy.deleteFile();

    timed ("emblem image 3000x3000", []
           { juce::ignoreUnused (juce::ImageCache::getFromMemory (BinaryData::TARNVEL_LOGOS_2022__ARIAL_CIRCLE_White_R_png,
                                                                  BinaryData::TARNVEL_LOGOS_2022__ARIAL_CIRCLE_White_R_pngSize)); });
    timed ("ring image 500x350", []
           { juce::ignoreUnused (juce::ImageCache::getFromMemory (BinaryData::installskinner_png, BinaryData::installskinner_pngSize)); });
    timed ("system font of the licence text", [] { juce::ignoreUnused (juce::Font (juce::FontOptions (20.0f)).getTypefacePtr()); });
}

/** The installer's screen, noting when its first paint is done. */
class PaintTimedScreen final : public MainComponent
{
public:
    void paintOverChildren (juce::Graphics&) override
    {
        if (! paintedAt.has_value())
            paintedAt = now();
    }

    std::optional<double> paintedAt;
};

void timeScreen()
{
    PaintTimedScreen* screen = nullptr;
    timed ("screen construction", [&] { screen = new PaintTimedScreen(); });

    // The same steps as the program's main window.
    juce::DocumentWindow window ("Tarnvel Installer", juce::Colour (0xff555555), juce::DocumentWindow::closeButton, false);
    timed ("window creation + show", [&]
           {
               window.setUsingNativeTitleBar (true);
               window.setContentOwned (screen, true);
               window.centreWithSize (window.getWidth(), window.getHeight());
               window.addToDesktop();
               window.setVisible (true);
           });

    const auto shown = now();

    while (! screen->paintedAt.has_value() && now() - shown < 5000.0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    std::printf ("first paint of the screen\t%.3f\n", screen->paintedAt.value_or (-1.0) - shown);
}

class StartupBreakdownApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Startup Breakdown"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        std::printf ("static initialisation to initialise()\t%.3f\n", now() - processStarted);
        timed ("display connection", [] { juce::ignoreUnused (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()); });

        if (commandLine == "--steps")
            timeSteps();
        else if (commandLine == "--screen")
            timeScreen();
        else
            std::fprintf (stderr, "usage: StartupBreakdown --steps | --screen\n");

        std::fflush (stdout);
        setApplicationReturnValue (commandLine == "--steps" || commandLine == "--screen" ? 0 : 2);
        quit();
    }

    void shutdown() override {}
};
} // namespace

START_JUCE_APPLICATION (StartupBreakdownApplication)

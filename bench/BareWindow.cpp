// The baseline for start-up figures: a bare JUCE window of the installer's size and colour,
// with nothing else in it. With "--repaint-every MS" it repaints itself on a timer, as the
// installer's screen does: the baseline for the cost of an open window (bench/frames.py).

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class BareContent final : public juce::Component,
                          private juce::Timer
{
public:
    explicit BareContent (int repaintPeriodMs)
    {
        setSize (500, 350);

        if (repaintPeriodMs > 0)
            startTimer (repaintPeriodMs);
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1f1f1f)); }

private:
    void timerCallback() override { repaint(); }
};

class BareWindowApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Bare Window"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String& commandLine) override
    {
        const auto arguments = juce::StringArray::fromTokens (commandLine, true);
        const auto option = arguments.indexOf ("--repaint-every");
        const auto repaintPeriodMs = option >= 0 ? arguments[option + 1].getIntValue() : 0;

        window = std::make_unique<juce::DocumentWindow> ("Bare Window", juce::Colour (0xff555555), juce::DocumentWindow::closeButton, false);
        window->setUsingNativeTitleBar (true);
        window->setContentOwned (new BareContent (repaintPeriodMs), true);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->addToDesktop();
        window->setVisible (true);
    }

    void shutdown() override { window = nullptr; }

private:
    std::unique_ptr<juce::DocumentWindow> window;
};
} // namespace

START_JUCE_APPLICATION (BareWindowApplication)

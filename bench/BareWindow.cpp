// The baseline for start-up figures: a bare JUCE window of the installer's size and colour,
// with nothing else in it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
class BareContent final : public juce::Component
{
public:
    BareContent() { setSize (500, 350); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff1f1f1f)); }
};

class BareWindowApplication final : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "Bare Window"; }
    const juce::String getApplicationVersion() override { return "1.0.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        window = std::make_unique<juce::DocumentWindow> ("Bare Window", juce::Colour (0xff555555), juce::DocumentWindow::closeButton, false);
        window->setUsingNativeTitleBar (true);
        window->setContentOwned (new BareContent(), true);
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

#include "ZorvexApplication.h"

#include "AppIcon.h"
#include "installer/MainComponent.h"
#include "platform/QuitSignals.h"

const juce::String ZorvexApplication::getApplicationName()
{
    return JUCE_APPLICATION_NAME_STRING;
}

const juce::String ZorvexApplication::getApplicationVersion()
{
    return JUCE_APPLICATION_VERSION_STRING;
}

bool ZorvexApplication::moreThanOneInstanceAllowed()
{
    // A second copy hands its command line to the running one and leaves without a window.
    return false;
}

void ZorvexApplication::initialise (const juce::String&)
{
    forwardQuitSignalsToApplication();
    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void ZorvexApplication::shutdown()
{
    mainWindow = nullptr;
}

void ZorvexApplication::systemRequestedQuit()
{
    quit();
}

void ZorvexApplication::anotherInstanceStarted (const juce::String&)
{
}

//==============================================================================
ZorvexApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name, juce::Colour (0xff555555), DocumentWindow::closeButton, false)
{
    // On X11 a window that goes to the desktop with a native title bar is mapped at once, so
    // it joins the desktop only when complete: no empty window flashes up while the screen
    // is being built.
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent(), true);
    centreWithSize (getWidth(), getHeight());
    addToDesktop();
    setVisible (true);

    // Only once the window is on screen, so that the native window takes the fixed style.
    setResizable (false, false);

    // The icon goes to the native window that setResizable has just made anew; X11 window
    // managers, task bars and Alt+Tab take it from there.
    if (auto* peer = getPeer())
        peer->setIcon (juce::ImageCache::getFromMemory (AppIcon::icon_png, AppIcon::icon_pngSize));
}

void ZorvexApplication::MainWindow::closeButtonPressed()
{
    juce::JUCEApplication::getInstance()->systemRequestedQuit();
}

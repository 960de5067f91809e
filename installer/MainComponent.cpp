/*
 * A licence sits in a scroll view, with an Agree button that fades in; agreeing hides the licence
 * and shows a round install button. A click runs the install routine on the archive built into the
 * program and puts its status text at the bottom of the window. Before an outcome a ring turns
 * behind the button; after a success a green ring and the install path fade in. A 33 ms timer
 * steps the ring and the fades and repaints. Paint draws the backdrop straight while its values
 * change, and from a kept picture once they hold still.
 */
#include "MainComponent.h"

#include "installer/InstallRoutine.h"
#include "installer/ScreenAlignedCache.h"
#include "platform/PlatformFolders.h"

namespace
{
// Animation steps per 33 ms tick; the members are floats, stepped in double.
constexpr double ringStep = 0.01;
// Fades from 0 reach 1 after 100 ticks for the success, about 3.3 s, and after 125 ticks for
// Agree, about 4.1 s.
constexpr double successFadeStep = 0.01;
constexpr double agreeFadeStep = 0.008;
// ringRotation counts turns, so one step of 0.01 is 3.6 degrees.
constexpr float turnsToRadians = 6.2831855f;

constexpr int statusStripHeight = 45;
constexpr float statusFontHeight = 30.0f;
constexpr float pathFontHeight = 18.0f;
constexpr int pathLineInset = 15;

// The step is added in double and clamped at 1. So 0.995 + 0.01 gives 1.0, not 1.005, and a
// finished fade stays at 1.
float fadeStep (float alpha, double step)
{
    const auto stepped = (float) (alpha + step);
    return stepped >= 1.0f ? 1.0f : stepped;
}
} // namespace

MainComponent::MainComponent()
{
    licenceLabel.setText (licenceText, juce::dontSendNotification);
    licenceLabel.setFont (juce::FontOptions (20.0f, juce::Font::plain));
    licenceLabel.setJustificationType (juce::Justification::centredTop);

    // false: the viewport does not own the label, which is a member of this component.
    licenceViewport.setViewedComponent (&licenceLabel, false);
    licenceViewport.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, juce::Colours::white);
    addAndMakeVisible (licenceViewport);

    installButton.setLookAndFeel (&customLookAndFeel);
    installButton.setButtonText ("Install");
    installButton.setImages (true, true, true,
                             emblemImage, 1.0f, juce::Colour (0xffffffff),
                             emblemImage, 1.0f, juce::Colour (0xff808080),
                             emblemImage, 1.0f, juce::Colour (0xffffffff),
                             0.0f);
    // Added hidden; handleAgreeClick shows it.
    addChildComponent (installButton);

    agreeButton.setButtonText ("Agree");
    agreeButton.setLookAndFeel (&customLookAndFeel);
    agreeButton.onClick = [this] { handleAgreeClick(); };
    addAndMakeVisible (agreeButton);

    installButton.onClick = [this] { handleInstallClick(); };

    startTimer (33);
    // At 500×350, resized places the install button at 125,50, the Agree button at 200,310 and the
    // viewport over the top 300 pixels.
    setSize (500, 350);

    addAndMakeVisible (soundPreview);

    // Turned on last, once every child it caches has been added.
    setCachingEnabled (true);
}

void MainComponent::setCachingEnabled (bool shouldCache)
{
    cachingEnabled = shouldCache;

    // The backdrop picture is dropped so that the next paint starts fresh under the new setting.
    backdrop.release();

    // The licence's ~1,700 glyphs, the emblem scaled down from 3000 pixels and the sound button
    // change only with their own state: each is drawn into a picture that its own repaint
    // renews. The licence lies on the bare background (it is hidden once the ring shows).
    const auto buffer = [this, shouldCache] (juce::Component& child, const juce::Colour* backdropColour)
    {
        // The child takes ownership of the cache; passing null removes any cache it had.
        child.setCachedComponentImage (shouldCache ? new ScreenAlignedCache (child, *this, backdropColour) : nullptr);
    };

    // Only the licence is given the background colour; the buttons get none.
    buffer (licenceLabel, &backgroundColour);
    buffer (installButton, nullptr);
    buffer (soundPreview, nullptr);

    repaint();
}

void MainComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    installButton.setBounds (w / 2 - 125, h / 2 - 125, 250, 250);
    agreeButton.setBounds (w / 2 - 50, h - 40, 100, 33);
    licenceViewport.setBounds (0, 0, w, h - 50);

    // The label keeps its scroll position; its height follows the box, not the text.
    licenceLabel.setBounds (licenceLabel.getX(),
                            licenceLabel.getY(),
                            licenceViewport.getWidth() - 20,
                            licenceViewport.getHeight() + 900);

    // A fixed spot near the bottom-left corner that does not follow the window's size.
    soundPreview.setBounds (5, 315, soundPreview.getWidth(), soundPreview.getHeight());
}

void MainComponent::paint (juce::Graphics& g)
{
    // Visibility follows hasAgreed on each paint; only the constructor shows the viewport.
    if (hasAgreed)
        licenceViewport.setVisible (false);

    // Applied here because the timer changes agreeAlpha on every tick.
    agreeButton.setAlpha (agreeAlpha);

    // The repaint comes on every tick. What it shows is drawn into a picture once its values
    // hold still for a frame; while they change on every tick (the ring turning, the success
    // fading in) it is drawn straight, as a picture would be used only once.
    const auto values = backdropValues();
    // Compared with the previous frame's values, which are then replaced.
    const auto changed = values != backdropDrawnFrom;
    backdropDrawnFrom = values;

    if (changed)
        backdrop.invalidate();

    // While the ring turns, every tick changes the angle, so the backdrop is drawn straight. On
    // the first unchanged frame, draw finds the picture stale, fills it and copies it; later
    // unchanged frames only copy it.
    if (changed || ! cachingEnabled || ! CachedLayer::canKeep (g))
        paintBackdrop (g);
    else
        backdrop.draw (g, {}, getLocalBounds(), [this] (juce::Graphics& layer) { paintBackdrop (layer); });
}

bool MainComponent::BackdropValues::operator!= (const BackdropValues& other) const
{
    // Floats are compared exactly, so any step of the angle or the fade counts as a change.
    return std::tie (background, agreed, installed, ringAngle, successFade, status)
        != std::tie (other.background, other.agreed, other.installed, other.ringAngle, other.successFade, other.status);
}

MainComponent::BackdropValues MainComponent::backdropValues() const
{
    // The ring's angle shows only before an outcome, the fade only after a success.
    return { backgroundColour,
             hasAgreed,
             isInstalled,
             hasAgreed && ! isInstalled ? ringRotation : 0.0f,
             isInstalled ? successAlpha : 0.0f,
             statusText };
}

void MainComponent::paintBackdrop (juce::Graphics& g)
{
    g.fillAll (backgroundColour);

    // The typeface is set first and its height second.
    g.setFont (juce::Font (fontOptionsFor (customTypeface)));
    g.setFont (statusFontHeight);
    g.setColour (isInstalled ? juce::Colours::white.withAlpha (successAlpha) : juce::Colours::white);

    const auto bounds = getLocalBounds();
    const auto statusStrip = juce::Rectangle<int> (bounds).removeFromBottom (statusStripHeight);
    g.drawText (statusText, statusStrip.toFloat(), juce::Justification::centred, true);

    // Before agreement only the background and the status text are drawn.
    if (! hasAgreed)
        return;

    const auto placement = juce::RectanglePlacement (0);

    if (! isInstalled)
    {
        // The ring turns about the window's centre. The return right after the image keeps
        // anything else from being drawn rotated.
        g.addTransform (juce::AffineTransform::rotation (ringRotation * turnsToRadians,
                                                         (float) (bounds.getWidth() / 2),
                                                         (float) (bounds.getHeight() / 2)));
        g.drawImage (ringImage, bounds.toFloat(), placement, false);
        return;
    }

    g.setColour (juce::Colours::green.withAlpha (successAlpha));
    // With true, the image's alpha masks the current colour, so the ring shows in green at the
    // fade's alpha.
    g.drawImage (ringImage, bounds.toFloat(), placement, true);

    g.setColour (juce::Colours::white.withAlpha (successAlpha));
    g.setFont (pathFontHeight);
    g.drawText ("FILE PATH - " + pluginFolderIn (sharedVst3Folder()).getFullPathName(),
                bounds.reduced (pathLineInset).toFloat(),
                juce::Justification::centredTop,
                true);
}

void MainComponent::timerCallback()
{
    // A turn takes 100 ticks of hovering, about 3.3 s.
    if (installButton.isMouseOverOrDragging())
        ringRotation = (float) (ringRotation + ringStep);

    if (isInstalled)
        successAlpha = fadeStep (successAlpha, successFadeStep);

    agreeAlpha = fadeStep (agreeAlpha, agreeFadeStep);

    // Repaints on every tick; paint decides whether the picture can be used.
    repaint();
}

void MainComponent::handleAgreeClick()
{
    hasAgreed = true;
    agreeButton.setVisible (false);
    installButton.setVisible (true);
    repaint();
}

void MainComponent::handleInstallClick()
{
    // Runs on the message thread, so the window does not repaint until the install returns.
    installPlugin();
    repaint();
}

void MainComponent::installPlugin()
{
    const auto outcome = installPluginArchive (sharedVst3Folder(), BinaryData::QJ8_zip, BinaryData::QJ8_zipSize);

    statusText = outcome.statusText;
    isInstalled = outcome.succeeded;
    // Disabled after either outcome, so each run of the window gets one attempt.
    installButton.setEnabled (false);

    // A failure freezes the screen; a success keeps ticking for the fade-in.
    if (! outcome.succeeded)
        stopTimer();
}

juce::String MainComponent::licenceAgreement()
{
    // Adjacent literals join into one string; its newlines and leading spaces give the text its
    // layout.
    return "\n"
           "Terms Of Use\n"
           "END USER LICENSE AGREEMENT (EULA) - TARNVEL SOFTWARE\n"
           "\n"
           "This End User License Agreement (\"Agreement\") is a legal agreement between you (\"User\") and Tarnvel \n"
           "(\"Company\") for the use of the software products developed by Tarnvel (\"Software\"). By downloading \n"
           "and using the Software, you agree to be bound by the terms of this Agreement.\n"
           "\n"
           "1. LICENSE GRANT:\n"
           "   The Company grants the User a non-exclusive, non-transferable license to use the Software for personal \n"
           "   or commercial purposes, subject to the terms and conditions of this Agreement.\n"
           "\n"
           "2. RESTRICTIONS:\n"
           "   a. The User may not distribute, sell, sublicense, or lease the Software.\n"
           "   b. The User may not modify, reverse engineer, or create derivative works based on the \n"
           "      Software.\n"
           "\n"
           "3. OWNERSHIP:\n"
           "   The Software is owned by Tarnvel, and Tarnvel retains all rights, title, and interest in and to \n"
           "   the Software.\n"
           "\n"
           "4. DISCLAIMER:\n"
           "   The Software is provided \"as is,\" without warranty of any kind, express or implied, including but \n"
           "   not limited to the warranties of merchantability and fitness for a particular purpose.\n"
           "\n"
           "5. LIMITATION OF LIABILITY:\n"
           "   The Company shall not be liable for any direct, indirect, incidental, special, or consequential damages, \n"
           "   or any loss of profits, revenue, data, or use, arising out of the use of the Software.\n"
           "\n"
           "6. TERMINATION:\n"
           "   This Agreement is effective until terminated by the User or the Company. The User may terminate it \n"
           "   at any time by ceasing to use the Software. The Company may terminate it at once if the User \n"
           "   breaches any term of this Agreement.\n"
           "\n"
           "7. GOVERNING LAW:\n"
           "   This Agreement shall be governed by and construed in accordance with the laws of Canada, without \n"
           "   regard to its conflict of law principles.\n"
           "\n"
           "By downloading and using the Software, you acknowledge that you have read and understood this \n"
           "Agreement and agree to be bound by its terms.\n";
}

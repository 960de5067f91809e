/*
 * Checks the installer screen through ScreenProbe, which exposes its children and state: the
 * layout at 500 by 350 and at other sizes, the z-order and visibility of its four children, the
 * start-up values, the button setup, the licence label and the fixed layout of the licence text.
 * The last two tests drive the agreement path. A click on the agree toggle is delivered through
 * the message loop, so each click is followed by pumpMessages before its effects are checked. The
 * licence box is only hidden once the screen paints again.
 */
#include "support/ScreenProbe.h"

#include <gtest/gtest.h>

TEST (InstallerScreen, LaysOutItsChildrenAt500By350)
{
    ScreenProbe screen;

    EXPECT_EQ (screen.getBounds(), juce::Rectangle<int> (0, 0, 500, 350));
    // The 250-pixel install button is centred, (500 - 250) / 2 = 125 across and (350 - 250) / 2 =
    // 50 down; the 100 by 33 agree button is centred across, (500 - 100) / 2 = 200, with its top
    // 40 above the bottom edge, 350 - 40 = 310.
    EXPECT_EQ (screen.installButton.getBounds(), juce::Rectangle<int> (125, 50, 250, 250));
    EXPECT_EQ (screen.agreeButton.getBounds(), juce::Rectangle<int> (200, 310, 100, 33));
    // The viewport spans the full width and all but the bottom 50 pixels, 350 - 50 = 300, while
    // the label inside it is 480 wide and 900 taller than the viewport, 300 + 900 = 1200.
    EXPECT_EQ (screen.licenceViewport.getBounds(), juce::Rectangle<int> (0, 0, 500, 300));
    EXPECT_EQ (screen.licenceLabel.getBounds(), juce::Rectangle<int> (0, 0, 480, 1200));
    EXPECT_EQ (screen.soundPreview.getBounds(), juce::Rectangle<int> (5, 315, 30, 30));
}

TEST (InstallerScreen, HalvesTruncateAndTheSoundPreviewStaysPut)
{
    ScreenProbe screen;

    struct Case { int w, h; juce::Rectangle<int> install, agree; };
    // At 501 by 351 the odd halves drop their remainder: (501 - 250) / 2 = 125.5 becomes 125 and
    // (351 - 250) / 2 = 50.5 becomes 50, while the agree button's top moves with the bottom edge
    // to 351 - 40 = 311.
    for (const auto& c : { Case { 501, 351, { 125, 50, 250, 250 }, { 200, 311, 100, 33 } },
                           Case { 600, 400, { 175, 75, 250, 250 }, { 250, 360, 100, 33 } } })
    {
        screen.setSize (c.w, c.h);
        EXPECT_EQ (screen.installButton.getBounds(), c.install);
        EXPECT_EQ (screen.agreeButton.getBounds(), c.agree);
        // The label stays 900 taller than the viewport's height of h - 50, giving 1201 at 351 and
        // 1250 at 400.
        EXPECT_EQ (screen.licenceLabel.getHeight(), c.h - 50 + 900);
        // The sound preview keeps its fixed place whatever the screen's size.
        EXPECT_EQ (screen.soundPreview.getBounds(), juce::Rectangle<int> (5, 315, 30, 30));
    }
}

TEST (InstallerScreen, ANewLayoutKeepsTheLicenceScrollPosition)
{
    ScreenProbe screen;
    screen.licenceViewport.setViewPosition (0, 200);
    ASSERT_EQ (screen.licenceLabel.getY(), -200);

    // Setting the size the screen already has may not trigger a layout, so resized() is called
    // directly to force one.
    screen.setSize (500, 350);
    screen.resized();

    EXPECT_EQ (screen.licenceLabel.getBounds(), juce::Rectangle<int> (0, -200, 480, 1200));
    EXPECT_EQ (screen.licenceViewport.getViewPositionY(), 200);
}

TEST (InstallerScreen, StacksItsChildrenFromBoxToSoundButton)
{
    ScreenProbe screen;

    // Child indices follow z-order, with index 0 at the back, so the licence viewport lies under
    // everything else and the sound preview lies on top.
    ASSERT_EQ (screen.getNumChildComponents(), 4);
    EXPECT_EQ (screen.getChildComponent (0), &screen.licenceViewport);
    EXPECT_EQ (screen.getChildComponent (1), &screen.installButton);
    EXPECT_EQ (screen.getChildComponent (2), &screen.agreeButton);
    EXPECT_EQ (screen.getChildComponent (3), &screen.soundPreview);

    EXPECT_TRUE (screen.licenceViewport.isVisible());
    // The install button stays hidden until the licence is agreed to.
    EXPECT_FALSE (screen.installButton.isVisible());
    EXPECT_TRUE (screen.agreeButton.isVisible());
    EXPECT_TRUE (screen.soundPreview.isVisible());
}

TEST (InstallerScreen, StartsBeforeAgreementWithItsTimerRunning)
{
    ScreenProbe screen;

    EXPECT_FALSE (screen.hasAgreed);
    EXPECT_FALSE (screen.isInstalled);
    EXPECT_TRUE (screen.statusText.isEmpty());
    EXPECT_EQ (screen.ringRotation, 0.0f);
    EXPECT_EQ (screen.successAlpha, 0.0f);
    EXPECT_EQ (screen.agreeAlpha, 0.0f);
    EXPECT_EQ (screen.backgroundColour, juce::Colour (0xff1f1f1f));
    EXPECT_TRUE (screen.isTimerRunning());
    // A 33 ms interval gives about 30 timer ticks a second.
    EXPECT_EQ (screen.getTimerInterval(), 33);
}

TEST (InstallerScreen, SetsUpTheButtons)
{
    ScreenProbe screen;

    EXPECT_EQ (screen.agreeButton.getButtonText(), "Agree");
    EXPECT_EQ (screen.installButton.getButtonText(), "Install");
    EXPECT_NE (dynamic_cast<tarnvelLNF*> (&screen.agreeButton.getLookAndFeel()), nullptr);
    EXPECT_NE (dynamic_cast<tarnvelLNF*> (&screen.installButton.getLookAndFeel()), nullptr);
    // Both buttons point at one shared look-and-feel instance, not at two copies.
    EXPECT_EQ (&screen.agreeButton.getLookAndFeel(), &screen.installButton.getLookAndFeel());
    EXPECT_TRUE (screen.installButton.getNormalImage().isValid());
    EXPECT_TRUE (screen.installButton.isEnabled());
}

TEST (InstallerScreen, ShowsTheLicenceCentredInTheDefaultFont)
{
    ScreenProbe screen;

    EXPECT_EQ (screen.licenceLabel.getText(), screen.licenceText);
    EXPECT_EQ (screen.licenceLabel.getJustificationType(), juce::Justification::centredTop);
    EXPECT_EQ (screen.licenceLabel.getFont().getHeight(), 20.0f);
    EXPECT_EQ (screen.licenceLabel.getFont().getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_FALSE (screen.licenceLabel.isEditable());
    EXPECT_EQ (screen.licenceViewport.getViewedComponent(), &screen.licenceLabel);
    EXPECT_EQ (screen.licenceViewport.getVerticalScrollBar().findColour (juce::ScrollBar::thumbColourId), juce::Colours::white);
}

TEST (InstallerScreen, CarriesTheLicenceAgreementInItsFixedLayout)
{
    ScreenProbe screen;
    juce::StringArray lines;
    // Splitting on newline with no quote characters keeps empty tokens, so a leading and a
    // trailing newline give the empty first and last entries checked below.
    lines.addTokens (screen.licenceText, "\n", {});

    ASSERT_EQ (lines.size(), 41);
    EXPECT_EQ (lines[0], "");
    EXPECT_EQ (lines[1], "Terms Of Use");
    EXPECT_EQ (lines[2], "END USER LICENSE AGREEMENT (EULA) - TARNVEL SOFTWARE");
    EXPECT_EQ (lines[40], "");

    const std::map<int, juce::String> headings {
        { 9, "1. LICENSE GRANT:" }, { 13, "2. RESTRICTIONS:" }, { 18, "3. OWNERSHIP:" },
        { 22, "4. DISCLAIMER:" }, { 26, "5. LIMITATION OF LIABILITY:" }, { 30, "6. TERMINATION:" },
        { 35, "7. GOVERNING LAW:" },
    };
    // The heading numbers count lines from 1, hence the lineNumber - 1 index.
    for (const auto& [lineNumber, heading] : headings)
        EXPECT_EQ (lines[lineNumber - 1], heading);

    int runOnLines = 0;
    for (const auto& line : lines)
        runOnLines += line.endsWithChar (' ') && ! line.endsWith ("  ") ? 1 : 0;
    EXPECT_EQ (runOnLines, 11);

    int makerNames = 0;
    // Each pass keeps only the text after the first case-insensitive match, so the loop runs once
    // per occurrence and stops when none is left.
    for (auto rest = screen.licenceText; rest.containsIgnoreCase ("tarnvel"); ++makerNames)
        rest = rest.fromFirstOccurrenceOf ("tarnvel", false, true);
    EXPECT_EQ (makerNames, 5);

    // The seventh character must not be a space, so the indent is exactly six spaces.
    EXPECT_TRUE (lines[15].startsWith ("      ") && ! lines[15].startsWith ("       "));
    // The allowed set is printable ASCII without brackets, braces, backslash, caret, underscore,
    // backtick, bar or tilde, plus newline, so tabs and carriage returns also fail.
    EXPECT_TRUE (screen.licenceText.containsOnly (" !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\n"));
}

TEST (InstallerScreen, AgreeingSwapsTheToggleForTheInstallButtonForGood)
{
    ScreenProbe screen;
    // Shown, as in the window, so that hit-testing finds children as it does for a real click.
    screen.setVisible (true);
    const auto togglePlace = screen.agreeButton.getBounds().getCentre();
    ASSERT_EQ (screen.getComponentAt (togglePlace), &screen.agreeButton);

    // triggerClick posts the click as a message, so nothing changes until the message loop is
    // pumped.
    screen.agreeButton.triggerClick();
    ScreenProbe::pumpMessages();

    EXPECT_TRUE (screen.hasAgreed);
    EXPECT_FALSE (screen.agreeButton.isVisible());
    EXPECT_TRUE (screen.installButton.isVisible());

    // The licence box goes with the next paint.
    EXPECT_TRUE (screen.licenceViewport.isVisible());
    screen.snapshot();
    EXPECT_FALSE (screen.licenceViewport.isVisible());

    // A click where the toggle stood no longer reaches it, so the agreement cannot be taken back.
    EXPECT_EQ (screen.getComponentAt (togglePlace), &screen);
}

TEST (InstallerScreen, AgreeToggleTakesClicksWhileStillTransparent)
{
    ScreenProbe screen;
    screen.setVisible (true);
    screen.snapshot();
    // At the first paint the agree toggle is still fully transparent, before its fade has raised
    // the alpha.
    ASSERT_EQ (screen.agreeButton.getAlpha(), 0.0f);

    // A real click goes to the component that hit-testing finds under the pointer, and the
    // button takes it only while enabled.
    auto* underPointer = screen.getComponentAt (screen.agreeButton.getBounds().getCentre());
    ASSERT_EQ (underPointer, &screen.agreeButton);

    // The click goes through whatever component hit-testing returned, as a pointer click would.
    dynamic_cast<juce::Button&> (*underPointer).triggerClick();
    ScreenProbe::pumpMessages();
    EXPECT_TRUE (screen.hasAgreed);
}

#include "support/ScreenProbe.h"

#include <gtest/gtest.h>

namespace
{
const juce::Colour background { 0xff1f1f1f };

// Solid parts of the ring's lettering, clear of the emblem: the ring covers these when upright...
const juce::Point<int> uprightLetters[] { { 259, 63 }, { 150, 166 }, { 241, 274 } };
// ...and these when turned a fifth of a turn clockwise; neither the upright ring nor one turned
// the other way covers them. (Turned an eighth either way, the lettering looks the same, so an
// eighth would not tell the direction.)
constexpr auto turn = 0.2f;
const juce::Point<int> turnedLetters[] { { 240, 63 }, { 362, 166 }, { 248, 277 } };

// The bottom strip without the sound button, and the band at the top where the path line goes.
const juce::Rectangle<int> statusArea { 40, 305, 460, 45 };
const juce::Rectangle<int> pathArea { 0, 0, 500, 45 };
const juce::Rectangle<int> licenceTitleArea { 100, 15, 300, 30 };

const juce::String pathLine { "FILE PATH - /usr/local/lib/vst3/Tarnvel" };

juce::Colour overBackground (juce::Colour colour, float alpha)
{
    return background.overlaidWith (colour.withAlpha (alpha));
}

testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 3)
{
    const auto off = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) > tolerance; };

    if (off (actual.getRed(), expected.getRed()) || off (actual.getGreen(), expected.getGreen()) || off (actual.getBlue(), expected.getBlue()))
        return testing::AssertionFailure() << actual.toDisplayString (true) << " instead of " << expected.toDisplayString (true);

    return testing::AssertionSuccess();
}

int brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    auto level = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            level = juce::jmax (level, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue());
        }

    return level;
}

// One line of text over the background as the screen must show it: embedded typeface, one line,
// ellipsis when too wide.
juce::Image textOverBackground (const juce::String& text, float height, juce::Rectangle<int> box,
                                juce::Justification justification, juce::Colour colour)
{
    juce::Image image (juce::Image::RGB, 500, 350, true);
    juce::Graphics g (image);
    g.fillAll (background);
    g.setColour (colour);
    g.setFont (juce::Font (fontOptionsFor (createEmbeddedTypeface())).withHeight (height));
    g.drawText (text, box.toFloat(), justification, true);
    return image;
}

testing::AssertionResult sameArea (const juce::Image& actual, const juce::Image& expected, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (auto result = near (actual.getPixelAt (x, y), expected.getPixelAt (x, y), 2); ! result)
                return result << " at (" << x << ", " << y << ")";

    return testing::AssertionSuccess();
}

testing::AssertionResult statusLineIs (const juce::Image& screen, const juce::String& text, juce::Colour colour)
{
    return sameArea (screen, textOverBackground (text, 30.0f, { 0, 305, 500, 45 }, juce::Justification::centred, colour), statusArea);
}

testing::AssertionResult pathLineIs (const juce::Image& screen, juce::Colour colour)
{
    return sameArea (screen, textOverBackground (pathLine, 18.0f, { 15, 15, 470, 320 }, juce::Justification::centredTop, colour), pathArea);
}

// The screen with its timer stopped: every tick in these tests is a direct call.
struct ScreenFixture : public testing::Test
{
    ScreenFixture()
    {
        screen.stopTimer();
    }

    void tick (int count)
    {
        for (int i = 0; i < count; ++i)
            screen.timerCallback();
    }

    static void expectRing (const juce::Image& picture, juce::Colour ring, bool upright)
    {
        // Where the ring is not, at most the soft edge of a nearby letter shows.
        const auto expectAt = [&picture] (juce::Point<int> point, bool covered, juce::Colour colour)
        {
            EXPECT_TRUE (covered ? near (picture.getPixelAt (point.x, point.y), colour)
                                 : near (picture.getPixelAt (point.x, point.y), background, 0x50))
                << point.toString();
        };

        for (auto point : uprightLetters)
            expectAt (point, upright, ring);

        for (auto point : turnedLetters)
            expectAt (point, ! upright, ring);
    }

    ScreenProbe screen;
};
} // namespace

TEST_F (ScreenFixture, FadesStepInDoubleAndHoldExactlyOne)
{
    screen.isInstalled = true;

    // Cumulative tick counts. Stepping in float instead would give 0.499999791 after 50 ticks;
    // without the limit the fades would pass 1.
    struct Row { int ticks; float successAlpha, agreeAlpha; };

    auto done = 0;

    for (const auto& row : { Row { 1, 0.00999999978f, 0.00800000038f },
                             Row { 50, 0.499999821f, 0.399999768f },
                             Row { 100, 0.999999344f, 0.800000191f },
                             Row { 101, 1.0f, 0.808000207f },
                             Row { 124, 1.0f, 0.99200058f },
                             Row { 125, 1.0f, 1.0f },
                             Row { 400, 1.0f, 1.0f } })
    {
        tick (row.ticks - done);
        done = row.ticks;

        EXPECT_EQ (screen.successAlpha, row.successAlpha) << row.ticks << " ticks";
        EXPECT_EQ (screen.agreeAlpha, row.agreeAlpha) << row.ticks << " ticks";
    }
}

TEST_F (ScreenFixture, SuccessFadeWaitsForTheInstallWhileTheAgreeFadeIgnoresScrolling)
{
    screen.licenceViewport.setViewPosition (0, 900);
    tick (50);

    EXPECT_EQ (screen.successAlpha, 0.0f);
    EXPECT_EQ (screen.agreeAlpha, 0.399999768f);
    // The ring steps only with the pointer on the emblem, which takes a real window (see the
    // animation test of the real program).
    EXPECT_EQ (screen.ringRotation, 0.0f);

    screen.isInstalled = true;
    tick (1);
    EXPECT_EQ (screen.successAlpha, 0.00999999978f);
}

TEST_F (ScreenFixture, BeforeAgreeTheToggleShowsAtTheFadedOpacityOverTheBackground)
{
    struct Row { int ticks; float opacity; };

    auto done = 0;

    for (const auto& row : { Row { 0, 0.0f }, Row { 62, 0.496f }, Row { 125, 1.0f } })
    {
        tick (row.ticks - done);
        done = row.ticks;
        const auto picture = screen.snapshot();

        // Both ends of the toggle's outline.
        EXPECT_TRUE (near (picture.getPixelAt (201, 326), overBackground (juce::Colours::white, row.opacity))) << row.ticks << " ticks";
        EXPECT_TRUE (near (picture.getPixelAt (298, 326), overBackground (juce::Colours::white, row.opacity))) << row.ticks << " ticks";
        EXPECT_EQ (picture.getPixelAt (480, 320), background);
        EXPECT_GT (brightest (picture, licenceTitleArea), 200);
    }
}

TEST_F (ScreenFixture, AfterAgreeTheLicenceGoesAndTheWhiteRingTurnsClockwiseAboutTheCentre)
{
    screen.handleAgreeClick();

    for (const auto upright : { true, false })
    {
        SCOPED_TRACE (upright);
        screen.ringRotation = upright ? 0.0f : turn;
        const auto picture = screen.snapshot();

        EXPECT_FALSE (screen.licenceViewport.isVisible());
        EXPECT_EQ (brightest (picture, licenceTitleArea), background.getRed());
        expectRing (picture, juce::Colours::white, upright);
        // No outcome yet: nothing in the status strip, no path line.
        EXPECT_EQ (brightest (picture, statusArea), background.getRed());
        EXPECT_EQ (brightest (picture, pathArea), background.getRed());
    }
}

TEST_F (ScreenFixture, SuccessShowsTheUprightGreenRingAndBothLinesAtTheFadeOpacity)
{
    screen.handleAgreeClick();
    screen.ringRotation = turn;
    screen.isInstalled = true;
    screen.statusText = "Install Successful!";

    for (const auto alpha : { 0.0f, 0.5f, 1.0f })
    {
        SCOPED_TRACE (alpha);
        screen.successAlpha = alpha;
        const auto picture = screen.snapshot();
        const auto white = juce::Colours::white.withAlpha (alpha);

        expectRing (picture, overBackground (juce::Colours::green, alpha), true);
        EXPECT_TRUE (statusLineIs (picture, "Install Successful!", white));
        EXPECT_TRUE (pathLineIs (picture, white));
        // The fullest text pixels are as bright as the fade allows: half-way at 0.5.
        EXPECT_NEAR (brightest (picture, statusArea), overBackground (juce::Colours::white, alpha).getRed(), 3);
    }
}

TEST_F (ScreenFixture, FailureShowsTheMessageInOpaqueWhiteOverTheRingAtItsLastAngle)
{
    const juce::String message { "Could not create the folder /usr/local/lib/vst3/Tarnvel: permission denied" };

    screen.handleAgreeClick();
    screen.ringRotation = turn;
    screen.statusText = message;
    const auto picture = screen.snapshot();

    expectRing (picture, juce::Colours::white, false);
    // Too wide for the strip: cut with an ellipsis, still one line.
    EXPECT_TRUE (statusLineIs (picture, message, juce::Colours::white));
    EXPECT_EQ (brightest (picture, pathArea), background.getRed());
}

TEST_F (ScreenFixture, BeforeAgreeNoRingShowsThroughTheLicenceBox)
{
    // The licence box is see-through; without it, everything above the bottom strip is bare background.
    screen.licenceViewport.setVisible (false);
    const auto picture = screen.snapshot();

    EXPECT_EQ (brightest (picture, { 0, 0, 500, 300 }), background.getRed());
}

namespace
{
testing::AssertionResult samePixels (const juce::Image& actual, const juce::Image& expected)
{
    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
            if (actual.getPixelAt (x, y) != expected.getPixelAt (x, y))
                return testing::AssertionFailure() << actual.getPixelAt (x, y).toDisplayString (true) << " instead of "
                                                   << expected.getPixelAt (x, y).toDisplayString (true) << " at (" << x << ", " << y << ")";

    return testing::AssertionSuccess();
}

juce::Button& soundButtonOf (ScreenProbe& screen)
{
    return *dynamic_cast<juce::Button*> (screen.soundPreview.getChildComponent (0));
}
} // namespace

// The screen keeps pictures of what has not changed between frames. Two screens go through the
// same changes, one drawing from its pictures and one from scratch; after each change both must
// show the very same pixels, so a picture that missed a change shows up as a difference.
TEST_F (ScreenFixture, KeptPicturesShowExactlyWhatDrawingFromScratchShows)
{
    using Change = std::function<void (ScreenProbe&)>;
    struct Step { const char* what; Change change; };

    const auto turnedWithPointer = [] (ScreenProbe& s)
    {
        s.installButton.setState (juce::Button::buttonOver);
        s.ringRotation = turn;
    };
    const auto outcome = [] (bool succeeded)
    {
        return [succeeded] (ScreenProbe& s)
        {
            s.statusText = succeeded ? "Install Successful!" : "Could not create the folder /usr/local/lib/vst3/Tarnvel: permission denied";
            s.isInstalled = succeeded;
            s.installButton.setEnabled (false);
        };
    };

    const std::vector<Step> lead {
        { "start-up", [] (ScreenProbe&) {} },
        { "Agree fading in", [] (ScreenProbe& s) { for (int i = 0; i < 62; ++i) s.timerCallback(); } },
        { "Agree faded in", [] (ScreenProbe& s) { for (int i = 0; i < 63; ++i) s.timerCallback(); } },
        { "licence scrolled", [] (ScreenProbe& s) { s.licenceViewport.setViewPosition (0, 300); } },
        { "sound muted", [] (ScreenProbe& s) { soundButtonOf (s).setToggleState (true, juce::dontSendNotification); } },
        { "sound button under the pointer", [] (ScreenProbe& s) { soundButtonOf (s).setState (juce::Button::buttonOver); } },
        { "agreed", [] (ScreenProbe& s) { soundButtonOf (s).setState (juce::Button::buttonNormal); s.handleAgreeClick(); } },
        { "ring turning under the pointer", turnedWithPointer },
        { "ring turned on", [] (ScreenProbe& s) { s.ringRotation += 0.01f; } },
        { "emblem pressed", [] (ScreenProbe& s) { s.installButton.setState (juce::Button::buttonDown); } },
        { "pointer away", [] (ScreenProbe& s) { s.installButton.setState (juce::Button::buttonNormal); } },
    };

    for (const auto succeeded : { true, false })
    {
        SCOPED_TRACE (succeeded ? "success" : "failure");
        auto steps = lead;
        steps.push_back ({ "outcome", outcome (succeeded) });
        steps.push_back ({ "pointer back on the disabled emblem", turnedWithPointer });

        if (succeeded)
            for (const auto ticks : { 1, 49, 51 })
                steps.push_back ({ "success fading in", [ticks] (ScreenProbe& s) { for (int i = 0; i < ticks; ++i) s.timerCallback(); } });

        ScreenProbe cached, scratch;

        for (auto* s : { &cached, &scratch })
            s->stopTimer();

        scratch.setCachingEnabled (false);

        for (const auto& step : steps)
        {
            SCOPED_TRACE (step.what);
            step.change (cached);
            step.change (scratch);
            const auto expected = scratch.snapshot();

            // The frame right after the change, and the next one, with nothing changed between.
            EXPECT_TRUE (samePixels (cached.snapshot(), expected));
            EXPECT_TRUE (samePixels (cached.snapshot(), expected));
        }
    }
}

/*
 * Checks pixel by pixel how the tarnvelLNF look-and-feel draws toggle buttons, and that the
 * screen's install emblem draws exactly as a plain ImageButton under the framework's
 * LookAndFeel_V4. Each test paints the real component over black with drawOverBlack and compares
 * it with a picture built by hand in expectedToggle or with a reference button. samePixels reports
 * the first differing pixel, and near allows for the rounding of half-alpha blending.
 * ToggleFixture attaches one tarnvelLNF to a 100 by 33 toggle captioned Agree and detaches it on
 * teardown.
 */
#include "installer/tarnvelLNF.h"
#include "resources/EmbeddedTypeface.h"
#include "support/ScreenProbe.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

namespace
{
// Paints a component over opaque black, the way the screen shows it over its dark background.
juce::Image drawOverBlack (juce::Component& component)
{
    // An RGB image has no alpha channel, so clearing it gives opaque black.
    juce::Image image (juce::Image::RGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    // Passing false keeps the component's own alpha in effect, so a faded component draws faded.
    component.paintEntireComponent (g, false);
    return image;
}

// The look that the toggle must have: a rounded outline inset by 2 and the caption centred over
// the whole area in the embedded typeface, both in one colour.
juce::Image expectedToggle (int width, int height, const juce::String& caption, juce::Colour colour, float captionHeight)
{
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (colour);
    // The outline is inset by 2 on each side, so its size is the toggle's minus 4, clamped at zero
    // for tiny toggles; it is drawn with corner size 4 and line thickness 2.
    g.drawRoundedRectangle ({ 2.0f, 2.0f, juce::jmax (0.0f, (float) width - 4.0f), juce::jmax (0.0f, (float) height - 4.0f) }, 4.0f, 2.0f);
    g.setFont (juce::Font (fontOptionsFor (createEmbeddedTypeface())).withHeight (captionHeight));
    // The final true lets drawText cut an over-long caption with an ellipsis.
    g.drawText (caption, juce::Rectangle<float> ((float) width, (float) height), juce::Justification::centred, true);
    return image;
}

testing::AssertionResult samePixels (const juce::Image& actual, const juce::Image& expected)
{
    // Sizes are compared first, so the pixel loop below only reads coordinates that exist in both
    // images.
    if (actual.getBounds() != expected.getBounds())
        return testing::AssertionFailure() << "sizes differ";

    // The scan runs row by row, so the reported pixel is the first difference in reading order.
    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
            if (actual.getPixelAt (x, y) != expected.getPixelAt (x, y))
                return testing::AssertionFailure() << "first difference at (" << x << ", " << y << "): "
                                                   << actual.getPixelAt (x, y).toDisplayString (true) << " instead of "
                                                   << expected.getPixelAt (x, y).toDisplayString (true);

    return testing::AssertionSuccess();
}

// Blending rounds: a colour drawn at alpha 0x80 over black may land one step off.
testing::AssertionResult near (juce::Colour actual, juce::Colour expected)
{
    // Channels within one step of each other pass; a difference of 2 or more fails.
    const auto off = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b) > 1; };

    // Alpha is not compared, since both images are opaque RGB.
    if (off (actual.getRed(), expected.getRed()) || off (actual.getGreen(), expected.getGreen()) || off (actual.getBlue(), expected.getBlue()))
        return testing::AssertionFailure() << actual.toDisplayString (true) << " instead of " << expected.toDisplayString (true);

    return testing::AssertionSuccess();
}

struct ToggleFixture : public testing::Test
{
    ToggleFixture()
    {
        toggle.setLookAndFeel (&lookAndFeel);
        toggle.setButtonText ("Agree");
        toggle.setSize (100, 33);
    }

    ~ToggleFixture() override
    {
        // Detaching the look-and-feel leaves no component still referring to it when the fixture's
        // members are destroyed.
        toggle.setLookAndFeel (nullptr);
    }

    tarnvelLNF lookAndFeel;
    juce::ToggleButton toggle;
};
} // namespace

TEST_F (ToggleFixture, CaptionHeightIsAQuarterOfTheWidthInWholePixels)
{
    struct Case { int width; juce::String caption; float captionHeight; };

    // A caption wider than the toggle is cut short with an ellipsis.
    for (const auto& c : { Case { 100, "Agree", 25.0f }, Case { 99, "Agree", 24.0f }, Case { 103, "Agree", 25.0f },
                           Case { 60, "Agree to everything", 15.0f } })
    {
        SCOPED_TRACE (c.width);
        toggle.setButtonText (c.caption);
        toggle.setSize (c.width, 33);

        EXPECT_TRUE (samePixels (drawOverBlack (toggle), expectedToggle (c.width, 33, c.caption, juce::Colours::white, c.captionHeight)));
    }
}

TEST_F (ToggleFixture, TogglesSmallerThanTheInsetGetAnEmptyOutlineRectangle)
{
    struct Case { int width, height; float captionHeight; };

    // At width 3, 3 - 4 clamps to 0 and 3 / 4 truncates to a caption height of 0; at 100 by 3 only
    // the outline collapses, because the caption height depends on width alone and stays 25.
    for (const auto& c : { Case { 3, 33, 0.0f }, Case { 100, 3, 25.0f }, Case { 1, 1, 0.0f } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        toggle.setSize (c.width, c.height);

        EXPECT_TRUE (samePixels (drawOverBlack (toggle), expectedToggle (c.width, c.height, "Agree", juce::Colours::white, c.captionHeight)));
    }
}

TEST_F (ToggleFixture, TickedStateTakesTheDimmedColourAndTheToggleOwnColoursWin)
{
    struct Case { const char* name; bool ticked; int colourId; juce::Colour ownColour, drawn; };
    const auto none = juce::Colour();

    // The expected colours show the rule: unticked uses tickColourId, white by default; ticked
    // uses tickDisabledColourId, white at alpha 0x80 by default, and ignores tickColourId.
    for (const auto& c : { Case { "off", false, 0, none, juce::Colour (0xffffffff) },
                           Case { "on", true, 0, none, juce::Colour (0x80ffffff) },
                           Case { "off, own tick colour", false, juce::ToggleButton::tickColourId, juce::Colour (0xffff0000), juce::Colour (0xffff0000) },
                           Case { "on, own tick colour", true, juce::ToggleButton::tickColourId, juce::Colour (0xffff0000), juce::Colour (0x80ffffff) },
                           Case { "on, own disabled tick colour", true, juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff00ff00), juce::Colour (0xff00ff00) } })
    {
        SCOPED_TRACE (c.name);
        juce::ToggleButton button ("Agree");
        button.setLookAndFeel (&lookAndFeel);
        button.setSize (100, 33);
        button.setToggleState (c.ticked, juce::dontSendNotification);

        if (c.colourId != 0)
            button.setColour (c.colourId, c.ownColour);

        const auto picture = drawOverBlack (button);
        // The button is detached as soon as it is drawn, because it is destroyed at the end of
        // each iteration.
        button.setLookAndFeel (nullptr);

        // Pixels that the 2-pixel outline covers fully, on the left edge and along the top.
        const auto outline = juce::Colours::black.overlaidWith (c.drawn);
        // The outline starts at x = 2 and y = 2 with thickness 2, so x = 1 on the left edge and y
        // = 2 on the top edge lie well inside the stroke.
        EXPECT_TRUE (near (picture.getPixelAt (1, 16), outline));
        EXPECT_TRUE (near (picture.getPixelAt (50, 2), outline));
        // The caption takes the same colour.
        EXPECT_TRUE (samePixels (picture, expectedToggle (100, 33, "Agree", c.drawn, 25.0f)));
    }
}

TEST_F (ToggleFixture, HoverPressAndDisablingDrawTheSamePicture)
{
    const auto normal = drawOverBlack (toggle);
    // Requiring a white outline pixel first means two blank pictures cannot pass the comparisons
    // that follow.
    ASSERT_EQ (normal.getPixelAt (1, 16), juce::Colours::white);

    toggle.setState (juce::Button::buttonOver);
    EXPECT_TRUE (samePixels (drawOverBlack (toggle), normal));

    toggle.setState (juce::Button::buttonDown);
    EXPECT_TRUE (samePixels (drawOverBlack (toggle), normal));

    toggle.setState (juce::Button::buttonNormal);
    toggle.setEnabled (false);
    // Disabling the toggle does not dim it; it must still match the normal picture.
    EXPECT_TRUE (samePixels (drawOverBlack (toggle), normal));
}

TEST_F (ToggleFixture, EmptyCaptionDrawsTheOutlineAlone)
{
    toggle.setButtonText ({});
    const auto picture = drawOverBlack (toggle);

    // The left edge at x = 1 and the right edge at x = 98 lie inside the stroke, which spans 1 to
    // 3 on the left and 97 to 99 on the right.
    EXPECT_EQ (picture.getPixelAt (1, 16), juce::Colours::white);
    EXPECT_EQ (picture.getPixelAt (98, 16), juce::Colours::white);

    // The interior, where a caption would otherwise be drawn, must stay pure black.
    for (int y = 4; y < 29; ++y)
        for (int x = 4; x < 96; ++x)
            ASSERT_EQ (picture.getPixelAt (x, y), juce::Colours::black) << x << ", " << y;
}

TEST (InstallEmblemLook, TheScreensEmblemDrawsEachStateAsTheFrameworkDrawsTheStatedImages)
{
    ScreenProbe screen;
    // The agree handler is called directly, so no click message needs pumping before the emblem is
    // checked.
    screen.handleAgreeClick();
    auto& emblem = screen.installButton;

    // The emblem's picture with the overlay colours the screen must give it, drawn by the
    // framework's own look: the screen's look-and-feel must not change it.
    const auto emblemImage = juce::ImageCache::getFromMemory (BinaryData::TARNVEL_LOGOS_2022__ARIAL_CIRCLE_White_R_png,
                                                              BinaryData::TARNVEL_LOGOS_2022__ARIAL_CIRCLE_White_R_pngSize);
    juce::LookAndFeel_V4 frameworkLook;
    juce::ImageButton reference;
    reference.setLookAndFeel (&frameworkLook);
    // The three true flags resize the button to the image, rescale it on later size changes and
    // keep its proportions; the overlays are white when normal and down and mid grey when hovered,
    // and the trailing 0 is the hit-test alpha threshold.
    reference.setImages (true, true, true,
                         emblemImage, 1.0f, juce::Colour (0xffffffff),
                         emblemImage, 1.0f, juce::Colour (0xff808080),
                         emblemImage, 1.0f, juce::Colour (0xffffffff),
                         0.0f);
    // The reference is given the emblem's 250 by 250 size so that the two pictures can match pixel
    // for pixel.
    reference.setSize (250, 250);

    struct Case { const char* name; juce::Button::ButtonState state; bool enabled; juce::Colour centre; };

    // A disabled button ignores the pointer, so the disabled case with the pointer over it keeps
    // the white overlay, not the grey one.
    for (const auto& c : { Case { "normal", juce::Button::buttonNormal, true, juce::Colours::white },
                           Case { "over", juce::Button::buttonOver, true, juce::Colour (0xff808080) },
                           Case { "down", juce::Button::buttonDown, true, juce::Colours::white },
                           Case { "disabled", juce::Button::buttonNormal, false, juce::Colours::white },
                           Case { "disabled, pointer over", juce::Button::buttonOver, false, juce::Colours::white } })
    {
        SCOPED_TRACE (c.name);

        // Both buttons are put into the same state so that each comparison is like for like.
        for (auto* button : { static_cast<juce::Button*> (&emblem), static_cast<juce::Button*> (&reference) })
        {
            button->setEnabled (c.enabled);
            button->setState (c.state);
        }

        const auto picture = drawOverBlack (emblem);

        // The stem of the emblem's T, so the comparison is not between two empty pictures.
        EXPECT_EQ (picture.getPixelAt (125, 125), c.centre);
        EXPECT_TRUE (samePixels (picture, drawOverBlack (reference)));
    }

    // The reference is detached from the local framework look-and-feel before both go out of
    // scope.
    reference.setLookAndFeel (nullptr);
}

/*
 * Draws a toggle as a 2-pixel rounded outline inset by 2 pixels, with its caption centred inside;
 * both take the tick colour, or the dimmed one once ticked.
 */
#include "tarnvelLNF.h"

#include "resources/EmbeddedTypeface.h"

tarnvelLNF::tarnvelLNF()
    : customTypeface (createEmbeddedTypeface())
{
}

void tarnvelLNF::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    g.setFont (juce::Font (fontOptionsFor (customTypeface)));

    // The ticked state takes the dimmed colour: the toggle is hidden as soon as it is ticked.
    g.setColour (button.findColour (button.getToggleState() ? juce::ToggleButton::tickDisabledColourId
                                                            : juce::ToggleButton::tickColourId));

    const auto width = button.getWidth();
    const auto height = button.getHeight();

    // jmax keeps the size from going negative on a button under 4 pixels wide or high.
    g.drawRoundedRectangle ({ 2.0f, 2.0f, juce::jmax (0.0f, (float) width - 4.0f), juce::jmax (0.0f, (float) height - 4.0f) },
                            4.0f,
                            2.0f);

    // The integer division sets the caption height to a quarter of the width: a 90-pixel-wide
    // button gets height 22.
    g.setFont ((float) (width / 4));
    g.drawText (button.getButtonText(),
                juce::Rectangle<float> (0.0f, 0.0f, (float) width, (float) height),
                juce::Justification::centred,
                true);
}

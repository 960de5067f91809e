#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Draws toggle buttons as a rounded outline with the caption centred inside, both in the
    toggle's tick colour and the caption in the embedded typeface. Everything else is
    LookAndFeel_V4's.
*/
class tarnvelLNF final : public juce::LookAndFeel_V4
{
public:
    tarnvelLNF();
    ~tarnvelLNF() override = default;

    void drawToggleButton (juce::Graphics& g,
                           juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

private:
    juce::Typeface::Ptr customTypeface;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (tarnvelLNF)
};

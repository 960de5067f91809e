#pragma once

#include "installer/CachedLayer.h"

/** A component's buffered image that lies in the screen's pixel grid (see CachedLayer), so that
    the component shows exactly the pixels that drawing it on the screen would give. JUCE's own
    buffering draws a component at its own origin and then blends the picture in, which moves
    antialiased edges by a rounding step.

    Given a backdrop colour, the picture is opaque: the component is drawn on that colour, which
    must be what the screen shows beneath it. That is needed for a component drawn in several
    overlapping strokes, such as text. Without one the picture is transparent, which gives the
    same pixels only for a component drawn in one stroke (an image button with an opaque overlay).

    The screen must be drawn at the origin of the window or picture it is drawn into.
*/
class ScreenAlignedCache final : public juce::CachedComponentImage
{
public:
    /** Buffers owner, a component inside screen. backdrop, when given, must outlive this. */
    ScreenAlignedCache (juce::Component& owner, juce::Component& screen, const juce::Colour* backdrop = nullptr);

    void paint (juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate (const juce::Rectangle<int>& area) override;
    void releaseResources() override;

private:
    juce::Component& owner;
    juce::Component& screen;
    const juce::Colour* backdrop;

    CachedLayer picture { backdrop != nullptr };
    juce::Point<int> drawnAt;
    juce::Colour drawnOn;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScreenAlignedCache)
};

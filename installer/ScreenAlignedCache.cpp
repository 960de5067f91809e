/*
 * Paints the owner through a picture kept in screen coordinates. Each paint works out where the
 * owner sits on the screen and what part of it shows there, and drops the picture when that place
 * or the backdrop colour has changed. Any invalidation, whatever its area, drops the whole
 * picture, and releaseResources frees it.
 */
#include "ScreenAlignedCache.h"

ScreenAlignedCache::ScreenAlignedCache (juce::Component& ownerToBuffer, juce::Component& screenToAlignWith, const juce::Colour* backdropColour)
    : owner (ownerToBuffer), screen (screenToAlignWith), backdrop (backdropColour)
{
}

void ScreenAlignedCache::paint (juce::Graphics& g)
{
    // A faded component is drawn through a transparency layer, which a picture would not match.
    if (! CachedLayer::canKeep (g) || owner.getAlpha() < 1.0f)
    {
        owner.paintEntireComponent (g, false);
        return;
    }

    // This is the owner's top-left corner in screen coordinates: an owner at (10,20) inside a
    // parent at (30,40) gives (40,60).
    const auto origin = screen.getLocalPoint (&owner, juce::Point<int>());
    auto visible = screen.getLocalArea (&owner, owner.getLocalBounds());

    // The area is clipped to each ancestor up to the screen, so a child scrolled partly out of a
    // viewport keeps only the part inside it.
    for (auto* parent = owner.getParentComponent(); parent != nullptr && parent != &screen; parent = parent->getParentComponent())
        visible = visible.getIntersection (screen.getLocalArea (parent, parent->getLocalBounds()));

    const auto colour = backdrop != nullptr ? *backdrop : juce::Colours::transparentBlack;

    // Scrolling or moving redraws: the drawing's rounding follows its place on the screen.
    if (origin != drawnAt || colour != drawnOn)
        picture.invalidate();

    drawnAt = origin;
    drawnOn = colour;

    // The picture is in screen coordinates while g uses the owner's, hence the shift by -origin.
    // The painter shifts back by origin so the owner lands where the screen would draw it.
    picture.draw (g, -origin, visible.getIntersection (screen.getLocalBounds()), [this, origin, colour] (juce::Graphics& layer)
    {
        if (backdrop != nullptr)
            layer.fillAll (colour);

        layer.setOrigin (origin);
        owner.paintEntireComponent (layer, true);
    });
}

bool ScreenAlignedCache::invalidateAll()
{
    picture.invalidate();
    return true;
}

bool ScreenAlignedCache::invalidate (const juce::Rectangle<int>&)
{
    return invalidateAll();
}

void ScreenAlignedCache::releaseResources()
{
    picture.release();
}

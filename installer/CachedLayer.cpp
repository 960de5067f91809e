#include "CachedLayer.h"

bool CachedLayer::canKeep (juce::Graphics& g)
{
    return juce::exactlyEqual (g.getInternalContext().getPhysicalPixelScaleFactor(), 1.0f);
}

void CachedLayer::draw (juce::Graphics& g, juce::Point<int> screenOrigin, juce::Rectangle<int> area,
                        const std::function<void (juce::Graphics&)>& paintLayer)
{
    if (stale || area != imageArea)
    {
        // Pixels from the screen's corner to the area's far corner, so that each pixel of the
        // picture has the coordinates it has on the screen; only the area is ever drawn or read.
        if (image.getWidth() == area.getRight() && image.getHeight() == area.getBottom())
            image.clear (area);
        else
            image = juce::Image (format, juce::jmax (1, area.getRight()), juce::jmax (1, area.getBottom()), true);

        juce::Graphics imageGraphics (image);
        imageGraphics.reduceClipRegion (area);
        paintLayer (imageGraphics);

        imageArea = area;
        stale = false;
    }

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area + screenOrigin);
    g.drawImageAt (image, screenOrigin.x, screenOrigin.y);
}

void CachedLayer::release()
{
    image = {};
    imageArea = {};
    stale = true;
}

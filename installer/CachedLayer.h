#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A picture of some drawing on the screen, kept until it is marked stale: a frame in which
    nothing has changed then costs one copy of the picture instead of the drawing itself.

    The picture lies in the screen's own pixel grid (the screen's top-left corner is its pixel
    0, 0), and is drawn there with the very coordinates that drawing on the screen would use, so
    that the copy gives the same pixels, to the last bit, as the drawing. Kept only at a pixel
    scale of 1: see canKeep.
*/
class CachedLayer final
{
public:
    /** An opaque layer (one whose drawing covers its whole area with opaque paint, as a
        background fill does) is kept without an alpha channel, which makes the copy cheaper. */
    explicit CachedLayer (bool isOpaque) : format (isOpaque ? juce::Image::RGB : juce::Image::ARGB) {}

    /** True when g draws one pixel for one, so that a picture can stand in for the drawing. At
        other scales the drawing would pass through a resampling, so it is done each time. */
    static bool canKeep (juce::Graphics& g);

    /** Draws the kept picture of an area of the screen into g, in which the screen's top-left
        corner lies at screenOrigin. When the picture is stale or was made of another area, it
        is first drawn anew by paintLayer, into a Graphics whose origin is the screen's corner
        and whose clip is the area. */
    void draw (juce::Graphics& g, juce::Point<int> screenOrigin, juce::Rectangle<int> area,
               const std::function<void (juce::Graphics&)>& paintLayer);

    /** Makes the next draw call draw the picture anew. */
    void invalidate() noexcept { stale = true; }

    /** Lets go of the picture. */
    void release();

private:
    const juce::Image::PixelFormat format;
    juce::Image image;
    juce::Rectangle<int> imageArea;
    bool stale = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CachedLayer)
};

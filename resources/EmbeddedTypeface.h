#pragma once

#include <juce_graphics/juce_graphics.h>

/** Makes a new typeface from the font that the executable carries. Every call makes a
    separate typeface object; the result is empty if the font's bytes cannot be loaded.
*/
juce::Typeface::Ptr createEmbeddedTypeface();

/** Font options on the given typeface, or on the default sans-serif typeface when the
    embedded font could not be loaded.
*/
juce::FontOptions fontOptionsFor (const juce::Typeface::Ptr& typeface);

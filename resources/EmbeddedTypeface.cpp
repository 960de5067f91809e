/*
 * Turns the font bytes embedded in the executable into a new typeface, and builds font options
 * that use the default typeface when that typeface is null.
 */
#include "EmbeddedTypeface.h"

#include <BinaryData.h>

juce::Typeface::Ptr createEmbeddedTypeface()
{
    return juce::Typeface::createSystemTypefaceFor (
        { reinterpret_cast<const std::byte*> (BinaryData::BAHNSCHRIFT_TTF),
          static_cast<size_t> (BinaryData::BAHNSCHRIFT_TTFSize) });
}

juce::FontOptions fontOptionsFor (const juce::Typeface::Ptr& typeface)
{
    return typeface != nullptr ? juce::FontOptions (typeface) : juce::FontOptions();
}

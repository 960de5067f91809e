#pragma once

#include "platform/FileDescriptor.h"

#include <juce_core/juce_core.h>

/** Reads an open file through its descriptor, which the stream owns. The framework's file
    stream opens files only by path, and a path can be given another file, or a link, between
    writing a file and reading it back.
*/
class DescriptorInputStream final : public juce::InputStream
{
public:
    explicit DescriptorInputStream (FileDescriptor fileToRead);

    juce::int64 getTotalLength() override;
    bool isExhausted() override;
    int read (void* destBuffer, int maxBytesToRead) override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;

private:
    const FileDescriptor file;
    const juce::int64 totalLength;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DescriptorInputStream)
};

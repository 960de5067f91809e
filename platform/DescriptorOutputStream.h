#pragma once

#include <juce_core/juce_core.h>

/** Writes front to back through a write buffer into an open file descriptor, which stays
    the caller's. The framework's file stream opens files only by path, following links.
*/
class DescriptorOutputStream final : public juce::OutputStream
{
public:
    DescriptorOutputStream (int descriptorToWriteTo, size_t bufferSize);

    /** Writes out what the buffer still holds. */
    ~DescriptorOutputStream() override;

    /** Writes out the buffer; the data is not forced to disk. */
    void flush() override;

    /** The stream only writes front to back: true only for the current position. */
    bool setPosition (juce::int64 newPosition) override;

    juce::int64 getPosition() override;
    bool write (const void* data, size_t numBytes) override;

    /** True once a write to the descriptor has failed; later writes are dropped. */
    bool hasFailed() const noexcept { return failed; }

    /** Writes all the bytes straight to the descriptor; false when the system takes fewer. */
    static bool writeAll (int descriptor, const void* data, size_t numBytes);

private:
    void writeOut (const void* data, size_t numBytes);

    const int descriptor;
    juce::HeapBlock<char> buffer;
    const size_t bufferSize;
    size_t bytesInBuffer = 0;
    juce::int64 position = 0;
    bool failed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DescriptorOutputStream)
};

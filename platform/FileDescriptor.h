#pragma once

#include <juce_core/juce_core.h>

/** Owns an open file descriptor of the system and closes it when it goes. */
class FileDescriptor final
{
public:
    FileDescriptor() = default;

    /** Takes over the descriptor, or holds none when it is negative (a failed open). */
    explicit FileDescriptor (int descriptorToOwn) noexcept;

    ~FileDescriptor();

    FileDescriptor (FileDescriptor&& other) noexcept;
    FileDescriptor& operator= (FileDescriptor&& other) noexcept;

    bool isOpen() const noexcept { return descriptor >= 0; }
    int get() const noexcept { return descriptor; }

    /** The length of the open file as the system reports it now, or -1 when it cannot say. */
    juce::int64 getFileSize() const;

private:
    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FileDescriptor)
};

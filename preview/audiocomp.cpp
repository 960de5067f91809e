#include "audiocomp.h"

#include "platform/PlatformFolders.h"

#include <cstdio>

namespace
{
/** Writes the bytes to a hidden sibling and renames it over the file once. Not
    File::replaceWithData: that retries a failed move for half a second on the message thread,
    before the window shows, and takes a write cut short (a full disk) for success.
*/
bool replaceWithWholeCopy (const juce::File& file, const void* data, size_t size)
{
    // The sibling is removed when this goes, unless the rename has taken it.
    const juce::TemporaryFile sibling (file, juce::TemporaryFile::useHiddenFile);

    // The stream's flush ignores a short write, so the size on disk after closing decides.
    {
        juce::FileOutputStream out (sibling.getFile());
        out.write (data, size);
    }

    return sibling.getFile().getSize() == (juce::int64) size
           && std::rename (sibling.getFile().getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

audiocomp::audiocomp()
{
    soundButton.setImages (false, true, true,
                           soundButtonImage, 1.0f, juce::Colour (0xffffffff),
                           soundButtonImage, 1.0f, juce::Colour (0xfff5f5f5),
                           soundButtonImage, 1.0f, juce::Colour (0xff555555),
                           0.0f);
    soundButton.setClickingTogglesState (true);
    soundButton.onClick = [this] { handleSoundClick(); };
    addAndMakeVisible (soundButton);

    formatManager.registerBasicFormats();
    loadDemoSound();

    // The chain is complete before the device starts pulling from it. Without any device the
    // preview simply stays silent, so the error text is of no use here.
    audioSourcePlayer.setSource (&transportSource);
    deviceManager.initialise (0, 2, nullptr, true, {}, nullptr);
    deviceManager.addAudioCallback (&audioSourcePlayer);

    // Registered after loadDemoSound's start, so the first message that arrives is the end.
    transportSource.addChangeListener (this);
    transportSource.start();

    setSize (30, 30);
}

audiocomp::~audiocomp()
{
    transportSource.stop();
    transportSource.releaseResources();
    deviceManager.removeAudioCallback (&audioSourcePlayer);

    // The reader still holds the file open; on this platform that doesn't stop the deletion.
    // Without a copy the path is empty, and an empty File deletes nothing.
    tempAudioFile.deleteFile();
}

void audiocomp::paint (juce::Graphics&)
{
    // Nothing of its own: the screen shows around the button's icon.
}

void audiocomp::resized()
{
    soundButton.setBounds (getLocalBounds());
}

void audiocomp::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The transport stops itself at the end of the demo; the message of its own start is ignored.
    if (source == &transportSource && ! transportSource.isPlaying())
    {
        transportSource.setPosition (0.0);
        transportSource.start();
    }
}

void audiocomp::loadDemoSound()
{
    // Without a folder of the user's own there is nowhere safe for the copy: the preview stays
    // silent, and tempAudioFile keeps no path, so that teardown deletes nothing.
    const auto folder = userTemporaryFolder();

    if (folder == juce::File())
        return;

    tempAudioFile = folder.getChildFile ("tempAudioFile.mp3");

    if (! replaceWithWholeCopy (tempAudioFile, BinaryData::Lumbrel_mp3_mp3, BinaryData::Lumbrel_mp3_mp3Size))
        return;

    auto* reader = formatManager.createReaderFor (tempAudioFile);

    if (reader == nullptr)
        return;

    // No looping: the transport has to reach the end and stop, which is what restarts it.
    auto newSource = std::make_unique<juce::AudioFormatReaderSource> (reader, true);
    transportSource.setSource (newSource.get(), 0, nullptr, reader->sampleRate);
    readerSource = std::move (newSource);
    transportSource.start();
}

void audiocomp::handleSoundClick()
{
    // Muting only silences the transport: the demo runs on and still restarts at its end.
    transportSource.setGain (soundOn ? 0.0f : 1.0f);
    soundOn = ! soundOn;
}

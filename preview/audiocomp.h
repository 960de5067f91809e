#pragma once

#include <BinaryData.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The sound preview in the screen's lower-left corner: plays the embedded demo sound on
    the default audio output from construction to destruction, starting it again whenever it
    ends, with a round speaker button that mutes and unmutes it.
*/
class audiocomp : public juce::Component,
                  public juce::ChangeListener
{
public:
    audiocomp();
    ~audiocomp() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Starts the demo again from its beginning once the transport has played to its end. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

protected:
    // Protected rather than private so that the preview's state can be observed from a subclass.
    void loadDemoSound();
    void handleSoundClick();

    // Declared in lifetime order: the reader source outlives the transport that reads it,
    // and the device closes before the player and the transport go.
    std::unique_ptr<juce::AudioFormatReaderSource> readerSource;
    juce::File tempAudioFile;
    juce::ImageButton soundButton;
    juce::AudioFormatManager formatManager;
    juce::AudioTransportSource transportSource;
    juce::AudioSourcePlayer audioSourcePlayer;
    juce::AudioDeviceManager deviceManager;
    bool soundOn = true;
    juce::Image soundButtonImage { juce::ImageCache::getFromMemory (BinaryData::soundbuttonpng_png, BinaryData::soundbuttonpng_pngSize) };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (audiocomp)
};

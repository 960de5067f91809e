#pragma once

#include "installer/CachedLayer.h"
#include "installer/tarnvelLNF.h"
#include "preview/audiocomp.h"
#include "resources/EmbeddedTypeface.h"

#include <BinaryData.h>
#include <juce_gui_basics/juce_gui_basics.h>

/** The installer's only screen: the licence box and Agree toggle, then the Install emblem
    with its turning ring, the outcome of the install, and the sound preview.
*/
class MainComponent : public juce::Component,
                      public juce::Timer
{
public:
    MainComponent();
    ~MainComponent() override = default;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

protected:
    // Protected rather than private so that the screen's state can be observed from a subclass.
    void handleAgreeClick();
    void handleInstallClick();
    void installPlugin();

    static juce::String licenceAgreement();

    /** Turns off (or back on) the pictures that the screen keeps of drawing that has not
        changed, so that a frame can be compared with one drawn from scratch. */
    void setCachingEnabled (bool shouldCache);

    // Declared in lifetime order: the sound starts before any control exists and stops only
    // after all of them are gone; the look-and-feel outlives both buttons that use it; the
    // label outlives the viewport that shows it.
    juce::Typeface::Ptr customTypeface { createEmbeddedTypeface() };
    tarnvelLNF customLookAndFeel;
    audiocomp soundPreview;

    float ringRotation = 0.0f;
    float successAlpha = 0.0f;
    float agreeAlpha = 0.0f;
    bool hasAgreed = false;
    bool isInstalled = false;

    juce::Colour backgroundColour { juce::Colours::black.brighter (0.14f) };
    juce::Image emblemImage { juce::ImageCache::getFromMemory (BinaryData::TARNVEL_LOGOS_2022__ARIAL_CIRCLE_White_R_png,
                                                               BinaryData::TARNVEL_LOGOS_2022__ARIAL_CIRCLE_White_R_pngSize) };
    juce::Image ringImage { juce::ImageCache::getFromMemory (BinaryData::installskinner_png, BinaryData::installskinner_pngSize) };

    juce::Label licenceLabel;
    juce::Viewport licenceViewport;
    juce::String statusText;
    juce::ImageButton installButton;
    juce::ToggleButton agreeButton;
    juce::String licenceText { licenceAgreement() };

private:
    // The values that paintBackdrop draws from: the kept picture is drawn anew when they change.
    struct BackdropValues
    {
        juce::Colour background;
        bool agreed, installed;
        float ringAngle, successFade;
        juce::String status;

        bool operator!= (const BackdropValues& other) const;
    };

    BackdropValues backdropValues() const;
    void paintBackdrop (juce::Graphics& g);

    bool cachingEnabled = true;
    CachedLayer backdrop { true }; // opaque: the background fill covers it
    BackdropValues backdropDrawnFrom {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};

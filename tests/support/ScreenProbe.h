#pragma once

#include "installer/MainComponent.h"

/** The installer screen with its state opened up for inspection. */
struct ScreenProbe final : public MainComponent
{
    using MainComponent::agreeAlpha;
    using MainComponent::agreeButton;
    using MainComponent::backgroundColour;
    using MainComponent::handleAgreeClick;
    using MainComponent::handleInstallClick;
    using MainComponent::hasAgreed;
    using MainComponent::installButton;
    using MainComponent::isInstalled;
    using MainComponent::licenceLabel;
    using MainComponent::licenceText;
    using MainComponent::licenceViewport;
    using MainComponent::ringRotation;
    using MainComponent::setCachingEnabled;
    using MainComponent::soundPreview;
    using MainComponent::statusText;
    using MainComponent::successAlpha;

    /** Lets queued messages (asynchronous clicks, repaints) run. */
    static void pumpMessages (int milliseconds = 50)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
    }

    /** The screen as it would be drawn, children included. */
    juce::Image snapshot()
    {
        return createComponentSnapshot (getLocalBounds(), true, 1.0f);
    }
};

#pragma once

#include "preview/audiocomp.h"

/** The sound preview with its state opened up for inspection. */
struct PreviewProbe final : public audiocomp
{
    using audiocomp::deviceManager;
    using audiocomp::readerSource;
    using audiocomp::soundButton;
    using audiocomp::soundOn;
    using audiocomp::tempAudioFile;
    using audiocomp::transportSource;
};

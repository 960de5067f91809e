#include "ZorvexApplication.h"

START_JUCE_APPLICATION (ZorvexApplication)

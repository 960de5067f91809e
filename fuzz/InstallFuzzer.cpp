// Runs the install routine on arbitrary archive bytes, each time into a fresh folder, and
// stops the fuzzer when the routine writes outside its target or reports an outcome of its own.

#include "installer/InstallRoutine.h"

#include <cstdint>
#include <cstdlib>

namespace
{
// The whole messages the routine can return; index 0 is its one success text, so a success with
// any other text, or a failure carrying that text, counts as foreign.
const juce::StringArray wholeMessages { "Install Successful!",
                                        "Failed to create installation directory.",
                                        "Failed to copy the ZIP file.",
                                        "Failed to open ZIP file or ZIP file is empty." };

// Failure messages that the routine ends with a full path, so what follows the prefix must be an
// absolute path.
const juce::StringArray messagesWithPath { "Failed to create directory: ",
                                           "Failed to create file: ",
                                           "Failed to write to file: " };

bool isOneOfTheRoutinesOutcomes (const InstallOutcome& outcome)
{
    // A success must read exactly the success text; a failure must be another whole message or a
    // prefix plus an absolute path. For example, "Failed to create file: /tmp/run/vst3/Tarnvel/a"
    // passes, while "Failed to create file: a" does not.
    if (outcome.succeeded)
        return outcome.statusText == wholeMessages[0];

    if (wholeMessages.contains (outcome.statusText))
        return outcome.statusText != wholeMessages[0];

    for (const auto& prefix : messagesWithPath)
        if (outcome.statusText.startsWith (prefix) && juce::File::isAbsolutePath (outcome.statusText.fromFirstOccurrenceOf (prefix, false, false)))
            return true;

    return false;
}

// Everything the routine may write lies below <sandbox>/vst3/Tarnvel.
bool onlyTheTargetFolderWasWritten (const juce::File& sandbox, const juce::File& sharedFolder)
{
    // Only direct children are listed. Anything deeper lies below the plug-in folder, where the
    // routine may write freely.
    const auto inSandbox = sandbox.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    const auto inShared = sharedFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);

    // The sandbox must hold only the vst3 folder. That folder holds nothing, when the routine
    // failed before making its folder, or only the plug-in folder.
    return inSandbox.size() == 1 && inSandbox[0] == sharedFolder
        && inShared.size() <= 1 && (inShared.isEmpty() || inShared[0] == pluginFolderIn (sharedFolder));
}

// Canary folders beside the sandbox, where an escaping "../" name would land.
juce::File fuzzRoot()
{
    // The path is taken from the working directory once, at the first call, so a later change of
    // directory does not move the canary root.
    static const auto root = juce::File::getCurrentWorkingDirectory().getChildFile ("install-fuzz-sandbox");
    return root;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // Each input starts from an emptied run folder, so nothing left by an earlier input counts
    // against this one.
    const auto sandbox = fuzzRoot().getChildFile ("run");
    sandbox.deleteRecursively();
    const auto sharedFolder = sandbox.getChildFile ("vst3");

    // Aborting rather than returning keeps a broken setup from passing as a tested input.
    if (! sharedFolder.createDirectory())
        std::abort();

    const auto outcome = installPluginArchive (sharedFolder, data, size);

    if (! isOneOfTheRoutinesOutcomes (outcome))
    {
        juce::Logger::outputDebugString ("unexpected outcome: " + outcome.statusText);
        std::abort();
    }

    // Only "run" may stand in the root; a second entry is a name that climbed out of the sandbox
    // with "../".
    const auto outsideSandbox = fuzzRoot().findChildFiles (juce::File::findFilesAndDirectories, false);

    if (! onlyTheTargetFolderWasWritten (sandbox, sharedFolder) || outsideSandbox.size() != 1)
    {
        juce::Logger::outputDebugString ("written outside the target folder after: " + outcome.statusText);
        std::abort();
    }

    // Cleared again so that the next input starts empty.
    sandbox.deleteRecursively();
    return 0;
}

#pragma once

#include "platform/PlatformFolders.h"

#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>

// Cases that need another user or another file system run in a fresh process of the same test
// binary, started behind setpriv (an unprivileged user) or unshare (a private tmpfs). The inner
// half is a disabled test of the suite Confined, which only its outer half runs; it finds its
// folder in TARNVEL_TEST_FOLDER.

inline constexpr auto folderVariable = "TARNVEL_TEST_FOLDER";

inline const juce::StringArray asUnprivilegedUser { "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups" };

inline juce::StringArray onPrivateTmpfs (const juce::String& mountPoint, const juce::String& size)
{
    return { "unshare", "-m", "sh", "-c", "mount -t tmpfs -o size=\"$1\" tmpfs \"$2\" && shift 2 && exec \"$@\"",
             "sh", size, mountPoint };
}

struct ChildRun
{
    juce::uint32 exitCode = 1;
    juce::String output;
};

inline ChildRun runChild (const juce::StringArray& command)
{
    juce::ChildProcess child;

    if (! child.start (command))
        return { 1, "cannot start " + command.joinIntoString (" ") };

    ChildRun run;
    run.output = child.readAllProcessOutput();
    child.waitForProcessToFinish (-1);
    run.exitCode = child.getExitCode();
    return run;
}

inline bool wrapperWorks (juce::StringArray wrapper)
{
    wrapper.add ("true");
    return runChild (wrapper).exitCode == 0;
}

/** Set by `make test`, which runs as root on a machine that its own set-up prepared: there a
    wrapper that does not work is a broken test, not a machine without the rights. */
inline bool confinementRequired()
{
    return juce::SystemStats::getEnvironmentVariable ("TARNVEL_REQUIRE_CONFINEMENT", {}) == "1";
}

/** Skips the test when the wrapper does not work here, as for someone who runs one binary by hand
    without the rights; fails it where confinement is required. */
#define SKIP_UNLESS_WRAPPER_WORKS(wrapper, why)          \
    if (! wrapperWorks (wrapper))                        \
    {                                                    \
        if (confinementRequired())                       \
            FAIL() << why;                               \
        else                                             \
            GTEST_SKIP() << why;                         \
    }

// This binary, copied into the test run's own temporary folder: the unprivileged user may
// not reach the build folder, wherever the checkout lies.
inline juce::File reachableCopyOfThisBinary()
{
    static const auto copy = []
    {
        const auto executable = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        const auto target = userTemporaryFolder().getChildFile (executable.getFileName());

        if (! target.existsAsFile() && executable.copyFileTo (target))
            ::chmod (target.getFullPathName().toRawUTF8(), 0755);

        return target;
    }();

    return copy;
}

/** Runs Confined.DISABLED_<testName> behind the wrapper, with the variables given as NAME=value;
    true when it ran and passed. A wrapper that hides the test run's temporary folder (a tmpfs over
    /tmp) needs the binary where it lies.
*/
inline testing::AssertionResult runConfined (juce::StringArray wrapper, const char* testName, const juce::File& folder,
                                             const juce::StringArray& variables = {},
                                             const juce::File& binary = reachableCopyOfThisBinary())
{
    wrapper.addArray ({ "env", juce::String (folderVariable) + "=" + folder.getFullPathName() });
    wrapper.addArray (variables);
    wrapper.addArray ({ binary.getFullPathName(),
                        "--gtest_also_run_disabled_tests",
                        juce::String ("--gtest_filter=Confined.DISABLED_") + testName });

    const auto run = runChild (wrapper);

    // A filter that matches nothing passes too, so the child must report its one test.
    if (run.exitCode == 0 && run.output.contains ("[  PASSED  ] 1 test."))
        return testing::AssertionSuccess();

    return testing::AssertionFailure() << testName << " exited with " << run.exitCode << ":\n" << run.output;
}

inline juce::File confinedFolder()
{
    return juce::File (juce::SystemStats::getEnvironmentVariable (folderVariable, {}));
}

// The confined halves write only where a private tmpfs lies, never on the machine's own disk.
inline bool isTmpfs (const juce::File& folder)
{
    struct statfs info {};
    return folder.isDirectory() && ::statfs (folder.getFullPathName().toRawUTF8(), &info) == 0 && info.f_type == TMPFS_MAGIC;
}

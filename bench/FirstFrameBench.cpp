// Times a program from its start to its first frame on the X display: the moment the pixel
// near the lower-right corner of a centred 500 x 350 window turns the screen's background
// colour. Alternates between the programs given, several rounds after one unmeasured round,
// and prints the medians and each median's ratio to the last program's.
//   FirstFrameBench <rounds> <program> [<program> ...]     (DISPLAY set, no window manager)

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

unsigned long pixelAt (Display* display, int x, int y)
{
    auto* image = XGetImage (display, DefaultRootWindow (display), x, y, 1, 1, AllPlanes, ZPixmap);
    const auto pixel = XGetPixel (image, 0, 0);
    XDestroyImage (image);
    return pixel;
}

/** The time to the first frame, or a negative value when the program ended without one (a
    single-instance program that found another copy running leaves at once, with status 0).
*/
double millisecondsToFirstFrame (Display* display, const std::string& program, int& status)
{
    const auto x = DisplayWidth (display, DefaultScreen (display)) / 2 + 200;
    const auto y = DisplayHeight (display, DefaultScreen (display)) / 2 + 140;
    const auto started = Clock::now();
    const auto child = fork();

    if (child == 0)
    {
        execl (program.c_str(), program.c_str(), nullptr);
        _exit (127);
    }

    double elapsed = -1.0;
    bool ended = false;

    while (Clock::now() - started < std::chrono::seconds (20))
    {
        if ((pixelAt (display, x, y) & 0xffffff) == 0x1f1f1f)
        {
            elapsed = std::chrono::duration<double, std::milli> (Clock::now() - started).count();
            break;
        }

        if (waitpid (child, &status, WNOHANG) == child)
        {
            ended = true;
            break;
        }

        std::this_thread::sleep_for (std::chrono::microseconds (500));
    }

    if (! ended)
    {
        kill (child, SIGTERM);
        waitpid (child, nullptr, 0);
    }

    // Let the screen go back to the root's black before the next start.
    while ((pixelAt (display, x, y) & 0xffffff) == 0x1f1f1f)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));

    return elapsed;
}

/** Retries a start that ended without a frame a few times before giving up on the run. */
double measuredStart (Display* display, const std::string& program)
{
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        int status = 0;
        const auto elapsed = millisecondsToFirstFrame (display, program, status);

        if (elapsed >= 0.0)
            return elapsed;

        std::fprintf (stderr, "%s ended without a frame (wait status %d; 0: another instance running?), retrying\n",
                      program.c_str(), status);
    }

    std::fprintf (stderr, "%s never showed a frame\n", program.c_str());
    std::exit (1);
}

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf (stderr, "usage: %s <rounds> <program> [<program> ...]\n", argv[0]);
        return 2;
    }

    auto* display = XOpenDisplay (nullptr);

    if (display == nullptr)
    {
        std::fprintf (stderr, "no X display\n");
        return 2;
    }

    const auto rounds = std::atoi (argv[1]);
    const std::vector<std::string> programs (argv + 2, argv + argc);
    std::map<std::string, std::vector<double>> times;

    // The first round only brings the files into the page cache.
    for (const auto& program : programs)
        measuredStart (display, program);

    for (int round = 0; round < rounds; ++round)
        for (const auto& program : programs)
            times[program].push_back (measuredStart (display, program));

    const auto baseline = median (times[programs.back()]);

    for (const auto& program : programs)
    {
        const auto& t = times[program];
        const auto name = program.substr (program.find_last_of ('/') + 1);
        std::printf ("%-20s median %7.1f ms  min %7.1f  max %7.1f  (%zu starts)  ratio to last %.2f\n",
                     name.c_str(), median (t), *std::min_element (t.begin(), t.end()),
                     *std::max_element (t.begin(), t.end()), t.size(), median (t) / baseline);
    }

    XCloseDisplay (display);
    return 0;
}

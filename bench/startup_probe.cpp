// Starts programs on the X display in $DISPLAY and reports, per run, the milliseconds from exec
// until the first top-level window is mapped, and until it first shows a fully painted frame,
// and its peak resident memory (VmHWM, KiB) once it has idled for a moment.
//
// "Fully painted" is judged on regions named per program: a first run of each program waits
// until its window has been still for a second and keeps those regions as the reference; every
// measured run then checks them after each Damage event on the window, and the frame counts from
// the event that made them all right. Programs are run in turn, so all feel the same noise:
//   startup-probe RUNS OUTDIR NAME=PROGRAM@X,Y,W,H[+X,Y,W,H...] ...
// prints "name run map_ms frame_ms kib" lines and leaves the references in OUTDIR as NAME.ppm.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Region {
    int x, y, w, h;
};

struct Program {
    std::string name;
    std::string path;
    std::vector<Region> regions;
    std::vector<std::vector<unsigned long>> reference;
};

int damageEvent = 0;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peakResidentKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// The region's pixels, or nothing while the window cannot be read (not yet viewable).
std::optional<std::vector<unsigned long>> grab(Display* display, Window window, const Region& r) {
    XImage* image = XGetImage(display, window, r.x, r.y, static_cast<unsigned>(r.w),
                              static_cast<unsigned>(r.h), AllPlanes, ZPixmap);
    if (!image)
        return std::nullopt;
    std::vector<unsigned long> pixels;
    pixels.reserve(static_cast<std::size_t>(r.w * r.h));
    for (int y = 0; y < r.h; ++y)
        for (int x = 0; x < r.w; ++x)
            pixels.push_back(XGetPixel(image, x, y) & 0xffffff);
    XDestroyImage(image);
    return pixels;
}

int ignoreErrors(Display*, XErrorEvent*) {
    return 0; // a window read before it is viewable, or one gone with its program
}

struct Run {
    double mapMs = -1;
    double frameMs = -1;
    long kib = -1;
};

bool regionsRight(Display* display, Window window, const Program& program) {
    for (std::size_t i = 0; i < program.regions.size(); ++i) {
        const auto pixels = grab(display, window, program.regions[i]);
        if (!pixels || *pixels != program.reference[i])
            return false;
    }
    return true;
}

// One run; without a reference yet, waits for the window to be still and takes it.
Run runOnce(Display* display, Program& program) {
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, True);
    Run run;
    const bool learning = program.reference.empty();
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(program.path.c_str(), program.path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::vector<std::pair<Window, Damage>> damages;
    Window mapped = 0;
    auto lastDamage = Clock::now();
    const auto deadline = start + std::chrono::seconds(learning ? 30 : 20);
    bool done = false;
    while (!done && Clock::now() < deadline) {
        if (!XPending(display)) {
            if (learning && mapped && msSince(lastDamage) > 1000) {
                for (const Region& r : program.regions)
                    program.reference.push_back(
                        grab(display, mapped, r).value_or(std::vector<unsigned long>{}));
                done = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        const auto now = Clock::now();
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            // Watched from its creation, so no paint can slip in before the map is seen.
            damages.emplace_back(
                event.xcreatewindow.window,
                XDamageCreate(display, event.xcreatewindow.window, XDamageReportNonEmpty));
        } else if (event.type == MapNotify && !mapped && event.xmap.event == root) {
            mapped = event.xmap.window;
            run.mapMs = std::chrono::duration<double, std::milli>(now - start).count();
            lastDamage = now;
        } else if (event.type == damageEvent + XDamageNotify) {
            const auto* notify = reinterpret_cast<XDamageNotifyEvent*>(&event);
            XDamageSubtract(display, notify->damage, None, None);
            if (mapped && notify->drawable == mapped) {
                lastDamage = now;
                if (!learning && regionsRight(display, mapped, program)) {
                    run.frameMs = std::chrono::duration<double, std::milli>(now - start).count();
                    done = true;
                }
            }
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    run.kib = peakResidentKib(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    for (const auto& [window, damage] : damages)
        XDamageDestroy(display, damage);
    XSync(display, True);
    return run;
}

void writeReference(const std::string& folder, const Program& program) {
    // The regions side by side in one picture, to look at what "fully painted" means.
    int width = 0, height = 0;
    for (const Region& r : program.regions) {
        width += r.w;
        height = std::max(height, r.h);
    }
    std::ofstream out(folder + "/" + program.name + ".ppm", std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = 0; y < height; ++y)
        for (std::size_t i = 0; i < program.regions.size(); ++i)
            for (int x = 0; x < program.regions[i].w; ++x) {
                const unsigned long p =
                    y < program.regions[i].h && !program.reference[i].empty()
                        ? program
                              .reference[i][static_cast<std::size_t>(y * program.regions[i].w + x)]
                        : 0;
                const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8),
                                     static_cast<char>(p)};
                out.write(rgb, 3);
            }
}

std::optional<Program> parse(const std::string& argument) {
    const auto eq = argument.find('=');
    const auto at = argument.find('@');
    if (eq == std::string::npos || at == std::string::npos || at < eq)
        return std::nullopt;
    Program program{argument.substr(0, eq), argument.substr(eq + 1, at - eq - 1), {}, {}};
    std::string rest = argument.substr(at + 1);
    while (!rest.empty()) {
        Region r{};
        int used = 0;
        if (std::sscanf(rest.c_str(), "%d,%d,%d,%d%n", &r.x, &r.y, &r.w, &r.h, &used) != 4 ||
            r.w <= 0 || r.h <= 0)
            return std::nullopt;
        program.regions.push_back(r);
        rest = rest.substr(static_cast<std::size_t>(used));
        if (!rest.empty() && rest[0] == '+')
            rest = rest.substr(1);
    }
    return program.regions.empty() ? std::nullopt : std::optional(program);
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fputs("usage: startup-probe RUNS OUTDIR NAME=PROGRAM@X,Y,W,H[+X,Y,W,H...] ...\n",
                   stderr);
        return 2;
    }
    std::vector<Program> programs;
    for (int i = 3; i < argc; ++i) {
        auto program = parse(argv[i]);
        if (!program) {
            std::fprintf(stderr, "startup-probe: cannot read \"%s\"\n", argv[i]);
            return 2;
        }
        programs.push_back(*program);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("startup-probe: cannot open the display in $DISPLAY\n", stderr);
        return 1;
    }
    int damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError)) {
        std::fputs("startup-probe: the X server has no DAMAGE extension\n", stderr);
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    for (Program& program : programs) {
        const Run learned = runOnce(display, program);
        if (learned.mapMs < 0 || program.reference.empty() || program.reference[0].empty()) {
            std::fprintf(stderr, "startup-probe: %s showed no window\n", program.name.c_str());
            return 1;
        }
        writeReference(argv[2], program);
    }
    const int runs = std::atoi(argv[1]);
    for (int run = 0; run < runs; ++run) {
        for (Program& program : programs) {
            const Run r = runOnce(display, program);
            if (r.frameMs < 0) {
                std::fprintf(stderr, "startup-probe: %s painted no frame matching its reference\n",
                             program.name.c_str());
                return 1;
            }
            std::printf("%s %d %.3f %.3f %ld\n", program.name.c_str(), run, r.mapMs, r.frameMs,
                        r.kib);
            std::fflush(stdout);
        }
    }
    XCloseDisplay(display);
    return 0;
}

// wormdance-render as scripts run it: a process for each run, timed from its start to its
// exit, with what it writes removed between runs (untimed). Run it on 2 cores, as
// scripts/bench does: taskset -c 0,1 build-rel/bench/wd_bench_render.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A folder of its own for the benchmark's files, removed at the end.
class Scratch {
public:
    Scratch()
    {
        std::string pattern = (fs::temp_directory_path() / "wd-bench-render-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            folder_ = pattern;
    }
    ~Scratch()
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }
    void Empty() const
    {
        for (const auto& entry : fs::directory_iterator(folder_))
            fs::remove_all(entry.path());
    }

private:
    fs::path folder_;
};

// Runs the renderer with `arguments`, its standard output to /dev/null; the exit status.
int Render(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    std::string program = WORMDANCE_RENDER_PATH;
    argv.push_back(program.data());
    std::vector<std::string> own = arguments;
    for (std::string& argument : own)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `arguments` name files by "%"-prefixed names in the scratch folder; `measured` is the
// file whose size is reported, if any.
void RenderCase(benchmark::State& state, std::vector<std::string> arguments, std::string measured)
{
    const Scratch scratch;
    for (std::string& argument : arguments) {
        if (argument.front() == '%')
            argument = scratch.Path(argument.substr(1));
    }
    for (auto _ : state) {
        scratch.Empty();
        const auto start = std::chrono::steady_clock::now();
        const int status = Render(arguments);
        const auto end = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError("the renderer failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    if (!measured.empty())
        state.counters["bytes"] = static_cast<double>(fs::file_size(scratch.Path(measured)));
}

} // namespace

BENCHMARK_CAPTURE(RenderCase, help, std::vector<std::string>{"--help"}, std::string())
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderCase, picture_pixel_size_1_worms_16_ticks_200,
                  std::vector<std::string>{"--pixel-size", "1", "--worms", "16", "--ticks", "200", "%out.png"},
                  std::string("out.png"))
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderCase, frames_ticks_100, std::vector<std::string>{"--frames", "%frames", "--ticks", "100"},
                  std::string("frames/frame-00100.png"))
    ->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RenderCase, animation_ticks_100, std::vector<std::string>{"--animation", "%a.webp", "--ticks", "100"},
                  std::string("a.webp"))
    ->UseManualTime()->Unit(benchmark::kMillisecond);
// The encoders' frames per second (the frames over the run's time; the dance itself takes
// about 1/50 of it at 553 x 553 and 1/20 at 1920 x 1080), at the window's size and at full HD.
#define WD_ENCODER_CASE(name, option, file)                                                                        \
    BENCHMARK_CAPTURE(RenderCase, name##_553_ticks_200,                                                           \
                      std::vector<std::string>{"--worms", "4", "--pixel-size", "2", "--ticks", "200", option,      \
                                               "%" file},                                                          \
                      std::string(file))                                                                          \
        ->UseManualTime()->Unit(benchmark::kMillisecond);                                                         \
    BENCHMARK_CAPTURE(RenderCase, name##_1920x1080_ticks_100,                                                     \
                      std::vector<std::string>{"--size", "1920x1080", "--worms", "4", "--pixel-size", "2",         \
                                               "--ticks", "100", option, "%" file},                                \
                      std::string(file))                                                                          \
        ->UseManualTime()->Unit(benchmark::kMillisecond)
WD_ENCODER_CASE(video_mp4, "--video", "a.mp4");
WD_ENCODER_CASE(video_webm, "--video", "a.webm");
WD_ENCODER_CASE(video_mkv, "--video", "a.mkv");
WD_ENCODER_CASE(animation_gif, "--animation", "a.gif");
WD_ENCODER_CASE(animation_webp, "--animation", "a.webp");

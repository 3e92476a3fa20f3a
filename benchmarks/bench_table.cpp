// The benchmark table: each row is one piece of work done by w16 and by the tool a person would
// pick instead, measured side by side in the same run, and the aim the row is held to.
//
//   bench_table --build BUILD --work WORK [--corpora DIR] [--runs N] [--only TEXT]
//
// Rows of whole processes run both commands as processes, alternately, after one untimed round
// that warms the file cache; each figure is the median over the runs, and the peak memory is the
// largest resident size of the process and its children. Beside each time is the processor time
// the process and its children used (user and system): on a loaded machine a run waits for the
// processor between its threads' hand-offs, and the difference is that waiting. Rows of inner loops
// run a benchmark program of the build, whose work and anchor are both measured inside one process.
// A row never sets a figure of one kind against a figure of the other.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Paths {
    fs::path build, work, corpora;
    fs::path w16() const { return build / "w16"; }
    fs::path bench_work() const { return build / "benchmarks" / "w16-bench-work"; }
    fs::path inputs() const { return work / "inputs"; }
};

std::string quoted(const fs::path& path) {
    std::string out = "'";
    for (char c : path.string())
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Measure {
    double seconds = 0;
    double peak_mib = 0;
    double cpu_seconds = 0;
};

double seconds_of(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// Runs a shell command as a process with its output into `log`; the wall time and the peak
// resident size of the process and the children it waited for, or nothing when it failed.
std::optional<Measure> run_process(const std::string& command, const fs::path& log) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0)
        return std::nullopt;
    if (pid == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
            close(fd);
        }
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return std::nullopt;
    auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return Measure{std::chrono::duration<double>(end - start).count(), usage.ru_maxrss / 1024.0,
                   seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime)};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    if (n == 0)
        return 0;
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string tail_of(const fs::path& log) {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string out;
    for (size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i)
        out += "    " + lines[i] + "\n";
    return out;
}

// How a row's figures are held against its aim.
enum class Aim {
    AtMostTimesAnchor, // ours / anchor <= value
    FasterBy,          // anchor / ours >= value
    MemoryFlat,        // the two peaks differ by at most value MiB (our own work at two sizes)
};

struct Row {
    std::string work;
    std::string anchor_name;
    // Whole processes: the two commands and what to do, untimed, before each run.
    std::string ours, anchor;
    std::function<void()> prepare;
    // Inner loops: a benchmark program of the build and the two benchmarks' names in it.
    fs::path program;
    std::string ours_benchmark, anchor_benchmark;
    Aim aim = Aim::FasterBy;
    double value = 1;
    // The peak memory of our side, in MiB, that the row must stay under (0: no aim).
    double memory_limit_mib = 0;
    std::string memory_aim;
    // What the last runs made, said beside the work (pages printed, for example).
    std::function<std::string()> note;
};

struct Result {
    bool ok = false;
    std::string failure;
    Measure ours, anchor;
    std::string note;
};

Result measure_processes(const Row& row, const Paths& paths, int runs) {
    Result result;
    fs::path log_ours = paths.work / "ours.log", log_anchor = paths.work / "anchor.log";
    std::vector<double> ours_time, anchor_time, ours_peak, anchor_peak, ours_cpu, anchor_cpu;
    auto one = [&](bool ours) -> bool {
        if (row.prepare)
            row.prepare();
        std::optional<Measure> m =
            run_process(ours ? row.ours : row.anchor, ours ? log_ours : log_anchor);
        if (!m) {
            result.failure = std::string(ours ? "ours" : row.anchor_name) + " failed:\n" +
                             tail_of(ours ? log_ours : log_anchor);
            return false;
        }
        if (ours && row.note)
            result.note = row.note();
        (ours ? ours_time : anchor_time).push_back(m->seconds);
        (ours ? ours_peak : anchor_peak).push_back(m->peak_mib);
        (ours ? ours_cpu : anchor_cpu).push_back(m->cpu_seconds);
        return true;
    };
    // The first round warms the file cache and is not counted.
    if (!one(true) || !one(false))
        return result;
    ours_time.clear(), anchor_time.clear(), ours_peak.clear(), anchor_peak.clear();
    ours_cpu.clear(), anchor_cpu.clear();
    for (int i = 0; i < runs; ++i) {
        bool ours_first = i % 2 == 0;
        if (!one(ours_first) || !one(!ours_first))
            return result;
    }
    result.ok = true;
    result.ours = {median(ours_time), *std::max_element(ours_peak.begin(), ours_peak.end()),
                   median(ours_cpu)};
    result.anchor = {median(anchor_time), *std::max_element(anchor_peak.begin(), anchor_peak.end()),
                     median(anchor_cpu)};
    return result;
}

// The median real time of a benchmark, in seconds, from Google Benchmark's JSON output.
std::optional<double> benchmark_median(const std::string& json, const std::string& name) {
    std::string key = "\"name\": \"" + name + "_median\"";
    size_t at = json.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    size_t field = json.find("\"real_time\":", at);
    size_t unit = json.find("\"time_unit\": \"", at);
    if (field == std::string::npos || unit == std::string::npos)
        return std::nullopt;
    double value = std::strtod(json.c_str() + field + 12, nullptr);
    std::string u = json.substr(unit + 14, 2);
    double scale = u == "ns" ? 1e-9 : u == "us" ? 1e-6 : u == "ms" ? 1e-3 : 1;
    return value * scale;
}

Result measure_inner(const Row& row, const Paths& paths, int runs) {
    Result result;
    fs::path out = paths.work / "inner.json", log = paths.work / "inner.log";
    std::string command = quoted(row.program) + " --benchmark_filter='^(" + row.ours_benchmark +
                          "|" + row.anchor_benchmark +
                          ")$' --benchmark_repetitions=" + std::to_string(std::max(runs, 3)) +
                          " --benchmark_report_aggregates_only=true --benchmark_out_format=json"
                          " --benchmark_out=" +
                          quoted(out);
    if (!run_process(command, log)) {
        result.failure = "the benchmark program failed:\n" + tail_of(log);
        return result;
    }
    std::ifstream in(out);
    std::stringstream json;
    json << in.rdbuf();
    std::optional<double> ours = benchmark_median(json.str(), row.ours_benchmark);
    std::optional<double> anchor = benchmark_median(json.str(), row.anchor_benchmark);
    if (!ours || !anchor) {
        result.failure = "the benchmark program did not report " +
                         (ours ? row.anchor_benchmark : row.ours_benchmark) + "\n";
        return result;
    }
    result.ok = true;
    result.ours.seconds = *ours;
    result.anchor.seconds = *anchor;
    return result;
}

std::string time_text(double seconds) {
    char text[32];
    if (seconds >= 1)
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1e3);
    else
        std::snprintf(text, sizeof text, "%.0f us", seconds * 1e6);
    return text;
}

// A time with the processor time beside it, for whole processes.
std::string time_and_cpu(const Measure& m) {
    return time_text(m.seconds) +
           (m.cpu_seconds > 0 ? " (CPU " + time_text(m.cpu_seconds) + ")" : "");
}

std::string mib_text(double mib) {
    if (mib <= 0)
        return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.0f MiB", mib);
    return text;
}

struct Verdict {
    std::string ratio, aim;
    bool met = false;
};

Verdict judge(const Row& row, const Result& r) {
    Verdict v;
    char text[96];
    switch (row.aim) {
    case Aim::AtMostTimesAnchor: {
        double ratio = r.ours.seconds / r.anchor.seconds;
        std::snprintf(text, sizeof text, "%.2fx %s", ratio, row.anchor_name.c_str());
        v.ratio = text;
        std::snprintf(text, sizeof text, "<= %.2fx", row.value);
        v.aim = text;
        v.met = ratio <= row.value;
        break;
    }
    case Aim::FasterBy: {
        double ratio = r.anchor.seconds / r.ours.seconds;
        std::snprintf(text, sizeof text, ratio >= 1 ? "%.1fx faster" : "%.1fx slower",
                      ratio >= 1 ? ratio : 1 / ratio);
        v.ratio = text;
        std::snprintf(text, sizeof text, ">= %.1fx faster", row.value);
        v.aim = text;
        v.met = ratio >= row.value;
        break;
    }
    case Aim::MemoryFlat: {
        double grew = r.ours.peak_mib - r.anchor.peak_mib;
        std::snprintf(text, sizeof text, "%+.1f MiB", grew);
        v.ratio = text;
        std::snprintf(text, sizeof text, "grows <= %.0f MiB", row.value);
        v.aim = text;
        v.met = grew <= row.value;
        break;
    }
    }
    if (row.memory_limit_mib > 0) {
        v.aim += ", " + row.memory_aim;
        v.met = v.met && r.ours.peak_mib <= row.memory_limit_mib;
    }
    return v;
}

// Scripts and sessions ------------------------------------------------------------------------

void write_text(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// A default session made once for a row; before each run its spool folder is emptied, so that
// jobs never pile up across runs and every run does the same work.
fs::path make_session(const Paths& paths, const std::string& name) {
    fs::path dir = paths.work / "sessions" / name;
    std::error_code error;
    fs::remove_all(dir, error);
    fs::create_directories(dir.parent_path(), error);
    std::string command = quoted(paths.w16()) + " setup " + quoted(dir) + " >/dev/null";
    if (std::system(command.c_str()) != 0) {
        std::cerr << "bench: the session " << dir << " could not be made\n";
        std::exit(1);
    }
    return dir;
}

void empty_spool(const fs::path& session) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(session / "spool", error))
        fs::remove_all(entry.path(), error);
}

// Copies an input into the session's drive C: under its DOS name.
void put(const fs::path& session, const fs::path& file, const std::string& dos_name) {
    std::error_code error;
    fs::copy_file(file, session / "C" / dos_name, fs::copy_options::overwrite_existing, error);
}

std::string w16_run(const Paths& paths, const fs::path& session, const fs::path& script) {
    return quoted(paths.w16()) + " run --session " + quoted(session) + " --out " +
           quoted(paths.work / "out") + " " + quoted(script);
}

// The steps that print one file through one of Kestra's file commands.
std::string print_file_steps(const std::string& command, const std::string& dos_path,
                             const std::string& document, int job) {
    return "icon \"Office Laser LPT1:\" click\n"
           "menu \"?File -> Printer > " +
           command +
           "\"\n"
           "field 1152 \"" +
           dos_path +
           "\"\n"
           "button \"OK\"\n"
           "expect no-dialog\n"
           "expect jobs " +
           std::to_string(job) + "\nexpect job " + std::to_string(job) + " \"" + document +
           "\" state=printed\n";
}

// The metafiles of the collection that both sides take: Kestra prints it without a message and
// the converter converts it, each tried alone once. A file one side refuses would have the two
// do different work.
std::vector<fs::path> shared_metafiles(const Paths& paths, const fs::path& session) {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(paths.corpora / "wmf", error))
        if (entry.is_regular_file() && entry.path().extension() == ".wmf")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<fs::path> shared;
    fs::path script = paths.work / "metafile-probe.w16";
    for (const fs::path& file : files) {
        empty_spool(session);
        put(session, file, "PROBE.WMF");
        write_text(script, "boot\n" + print_file_steps("Metafile -> Printer", "C:\\PROBE.WMF",
                                                       "Metafile", 1));
        std::string ours = w16_run(paths, session, script) + " >/dev/null 2>&1";
        std::string theirs = "wmf2svg -o " + quoted(paths.work / "probe.svg") + " " + quoted(file) +
                             " >/dev/null 2>&1";
        if (std::system(ours.c_str()) == 0 && std::system(theirs.c_str()) == 0)
            shared.push_back(file);
    }
    return shared;
}

// The number of pages of a PDF file, as pdfinfo reads it (0 when it cannot).
int pdf_pages(const fs::path& pdf) {
    std::string command = "pdfinfo " + quoted(pdf) + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return 0;
    int pages = 0;
    char line[256];
    while (std::fgets(line, sizeof line, pipe))
        if (!std::strncmp(line, "Pages:", 6))
            pages = std::atoi(line + 6);
    pclose(pipe);
    return pages;
}

// The pages of the one PDF file in a session's spool folder.
int spooled_pages(const fs::path& session) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(session / "spool", error))
        if (entry.path().extension() == ".pdf")
            return pdf_pages(entry.path());
    return 0;
}

std::vector<Row> rows(const Paths& paths) {
    std::vector<Row> rows;
    const fs::path in = paths.inputs();

    {
        fs::path session = make_session(paths, "dibcopy");
        put(session, in / "BIG.BMP", "BIG.BMP");
        Row row;
        row.work = "_LOADDIB + _SAVEDIB of a 36 MB 24-bit BMP";
        row.anchor_name = "dd";
        row.ours = quoted(paths.bench_work()) + " dibcopy " + quoted(session) +
                   " 'C:\\BIG.BMP' 'C:\\OUT.BMP'";
        row.anchor = "dd if=" + quoted(session / "C" / "BIG.BMP") +
                     " of=" + quoted(session / "C" / "DD.BMP") + " bs=32767 status=none";
        row.aim = Aim::AtMostTimesAnchor;
        row.value = 1.15;
        double file_mib = static_cast<double>(fs::file_size(in / "BIG.BMP")) / (1 << 20);
        row.memory_limit_mib = 1.3 * file_mib;
        row.memory_aim = "peak <= 1.3x the file";
        rows.push_back(row);
    }
    {
        fs::path session = make_session(paths, "rle8");
        put(session, in / "SCREEN.BMP", "SCREEN.BMP");
        Row row;
        row.work = "load, _CHANGEDIBFORMAT to RLE8, save a 1024x768 8-bit BMP";
        row.anchor_name = "convert";
        row.ours = quoted(paths.bench_work()) + " rle8 " + quoted(session) +
                   " 'C:\\SCREEN.BMP' 'C:\\RLE.BMP'";
        row.anchor = "convert-im6.q16 " + quoted(session / "C" / "SCREEN.BMP") +
                     " -compress RLE BMP3:" + quoted(session / "C" / "IMRLE.BMP");
        row.aim = Aim::FasterBy;
        row.value = 4;
        rows.push_back(row);
    }
    {
        fs::path session = make_session(paths, "text");
        put(session, in / "LONG.TXT", "LONG.TXT");
        fs::path script = paths.work / "text.w16";
        write_text(script, "boot\n" + print_file_steps("Text File -> Printer", "C:\\LONG.TXT",
                                                       "Kestra Print", 1));
        Row row;
        row.work = "10,000-line text file printed on the laser to PDF";
        row.anchor_name = "enscript | gs";
        row.ours = w16_run(paths, session, script);
        row.anchor = "enscript -q -B --media=Letter -p - " + quoted(in / "LONG.TXT") +
                     " | gs -q -dBATCH -dNOPAUSE -dSAFER -r300 -sDEVICE=pdfimage8 -sOutputFile=" +
                     quoted(paths.work / "enscript.pdf") + " -";
        row.prepare = [session] { empty_spool(session); };
        row.aim = Aim::FasterBy;
        row.value = 2;
        row.memory_limit_mib = 40;
        row.memory_aim = "peak < 40 MiB";
        fs::path anchor_pdf = paths.work / "enscript.pdf";
        row.note = [session, anchor_pdf] {
            return std::to_string(spooled_pages(session)) + " pages; anchor " +
                   std::to_string(pdf_pages(anchor_pdf)) + " pages";
        };
        rows.push_back(row);
    }
    if (fs::is_directory(paths.corpora / "wmf")) {
        fs::path session = make_session(paths, "metafiles");
        std::vector<fs::path> files = shared_metafiles(paths, session);
        std::string script = "boot\n", anchor = "set -e; ";
        for (size_t i = 0; i < files.size(); ++i) {
            std::string name = "M" + std::to_string(i) + ".WMF";
            put(session, files[i], name);
            script +=
                print_file_steps("Metafile -> Printer", "C:\\" + name, "Metafile", int(i) + 1);
            anchor +=
                "wmf2svg -o " + quoted(paths.work / "wmf.svg") + " " + quoted(files[i]) + "; ";
        }
        write_text(paths.work / "metafiles.w16", script);
        Row row;
        row.work = "the public metafile collection (" + std::to_string(files.size()) +
                   " files) printed on the laser, one session";
        row.anchor_name = "wmf2svg";
        row.ours = w16_run(paths, session, paths.work / "metafiles.w16");
        row.anchor = anchor;
        row.prepare = [session] { empty_spool(session); };
        row.aim = Aim::FasterBy;
        row.value = 1.5;
        rows.push_back(row);
    }
    {
        Row row;
        row.work = "GetDIBits of a 640x480 screen to 24 bits (in one process)";
        row.anchor_name = "memcpy";
        row.program = paths.build / "benchmarks" / "dib_bench";
        row.ours_benchmark = "BM_GetDIBits/24";
        row.anchor_benchmark = "BM_MemcpyDibBytes/24";
        row.aim = Aim::AtMostTimesAnchor;
        row.value = 2.5;
        rows.push_back(row);
    }
    {
        Row row;
        row.work = "SetDIBitsToDevice of an 8-bit DIB through the default palette (in one process)";
        row.anchor_name = "memcpy";
        row.program = paths.build / "benchmarks" / "dib_bench";
        row.ours_benchmark = "BM_SetDIBitsToDevice/0";
        row.anchor_benchmark = "BM_MemcpyDibBytes/8";
        row.aim = Aim::AtMostTimesAnchor;
        row.value = 3;
        rows.push_back(row);
    }
    {
        fs::path session = make_session(paths, "bitmap");
        put(session, in / "PICTURE.BMP", "PICTURE.BMP");
        fs::path script = paths.work / "bitmap.w16";
        write_text(script, "boot\n" + print_file_steps("Bitmap File -> Printer", "C:\\PICTURE.BMP",
                                                       "Kestra Print Bitmap File", 1));
        Row row;
        row.work = "a 640x480 bitmap best-fit on the laser, spooled to PDF";
        row.anchor_name = "convert";
        row.ours = w16_run(paths, session, script);
        row.anchor = "convert-im6.q16 " + quoted(in / "PICTURE.BMP") +
                     " -filter point -resize 2400x1800 " + quoted(paths.work / "picture.png");
        row.prepare = [session] { empty_spool(session); };
        row.aim = Aim::FasterBy;
        row.value = 40;
        rows.push_back(row);
    }
    {
        // The same session printing the screen 100 times and 10 times: what the larger run
        // holds at its peak beyond the smaller one is what printing keeps.
        fs::path session = make_session(paths, "pages");
        auto jobs_script = [&](int jobs) {
            std::string script = "boot\n";
            for (int i = 1; i <= jobs; ++i)
                script += "key ctrl+shift+s\nwait 2500\nexpect jobs " + std::to_string(i) + "\n";
            fs::path path = paths.work / ("pages-" + std::to_string(jobs) + ".w16");
            write_text(path, script);
            return path;
        };
        Row row;
        row.work = "100 printed screens in one session, against 10";
        row.anchor_name = "10 screens";
        row.ours = w16_run(paths, session, jobs_script(100));
        row.anchor = w16_run(paths, session, jobs_script(10));
        row.prepare = [session] { empty_spool(session); };
        row.aim = Aim::MemoryFlat;
        row.value = 8;
        rows.push_back(row);
    }
    return rows;
}

int usage() {
    std::cerr << "usage: bench_table --build BUILD --work WORK [--corpora DIR] [--runs N] "
                 "[--only TEXT]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    Paths paths;
    int runs = 5;
    std::string only;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc)
            return usage();
        if (arg == "--build")
            paths.build = fs::absolute(argv[++i]);
        else if (arg == "--work")
            paths.work = fs::absolute(argv[++i]);
        else if (arg == "--corpora")
            paths.corpora = fs::absolute(argv[++i]);
        else if (arg == "--runs")
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--only")
            only = argv[++i];
        else
            return usage();
    }
    if (paths.build.empty() || paths.work.empty())
        return usage();
    std::error_code error;
    fs::create_directories(paths.work, error);
    std::string make = quoted(paths.bench_work()) + " make-inputs " + quoted(paths.inputs());
    if (std::system(make.c_str()) != 0)
        return 1;

    std::cout << "| work | ours | peak | anchor | anchor's time | anchor's peak | ratio | aim | |\n"
                 "|---|---|---|---|---|---|---|---|---|\n";
    bool all_met = true;
    for (const Row& row : rows(paths)) {
        if (!only.empty() && row.work.find(only) == std::string::npos)
            continue;
        Result r = row.program.empty() ? measure_processes(row, paths, runs)
                                       : measure_inner(row, paths, runs);
        if (!r.ok) {
            std::cout << "| " << row.work << " | failed | | " << row.anchor_name
                      << " | | | | | no |\n";
            std::cerr << "bench: " << row.work << ": " << r.failure;
            all_met = false;
            continue;
        }
        Verdict v = judge(row, r);
        all_met = all_met && v.met;
        std::string work = row.work + (r.note.empty() ? "" : " (" + r.note + ")");
        std::cout << "| " << work << " | " << time_and_cpu(r.ours) << " | "
                  << mib_text(r.ours.peak_mib) << " | " << row.anchor_name << " | "
                  << time_and_cpu(r.anchor) << " | " << mib_text(r.anchor.peak_mib) << " | "
                  << v.ratio << " | " << v.aim << " | " << (v.met ? "met" : "not met") << " |\n"
                  << std::flush;
    }
    std::cout << "\nwhole processes: medians of " << runs
              << " alternating runs after a warm-up, with the processor time of the process and"
                 " its children; inner loops: medians of Google Benchmark's repetitions.\n";
    return all_met ? 0 : 1;
}

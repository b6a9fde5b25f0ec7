// The program's steps on an estate of a million charges, each beside the engine doing the same
// reading in the same run: the sqlite3 shell printing every row of viewqry.
//
//   bench_million [FILE] [ROUNDS]
//
// FILE (default large-estate.db) is made with 1,000,000 charges when it does not exist yet. Every
// measurement runs ROUNDS times (default 3), each in a fresh process; processor time is measured,
// which on a machine shared with other work varies much less than the clock.
//
//   bench_million --load FILE       viewqry into a record set, as a grid loads it
//   bench_million --windows FILE    the fee query window's steps, and the start to the login window
#include "LargeEstate.h"
#include "ProcessMemory.h"

#include <ChineseTexts.h>
#include <EnterPressesButtons.h>
#include <LongTextView.h>
#include <ProgramWindows.h>
#include <Recordset.h>
#include <WholeTexts.h>
#include <clsCurrentDb.h>
#include <frmLogin.h>
#include <frmRoom2.h>
#include <modFunction.h>
#include <modIni.h>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

// Processor time of the window's own thread: the file's check runs beside it on a thread of its
// own while the user logs in, and is not part of a step.
double cpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The peak so far starts again from what the process holds now.
void resetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

struct Run
{
    bool ok = false;
    double cpu = 0; // seconds of processor time, user and system
    long peakKiB = 0;
    std::string out; // what the process printed
};

// Runs a command as a process of its own, its output to a file or thrown away, and takes its
// processor time and peak memory as the system counted them.
Run spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env = {},
    bool keepOutput = false)
{
    Run run;
    char outName[] = "/tmp/bench-million-XXXXXX";
    const int outFd = keepOutput ? mkstemp(outName) : -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (keepOutput)
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!env.count(entry.substr(0, entry.find('='))))
            environment.push_back(entry);
    }
    for (const auto& [name, value] : env)
        environment.push_back(name + "=" + value);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
        int status = 0;
        rusage usage {};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            run.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
                + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            run.peakKiB = usage.ru_maxrss;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    if (keepOutput) {
        QFile f(QString::fromLocal8Bit(outName));
        if (f.open(QIODevice::ReadOnly))
            run.out = f.readAll().toStdString();
        ::close(outFd);
        std::remove(outName);
    }
    return run;
}

int load(const QString& path)
{
    // Only reading: the file's check, which runs beside the work of a writing program, stays out.
    clsCurrentDb::setReadOnly(true);
    clsCurrentDb::setLocator([path] { return path; });
    RecordsetPtr rs = clsCurrentDb::shared().OpenRecordset(QStringLiteral("select * From viewqry"));
    return rs->RecordCount() > 0 ? 0 : 1;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

// The steps a clerk takes in the fee query window, measured inside the program: each line gives
// the step's processor time, the peak memory during it and what is held afterwards.
int windows(int argc, char** argv, const QString& path)
{
    QApplication app(argc, argv);
    ChineseTexts::install();
    EnterPressesButtons::install();
    WholeTexts::install();
    // The settings of this run name the file (the parent gave this process a settings folder of
    // its own), and the program finds it as it does at every start.
    modIni::WriteIniValue(QStringLiteral("DataBaseFilePath"), path);
    modFunction::InstallDatabaseLocator();

    frmLogin login(programWindows());
    login.Form_Load();
    login.show();
    settle();
    // From the start of the process: loading the libraries and the toolkit count too.
    std::printf("start %.3f\n", cpuSeconds());
    login.hide();

    auto step = [](const char* name, const std::function<void()>& work) {
        resetPeak();
        const double start = cpuSeconds();
        work();
        settle();
        const double used = cpuSeconds() - start;
        std::printf("%s %.3f %ld %ld\n", name, used, ProcessMemory::peakKilobytes(),
            ProcessMemory::statusKilobytes("VmRSS:"));
    };
    auto* form = new frmRoom2;
    form->resize(1000, 700);
    step("open", [form] {
        form->Form_Load();
        form->show();
        settle();
        form->dg()->viewport()->repaint();
    });
    step("all", [form] {
        form->allButton()->click();
        settle();
        form->dg()->viewport()->repaint();
    });
    step("bill", [form] {
        form->billButton()->click();
        settle();
        form->Text1()->viewport()->repaint();
    });
    const bool ok = form->Text1()->lineCount() > 1000;
    delete form;
    return ok ? 0 : 1;
}

double field(const std::string& out, const std::string& name, int index)
{
    const std::size_t at = out.find(name + " ");
    if (at == std::string::npos)
        return -1;
    const QStringList parts = QString::fromStdString(out.substr(at, out.find('\n', at) - at)).split(u' ');
    return parts.value(index).toDouble();
}

void line(const char* what, double cpu, double reference, long peakKiB, long heldKiB, double fileKiB)
{
    std::printf("%-44s %7.2f s  %5.2f×", what, cpu, reference > 0 ? cpu / reference : 0.0);
    if (peakKiB > 0)
        std::printf("   peak %4ld MiB (%.2f× the file)", peakKiB / 1024, double(peakKiB) / fileKiB);
    if (heldKiB > 0)
        std::printf("   held %4ld MiB (%.2f×)", heldKiB / 1024, double(heldKiB) / fileKiB);
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv)
{
    const std::string self = argv[0];
    if (argc >= 3 && std::string(argv[1]) == "--load") {
        QCoreApplication app(argc, argv);
        return load(QString::fromLocal8Bit(argv[2]));
    }
    if (argc >= 3 && std::string(argv[1]) == "--windows")
        return windows(argc, argv, QString::fromLocal8Bit(argv[2]));

    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString path = QFileInfo(args.value(1, QStringLiteral("large-estate.db"))).absoluteFilePath();
    const int rounds = std::max(1, args.value(2, QStringLiteral("3")).toInt());
    if (!QFileInfo::exists(path)) {
        std::printf("writing 1,000,000 charges to %s ...\n", qPrintable(path));
        QString error;
        if (!LargeEstate::generate(path, 1000000, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    const std::string file = path.toStdString();
    const double fileKiB = double(QFileInfo(path).size()) / 1024;
    std::printf("%s: %.0f MiB; processor time and its ratio to the shell reading viewqry in the same round, "
                "median of %d rounds\n\n",
        file.c_str(), fileKiB / 1024, rounds);

    // Each round measures the shell right before the program's steps, and each step's ratio is
    // taken to the shell of its own round: the machine's speed drifts between rounds far more
    // than within one. The round with the median ratio of each step counts.
    struct Figure
    {
        double ratio = -1;
        double cpu = 0;
        long peakKiB = 0;
        long heldKiB = 0;
    };
    std::map<std::string, std::vector<Figure>> rounds_;
    const auto keep
        = [&rounds_](const std::string& name, double cpu, double reference, long peak, long held) {
              rounds_[name].push_back(Figure {cpu / reference, cpu, peak, held});
          };
    QTemporaryDir settings;
    for (int i = 0; i < rounds; ++i) {
        const Run shell = spawn({"sqlite3", file, "SELECT * FROM viewqry"});
        if (!shell.ok) {
            std::fprintf(stderr, "the sqlite3 shell is needed beside the program (Debian package sqlite3)\n");
            return 1;
        }
        keep("shell", shell.cpu, shell.cpu, shell.peakKiB, 0);
        const Run loaded = spawn({self, "--load", file});
        const Run tool = spawn({ESTATE_TOOL, "statements", file});
        const Run window = spawn({self, "--windows", file},
            {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_CONFIG_HOME", settings.path().toStdString()}}, true);
        if (!loaded.ok || !tool.ok || !window.ok) {
            std::fprintf(stderr, "a step failed\n");
            return 1;
        }
        keep("load", loaded.cpu, shell.cpu, loaded.peakKiB, 0);
        keep("tool", tool.cpu, shell.cpu, tool.peakKiB, 0);
        for (const char* name : {"open", "all", "bill"})
            keep(name, field(window.out, name, 1), shell.cpu, long(field(window.out, name, 2)),
                long(field(window.out, name, 3)));
        keep("start", field(window.out, "start", 1), 1, 0, 0);
    }
    const auto median = [&rounds_](const std::string& name) {
        std::vector<Figure> all = rounds_[name];
        std::sort(all.begin(), all.end(), [](const Figure& a, const Figure& b) { return a.ratio < b.ratio; });
        return all[all.size() / 2];
    };
    const auto show = [&](const char* what, const std::string& name) {
        const Figure f = median(name);
        line(what, f.cpu, f.cpu / f.ratio, f.peakKiB, f.heldKiB, fileKiB);
    };
    show("sqlite3 shell: SELECT * FROM viewqry", "shell");
    show("viewqry into a record set (whole process)", "load");
    show("estate-office-db statements (whole process)", "tool");
    show("fee query: opening until the grid is painted", "open");
    show("fee query: all rows again (全部数据)", "all");
    show("fee query: statements of every row (生成账单)", "bill");
    std::printf("%-44s %7.2f s\n", "start to the login window", median("start").cpu);

    // The export of 100,000 residents × 11 cells, beside the workbook library writing the same
    // cells; both time their writing alone (the first figure they print, in milliseconds).
    QTemporaryDir dir;
    const std::string residents = dir.filePath(QStringLiteral("residents.db")).toStdString();
    const std::string book = dir.filePath(QStringLiteral("out.xlsx")).toStdString();
    spawn({BENCH_EXPORT, residents, "100000", "1"});
    for (int i = 0; i < rounds; ++i) {
        const Run lib = spawn({BENCH_EXPORT, "--library", residents, book}, {}, true);
        const Run ours = spawn({BENCH_EXPORT, "--export", residents, book}, {}, true);
        const double l = std::atof(lib.out.c_str()) / 1000;
        const double o = std::atof(ours.out.c_str()) / 1000;
        if (!lib.ok || !ours.ok || l <= 0) {
            std::fprintf(stderr, "the export's measurement failed\n");
            return 1;
        }
        keep("library", l, l, 0, 0);
        keep("export", o, l, 0, 0);
    }
    std::printf("\n");
    show("workbook library alone: 100,000 × 11 cells", "library");
    show("export of the same cells (打印明细)", "export");
    return 0;
}

// sorbentine-jobs: one batch script over many stacks, on this machine or as a Slurm job array.
#include "jobs/Commands.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

// Printed whole in two ways: to the standard output for --help, and to the standard error after a
// missing or unknown command or a parse error. It is kept by hand, so an option added below has to
// be added here too.
const char usage[] = "usage: sorbentine-jobs COMMAND [OPTIONS]\n"
                     "  run    --script T.bat (--list L.tsv | --slices FILE.h5:FIRST-LAST) --out DIR\n"
                     "         [--jobs N] [--threads T] [--timeout S] [--retries N] [--force] [--program P]\n"
                     "  slurm  --script T.bat (--list L.tsv | --slices FILE.h5:FIRST-LAST) --out DIR\n"
                     "         [--threads T] [--max-running P] [--partition X] [--time HH:MM:SS] [--mem M]\n"
                     "         [--retries N] [--per-task N] [--sbatch-arg A]... [--wait] [--force] [--program P]\n"
                     "  retry-failed --out DIR [--jobs N] [--threads T] [--timeout S] [--retries N] [--program P]\n"
                     "         [--slurm [--max-running P] [--partition X] [--time HH:MM:SS] [--mem M] [--per-task N]\n"
                     "         [--sbatch-arg A]... [--wait]]\n"
                     "  task   --out DIR --index I [--threads T] [--timeout S] [--retries N] [--per-task N]\n"
                     "         [--program P]\n"
                     "  status --out DIR\n"
                     "  gather --out DIR --into VOLUME.h5\n"
                     "See sorbentine-jobs(1).\n";

// Reads one whole-number option. An option that was not given leaves *value alone and counts as
// success, so the caller's default stands. 0 is accepted; "x", "1.5" and -2 are refused with a
// message. After a refusal *value may already be overwritten, so the caller must not go on with
// it.
bool number(const QCommandLineParser &p, const QString &name, int *value)
{
    if (!p.isSet(name))
        return true;
    bool ok = false;
    *value = p.value(name).toInt(&ok);
    if (!ok || *value < 0) {
        std::fprintf(stderr, "sorbentine-jobs: --%s %s: not a whole number\n", qPrintable(name),
                     qPrintable(p.value(name)));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sorbentine-jobs"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SORBENTINE_VERSION));
    QStringList args = app.arguments();
    // The first argument is the program's own name, so fewer than two means no command was given.
    if (args.size() < 2) {
        std::fputs(usage, stderr);
        return 1;
    }
    // Answered before any command is looked for, and only in this first place; the parser below
    // doesn't know these two options.
    if (args.at(1) == QLatin1String("--help") || args.at(1) == QLatin1String("--version")) {
        if (args.at(1) == QLatin1String("--help"))
            std::fputs(usage, stdout);
        else
            std::printf("sorbentine-jobs %s\n", SORBENTINE_VERSION);
        // Output that cannot be written is a failure.
        if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
            std::fprintf(stderr, "sorbentine-jobs: cannot write the standard output\n");
            return 1;
        }
        return 0;
    }
    // Taken out of the list so that the parser sees options only. The program name stays at the
    // front, because parse() skips the first entry: "sorbentine-jobs run --out D" becomes
    // "sorbentine-jobs --out D".
    const QString command = args.takeAt(1);
    const QStringList commands {QStringLiteral("run"),    QStringLiteral("slurm"),  QStringLiteral("task"),
                                QStringLiteral("status"), QStringLiteral("gather"), QStringLiteral("retry-failed")};
    if (!commands.contains(command)) {
        std::fprintf(stderr, "sorbentine-jobs: unknown command \"%s\"\n%s", qPrintable(command), usage);
        return 1;
    }
    QCommandLineParser p;
    // Makes -out the same as --out; by default Qt would read it as the short options o, u and t.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QStringList valued {QStringLiteral("script"),    QStringLiteral("list"),    QStringLiteral("slices"),
                              QStringLiteral("out"),       QStringLiteral("program"), QStringLiteral("jobs"),
                              QStringLiteral("threads"),   QStringLiteral("timeout"), QStringLiteral("max-running"),
                              QStringLiteral("partition"), QStringLiteral("time"),    QStringLiteral("sbatch-arg"),
                              QStringLiteral("index"),     QStringLiteral("into"),    QStringLiteral("retries"),
                              QStringLiteral("mem"),       QStringLiteral("per-task")};
    // The value name is what makes an option expect a value. The three added after the loop have
    // none and are plain switches.
    for (const QString &name : valued)
        p.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    p.addOption(QCommandLineOption(QStringLiteral("force")));
    p.addOption(QCommandLineOption(QStringLiteral("wait")));
    p.addOption(QCommandLineOption(QStringLiteral("slurm")));
    // parse() reports a failure instead of ending the program as process() would, so the message
    // and the exit status are set here.
    if (!p.parse(args)) {
        std::fprintf(stderr, "sorbentine-jobs: %s\n%s", qPrintable(p.errorText()), usage);
        return 1;
    }
    if (!p.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "sorbentine-jobs: unexpected \"%s\"\n", qPrintable(p.positionalArguments().first()));
        return 1;
    }
    // Each command takes its own options only.
    QStringList allowed{QStringLiteral("out")};
    // The parser knows the options of all commands together, so the list built from here on
    // decides which of them fit this one. status adds nothing and takes --out alone.
    if (command == QLatin1String("run") || command == QLatin1String("slurm"))
        allowed << QStringLiteral("script") << QStringLiteral("list") << QStringLiteral("slices")
                << QStringLiteral("program") << QStringLiteral("threads") << QStringLiteral("force")
                << QStringLiteral("retries");
    if (command == QLatin1String("run"))
        allowed << QStringLiteral("jobs") << QStringLiteral("timeout");
    if (command == QLatin1String("slurm"))
        allowed << QStringLiteral("max-running") << QStringLiteral("partition") << QStringLiteral("time")
                << QStringLiteral("sbatch-arg") << QStringLiteral("wait") << QStringLiteral("mem")
                << QStringLiteral("per-task");
    if (command == QLatin1String("task"))
        allowed << QStringLiteral("index") << QStringLiteral("threads") << QStringLiteral("timeout")
                << QStringLiteral("program") << QStringLiteral("retries") << QStringLiteral("per-task");
    // Its options depend on --slurm: with it the job array's options are allowed and --jobs and
    // --timeout are not, without it the other way round. "retry-failed --slurm --jobs 4" is
    // therefore refused.
    if (command == QLatin1String("retry-failed")) {
        allowed << QStringLiteral("threads") << QStringLiteral("program") << QStringLiteral("retries")
                << QStringLiteral("slurm");
        if (p.isSet(QStringLiteral("slurm")))
            allowed << QStringLiteral("max-running") << QStringLiteral("partition") << QStringLiteral("time")
                    << QStringLiteral("sbatch-arg") << QStringLiteral("wait") << QStringLiteral("mem")
                    << QStringLiteral("per-task");
        else
            allowed << QStringLiteral("jobs") << QStringLiteral("timeout");
    }
    if (command == QLatin1String("gather"))
        allowed << QStringLiteral("into");
    // Goes through the options actually given and stops at the first that doesn't fit: "status
    // --force" ends with "status takes no --force".
    for (const QString &name : p.optionNames())
        if (!allowed.contains(name)) {
            std::fprintf(stderr, "sorbentine-jobs: %s takes no --%s\n", qPrintable(command), qPrintable(name));
            return 1;
        }
    JobOptions o;
    // An option not given yields an empty string, and one given twice yields its last value.
    // Whether a script, list or slices are present is not checked here; they are passed on as they
    // are.
    o.script = p.value(QStringLiteral("script"));
    o.list = p.value(QStringLiteral("list"));
    o.slices = p.value(QStringLiteral("slices"));
    o.out = p.value(QStringLiteral("out"));
    // Set only when given, so that the default in JobOptions is not overwritten with an empty
    // string.
    if (p.isSet(QStringLiteral("program")))
        o.program = p.value(QStringLiteral("program"));
    o.force = p.isSet(QStringLiteral("force"));
    o.wait = p.isSet(QStringLiteral("wait"));
    o.slurm = p.isSet(QStringLiteral("slurm"));
    o.partition = p.value(QStringLiteral("partition"));
    o.time = p.value(QStringLiteral("time"));
    o.mem = p.value(QStringLiteral("mem"));
    // Unlike value(), values() keeps every occurrence in the order given, so repeated --sbatch-arg
    // options add up.
    o.sbatchArgs = p.values(QStringLiteral("sbatch-arg"));
    // -1 stands for not given. number() refuses negative input, so it can't come from the command
    // line, and 0 remains a valid index.
    int index = -1;
    // The chain stops at the first bad number, so only one message appears. Options the command
    // doesn't take were refused above, and their fields keep their defaults here.
    if (!number(p, QStringLiteral("jobs"), &o.jobs) || !number(p, QStringLiteral("threads"), &o.threads)
        || !number(p, QStringLiteral("timeout"), &o.timeout) || !number(p, QStringLiteral("max-running"), &o.maxRunning)
        || !number(p, QStringLiteral("index"), &index) || !number(p, QStringLiteral("retries"), &o.retries)
        || !number(p, QStringLiteral("per-task"), &o.perTask))
        return 1;
    // Every command needs the folder, so this is checked once before the branches; an empty --out
    // "" is refused as well.
    if (o.out.isEmpty()) {
        std::fprintf(stderr, "sorbentine-jobs: %s needs --out DIR\n", qPrintable(command));
        return 1;
    }
    // From here each branch returns what its function returns, which becomes the exit status of
    // the program.
    if (command == QLatin1String("run"))
        return runLocal(o);
    if (command == QLatin1String("slurm"))
        return runSlurm(o);
    if (command == QLatin1String("task")) {
        if (index < 0) {
            std::fprintf(stderr, "sorbentine-jobs: task needs --index I\n");
            return 1;
        }
        return runArrayTask(o, index);
    }
    if (command == QLatin1String("status"))
        return writeStatus(o.out);
    if (command == QLatin1String("retry-failed"))
        return retryFailed(o);
    // Only gather gets this far, because the other names in the list of commands have returned. A
    // command added to that list needs its own branch above, or it would be treated as gather.
    if (p.value(QStringLiteral("into")).isEmpty()) {
        std::fprintf(stderr, "sorbentine-jobs: gather needs --into VOLUME.h5\n");
        return 1;
    }
    return gatherSlices(o.out, p.value(QStringLiteral("into")));
}

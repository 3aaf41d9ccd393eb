// The main of a fuzz target in the normal build: the target's own LLVMFuzzerInitialize, then
// LLVMFuzzerTestOneInput once for every file given, a folder standing for the files in it (in
// name order). Without arguments it replays the target's seeds (FUZZ_SEEDS, folders separated
// by ';', set by the build). So every target keeps building with the program's compiler and
// runs its seeds as a test; a finding of the libFuzzer build can be replayed here too:
//   build/fuzz/fuzz_config_replay /tmp/crash-1234
// It fails (status 1) when a given path is neither a file nor a folder, a file cannot be read
// or there is no input at all; a fault in the target ends it as the fault does.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
// Not every target has one.
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

namespace {
// The files a path stands for; false when it is neither a file nor a folder.
bool inputsOf(const QString &path, QStringList &files)
{
    const QFileInfo fi(path);
    if (fi.isFile()) {
        files.append(fi.filePath());
        return true;
    }
    if (!fi.isDir())
        return false;
    const QDir dir(path);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        files.append(dir.filePath(name));
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    // The paths are taken before the target's set-up, which may build an application that
    // reads the arguments.
    QStringList paths;
    for (int i = 1; i < argc; ++i)
        paths.append(QFile::decodeName(argv[i]));
    if (paths.isEmpty())
        paths = QString::fromUtf8(FUZZ_SEEDS).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList files;
    for (const QString &path : qAsConst(paths)) {
        if (!inputsOf(path, files)) {
            std::fprintf(stderr, "no such file or folder: %s\n", qPrintable(path));
            return 1;
        }
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "no input in %s\n", qPrintable(paths.join(QLatin1String(", "))));
        return 1;
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    for (const QString &file : qAsConst(files)) {
        // Named before it runs: a fault then follows the name of the input that caused it.
        std::printf("%s\n", qPrintable(file));
        std::fflush(stdout);
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "can't read %s: %s\n", qPrintable(file), qPrintable(f.errorString()));
            return 1;
        }
        const QByteArray bytes = f.readAll();
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
    }
    std::printf("%lld inputs run\n", static_cast<long long>(files.size()));
    std::fflush(stdout);
    // The target's application ends in the exit handlers, as after a libFuzzer run: a
    // destruction that needs what those handlers have destroyed already fails here too.
    return 0;
}

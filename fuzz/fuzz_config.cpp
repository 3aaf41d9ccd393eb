// Feeds arbitrary bytes to the configuration reader, ParamStore::readConfigFile. The input is cut
// at its first NUL byte into two files, "a.cfg" (read) and "b.cfg", so that INCLUDE lines can
// name either file, or each other, from a scratch folder that is the working directory while
// the input is read.

#include "app/ParamStore.h"
#include "fuzz/FuzzSupport.h"

#include <QDir>

#include <cstring>

namespace {
QString folder;
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(fuzz::quiet);
    folder = fuzz::scratchPath("fuzz_config", "d");
    QDir().mkpath(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The reader resolves INCLUDE names against the working directory; libFuzzer's own paths
    // are relative to the one it was started in, so it is restored after each input.
    const QString started = QDir::currentPath();
    QDir::setCurrent(folder);
    const char *text = reinterpret_cast<const char *>(data);
    const char *nul = static_cast<const char *>(std::memchr(text, 0, size));
    const size_t first = nul ? size_t(nul - text) : size;
    const size_t second = nul ? size - first - 1 : 0;
    if (!fuzz::writeScratch(QStringLiteral("a.cfg"), text, first)
        || !fuzz::writeScratch(QStringLiteral("b.cfg"), nul ? nul + 1 : text, second)) {
        QDir::setCurrent(started);
        return 0;
    }
    {
        ParamStore store;
        store.readConfigFile(QStringLiteral("a.cfg"));
        // The look-ups the program makes of what was read.
        store.value(QStringLiteral("DataRoot"));
        store.value(QStringLiteral("INCLUDE"));
    }
    QDir::setCurrent(started);
    return 0;
}

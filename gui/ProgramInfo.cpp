// The program's answers to "--help" and "--version", and its window icon.
#include "gui/ProgramInfo.h"

#include <cstring>

namespace {
// Indexed by SORBENTINE_BUILD, so the order is fixed: 0 gives "Sorbentine", 1 "SorbentineC", 2
// "SorbentineD". A new build number needs its entry here, or programName reads past the end.
const char *const programNames[] = {"Sorbentine", "SorbentineC", "SorbentineD"};

// A printf format, not plain text: %1$s is the program name, used several times, and %2$s the
// build's extra file kinds. A literal percent sign added here must be doubled, and further
// arguments must be numbered too, since numbered and plain ones cannot be mixed.
const char *const usageText =
    "Usage: %1$s [-c|-config FILE] [-d DATADIR] [-br BATCHDIR] [-showA2B 0|1] [-e] [-b BATCHFILE] [-x]\n"
    "Imaging X-ray absorption spectroscopy: absorption spectra and maps from stacks of\n"
    "images taken at many X-ray energies. Without options %1$s starts with nothing\n"
    "loaded, in the Japanese interface.\n"
    "\n"
    "  -c FILE, -config FILE  configuration file (default config.cfg in the working folder)\n"
    "  -d DATADIR             data folder, where the file dialogs start\n"
    "  -br BATCHDIR           batch folder, where the batch window's dialogs start\n"
    "  -showA2B 0|1           1 shows the Analyzer2 button\n"
    "  -e                     English interface (no translation)\n"
    "  -b BATCHFILE           load the batch script BATCHFILE into the batch window\n"
    "  -x                     run the batch window's script at start\n"
    "  -dbg                   set the debug flag\n"
    "  -j                     accepted, without effect\n"
    "  --help                 print this help and exit\n"
    "  --version              print the version and exit\n"
    "\n"
    "An option's value is the argument after it, unless that one begins with \"-\".\n"
    "\n"
    "Stack files: besides image files (TIFF, \".img\", text), the I1 and I0 panels and the\n"
    "load words open files that hold a whole stack: HDF5 files (\".h5\", \".hdf5\", \".nxs\";\n"
    "NeXus NXstxm, Data Exchange and full-field layouts built in, more as JSON files in\n"
    "~/.local/share/%1$s/layouts), \".hdr\" headers with their \".xim\" images, Xradia\n"
    "\".txrm\"/\".xrm\" files, multi-page TIFF files%2$s.\n"
    "\n"
    "With -x the exit status tells how the script went: 0 it ran to its end with no failure\n"
    "line, 1 a failure line was written (or the script could not be read), 2 the program\n"
    "ended before the script did.\n"
    "\n"
    "Environment: SORBENTINE_RUN_THREADS=N runs the per-pixel passes on N threads (at most\n"
    "four per core; the results are the same for any number); XDG_DATA_HOME moves the log\n"
    "file and the layouts folder.\n"
    "\n"
    "User's guide: the manual page %1$s(1), and batch.md (the batch language) in the\n"
    "documentation folder, /usr/share/doc/sorbentine/ when installed from the package.\n";

// Takes its two arguments in the same order as usageText, so that one fprintf call serves both;
// here the second is the version.
const char *const versionText =
    "%1$s %2$s\n"
    "Copyright (c) 2026 Sorbentine developers. MIT licence.\n";
} // namespace

const char *programName()
{
    return programNames[SORBENTINE_BUILD];
}

int answerInfoOption(int argc, char *argv[], const char *version, std::FILE *out)
{
    // Option values are not skipped: "-b --help" prints the help as well.
    for (int i = 1; i < argc; ++i) {
        const bool help = std::strcmp(argv[i], "--help") == 0;
        // Past this test the argument is one of the two, so a false `help` means "--version".
        if (!help && std::strcmp(argv[i], "--version") != 0)
            continue;
        // The I0 spectra are read by the current build only.
        const char *extra = help ? (SORBENTINE_BUILD == 0 ? ", and for I0 an \".xsp\" I0 spectrum" : "") : version;
        // For the help, `extra` continues the list of stack files; in builds other than 0 it is
        // empty and the sentence ends after "multi-page TIFF files".
        std::fprintf(out, help ? usageText : versionText, programName(), extra);
        // The stream may hold the text in its buffer, so a full disk may show only at the flush;
        // ferror also catches a failure already met in fprintf.
        if (std::fflush(out) != 0 || std::ferror(out)) {
            std::fprintf(stderr, "%s: cannot write the %s\n", programName(), help ? "help" : "version");
            return 1;
        }
        return 0;
    }
    return -1;
}

QIcon programIcon()
{
    QIcon icon;
    // The file name does not depend on the build: 48 gives ":/desktop/icons/sorbentine-48.png"
    // under each program name.
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/desktop/icons/sorbentine-%1.png").arg(size), QSize(size, size));
    return icon;
}

/*
 * Serialises the use of HDF5, owns its identifiers and decides whether a dataset's bytes may be
 * read from where they lie. Paths are opened under access lists whose callback, checkExternalLink,
 * judges an external link as HDF5 meets it; hdf5StorageProblem then searches an opened dataset's
 * creation list for missing filters, external raw files and virtual sources. Links, raw files and
 * virtual sources all pass through sourceFileProblem and so obey one folder rule. A refused link
 * leaves its reason in the thread-local linkRefusal until hdf5ErrorText takes it or the thread's
 * outermost Hdf5Lock ends.
 */
#include "image/Hdf5.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <vector>

namespace {
std::recursive_mutex &hdf5Mutex()
{
    static std::recursive_mutex m;
    return m;
}

// Why the last external link this thread was to follow was refused; empty when none was.
thread_local QString linkRefusal;

herr_t innermostMessage(unsigned, const H5E_error2_t *err, void *data)
{
    // Walked upwards, the first entry with a text is where the failure arose.
    if (err && err->desc && *err->desc) {
        *static_cast<QString *>(data) = QString::fromUtf8(err->desc);
        // A positive return ends H5Ewalk2, so the outer entries do not overwrite the text.
        return 1;
    }
    return 0;
}

// Names of the filters that come as plugins, for the message that one is missing.
const char *knownFilterName(H5Z_filter_t id)
{
    switch (id) {
    case 305: return "lzf";
    case 307: return "bzip2";
    case 32001: return "blosc";
    case 32004: return "lz4";
    case 32008: return "bitshuffle";
    case 32013: return "zfp";
    case 32015: return "zstd";
    case 32017: return "sz";
    case 32026: return "blosc2";
    default: return nullptr;
    }
}

QString translated(const char *text)
{
    return QCoreApplication::translate("Failure", text);
}

// Why the file that name (as the HDF5 file stores it) leads to may not be read in place of
// the HDF5 file's own bytes; empty when it may. minBytes: the size it must have at least.
QString sourceFileProblem(const QString &name, const QString &hdf5File, qint64 minBytes = 0)
{
    const QString quoted = QLatin1Char('"') + name + QLatin1Char('"');
    const QDir folder = QFileInfo(hdf5File).absoluteDir();
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return translated("The data lie in %1, outside the file's folder").arg(quoted);
    const QFileInfo target(folder.filePath(name));
    if (!target.exists())
        return translated("The data lie in %1, which is missing").arg(quoted);
    // A named pipe would block the read for ever, a device give endless bytes.
    if (!target.isFile())
        return translated("The data lie in %1, which is not a regular file").arg(quoted);
    // Canonical paths resolve ".." and symbolic links, so a link inside the folder that points out
    // of it is refused. The closing slash keeps /data/run1 from accepting /data/run10/a.h5.
    const QString inside = QFileInfo(folder.absolutePath()).canonicalFilePath() + QLatin1Char('/');
    if (!target.canonicalFilePath().startsWith(inside))
        return translated("The data lie in %1, outside the file's folder").arg(quoted);
    if (target.size() < minBytes)
        return translated("The data lie in %1, which is shorter than the data").arg(quoted);
    return QString();
}

QString environmentProblem(const char *variable)
{
    // Any non-empty value refuses, even one that names the right folder, because the names are
    // checked without a prefix.
    if (qEnvironmentVariableIsEmpty(variable))
        return QString();
    return translated("The data lie in other files, and %1 would redirect them").arg(QLatin1String(variable));
}

// Optional filters are passed over; the first mandatory one that H5Zfilter_avail does not report
// as available gives the message.
QString filterProblem(hid_t dcpl)
{
    const int n = H5Pget_nfilters(dcpl);
    for (int k = 0; k < n; ++k) {
        unsigned flags = 0;
        size_t values = 0;
        char name[256] = {};
        unsigned config = 0;
        const H5Z_filter_t id = H5Pget_filter2(dcpl, unsigned(k), &flags, &values, nullptr, sizeof name, name, &config);
        if (id < 0 || (flags & H5Z_FLAG_OPTIONAL))
            continue;
        if (H5Zfilter_avail(id) > 0)
            continue;
        H5Eclear2(H5E_DEFAULT);
        // A name from the table wins over the one stored in the file: id 32015 is reported as
        // "filter 32015 (zstd)" whatever the file calls it.
        const char *known = knownFilterName(id);
        const QString label = known ? QString::fromLatin1(known)
                              : *name ? QString::fromUtf8(name)
                                      : translated("unknown");
        return translated("filter %1 (%2) is not available: install the HDF5 filter plugin that provides it "
                          "(hdf5-filter-plugin) or name its folder in HDF5_PLUGIN_PATH")
            .arg(int(id))
            .arg(label);
    }
    H5Eclear2(H5E_DEFAULT);
    return QString();
}

QString externalProblem(hid_t dcpl, const QString &hdf5File)
{
    const int n = H5Pget_external_count(dcpl);
    if (n <= 0) {
        H5Eclear2(H5E_DEFAULT);
        return QString();
    }
    const QString env = environmentProblem("HDF5_EXTFILE_PREFIX");
    if (!env.isEmpty())
        return env;
    for (int k = 0; k < n; ++k) {
        // One byte longer than HDF5 is told, so the text stays terminated. A name that fills all
        // 4096 bytes may have been cut short and is refused below, since a shortened name could
        // lead to another file.
        std::vector<char> name(4097, '\0');
        off_t offset = 0;
        hsize_t size = 0;
        if (H5Pget_external(dcpl, unsigned(k), name.size() - 1, name.data(), &offset, &size) < 0) {
            H5Eclear2(H5E_DEFAULT);
            return translated("The data lie in an external raw file that cannot be named");
        }
        if (strlen(name.data()) >= name.size() - 1)
            return translated("The data lie in an external raw file whose name is too long");
        // Offset 512 and size 1000 ask for a file of at least 1512 bytes; an unlimited size sets
        // no least length.
        const qint64 end = size == H5F_UNLIMITED ? 0 : qint64(offset) + qint64(size);
        const QString problem = sourceFileProblem(QString::fromUtf8(name.data()), hdf5File, end);
        if (!problem.isEmpty())
            return problem;
    }
    return QString();
}

// HDF5 returns fill values for a virtual source file it cannot find instead of failing the read,
// so the sources are opened here beforehand to turn a missing one into a message.
QString virtualProblem(hid_t dcpl, const QString &hdf5File)
{
    size_t n = 0;
    if (H5Pget_virtual_count(dcpl, &n) < 0) {
        H5Eclear2(H5E_DEFAULT);
        return translated("The virtual dataset's sources cannot be read");
    }
    if (n > 0) {
        const QString env = environmentProblem("HDF5_VDS_PREFIX");
        if (!env.isEmpty())
            return env;
    }
    for (size_t k = 0; k < n; ++k) {
        // Without a buffer these calls return the length, not counting the NUL: hence the + 1 for
        // the second call and the truncate after it.
        const ssize_t fileLen = H5Pget_virtual_filename(dcpl, k, nullptr, 0);
        const ssize_t setLen = H5Pget_virtual_dsetname(dcpl, k, nullptr, 0);
        if (fileLen < 0 || setLen < 0) {
            H5Eclear2(H5E_DEFAULT);
            return translated("The virtual dataset's sources cannot be read");
        }
        QByteArray fileName(int(fileLen) + 1, '\0');
        QByteArray setName(int(setLen) + 1, '\0');
        H5Pget_virtual_filename(dcpl, k, fileName.data(), size_t(fileName.size()));
        H5Pget_virtual_dsetname(dcpl, k, setName.data(), size_t(setName.size()));
        fileName.truncate(int(fileLen));
        setName.truncate(int(setLen));
        if (fileName == ".") // the HDF5 file itself
            continue;
        const QString source = QString::fromUtf8(fileName);
        const QString quoted = QLatin1Char('"') + source + QLatin1Char('"');
        QString problem = sourceFileProblem(source, hdf5File);
        if (!problem.isEmpty())
            return problem;
        const QString path = QFileInfo(hdf5File).absoluteDir().filePath(source);
        Hid file(H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDONLY, H5P_DEFAULT));
        if (!file) {
            H5Eclear2(H5E_DEFAULT);
            return translated("The data lie in %1, which is no HDF5 file").arg(quoted);
        }
        // A missing dataset, or one that does not open, leaves set invalid and plist with it, so
        // the test on plist covers both.
        Hid set(H5Oexists_by_name(file, setName.constData(), H5P_DEFAULT) > 0
                    ? H5Dopen2(file, setName.constData(), localDatasetAccess())
                    : H5I_INVALID_HID);
        Hid plist(set ? H5Dget_create_plist(set) : H5I_INVALID_HID);
        H5Eclear2(H5E_DEFAULT);
        if (!plist)
            return translated("The data lie in %1, which has no dataset %2").arg(quoted, QString::fromUtf8(setName));
        // A source that keeps its own bytes elsewhere again is not followed further.
        if (H5Pget_layout(plist) == H5D_VIRTUAL || H5Pget_external_count(plist) > 0) {
            H5Eclear2(H5E_DEFAULT);
            return translated("The data lie in %1, whose dataset %2 keeps its data in other files again")
                .arg(quoted, QString::fromUtf8(setName));
        }
    }
    return QString();
}
} // namespace

// How often this thread holds the lock (it is recursive).
thread_local int lockDepth = 0;

Hdf5Lock::Hdf5Lock()
{
    hdf5Mutex().lock();
    ++lockDepth;
    // HDF5 keeps the setting per thread: every thread that calls it switches it off once.
    thread_local bool quiet = false;
    if (!quiet) {
        H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
        quiet = true;
    }
}

// When an inner lock ends, the depth goes from 2 to 1 and the refusal stays, so the outer holder
// can still ask hdf5ErrorText for it.
Hdf5Lock::~Hdf5Lock()
{
    // A refusal nobody asked for goes with the lock, not into a later, unrelated message.
    if (--lockDepth == 0)
        linkRefusal.clear();
    hdf5Mutex().unlock();
}

Hid &Hid::operator=(Hid &&other) noexcept
{
    // Without this test a self-assignment would close the identifier and lose it. The other handle
    // is emptied so that the identifier is closed once.
    if (this != &other) {
        reset(other.id);
        other.id = H5I_INVALID_HID;
    }
    return *this;
}

// Closes the identifier held, then takes over newId. It must not be given the identifier it
// already holds, which would be closed and then kept.
void Hid::reset(hid_t newId)
{
    if (id >= 0) {
        switch (H5Iget_type(id)) {
        case H5I_FILE: H5Fclose(id); break;
        case H5I_GROUP: H5Gclose(id); break;
        case H5I_DATASET: H5Dclose(id); break;
        case H5I_DATASPACE: H5Sclose(id); break;
        case H5I_DATATYPE: H5Tclose(id); break;
        case H5I_ATTR: H5Aclose(id); break;
        case H5I_GENPROP_LST: H5Pclose(id); break;
        default: H5Idec_ref(id); break;
        }
    }
    id = newId;
}

QString hdf5ErrorText()
{
    // A link refusal goes before HDF5's own stack, which cannot know why the callback said no.
    // Both are emptied here, so a text can be fetched once.
    QString text = linkRefusal;
    linkRefusal.clear();
    if (!text.isEmpty()) {
        H5Eclear2(H5E_DEFAULT);
        return text;
    }
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_UPWARD, innermostMessage, &text);
    H5Eclear2(H5E_DEFAULT);
    return text;
}

namespace {
// HDF5 calls this in the thread that opens the path, so linkRefusal is the caller's own. 0 lets
// the link be followed, a negative value fails the call. The folder is that of parentFile, which
// holds the link, so in a chain each link is judged by its own file.
herr_t checkExternalLink(const char *parentFile, const char *, const char *childFile, const char *, unsigned *,
                         hid_t, void *)
{
    QString problem = environmentProblem("HDF5_EXT_PREFIX");
    if (problem.isEmpty())
        problem = sourceFileProblem(QString::fromUtf8(childFile), QFile::decodeName(parentFile));
    if (problem.isEmpty())
        return 0;
    linkRefusal = problem;
    return -1;
}
} // namespace

Hid localLinkAccess()
{
    Hid lapl(H5Pcreate(H5P_LINK_ACCESS));
    H5Pset_elink_cb(lapl, checkExternalLink, nullptr);
    return lapl;
}

Hid localGroupAccess()
{
    // HDF5 derives the group and dataset access classes from the link access class, which is why
    // the link callback can be set on them.
    Hid gapl(H5Pcreate(H5P_GROUP_ACCESS));
    H5Pset_elink_cb(gapl, checkExternalLink, nullptr);
    return gapl;
}

Hid openLocal(hid_t location, const char *path, H5O_type_t *type)
{
    H5O_info_t info;
    // The kind is asked first because it decides which access list and open function fit. The
    // temporary list lives until the call using it has returned. *type is set before the opening,
    // so it may hold a kind although the returned handle is invalid.
    if (H5Oget_info_by_name2(location, path, &info, H5O_INFO_BASIC, localLinkAccess()) < 0)
        return Hid();
    if (type)
        *type = info.type;
    if (info.type == H5O_TYPE_DATASET)
        return Hid(H5Dopen2(location, path, localDatasetAccess()));
    if (info.type == H5O_TYPE_GROUP)
        return Hid(H5Gopen2(location, path, localGroupAccess()));
    return Hid(H5Oopen(location, path, localLinkAccess()));
}

Hid localDatasetAccess()
{
    Hid dapl(H5Pcreate(H5P_DATASET_ACCESS));
    H5Pset_elink_cb(dapl, checkExternalLink, nullptr);
    // "${ORIGIN}" stands for the folder of the file that holds the dataset.
    H5Pset_efile_prefix(dapl, "${ORIGIN}");
    H5Pset_virtual_prefix(dapl, "${ORIGIN}");
    return dapl;
}

QString hdf5StorageProblem(hid_t dataset, const QString &hdf5File)
{
    Hid dcpl(H5Dget_create_plist(dataset));
    if (!dcpl) {
        const QString why = hdf5ErrorText();
        return why.isEmpty() ? translated("HDF5 error") : why;
    }
    // The first problem found is the answer. The layout is tested before virtualProblem because
    // that function takes a failed source count for a problem, and HDF5 has such a count for
    // virtual layouts only.
    QString problem = filterProblem(dcpl);
    if (problem.isEmpty())
        problem = externalProblem(dcpl, hdf5File);
    if (problem.isEmpty() && H5Pget_layout(dcpl) == H5D_VIRTUAL)
        problem = virtualProblem(dcpl, hdf5File);
    H5Eclear2(H5E_DEFAULT);
    return problem;
}

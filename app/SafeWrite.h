#ifndef SORBENTINE_SAFEWRITE_H
#define SORBENTINE_SAFEWRITE_H

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <functional>

class QImage;

// A file device that writes the rest again when the system takes only part of a write: QFile and
// QSaveFile take such a short write (the last bytes before a full disk or a size limit) for
// done, silently; the second attempt brings out the error, which then fails the commit.
template <class File>
class WholeWrites : public File
{
protected:
    qint64 writeData(const char *data, qint64 len) override
    {
        qint64 done = 0;
        while (done < len) {
            const qint64 n = File::writeData(data + done, len - done);
            if (n <= 0)
                return done > 0 ? done : n;
            done += n;
        }
        return done;
    }
};

// Every file the program writes is written whole or not at all: the contents go to a temporary
// file in the same folder, which takes the place of the old file only once everything was
// written. A write that fails (a full disk, a file size limit, a vanished folder) leaves the old
// file as it was and is reported naming the file.
//
// An existing file that is not a regular file (a device such as /dev/null, a named pipe) has
// nothing to keep and cannot be replaced: it is written directly, every write still checked.
class SafeWrite
{
public:
    explicit SafeWrite(const QString &path);
    ~SafeWrite(); // drops the temporary file of an uncommitted write
    SafeWrite(const SafeWrite &) = delete;
    SafeWrite &operator=(const SafeWrite &) = delete;

    // Opens for writing, with mode's further flags (QIODevice::Text); false, and nothing
    // reported, when the file cannot be created.
    bool open(QIODevice::OpenMode mode = QIODevice::NotOpen);
    // The open file (its handle() serves writers that need a file descriptor).
    QFileDevice &device();
    QString errorString() const;
    // Puts the written file in place; false when a write or the replacement failed, and the
    // old file is then untouched. Reports nothing: errorString() tells why.
    bool commit();
    // Drops what was written; the old file stays.
    void cancel();

private:
    QString path;
    WholeWrites<QSaveFile> saveFile;
    WholeWrites<QFile> direct;
    bool isDirect = false;
    QString failure;
};

// The one report of a file that could not be written: "Can't write <file>", then ": " and the
// reason when one is known, on the debug output.
void reportWriteFailure(const QString &file, const QString &reason = QString());

// Opens file (with mode's further flags), hands the device to produce, and commits. produce
// returns false to give up (with a reason in *reason, when it has one). Every failure, the
// open included, is reported naming the file. True when the file was written.
bool writeFileSafely(const QString &file, QIODevice::OpenMode mode,
                     const std::function<bool(QIODevice &device, QString *reason)> &produce);

// QImage::save through writeFileSafely: the format named by the suffix, default quality.
bool saveImageSafely(const QImage &image, const QString &file);

#endif

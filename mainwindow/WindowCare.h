#ifndef SORBENTINE_WINDOWCARE_H
#define SORBENTINE_WINDOWCARE_H

// The main window's care of its windows: where they come up and come back, the status line of
// failures and saves, the Progress Log's lines of saves and summaries, the About box and the
// question at a close by hand while the maps of a 2D run are unsaved.
//
// Ownership and lifetime: the main window builds it once every window it places exists, at the
// end of its construction, and owns it; it owns only the status line's timer and keeps pointers
// to the windows, which the main window owns. It watches every click and key of the
// application (an application-wide event filter, taken away by the main window's destructor):
// the next one in the main window clears the status line.
//
// Threads: the main thread only.

#include <QList>
#include <QObject>
#include <QPair>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <functional>

class Analyzer;
class BatchCtrl;
class Body;
class MapData;
class MapRunFrame;
class QLabel;
class QRect;
class QResizeEvent;
class QWidget;
class Tavrinel;

class WindowCare : public QObject
{
public:
    // The windows it looks after besides the main window.
    struct Windows
    {
        Analyzer *analyzer; // the analysis panel, with its spectrum view
        Tavrinel *spectrumView; // "Spectrum at the position"
        BatchCtrl *batchCtrl; // the batch window, whose Progress Log it writes
        const QWidget *colorBar; // the main window's colour bar, which the analysis panel leaves in sight
        // The windows whose places are kept, each with the name of its settings group.
        QVector<QPair<QWidget *, QString>> placed;
    };
    // `runFrame` tells whether a 2D run has been started since the maps were last saved.
    WindowCare(Body &window, Windows windows, const MapRunFrame &runFrame);

    // Puts the windows back where the user left them, clamped to the screens present; the others
    // are placed beside the main window when they first come up. With `keepAtClose` their places
    // are written again at close.
    void restoreWindowPlaces(bool keepAtClose);
    // Writes the places of the windows that have been shown.
    void saveWindowPlaces();
    const QVector<QPair<QWidget *, QString>> &placedWindows() const { return windows.placed; }

    // The line at the left of the status bar: a failure (red), or what a save wrote. It stays
    // until the next click or key in the main window, and at least statusLineMs when nothing is
    // done.
    static constexpr int statusLineMs = 15000;
    void showStatusLine(const QString &line, bool failure);
    QString statusLineText() const;
    // The one line a save ends with in the Progress Log: "Saved fracA-0.tif, fracA-0-cBar.tif".
    void logSaved(const QStringList &fileNames);
    // A save by hand that wrote these files: the status line and the Progress Log name them.
    void reportSaved(const QStringList &files);
    // A line of the Progress Log, such as the summary a run ends with.
    void logProgressLine(const QString &line);

    // The batch word "quit": the window closes without the question about unsaved results.
    void quitByScriptLine();
    // A 2D run is under way, or a map one made is not saved since.
    bool resultsUnsaved() const;
    // The maps a 2D run made (complete, stopped or cut short): unsaved until saved.
    void noteMapsMade(const QVector<MapData *> &maps);
    // One map saved ("Save Data"); or, without a map, every result (the results file).
    void noteResultsSaved(const MapData *saved = nullptr);
    // Asked once when the window is closed by hand with results unsaved, whether the program
    // was started with a script or not; true closes. A question box unless set (the tests
    // answer through it). Never asked for "quit" in a script.
    std::function<bool()> confirmQuit;
    // The main window's close: false when the question was answered No (the window stays);
    // else the places are written when they are kept at close.
    bool mayClose();
    // The About box with the program's name and version.
    void showAbout();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeOnFirstShow();
    // Of the places `preferred`, then the corners and edges of the main window's screen, the
    // first where `w` hides the least of the image view, its colour bar and the controls of the
    // other windows shown (its frame's top-left corner); also of `panel` (a panel's frame where
    // it is being put) when given.
    QPoint leastCovering(const QWidget *w, const QList<QPoint> &preferred, const QRect *panel = nullptr) const;
    void clearLine();
    // A panel that was wholly on its screen and grows past its edge (its rows grew wider, say)
    // moves back onto it, when it fits there.
    void keepGrownWindowOnScreen(QObject *watched, const QResizeEvent *event);

    Body &body;
    const Windows windows;
    const MapRunFrame &runFrame;
    QPointer<QLabel> line;
    QTimer lineTimer;
    bool keepAtClose = false;
    bool asked = false;
    bool quitByScript = false;
    quint64 savedRunSerial = 0;
    QSet<const MapData *> unsavedMaps; // compared only: a map may have gone with its row
    QSet<QWidget *> restored; // windows put back where they were: not placed anew
};

#endif

#ifndef SORBENTINE_FILEDIALOGS_H
#define SORBENTINE_FILEDIALOGS_H

#include <QPointer>
#include <QString>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

class QFileDialog;

// Every file dialog of the program is the Qt one (the platform dialog would run its own modal
// loop), opened at a size that shows the name, size, type and date columns of its list whole.
// Its list follows its folder while it is shown: hidden, it watches no folder, and each time
// it is shown it reads its folder anew.
void setUpFileDialog(QFileDialog *dialog);

// The folder a dialog starts in: `folder` while it exists, else the working directory. Given a
// folder that does not exist, a dialog would show that missing folder, and one constructed
// with it would also type the folder's last name ("Data" of "C:/Data") into its name field.
QString existingFolderOr(const QString &folder);

// A file dialog made when it is first wanted (shown, read or changed), not with its owner:
// each dialog reads its folder and filters every name in it, so that a window of some twenty
// dialogs took most of its start in a full folder making dialogs nobody opened. `make` builds
// the dialog as the owner's constructor would have (its folder is the one the owner was given
// then; the owner gives `make` with `makeWith`); what the owner or others change before the dialog exists is kept and
// done, in turn, once it is made. The dialog goes with the holder, unless taken back with `release`.
template<class D> class OnFirstUse
{
public:
    OnFirstUse() = default;
    OnFirstUse(const OnFirstUse &) = delete;
    OnFirstUse &operator=(const OnFirstUse &) = delete;
    ~OnFirstUse() { delete dialog.data(); }

    // How the dialog is made; given once, by its owner's constructor.
    void makeWith(std::function<D *()> f) { make = std::move(f); }
    // The dialog, made now if it was not yet.
    D *operator()()
    {
        if (!dialog && make) {
            dialog = make();
            make = nullptr;
            for (const Change &c : changes)
                c.f(dialog.data());
            changes.clear();
        }
        return dialog.data();
    }
    // The dialog if it was made (and is still there), else null.
    D *made() const { return dialog.data(); }
    // Changes the dialog now, or when it is made. A change named `what` (its title, its
    // folder) that is still waiting is replaced: only the last one is done.
    void change(std::function<void(D *)> f, const char *what = nullptr)
    {
        if (dialog) {
            f(dialog.data());
            return;
        }
        if (!make)
            return;
        if (what)
            changes.erase(std::remove_if(changes.begin(), changes.end(),
                                         [what](const Change &c) { return c.what && !std::strcmp(c.what, what); }),
                          changes.end());
        changes.push_back({what, std::move(f)});
    }
    void setWindowTitle(const QString &title)
    {
        change([title](D *d) { d->setWindowTitle(title); }, "title");
    }
    // Hands the dialog, if made, to the caller, who disposes of it.
    D *release()
    {
        D *d = dialog.data();
        dialog.clear();
        make = nullptr;
        return d;
    }

private:
    std::function<D *()> make;
    struct Change
    {
        const char *what;
        std::function<void(D *)> f;
    };
    std::vector<Change> changes;
    QPointer<D> dialog;
};

#endif

// The panel's standard spectrum: read from its file and normalised in the base-line form that
// StdBGVictreen chooses (checked: Victoreen lines).
#include "panels/CalibCtrl.h"

#include "app/BuildVariant.h"

void CalibCtrl::normalizeStandard()
{
    // SorbentineC keeps the earlier builds' line flag; the others carry Sorbentine's linear
    // form.
    if constexpr (thisBuild == Build::SorbentineC) {
        standard->victoreen = StdBGVictreen->isChecked();
        standard->normalize(standard->victoreen);
    } else {
        const int linear = StdBGVictreen->isChecked() ? 0 : 1;
        standard->linear = linear;
        standard->renormalize(linear);
    }
}

void CalibCtrl::newFile(QString fname)
{
    // A fresh spectrum carries the default edge search: the whole spectrum, no suggestion.
    delete standard;
    standard = new XafsSpectrum();
    if (!standard->load(fname)) {
        SelectStd->setLoaded(false);
        SelectStd->clear();
        return;
    }
    normalizeStandard();
    EdgeEeV->setText(QString::number(standard->edge, 'g', 6));
    emit newStdFileLoaded();
}

// The main window keeps the copy it took when the file was read; only the panel's own
// standard follows the base-line form until the next file.
void CalibCtrl::stdBGToggled(bool)
{
    if (standard)
        normalizeStandard();
}

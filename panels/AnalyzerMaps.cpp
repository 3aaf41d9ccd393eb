// The current map, the display scales and the map-processing mode.
#include "panels/Analyzer.h"

#include "app/Globals.h"
#include "panels/ElemCtrl.h"
#include "panels/LCFReference.h"
#include "widgets/ColorMapping.h"
#include "widgets/ColorTables.h"

#include <QButtonGroup>
#include <QDebug>

#include <cstdlib>

// Wires the map-processing mode: which of the three maps is shown, how two maps are combined, and
// where they come from, either a file or the map on display. Changing the kind has no effect by
// itself; processMaps reads it when it runs.
void Analyzer::setupMapProcessing()
{
    auto *showGroup = new QButtonGroup(this);
    for (QRadioButton *b : {ShowMap1, ShowMap2, ShowProcessedMap})
        showGroup->addButton(b);
    ShowProcessedMap->setChecked(true);
    connect(showGroup, &QButtonGroup::idClicked, this, &Analyzer::emitChangedSelection);

    auto *kindGroup = new QButtonGroup(this);
    for (QRadioButton *b : {ProcTypeSub, ProcTypeDiv, ProcTypeMask})
        kindGroup->addButton(b);
    ProcTypeSub->setChecked(true);

    const QString folder = existingFolderOr(DataRoot);
    // Returns a function that builds the dialog instead of building it here. That function may run
    // after this method has ended, so it holds its own copies of the folder, the title and the
    // slot. The start folder is thus the one found at setup.
    const auto mapDialog = [this, folder](const QString &title, void (Analyzer::*chosen)(const QString &)) {
        return [this, folder, title, chosen] {
            auto *d = new EShiftMapDialog(QString(), nullptr, folder);
            d->setParent(this, Qt::Dialog); // in front of the panel
            d->setFileMode(QFileDialog::ExistingFile);
            d->setAcceptMode(QFileDialog::AcceptOpen);
            d->setWindowTitle(title);
            connect(d, &QFileDialog::fileSelected, this, chosen);
            return d;
        };
    };
    map1Dialog.makeWith(mapDialog(tr("Energy Shift Map 1"), &Analyzer::loadMap1));
    map2Dialog.makeWith(mapDialog(tr("Energy Shift Map 2"), &Analyzer::loadMap2));
    // A long path shows its end, the file name; the tool tip gives it whole.
    for (QLineEdit *name : {Map1Name, Map2Name})
        connect(name, &QLineEdit::textChanged, name, &QWidget::setToolTip);
    connect(SelMap1, &QPushButton::clicked, this, [this] { map1Dialog()->show(); });
    connect(SelMap2, &QPushButton::clicked, this, [this] { map2Dialog()->show(); });
    connect(CaptureAsMap1, &QPushButton::clicked, this, &Analyzer::captureAsMap1);
    connect(CaptureAsMap2, &QPushButton::clicked, this, &Analyzer::captureAsMap2);
    connect(AskProcessMaps, &QPushButton::clicked, this, &Analyzer::processMaps);
}

Analyzed2DRes *Analyzer::elemMap(ElemCtrl *row, int kind)
{
    return row->map(kind);
}

// Collects pointers to the panel's own LCF maps, so that a run can write into them directly. Rows
// not in use are listed too, which keeps the index in rows, used and names equal to the row
// number. The pointers hold only while the rows exist; removeRef therefore refuses during a 2D
// run.
Analyzer::LCFRunMaps Analyzer::lcfRunMaps()
{
    LCFRunMaps m;
    for (const LCFReference *row : qAsConst(refs)) {
        QVector<MapData *> maps;
        for (Analyzed2DRes *map : row->maps)
            maps.append(map);
        m.rows.append(maps);
        m.used.append(row->isUsed());
        m.names.append(row->name);
    }
    m.kinds = lcfKinds;
    m.residual = &zansaMap;
    m.rFactor = &rFactorMap;
    m.chi2 = &chi2Map;
    m.subset = &subsetMap;
    return m;
}

// The same for the element rows: the outer index is the row, the inner one the map kind. newElems
// releases these maps along with the rows, so the pointers must not be kept past a rebuild.
Analyzer::ElemsRunMaps Analyzer::elemsRunMaps()
{
    ElemsRunMaps m;
    for (ElemCtrl *row : qAsConst(elems)) {
        QVector<MapData *> kinds;
        for (int k = 0; k < ElemCtrl::mapKinds; ++k)
            kinds.append(elemMap(row, k));
        m.rows.append(kinds);
    }
    m.correlation = &elemsCorMap;
    m.correlationThreshold = &elemsCorThMap;
    return m;
}

// Leads from a bare MapData pointer, as handed out by the two methods above, back to the panel's
// map with its picture. It compares addresses with the maps it knows instead of casting, so a map
// that belongs to nobody here gives null rather than a wrong type.
Analyzed2DRes *Analyzer::resultMap(const MapData *values)
{
    if (!values)
        return nullptr;
    for (Analyzed2DRes *map : {&zansaMap, &rFactorMap, &chi2Map, &subsetMap, &elemsCorMap, &elemsCorThMap, &dmutMap,
                               &restMap, &ratioMap, &sumUpMap, &processedMap, &eShiftMap1, &eShiftMap2}) {
        if (map == values)
            return map;
    }
    for (const LCFReference *row : qAsConst(refs)) {
        for (Analyzed2DRes *map : row->maps) {
            if (map == values)
                return map;
        }
    }
    for (ElemCtrl *row : qAsConst(elems)) {
        for (int k = 0; k < ElemCtrl::mapKinds; ++k) {
            if (elemMap(row, k) == values)
                return elemMap(row, k);
        }
    }
    return nullptr;
}

void Analyzer::makePictures(const QVector<MapData *> &maps)
{
    for (const MapData *values : maps) {
        // Null entries and maps from elsewhere are passed over.
        if (Analyzed2DRes *map = resultMap(values))
            map->genImg();
    }
}

QString Analyzer::referenceLabel(int row) const
{
    // value() gives null for a row out of range, so the label then falls back to the number: row 3
    // without a legend name is "Ref 4".
    const LCFReference *r = refs.value(row);
    if (r && !r->legendName.isEmpty())
        return r->legendName;
    return tr("Ref %1").arg(row + 1);
}

// Bit j stands for the j-th used row, not for row j. With usedRows 0, 2, 3 and bits 5 (binary
// 101), j = 0 and j = 2 are set, which name rows 0 and 3: "Ref 1 + Ref 4" if they have no legend
// names. No bits give an empty string.
QString Analyzer::subsetLabel(quint32 bits, const QVector<int> &usedRows) const
{
    QStringList names;
    // The limit of 32 keeps the shift within the width of quint32; a longer shift is undefined.
    for (int j = 0; j < usedRows.size() && j < 32; ++j) {
        if (bits & (quint32(1) << j))
            names << referenceLabel(usedRows.at(j));
    }
    return names.join(QStringLiteral(" + "));
}

void Analyzer::showClasses(const MapData &values, const QStringList &names)
{
    Analyzed2DRes *map = resultMap(&values);
    if (!map)
        return;
    // One colour per name, both indexed by the class number. Entry 0 is then replaced by the
    // colour for points left out, so the first name should be the one for those.
    QVector<QColor> colours = clusterColours(names.size());
    if (!colours.isEmpty())
        colours[0] = Analyzed2DRes::leftOutColour();
    map->setClassColours(colours);
    map->classNames = names;
    map->imageFormat = HotFormat;
}

QString Analyzer::quantityOf(const MapData &values)
{
    const Analyzed2DRes *map = resultMap(&values);
    // A map the panel does not know is described by its plain name.
    return map ? map->shownQuantity() : values.name;
}

// Turns the state of the radio buttons into the one map on display, mode by mode, or null if there
// is none. Outside the SelRAA branch a map may be returned before it has a picture, so callers
// that draw must test imgValid as well as null.
Analyzed2DRes *Analyzer::currentMap()
{
    Analyzed2DRes *map = nullptr;
    if (SelMLCFA->isChecked()) {
        // These three buttons are tested for null as well, since they need not exist. They come
        // before ShowZ and the rows, so a checked one wins.
        if (ShowRFactor && ShowRFactor->isChecked()) {
            map = &rFactorMap;
        } else if (ShowChi2 && ShowChi2->isChecked()) {
            map = &chi2Map;
        } else if (ShowSubset && ShowSubset->isChecked()) {
            map = &subsetMap;
        } else if (ShowZ->isChecked()) {
            map = &zansaMap;
        } else {
            // Translates the button id back into a row; addNewRef and removeRef gave it out with
            // lcfShowButtonId. With no button checked the id is -1.
            const int row = lcfRowOfShowButtonId(refGroup->checkedId(), refs.size());
            if (row >= 0) {
                const QVector<Analyzed2DRes *> &maps = refs[row]->maps;
                const int kind = lcfMapKind();
                // If the row has no map of the chosen kind its first map is used, and value(0)
                // gives null if it has none at all.
                map = kind < maps.size() ? maps[kind] : maps.value(0);
            }
        }
    } else if (SelRAA->isChecked()) {
        // In this mode a map is offered only once its picture is valid, so before the first result
        // there is nothing on display.
        if (ShowDMuT->isChecked() && dmutMap.imgValid)
            map = &dmutMap;
        else if (ShowRest->isChecked() && restMap.imgValid)
            map = &restMap;
        else if (ShowRatio->isChecked() && ratioMap.imgValid)
            map = &ratioMap;
    } else if (SelElemA->isChecked()) {
        if (ShowElemsCorr->isChecked()) {
            map = &elemsCorMap;
        } else if (ShowElemsCorrTh->isChecked()) {
            map = &elemsCorThMap;
        } else {
            const std::pair<QRadioButton *, int> kinds[] = {
                {ShowElemsDMut0, 0}, {ShowElemsDMutN, 1}, {ShowElemsMutPlus, 2}, {ShowElemsMutMinus, 3},
                {ShowElemsDE, 4},    {ShowElemsROI, 5},   {ShowElemsNROI, 6}};
            const int shown = elemShowGroup ? elemShowGroup->checkedId() : -1;
            if (shown >= 0 && shown < elems.size()) {
                // The radios are exclusive, so at most one pair matches. If none does, map stays
                // null.
                for (const auto &k : kinds) {
                    if (k.first->isChecked())
                        map = elemMap(elems[shown], k.second);
                }
            }
        }
    } else if (SelSumUp->isChecked()) {
        map = &sumUpMap;
    } else if (SelProcMaps->isChecked()) {
        if (ShowProcessedMap->isChecked())
            map = &processedMap;
        else if (ShowMap2->isChecked())
            map = &eShiftMap2;
        else if (ShowMap1->isChecked())
            map = &eShiftMap1;
    }
    return map;
}

// The legend belongs to the map on display: the colour bar takes the range of the current map
// once a scale pass is over, not of the last map the pass handled.
void Analyzer::emitChangedSelection()
{
    Analyzed2DRes *map = currentMap();
    if (map && map->imgValid)
        map->updateColorBar();
    // Sent even if there is no map, so that listeners let go of the one they showed before.
    emit changedSelection();
}

void Analyzer::showFirstUsedReference()
{
    // Steps in only when the LCF mode has nothing to show, so a choice already made is kept.
    if (!SelMLCFA->isChecked() || currentMap())
        return;
    for (LCFReference *row : qAsConst(refs)) {
        if (row->isUsed()) {
            row->Show->setChecked(true);
            emitChangedSelection();
            return;
        }
    }
}

// Writes the ranges from the four scale fields into the maps and redraws them. With setFixed
// false, f is ignored and the maps keep their own fixedScale. The R factor, chi-square, subset,
// sum-up and processed maps are not touched.
void Analyzer::applyScales(bool setFixed, bool f)
{
    const double dMin = DMutScaleMin->text().toDouble();
    const double dMax = DMutScaleMax->text().toDouble();
    const double rMin = RatioScaleMin->text().toDouble();
    const double rMax = RatioScaleMax->text().toDouble();
    const auto scale = [setFixed, f](Analyzed2DRes *m, double lo, double hi) {
        // A reference row may have fewer than two maps; value() then gives null.
        if (!m)
            return;
        if (setFixed)
            m->fixedScale = f;
        m->scaleMin = lo;
        m->scaleMax = hi;
        m->genImg();
    };
    for (LCFReference *row : refs) {
        // A row's map 0 takes the DMut range and its map 1 the ratio range, in line with the
        // numbers lcfMapKind returns.
        scale(row->maps.value(0), dMin, dMax);
        scale(row->maps.value(1), rMin, rMax);
    }
    scale(&zansaMap, dMin, dMax);
    scale(&dmutMap, dMin, dMax);
    scale(&restMap, dMin, dMax);
    scale(&ratioMap, rMin, rMax);
    for (ElemCtrl *row : elems) {
        for (int k = 0; k < ElemCtrl::mapKinds; ++k) {
            Analyzed2DRes *m = row->map(k);
            if (setFixed) {
                // The fixed-scale switch alone leaves an element map's range where the last
                // scaleChanged put it.
                m->fixedScale = f;
                m->genImg();
            } else {
                scale(m, dMin, dMax);
            }
        }
    }
    emitChangedSelection();
}

void Analyzer::scaleChanged()
{
    applyScales(false, false);
}

void Analyzer::scalePolicyChanged(bool f)
{
    applyScales(true, f);
}

void Analyzer::setFixedScale(bool f)
{
    FixedScale->setChecked(f);
}

// The number goes by way of the text field, because applyScales reads the range from there:
// 1.2345678 is used as 1.23457. Setting the text from code does not count as finished editing, so
// scaleChanged is called here. The three setters below work alike.
void Analyzer::setDMutScaleMax(double max)
{
    DMutScaleMax->setText(QString::number(max, 'g', 6));
    scaleChanged();
}

void Analyzer::setDMutScaleMin(double min)
{
    DMutScaleMin->setText(QString::number(min, 'g', 6));
    scaleChanged();
}

void Analyzer::setRatioScaleMax(double max)
{
    RatioScaleMax->setText(QString::number(max, 'g', 6));
    scaleChanged();
}

void Analyzer::setRatioScaleMin(double min)
{
    RatioScaleMin->setText(QString::number(min, 'g', 6));
    scaleChanged();
}

void Analyzer::selectImage(int id)
{
    // An id without a button leaves the choice as it was, but the signal is still sent.
    if (QAbstractButton *b = refGroup->button(id))
        b->setChecked(true);
    emitChangedSelection();
}

namespace {

// Σ of map's data over |x − cx| ≤ |bx|, |y − cy| ≤ |by|; pixels outside the map count 0.
double blockSum(const Analyzed2DRes &map, int cx, int cy, int bx, int by)
{
    if (!map.data)
        return 0;
    const int W = map.cond.W, H = map.cond.H;
    // The step sizes may be negative; only their size matters here, and without abs the loops
    // would be empty.
    bx = std::abs(bx);
    by = std::abs(by);
    double sum = 0;
    // Starting at 0 and stopping at the map's edge clips the block. For cx = 0, cy = 5 and bx = by
    // = 1 only x = 0 and 1 are summed over y = 4 to 6, six pixels instead of nine.
    for (int y = qMax(0, cy - by); y <= cy + by && y < H; ++y) {
        for (int x = qMax(0, cx - bx); x <= cx + bx && x < W; ++x)
            sum += map.valueAt(x, y);
    }
    return sum;
}

} // namespace

// Combines the two loaded or captured maps point by point over the current analysis region. Both
// are summed over the same block around each point, so maps of different size can be combined;
// what lies outside one of them counts as 0.
void Analyzer::processMaps()
{
    if (!eShiftMap1.imgValid || !eShiftMap2.imgValid)
        return;
    AnalyzeCond ac;
    // The condition comes back through the reference, so whoever answers must fill it in before
    // emit returns.
    emit askAnalyzeCond(ac);
    enum { Sub, Div, Mask } kind = Sub;
    if (ProcTypeDiv->isChecked())
        kind = Div;
    else if (ProcTypeMask->isChecked())
        kind = Mask;
    // This has to come before W and H are read, because it sets the size of the result to the
    // region.
    processedMap.resetToRegion(ac);
    const int W = processedMap.cond.W, H = processedMap.cond.H;
    ac.begin();
    do {
        const double m1 = blockSum(eShiftMap1, ac.cx, ac.cy, ac.bx, ac.by);
        const double m2 = blockSum(eShiftMap2, ac.cx, ac.cy, ac.bx, ac.by);
        // With m1 = 12 and m2 = 4 the results are 8 for subtraction, 3 for division and 12 for the
        // mask. With m2 = 0 they are 12, 1 and 0: the division gives 1 there instead of infinity.
        double v = m1 - m2;
        if (kind == Div)
            v = m2 == 0 ? 1 : m1 / m2;
        else if (kind == Mask)
            v = m2 > 0 ? m1 : 0;
        processedMap.setData(ac.cx, ac.cy, ac.bx, ac.by, v);
        const bool inside = processedMap.data && ac.cx >= 0 && ac.cy >= 0 && ac.cx < W && ac.cy < H;
        const double stored = inside ? processedMap.valueAt(ac.cx, ac.cy) : 0;
        qDebug() << ac.cx << ac.cy << v << stored << ac.bx << ac.by << W << H;
    } while (ac.next());
    processedMap.genImg();
}

void Analyzer::loadInto(const QString &fname, Analyzed2DRes &target, QLineEdit *nameField)
{
    EMPHeader header;
    // Preset to false so that a load that fails, or that nobody answers, leaves the name field
    // showing the former file.
    header.valid = false;
    emit loadMap(fname, target, header);
    if (header.valid)
        nameField->setText(fname);
}

void Analyzer::loadMap1(const QString &fname)
{
    loadInto(fname, eShiftMap1, Map1Name);
}

void Analyzer::loadMap2(const QString &fname)
{
    loadInto(fname, eShiftMap2, Map2Name);
}

void Analyzer::captureInto(Analyzed2DRes &target, QLineEdit *nameField)
{
    Analyzed2DRes *current = currentMap();
    // If the target is itself on display there is nothing to copy, and only its name is written
    // again.
    if (current != &target)
        target.copyFrom(current);
    nameField->setText(target.name);
}

void Analyzer::captureAsMap1()
{
    captureInto(eShiftMap1, Map1Name);
}

void Analyzer::captureAsMap2()
{
    captureInto(eShiftMap2, Map2Name);
}

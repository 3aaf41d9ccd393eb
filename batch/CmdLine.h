#ifndef SORBENTINE_CMDLINE_H
#define SORBENTINE_CMDLINE_H

#include "batch/CmdWordList.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

struct CmdWord
{
    int code;
    QString word;
};

extern QVector<CmdWord> ctlWordTable;
extern QVector<CmdWord> cmdWordTable;

constexpr int NotCtlWord = 6;
constexpr int NotCmdWord = Cmd::CommonWordCount; // 121
// Words of the current build beyond the common set, with codes past NotCmdWord.
constexpr int SaveDataFloatCode = Cmd::save_data_float; // 122
constexpr int SaveResultsH5Code = Cmd::save_results_h5; // 123
constexpr int LoadI0SpectrumCode = Cmd::load_I0_spectrum; // 124
// The phase analysis words, codes 125 (pca_set_energy_range) to 137 (pca_save_table).
constexpr int FirstPhaseCode = Cmd::pca_set_energy_range; // 125
constexpr int LastPhaseCode = Cmd::pca_save_table;        // 137
constexpr int AnalyzerRemoveLCFStdCode = Cmd::analyzer_remove_LCF_std; // 138
constexpr int SetLCFConstraintCode = Cmd::analyzer_set_LCF_constraint; // 139
constexpr int SaveWeightsTableCode = Cmd::analyzer_save_weights_table; // 140
constexpr int ViewSquarePixelsCode = Cmd::view_square_pixels; // 141
constexpr int PcaSetJumpThresholdCode = Cmd::pca_set_jump_threshold; // 142
constexpr int PcaSetScoreCountCode = Cmd::pca_set_score_count; // 143
// The edge and white-line words, codes 160 (edge_set_edge_window) to 166 (edge_save_map).
constexpr int FirstEdgeCode = Cmd::edge_set_edge_window; // 160
constexpr int LastEdgeCode = Cmd::edge_save_map; // 166
constexpr int CmdCodeCount = Cmd::nnma_use_as_references + 1; // codes 0 .. 189, NotCmdWord included

// One parsed script line; travels by value from the batch thread to the GUI thread.
class CmdLine
{
public:
    QString line;
    QString text;
    bool colonCmd = false;
    QString cmd;
    QStringList args;
    // The interpreter's number of the line as sent, counted over all its runs; 0 for a line
    // made elsewhere. Its answer names it, so that the answer of a line of a run that has
    // since been replaced is told from the answer of the line in flight.
    quint64 serial = 0;

    void parse(const QString &line);
    void clear();
    QString arg(int i) const;
    bool isCtlWord() const;
    bool isCmdWord() const;
};
Q_DECLARE_METATYPE(CmdLine)

void initBatchWords();
int ctlWordCode(CmdLine c);
int cmdWordCode(CmdLine c);

#endif

#ifndef SORBENTINE_WORKFLOWS_H
#define SORBENTINE_WORKFLOWS_H

// The workflows the main window hands whole tasks to and wires to its panels, built with the
// analysis panel (mainwindow/BodyWorkflows.cpp, BodyExport.cpp) and gone before it. Each header is the
// workflow's contract.

#include "mainwindow/FourierDiagnostic.h"
#include "mainwindow/MapExport.h"
#include "mainwindow/ResidualAbsorption.h"
#include "mainwindow/SpectraExport.h"
#include "mainwindow/SumUp.h"

#include <memory>

struct Workflows
{
    std::unique_ptr<SumUp> sumUp;
    std::unique_ptr<FourierDiagnostic> fourier;
    std::unique_ptr<ResidualAbsorption> residual;
    std::unique_ptr<SpectraExport> spectra;
    std::unique_ptr<MapExport> mapExport;

    // Before the panels whose maps they hold are deleted.
    void release()
    {
        mapExport.reset();
        spectra.reset();
        residual.reset();
        fourier.reset();
        sumUp.reset();
    }
};

#endif

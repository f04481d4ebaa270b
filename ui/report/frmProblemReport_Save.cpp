// Validating the edited report and saving it through the server. Until the
// save path is built, nothing can be saved: validation refuses, so a close
// question answered Yes keeps the window open and nothing typed is lost.
#include "ui/report/frmProblemReport.h"

bool frmProblemReport::Data_Is_Valid()
{
    return false;
}

void frmProblemReport::Save_QX() {}

void frmProblemReport::cmdSave_Click() {}

#pragma once

#include "ui/report/frmProblemReport.h"

#include <memory>
#include <optional>

// The report window's form-level state is its own: tests read it here, by
// its names. The setters stand in for what an action's entry or a button
// sets before the code under test runs.
struct ReportWindowInternals {
    static std::shared_ptr<const clsProblemReport> mudtQX(const frmProblemReport& w) { return w.mudtQX; }
    static qint32 mlngCurrentQxNumber(const frmProblemReport& w) { return w.mlngCurrentQxNumber; }
    static std::optional<qint32> mvntQxNumber(const frmProblemReport& w) { return w.mvntQxNumber; }
    static double mdtmOrigDate(const frmProblemReport& w) { return w.mdtmOrigDate; }
    static bool mblnViewMode(const frmProblemReport& w) { return w.mblnViewMode; }
    static qint16 mintTransaction(const frmProblemReport& w) { return w.mintTransaction; }
    static qint32 mlngProtectedLength(const frmProblemReport& w) { return w.mlngProtectedLength; }
    static qint32 mlngDetailsTop(const frmProblemReport& w) { return w.mlngDetailsTop; }
    static qint32 mlngToolbarHeight(const frmProblemReport& w) { return w.mlngToolbarHeight; }
    static qint32 mlngMaximizedDetailsTop(const frmProblemReport& w) { return w.mlngMaximizedDetailsTop; }
    static qint16 mintDetailsState(const frmProblemReport& w) { return w.mintDetailsState; }
    // The details text with its items, and the editing rules' remembered copy.
    static const DetailsModel& Details(const frmProblemReport& w) { return *w.m_details; }
    static DetailsEditing& Editing(frmProblemReport& w) { return *w.m_editing; }

    // The action's entry sets the transaction before INIT.
    static void SetTransaction(frmProblemReport& w, qint16 code) { w.mintTransaction = code; }
    static void SetCloseButton(frmProblemReport& w, const QString& button) { w.mstrCloseButton = button; }
    static void SetCurrentQxNumber(frmProblemReport& w, qint32 number) { w.mlngCurrentQxNumber = number; }
    // The number of the report shown, as if another report were shown.
    static void SetShownNumber(frmProblemReport& w, qint32 number) { w.mudtQX->Number = number; }
};

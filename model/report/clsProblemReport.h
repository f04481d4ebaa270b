#pragma once

#include "core/Collection.h"
#include "model/report/clsAttachment.h"
#include "model/report/clsCustomFieldSetting.h"
#include "model/report/clsHyperlink.h"
#include "model/report/clsTransaction.h"

#include <QString>

#include <memory>

class clsProjectConfiguration;

// One problem report with its custom-field values, history, attachments and
// hyperlinks. The four collections always exist, empty when there are no items.
class clsProblemReport {
public:
    qint32 Number = 0; // 0 until the server numbers a new report
    QString Title;
    qint16 Priority = 0;
    qint16 Status = 0; // StatusId 1 to 8
    QString Originator;
    QString Investigator;
    QString Resolver;
    QString Verifier;
    QString AssignedTo; // derived by ComputeAssignedTo
    double OrigDate = 0.0;
    double ModDate = 0.0;
    // Hours are single precision: their text forms, and so the checksum, depend on it.
    float Est_IHours = 0.0f;
    float Act_IHours = 0.0f;
    float Est_RHours = 0.0f;
    float Act_RHours = 0.0f;
    float Est_VHours = 0.0f;
    float Act_VHours = 0.0f;
    QString Details;
    Collection<std::shared_ptr<clsCustomFieldSetting>> Fields; // keyed by Name
    Collection<std::shared_ptr<clsTransaction>> Transactions;
    Collection<std::shared_ptr<clsAttachment>> Attachments;
    Collection<std::shared_ptr<clsHyperlink>> Hyperlinks;
    qint16 Checksum = 0;

    // A deep copy; AssignedTo stays empty.
    std::shared_ptr<clsProblemReport> Copy() const;
    // The English name of Status; "" for a number that has none.
    QString StatusString() const;
    // The user the report is waiting on.
    QString ComputeAssignedTo(const clsProjectConfiguration& udtProjectConfiguration) const;
    // The 16-bit change-detection sum (1 to 32767) that the server computes
    // alike. Leaves Details without trailing CR LF pairs.
    qint16 ComputeQxChecksum(const clsProjectConfiguration& udtProjectConfiguration);

    // The hours text the checksum sums: at most seven significant digits,
    // no "0" before the point (".5", "-.25", "1E+08").
    static QString HoursChecksumText(float hours);

    // Weighted sum of the Windows-1252 codes, weights 1..15,0 by position.
    // Public: the users-table checksum is the same sum over user names.
    static qint32 StringSum(const QString& text);

private:
    friend struct ProblemReportInternals;
};

#pragma once

#include "model/config/clsProjectConfiguration.h"
#include "model/report/clsProblemReport.h"

#include <QString>
#include <QStringList>

#include <memory>

// Reports and texts drawn from a seed, for tests that compare two ways of
// doing one thing: texts with blanks at the ends, escapes, line breaks,
// Windows-1252 and other characters; empty and missing values; dates across
// the calendar; custom-field values of every kind, good and bad.
class RandomReports {
public:
    explicit RandomReports(quint32 seed) : m_state(0x9E3779B97F4A7C15ULL ^ seed) { next(); }

    quint32 next();
    int below(int n) { return int(next() % quint32(n)); }
    bool chance(int percent) { return below(100) < percent; }

    // A text of up to maxLength characters from a mix of troublesome pieces.
    QString text(int maxLength);
    // A date value: the zero date, whole days, times of day, seconds that
    // round up to the next day, days before 1899 and far in the future.
    double date();
    float hours();
    // A line of the line-XML form, well made or broken in one of many ways.
    QString line();

    // The project the reports' custom fields belong to: Text, Number, Date
    // and Checkbox fields, one deactivated; reports also carry values of
    // fields the project does not know.
    static std::shared_ptr<clsProjectConfiguration> Project();
    // A report as a server list carries it (numbered, any status).
    std::shared_ptr<clsProblemReport> report(qint32 number);

private:
    quint64 m_state;
};

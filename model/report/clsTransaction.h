#pragma once

#include "model/report/NumberOrText.h"

#include <QString>

#include <memory>

// One history entry of a report. Its text form is the five fields separated
// by ";": "#2005-11-14 09:30:00#;12;4;4;user1".
class clsTransaction {
public:
    double DateTime = 0.0;
    NumberOrText QxNumber;
    QString Modifier;
    NumberOrText Transaction;
    NumberOrText EndingStatus;

    QString Text() const;
    // Reads the five fields, each followed by ";" (callers append the last
    // one); a field without its ";" reads as empty. The date field is a
    // universal date text or a day number; anything else is error 13.
    void setText(const QString& text);

    std::shared_ptr<clsTransaction> Copy() const { return std::make_shared<clsTransaction>(*this); }
};

#pragma once

#include <QString>

// One column of a view: a field name (never a label) and its width in twips.
class clsViewField {
public:
    QString Name;
    qint32 Width = 0;
};

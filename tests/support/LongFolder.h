#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>

// A folder path of exactly the bytes asked for below base (which must be
// shorter), in folders of CJK letters (three bytes each) no longer than a
// file name may be; made when make is true.
inline QString LongFolder(const QString& base, qsizetype bytes, bool make = true)
{
    const QString letters = QStringLiteral("漢字仮名交じり文の長い名前のフォルダ");
    const auto component = [&](qsizetype size) {
        QString part;
        for (qsizetype i = 0; i < 80 && (i + 1) * 3 <= size; ++i)
            part += letters[i % letters.size()];
        while (QFile::encodeName(part).size() < size)
            part += u'x';
        return part;
    };
    QString path = base;
    for (qsizetype need; (need = bytes - QFile::encodeName(path).size()) > 0;) {
        // The last folder takes what is left; one before it leaves room for
        // a separator and a letter.
        const qsizetype size = need - 1 <= 240 ? need - 1 : std::min<qsizetype>(240, need - 3);
        path += u'/' + component(size);
    }
    if (make)
        QDir().mkpath(path);
    return path;
}

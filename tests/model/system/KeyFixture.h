#pragma once

#include "tests/support/ScriptedPrompt.h"
#include "core/Globals.h"
#include "core/VanError.h"
#include "model/LinkServices.h"
#include "model/system/KEY.h"
#include "model/system/KeyFile.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "tests/support/RaisedError.h"

// An old fixed-column line value: the name in 25 columns, a separator, the rest.
inline QString fixedColumns(const QString& name, const QString& rest)
{
    return name.leftJustified(25) + u' ' + rest;
}

// A fresh cache folder and fresh program state for each test.
class KeyFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ScriptedPrompt prompt;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Settings().gstrDatabaseHome = dir.path();
    }

    QString path(const QString& name) const { return dir.path() + u'/' + name; }

    // Writes plain lines as a scrambled key file, as the server would.
    static void writeKeyFile(const QString& file, const QStringList& plainLines)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        KeyFileWriter w(file);
        for (const QString& line : plainLines)
            w.WriteKeyLine(line);
        w.Commit();
    }

    // The plain lines of a key file, up to its end.
    static QStringList readKeyFile(const QString& file)
    {
        KeyFileReader r(file);
        QStringList lines;
        try {
            for (;;)
                lines.append(r.ReadKeyLine());
        } catch (const VanError& e) {
            EXPECT_EQ(e.Number, VbErr::InputPastEndOfFile);
        }
        return lines;
    }

    // Readable and writable by its owner, by nobody else.
    static bool ownerOnly(const QString& file)
    {
        const auto p = QFile::permissions(file);
        const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                            QFile::WriteOther | QFile::ExeOther;
        return (p & (QFile::ReadOwner | QFile::WriteOwner)) == (QFile::ReadOwner | QFile::WriteOwner) && !(p & others);
    }
};

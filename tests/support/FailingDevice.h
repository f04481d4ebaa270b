#pragma once

#include "core/SaveFile.h"

#include <QSaveFile>

#include <memory>

// A file rewritten through QSaveFile that fails as a full or failing disk
// does, for the error paths of the writers: the first `writes` writes go
// through, the next one is refused; or, with FailAt::Commit, every write
// seems to go through and the commit fails. Either way the new file is
// discarded and the old one stays.
class FailingDevice : public QSaveFile {
public:
    enum class FailAt { Write, Commit };

    FailingDevice(const QString& path, int writes, FailAt at) : QSaveFile(path), m_left(writes), m_at(at) {}

    // Makes every file that SaveFile rewrites from now on such a device.
    static void Install(int writes, FailAt at)
    {
        SaveFile::SetFactory([writes, at](const QString& path) -> std::unique_ptr<QSaveFile> {
            return std::make_unique<FailingDevice>(path, writes, at);
        });
    }

protected:
    qint64 writeData(const char* data, qint64 length) override
    {
        if (m_at == FailAt::Commit) {
            // The data seems written; the disk's error shows at the commit.
            cancelWriting();
            return length;
        }
        if (m_left-- > 0)
            return QSaveFile::writeData(data, length);
        cancelWriting();
        return -1;
    }

private:
    int m_left;
    FailAt m_at;
};

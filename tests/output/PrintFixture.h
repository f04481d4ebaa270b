/*
 * Gives print tests a project whose reports can be stored in its database and a print control that
 * records pages instead of printing them. A test builds a report, may add custom fields to it,
 * stores it, prints through the control and then searches the recorded pages. The free functions
 * at the end do that searching and look at text operations only.
 */
#pragma once

#include "tests/ui/ListFixture.h"

#include "cache/clsProjectDB.h"
#include "model/report/clsProblemReport.h"
#include "output/PrintControl.h"
#include "output/PrintTarget.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace fixtures {

// The list project with reports written into its database and a print
// control that records what it prints.
struct PrintProject : ListProject {
    PrintProject()
    {
        recorder = std::make_shared<RecordingPrintTarget>();
        // The control and the test share this recorder, so what the control prints can be read
        // back through it.
        control.SetTarget(recorder);
    }

    static std::shared_ptr<clsProblemReport> report(qint32 number, const QString& title = QStringLiteral("A report"))
    {
        auto r = std::make_shared<clsProblemReport>();
        r->Number = number;
        r->Title = title;
        r->Status = 2;
        r->Priority = 3;
        r->Originator = QStringLiteral("pat");
        r->Investigator = QStringLiteral("ivy");
        r->Resolver = QStringLiteral("rob");
        r->Verifier = QStringLiteral("val");
        r->OrigDate = 38000;
        r->ModDate = 38001;
        r->Details = QStringLiteral("First line\r\nSecond line");
        return r;
    }

    static void setField(clsProblemReport& r, const QString& name, const QString& value, const QString& dataType)
    {
        auto s = std::make_shared<clsCustomFieldSetting>();
        s->Name = name;
        s->Value = value;
        s->DataType = dataType;
        // An earlier setting of the same name is taken out first, so a second call replaces the
        // value instead of adding the key twice.
        if (r.Fields.Exists(name))
            r.Fields.Remove(name);
        r.Fields.Add(s, name);
    }

    // Opens and closes the database within the call, so no connection of its own is held when
    // printing starts.
    void store(clsProblemReport& r) const
    {
        clsProjectDB db;
        db.OpenDb(project->MdbPathname(), dbReadWriteShared);
        db.UpdateProblemReport(r, *project);
        db.CloseDb();
    }

    PrintControl control;
    std::shared_ptr<RecordingPrintTarget> recorder;
};

// Looking into recorded pages.
inline std::vector<const PrintOp*> texts(const PrintPage& page)
{
    // The pointers refer into the page, which has to outlive the result and stay unchanged.
    std::vector<const PrintOp*> out;
    for (const PrintOp& op : page.Ops)
        if (op.Type == PrintOp::Kind::Text)
            out.push_back(&op);
    return out;
}

// Returns the first operation whose whole text equals the one sought, in page order, or null. The
// page index counts from 0 and is left untouched when nothing is found. The result points into the
// document, so do not pass a temporary.
inline const PrintOp* findText(const PrintDocument& doc, const QString& text, int* pageIndex = nullptr)
{
    for (size_t p = 0; p < doc.Pages.size(); ++p)
        for (const PrintOp& op : doc.Pages[p].Ops)
            if (op.Type == PrintOp::Kind::Text && op.Text == text) {
                if (pageIndex)
                    *pageIndex = int(p);
                return &op;
            }
    return nullptr;
}

inline QStringList allTexts(const PrintDocument& doc)
{
    QStringList out;
    for (const PrintPage& page : doc.Pages)
        for (const PrintOp& op : page.Ops)
            if (op.Type == PrintOp::Kind::Text)
                out << op.Text;
    return out;
}

} // namespace fixtures

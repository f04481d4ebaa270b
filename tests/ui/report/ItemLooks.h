#pragma once

#include "core/Globals.h"
#include "ui/report/DetailsBox.h"
#include "ui/report/rules/DetailsModel.h"
#include "ui/report/frmProblemReport.h"

#include <QTextBlock>
#include <QTextDocument>

#include <vector>

// Where the details box of the window draws a character otherwise than its
// items say (underlined in an item's colour on the item's text, plain
// elsewhere): the first such position and what it looks like; empty when
// every character follows the items.
inline QString LooksAgainstItems(frmProblemReport* w)
{
    DetailsBox* box = w->txtInfo;
    const qint32 length = qint32(box->Text().size());
    std::vector<QColor> expected(static_cast<size_t>(length)); // invalid: plain
    const auto mark = [&](qint32 start, qint32 n, const QColor& colour) {
        for (qint32 p = std::max(0, start); p < std::min(length, start + n); ++p)
            expected[size_t(p)] = colour;
    };
    for (const auto& a : w->mcolAttachments())
        mark(a->Start(), a->Length(), DetailsBox::FromBgr(Settings().glngAttachmentColor));
    for (const auto& h : w->mcolHyperlinks())
        mark(h->Start(), h->Length(), DetailsBox::FromBgr(Settings().glngHyperlinkColor));
    for (QTextBlock block = box->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat format = f.charFormat();
            for (int view = f.position(); view < f.position() + f.length(); ++view) {
                const qint32 p = box->model()->FromView(view);
                const QColor want = p < length ? expected[size_t(p)] : QColor();
                const bool underline = format.fontUnderline();
                const bool coloured = format.hasProperty(QTextFormat::ForegroundBrush);
                const bool same = want.isValid() ? underline && coloured && format.foreground().color() == want
                                                 : !underline && !coloured;
                if (!same)
                    return QStringLiteral("position %1: underline %2, colour %3, expected %4")
                        .arg(p)
                        .arg(underline)
                        .arg(coloured ? format.foreground().color().name() : QStringLiteral("none"),
                             want.isValid() ? want.name() : QStringLiteral("plain"));
            }
        }
    }
    return {};
}
